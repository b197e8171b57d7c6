#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/fault.h"
#include "platform/scratch_folder.h"

namespace mimozabs {
namespace {

using testing_support::ScratchFolder;

std::vector<std::string> ReadLines(const std::string& path, LineEnds line_ends) {
  TextReader reader;
  EXPECT_TRUE(OpenTextForRead(reader, path, line_ends));
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(line)) lines.push_back(line);
  EXPECT_FALSE(reader.error());
  return lines;
}

using Lines = std::vector<std::string>;

struct SplitCase {
  const char* name;
  std::string bytes;
  Lines any_end;    // kCrLfOrCrOrLf
  Lines lf_lines;   // kLfDropLoneCr
};

class TextSplitTest : public testing::TestWithParam<SplitCase> {
 protected:
  ScratchFolder dir_;
};

TEST_P(TextSplitTest, SplitsLines) {
  dir_.Write("f", GetParam().bytes);
  EXPECT_EQ(ReadLines(dir_ / "f", LineEnds::kCrLfOrCrOrLf), GetParam().any_end);
  EXPECT_EQ(ReadLines(dir_ / "f", LineEnds::kLfDropLoneCr), GetParam().lf_lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextSplitTest,
    testing::Values(
        SplitCase{"Empty", "", {}, {}},
        SplitCase{"OneLf", "\n", {""}, {""}},
        SplitCase{"LastLineWithoutEnd", "a\nb", {"a", "b"}, {"a", "b"}},
        SplitCase{"CrLf", "a\r\nb\r\n", {"a", "b"}, {"a", "b"}},
        SplitCase{"LoneCr", "a\rb\n", {"a", "b"}, {"ab"}},
        SplitCase{"CrCrLf", "a\r\r\nb", {"a", "", "b"}, {"a", "b"}},
        SplitCase{"LfCr", "a\n\rb", {"a", "", "b"}, {"a", "b"}},
        SplitCase{"BlankLines", "\n\n\r\n", {"", "", ""}, {"", "", ""}},
        SplitCase{"TrailingCr", "a\r", {"a"}, {"a"}},
        SplitCase{"EofMark", "a\nb\x1A" "c\nd", {"a", "b\x1A" "c", "d"}, {"a", "b"}},
        SplitCase{"EofMarkAtLineStart", "a\n\x1A" "b", {"a", "\x1A" "b"}, {"a"}},
        SplitCase{"Nul", std::string("a\0b\n", 4), {std::string("a\0b", 3)},
                  {std::string("a\0b", 3)}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

class TextFileTest : public testing::Test {
 protected:
  void TearDown() override { fault::FailAt(0); }
  ScratchFolder dir_;
};

// Lines longer than the read block and line ends split across blocks.
TEST_F(TextFileTest, LongLinesAndEndsAcrossBlocks) {
  const std::string long_line(200000, 'x');
  for (std::size_t pad : {65535u, 65536u, 65537u}) {
    const std::string bytes = std::string(pad - 1, 'p') + "\r\n" + long_line + "\r" + "z";
    dir_.Write("f", bytes);
    const Lines expected = {std::string(pad - 1, 'p'), long_line, "z"};
    EXPECT_EQ(ReadLines(dir_ / "f", LineEnds::kCrLfOrCrOrLf), expected) << pad;
    EXPECT_EQ(ReadLines(dir_ / "f", LineEnds::kLfDropLoneCr),
              (Lines{std::string(pad - 1, 'p'), long_line + "z"}))
        << pad;
  }
}

// The plain reading of both rules over a whole text, to check the buffered
// reader against on inputs that span many blocks.
Lines SplitAnyEnd(const std::string& text) {
  Lines lines;
  std::string line;
  bool started = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(line);
      line.clear();
      started = false;
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += text[i];
      started = true;
    }
  }
  if (started) lines.push_back(line);
  return lines;
}

Lines SplitLfDropCr(const std::string& text) {
  Lines lines;
  std::string line;
  bool started = false;
  for (char c : text) {
    if (c == '\x1A') break;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
      started = false;
      continue;
    }
    started = true;
    if (c != '\r') line += c;
  }
  if (started) lines.push_back(line);
  return lines;
}

TEST_F(TextFileTest, AgreesWithPlainSplittingOverManyBlocks) {
  std::mt19937 random(7);
  for (int round = 0; round < 6; ++round) {
    std::string text;
    const std::size_t size = 150000 + random() % 100000;
    while (text.size() < size) {
      const auto r = random() % 100;
      text += r < 8 ? '\r' : r < 16 ? '\n' : 'a';
    }
    // The later rounds hold an end-of-file mark somewhere past the first block.
    if (round >= 3) text[70000 + random() % 70000] = '\x1A';
    dir_.Write("f", text);
    EXPECT_EQ(ReadLines(dir_ / "f", LineEnds::kCrLfOrCrOrLf), SplitAnyEnd(text)) << round;
    EXPECT_EQ(ReadLines(dir_ / "f", LineEnds::kLfDropLoneCr), SplitLfDropCr(text)) << round;
  }
}

TEST_F(TextFileTest, WritesLinesWithTheChosenEnd) {
  TextWriter writer;
  ASSERT_TRUE(OpenTextForWrite(writer, dir_ / "out"));
  EXPECT_TRUE(writer.WriteLine("a"));
  EXPECT_TRUE(writer.WriteLine("b", "\n"));
  EXPECT_TRUE(writer.WriteLine(std::string(100000, 'y')));
  EXPECT_TRUE(writer.Write("tail"));
  EXPECT_FALSE(writer.Close());
  EXPECT_EQ(dir_.Read("out"), "a\r\nb\n" + std::string(100000, 'y') + "\r\ntail");

  dir_.Write("old", "old content");
  ASSERT_TRUE(OpenTextForWrite(writer, dir_ / "old"));
  EXPECT_FALSE(writer.Close());
  EXPECT_EQ(dir_.Read("old"), "");
}

TEST_F(TextFileTest, OpenFailuresGiveFalse) {
  TextReader reader;
  EXPECT_FALSE(OpenTextForRead(reader, dir_ / "missing"));
  EXPECT_EQ(reader.error(), std::errc::no_such_file_or_directory);
  TextWriter writer;
  EXPECT_FALSE(OpenTextForWrite(writer, dir_ / "no-folder/out"));
  EXPECT_FALSE(writer.WriteLine("x"));
  EXPECT_FALSE(FileExists(dir_ / "no-folder"));
}

TEST_F(TextFileTest, ReadErrorMidFileIsReported) {
  dir_.Write("f", std::string(70000, 'a') + "\nsecond\n");
  TextReader reader;
  ASSERT_TRUE(OpenTextForRead(reader, dir_ / "f"));
  std::string line;
  fault::FailAt(2);  // the first block reads, the second fails
  EXPECT_FALSE(reader.ReadLine(line));
  EXPECT_EQ(reader.error(), std::errc::io_error);
  EXPECT_FALSE(reader.ReadLine(line));
}

TEST_F(TextFileTest, WriteErrorIsKeptAndReported) {
  TextWriter writer;
  ASSERT_TRUE(OpenTextForWrite(writer, dir_ / "out"));
  fault::FailAt(1);
  EXPECT_TRUE(writer.WriteLine("buffered"));
  EXPECT_EQ(writer.Flush(), std::errc::io_error);
  EXPECT_FALSE(writer.WriteLine("more"));
  fault::FailAt(0);
  EXPECT_EQ(writer.Close(), std::errc::io_error);

  ASSERT_TRUE(OpenTextForWrite(writer, dir_ / "big"));
  fault::FailAt(1);
  bool failed = false;
  for (int i = 0; i < 10000 && !failed; ++i) failed = !writer.WriteLine("0123456789");
  EXPECT_TRUE(failed);  // a full buffer is written out and fails there
  fault::FailAt(0);
  EXPECT_EQ(writer.Close(), std::errc::io_error);

  ASSERT_TRUE(OpenTextForWrite(writer, dir_ / "sync"));
  EXPECT_TRUE(writer.WriteLine("x"));
  EXPECT_FALSE(writer.Sync());
  EXPECT_FALSE(writer.Close());
  EXPECT_EQ(dir_.Read("sync"), "x\r\n");
}

}  // namespace
}  // namespace mimozabs
