#include "platform/codec.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <string>

namespace mimozabs {
namespace {

// The code points where Windows' own code page 932 converter and glibc's
// differ; the tables follow glibc on every build.
struct SampleCase {
  char32_t code_point;
  std::string sjis;
};

TEST(CodecTest, FollowsGlibcWhereWindowsDiffers) {
  const SampleCase cases[] = {
      {0x00A2, "\x81\x91"}, {0x00A3, "\x81\x92"}, {0x00A5, "\x5C"}, {0x00AC, "\x81\xCA"},
      {0x2014, "\x81\x5C"}, {0x2016, "\x81\x61"}, {0x203E, "\x7E"}, {0x2212, "\x81\x7C"},
      {0x301C, "\x81\x60"}, {0x0080, "?"},        {0xF8F0, "?"},    {0xF8F1, "?"},
      {0xF8F2, "?"},        {0xF8F3, "?"},
  };
  for (const SampleCase& c : cases) {
    std::string out;
    AppendSjisOf(c.code_point, out);
    EXPECT_EQ(out, c.sjis) << "U+" << std::hex << static_cast<unsigned>(c.code_point);
  }
  // The way back: the bytes Windows reads as U+0080 and U+F8F0-U+F8F3 have no
  // character here, and the glibc forms above read back as glibc reads them.
  EXPECT_EQ(SjisToUtf8("\x80\xA0\xFD\xFE\xFF"), "?????");
  EXPECT_EQ(SjisToUtf8("\x81\x5C\x81\x60\x81\x61\x81\x7C\x81\x91"), "―～∥－￠");
}

// The converters copy ASCII runs as they are; that holds only because code
// page 932 keeps every ASCII byte (also "\\" and "~") as it is.
TEST(CodecTest, AsciiMapsToItself) {
  for (char32_t cp = 0; cp < 0x80; ++cp) EXPECT_EQ(BmpToSjisTable()[cp], cp);
}

TEST(CodecTest, RoundTripsJapaneseText) {
  const std::string text = "番組表：ＢＳ１・ﾃｽﾄ【再】ABC 12:00";
  EXPECT_EQ(SjisToUtf8(Utf8ToSjis(text)), text);
  EXPECT_EQ(Utf8ToSjis("新"), "\x90\x56");
  EXPECT_EQ(Utf8ToSjis("―"), "\x81\x5C");
  EXPECT_EQ(Utf8ToSjis("～"), "\x81\x60");
}

TEST(CodecTest, LiteralHelperTakesU8Literals) {
  EXPECT_EQ(Sj(u8"【再】"), Utf8ToSjis("【再】"));
  EXPECT_EQ(Sj("abc"), "abc");
}

struct BrokenCase {
  const char* name;
  std::string utf8;
  std::string sjis;
};

class Utf8ToSjisBroken : public testing::TestWithParam<BrokenCase> {};

TEST_P(Utf8ToSjisBroken, OneQuestionMarkPerBrokenPart) {
  EXPECT_EQ(Utf8ToSjis(GetParam().utf8), GetParam().sjis);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToSjisBroken,
    testing::Values(
        BrokenCase{"AboveBmp", "a\xF0\x9F\x98\x80" "b", "a?b"},
        BrokenCase{"AboveBmpTwice", "\xF0\x9F\x98\x80\xF0\x9F\x88\x91", "??"},
        BrokenCase{"StrayContinuation", "a\x80\x80" "b", "a??b"},
        BrokenCase{"NeverUsedBytes", "\xC0\xC1\xF5\xFF", "????"},
        BrokenCase{"CutShortAtEnd", "a\xE3\x81", "a?"},
        BrokenCase{"CutShortBeforeAscii", "\xE3\x81" "a", "?a"},
        BrokenCase{"CutShortBeforeCharacter", "\xE3\x81\xE3\x81\x82", "?\x82\xA0"},
        BrokenCase{"Overlong", "\xE0\x80\xAF", "???"},
        BrokenCase{"Surrogate", "\xED\xA0\x80", "???"},
        BrokenCase{"AboveUnicode", "\xF4\x90\x80\x80", "????"},
        BrokenCase{"Nul", std::string("a\0b", 3), std::string("a\0b", 3)}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

struct SjisBrokenCase {
  const char* name;
  std::string sjis;
  std::string utf8;
};

class SjisToUtf8Broken : public testing::TestWithParam<SjisBrokenCase> {};

TEST_P(SjisToUtf8Broken, Decodes) { EXPECT_EQ(SjisToUtf8(GetParam().sjis), GetParam().utf8); }

INSTANTIATE_TEST_SUITE_P(
    Cases, SjisToUtf8Broken,
    testing::Values(SjisBrokenCase{"LeadAtEnd", "a\x82", "a?"},
                    SjisBrokenCase{"LeadBeforeControl", "\x82\x0A" "b", "?\nb"},
                    SjisBrokenCase{"UnmappedPair", "\x85\x40" "b", "?b"},
                    SjisBrokenCase{"UnmappedSingle", "\x80" "b", "?b"},
                    SjisBrokenCase{"TrailBackslash", "\x83\x5C", "ソ"},
                    // 0x7F lies between the two trail ranges: the lead byte
                    // alone is broken and DEL is read again as itself.
                    SjisBrokenCase{"LeadBeforeDel", "\x81\x7F", "?\x7F"},
                    SjisBrokenCase{"LeadBeforeLastTrail", "\x81\xFC", "◯"},
                    SjisBrokenCase{"LeadBeforeByteAboveTrails", "\x81\xFD", "??"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// The converter with forms of the caller's choosing for some code points:
// in the BMP and above it, removed, and the plain forms for the rest.
TEST(SjisFormsTest, ReplacementsAreWrittenInsteadOfTheirForms) {
  const SjisForms forms({{0x2212, Sj(u8"―")},
                         {0x1F211, Sj(u8"【字】")},
                         {0x1F212, ""},
                         {0x3042, "A"},
                         {0x3042, "B"}});  // named twice: the later counts
  EXPECT_EQ(forms.Growth(), 2u);
  EXPECT_EQ(SjisForms::Plain().Growth(), 1u);
  const struct {
    const char* utf8;
    std::string sjis;
  } cases[] = {
      {"a\u2212b", "a" + Sj(u8"―") + "b"},
      {"\U0001F211\U0001F212\U0001F213", Sj(u8"【字】") + "?"},
      {"\u3042\u3044", "B" + Sj(u8"い")},
      {"\xE3\x81", std::string()},  // refused: cut short
  };
  for (const auto& c : cases) {
    std::string out = "x";
    const bool converted = AppendUtf8AsSjis(c.utf8, forms, BrokenUtf8::kRefuse, out);
    EXPECT_EQ(converted, !c.sjis.empty()) << c.utf8;
    if (converted) {
      EXPECT_EQ(out, "x" + c.sjis) << c.utf8;
    }
  }
  std::string out;
  EXPECT_TRUE(AppendUtf8AsSjis("\x80\xE3\x81" "a", forms, BrokenUtf8::kQuestionMark, out));
  EXPECT_EQ(out, "??a");
  out.clear();
  EXPECT_TRUE(AppendUtf8AsSjis("\x80" "a", forms, BrokenUtf8::kRefuse, out));
  EXPECT_EQ(out, "?a");  // a byte that never starts a character is no refusal
}

TEST(SjisFormsTest, RefusesReplacementsItCannotWrite) {
  using R = SjisForms::Replacement;
  for (const R& r : {R{'a', "b"}, R{0xD800, "?"}, R{0x110000, "?"}, R{0xE9, "12345"},
                     R{0x3042, "1234567"}}) {
    EXPECT_THROW(SjisForms({r}), std::invalid_argument) << std::hex << static_cast<unsigned>(r.code_point);
  }
  EXPECT_NO_THROW(SjisForms({R{0x3042, "123456"}}));
}

}  // namespace
}  // namespace mimozabs
