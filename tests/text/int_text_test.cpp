/*
 * Pins down how a decimal number is read from text, first with a caller's default for what cannot
 * be read, then as a count held between 0 and a bound.
 */
#include "text/int_text.h"

#include <gtest/gtest.h>

#include "platform/codec.h"

namespace mimozabs {
namespace {

TEST(TextToIntDefTest, ReadsPlainDecimalFieldsOnly) {
  const struct {
    std::string text;
    int expected;
  } cases[] = {
      {"0", 0},        {"54", 54},         {"  7", 7},           {"+7", 7},
      {"-7", -7},      {" -12", -12},      {"007", 7},           {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},    {"", -1},             {"   ", -1},
      {"+", -1},       {"- 7", -1},        {"7 ", -1},           {"\t7", -1},
      {"0x10", -1},    {"1e3", -1},        {"2147483648", -1},   {"99999999999999999999", -1},
      {Sj(u8"５４"), -1},                  {Sj(u8"54分"), -1},
  };
  // The default -1 marks a refused text; no row writes -1 itself, since the two would look the
  // same.
  for (const auto& c : cases) EXPECT_EQ(TextToIntDef(c.text, -1), c.expected) << c.text;
}

// A count setting reads its number as every number is read, and stays within
// 0 and its bound however large the number written.
TEST(ReadCountSettingTest, ReadsAsEveryNumberAndStaysWithinTheBound) {
  // Too large and unreadable part ways here: 2147483648, which TextToIntDef refuses, gives the
  // bound 21, while "5x" gives 0 just as -3 does.
  const struct {
    std::string text;
    int expected;
  } cases[] = {
      {"5", 5},           {" 5", 5},         {"+5", 5},        {"21", 21},
      {"22", 21},         {"2147483647", 21}, {"2147483648", 21}, {"99999999999999999999", 21},
      {"0", 0},           {"-3", 0},         {"-99999999999", 0}, {"", 0},
      {"abc", 0},         {"5 ", 0},         {"5x", 0},        {"0x10", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadCountSetting(c.text, 21), c.expected) << c.text;
}

}  // namespace
}  // namespace mimozabs
