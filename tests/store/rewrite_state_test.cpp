// The state an in-place write keeps beside its kept copy: read back as
// written, tolerant of what it does not know, and what the repair takes as
// left by a cut write.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "store/rewrite_state.h"

namespace mimozabs {
namespace {

TEST(RewriteState, ReadBackAsWrittenAndTolerantOfWhatItDoesNotKnow) {
  const std::string bytes(200000, 'a');
  const RewriteState state = DescribeFile(bytes);
  ASSERT_EQ(state.blocks.size(), 4u);
  const std::string text = FormatRewriteState(state);
  struct Case {
    const char* name;
    std::string text;
    bool read;
    bool blocks;
  };
  const Case cases[] = {
      {"as written", text, true, true},
      {"CR LF line ends and lines of a later program", "future 1\r\n" + text + "more x\r\n", true, true},
      {"blocks that do not cover the file", "length 200000\nhash " + text.substr(text.find("hash ") + 5, 16) +
                                                "\nblock 65536\nblocks 00\n",
       true, false},
      {"no hash", "length 200000\n", false, false},
      {"a length that is no number", "length 2x\nhash 0000000000000000\n", false, false},
      {"empty", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<RewriteState> read = ParseRewriteState(c.text);
    ASSERT_EQ(read.has_value(), c.read);
    if (!read) continue;
    EXPECT_EQ(read->length, state.length);
    EXPECT_EQ(read->hash, state.hash);
    EXPECT_FALSE(read->done);
    EXPECT_EQ(read->blocks, c.blocks ? state.blocks : std::vector<std::uint64_t>{});
  }
  RewriteState done;
  done.done = true;
  const std::optional<RewriteState> read = ParseRewriteState(FormatRewriteState(done));
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->done);
  EXPECT_FALSE(CouldBeLeftByTheWrite(read, "new", "old"));
}

}  // namespace
}  // namespace mimozabs
