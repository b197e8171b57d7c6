// The page converted in memory gives exactly the bytes that the conversion
// into a file writes: the same lines (LF, dropped CRs, the end-of-file mark,
// a last line without an LF) and the same characters.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/fault.h"
#include "platform/scratch_folder.h"
#include "text/page_convert.h"

namespace mimozabs {
namespace {

using testing_support::ScratchFolder;

class ConvertPageTextTest : public ::testing::Test {
 protected:
  void TearDown() override { fault::FailAt(0); }

  // Both conversions of `utf8`; the in-memory one must match the file.
  void ExpectSameAsFile(const std::string& utf8, const std::string& label) {
    dir_.Write("page.html", utf8);
    ASSERT_EQ(ConvertPageFile(dir_ / "page.html", dir_ / "out.txt").status,
              PageConversion::Status::kConverted);
    std::string text = "left over";
    const PageConversion result = ConvertPageText(dir_ / "page.html", text);
    EXPECT_EQ(result.status, PageConversion::Status::kConverted) << label;
    EXPECT_EQ(text, dir_.Read("out.txt")) << label;
  }

  ScratchFolder dir_;
};

TEST_F(ConvertPageTextTest, LineEndsAsTheFileConversion) {
  const char* const cases[] = {
      "",          "\n",         "\r",          "\r\r",        "\x1A",       "a\x1A",
      "\r\x1A",    "a\n\x1A",    "a\n\r",       "a\n\r\x1A",   "a\r\nb",     "a\rb\r\r\n",
      "\n\n",      "a\nb\032c\nd\n",         "\xE3\x81\n\xE6\x96\xB0\n",  "x\xF0\x9F\x88\x9Fy",
      "\xE3\r\x81\x82\n",  // a CR inside a character: dropped, the character whole again
  };
  for (const char* page : cases) ExpectSameAsFile(page, page);
}

// Random pages over an alphabet that is all line ends, marks, whole and
// broken characters, past the file reader's block size.
TEST_F(ConvertPageTextTest, RandomPagesAsTheFileConversion) {
  const char* const alphabet[] = {"a",        "<td>",         "\n",           "\r",
                                  "\r\n",     "\xE3\x81",     "\x82",         "\xE7\x95\xAA",
                                  "\xE2\x88\x92", "\xF0\x9F\x88\x9E", "\xF0\x9F\x98\x80", "\xFF",
                                  "\xC0\xAF",  "\x1A"};
  std::mt19937 random(20261225);
  for (const std::size_t size : {std::size_t{1}, std::size_t{7}, std::size_t{300}, std::size_t{70000},
                                 std::size_t{200000}}) {
    for (int round = 0; round < 6; ++round) {
      // Half the pages have no end-of-file mark, so that a large page is
      // compared past the file reader's first block too.
      const std::size_t letters = round % 2 == 0 ? std::size(alphabet) : std::size(alphabet) - 1;
      std::string page;
      while (page.size() < size) page += alphabet[random() % letters];
      ExpectSameAsFile(page, std::to_string(size) + "/" + std::to_string(round));
    }
  }
}

TEST_F(ConvertPageTextTest, MissingOrUnreadableSource) {
  std::string text = "left over";
  PageConversion result = ConvertPageText(dir_ / "missing.html", text);
  EXPECT_EQ(result.status, PageConversion::Status::kNoSource);
  EXPECT_FALSE(result.MustPassOn());
  EXPECT_TRUE(text.empty());

  dir_.Write("page.html", "abc\n");
  fault::FailAt(1);  // the open
  result = ConvertPageText(dir_ / "page.html", text);
  EXPECT_TRUE(fault::Fired());
  EXPECT_EQ(result.status, PageConversion::Status::kNoSource);
  EXPECT_EQ(result.error, std::errc::io_error);
}

}  // namespace
}  // namespace mimozabs
