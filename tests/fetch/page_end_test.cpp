// The page-end guard: which documents are whole, and the cached pages that
// the plan may re-use.
#include "fetch/page_end.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/scratch_folder.h"

namespace mimozabs {
namespace {

TEST(PageEndTest, ADocumentIsWholeWhenItsClosingHtmlEndsIt) {
  const std::string page = "<!DOCTYPE html>\n<html lang=\"ja\">\n<body><div>番組</div>\n</body>\n</html>";
  const struct {
    const char* name;
    std::string document;
    bool whole;
  } cases[] = {
      {"the site's form: </html> and a line end", page + "\n", true},
      {"no line end", page, true},
      {"CR LF and blanks after it", page + " \r\n\t\r\n", true},
      {"upper case", "<HTML><BODY>x</BODY></HTML>\r\n", true},
      {"a server's comment after it", page + "\n<!-- 0.12 s -->\n", true},
      {"two comments after it", page + "<!-- a --><!-- b -->", true},
      // A whole page that is no chart (a login or maintenance page) is whole.
      {"a maintenance page", "<html><head><title>メンテナンス中</title></head><body></body></html>\n", true},
      {"cut in the middle", page.substr(0, page.size() / 2), false},
      {"cut inside the closing tag", page.substr(0, page.size() - 3), false},
      {"</body> without </html>", "<html><body>x</body>\n", false},
      {"text after </html>", page + "\n<p>more</p>\n", false},
      {"a comment after it, cut", page + "\n<!-- 0.12 s", false},
      {"a comment end without its start", "</html> -->", false},
      {"empty", "", false},
      {"white space only", " \r\n", false},
      {"random bytes", std::string("\x8b\x1f\x00\xff<ht", 7), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PageDocumentIsWhole(c.document), c.whole) << c.name;
  }
}

TEST(PageEndTest, OnlyAReadableWholeCachedPageCountsAsWhole) {
  testing_support::ScratchFolder scratch;
  scratch.Write("whole.html", "<html><body>x</body></html>\n");
  scratch.Write("cut.html", "<html><body>x</bo");
  EXPECT_TRUE(CachedPageIsWhole(scratch.path() + "whole.html"));
  EXPECT_FALSE(CachedPageIsWhole(scratch.path() + "cut.html"));
  EXPECT_FALSE(CachedPageIsWhole(scratch.path() + "missing.html"));
}

}  // namespace
}  // namespace mimozabs
