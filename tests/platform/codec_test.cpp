#include "platform/codec.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace mimozabs {
namespace {

// iconv over a whole text; nullopt-like empty flag when it refuses.
bool IconvConvert(const char* to, const char* from, const std::string& in, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.assign(in.size() * 4 + 8, '\0');
  char* in_ptr = const_cast<char*>(in.data());
  char* out_ptr = out.data();
  std::size_t in_left = in.size();
  std::size_t out_left = out.size();
  const bool ok = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  out.resize(out.size() - out_left);
  return ok && in_left == 0;
}

std::string Utf8Of(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

TEST(CodecTest, EveryBmpCharacterAgreesWithIconv) {
  int mismatches = 0;
  for (char32_t cp = 0; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string utf8 = Utf8Of(cp);
    std::string expected;
    if (!IconvConvert("CP932", "UTF-8", utf8, expected)) expected = "?";
    const std::string got = Utf8ToSjis(utf8);
    if (got != expected && ++mismatches < 10) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(cp);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// The converters copy ASCII runs as they are; that holds only because code
// page 932 keeps every ASCII byte (also "\\" and "~") as it is.
TEST(CodecTest, AsciiMapsToItself) {
  for (char32_t cp = 0; cp < 0x80; ++cp) EXPECT_EQ(BmpToSjisTable()[cp], cp);
}

TEST(CodecTest, EveryShiftJisCodeAgreesWithIconv) {
  int mismatches = 0;
  auto check = [&](const std::string& sjis) {
    std::string expected;
    if (!IconvConvert("UTF-8", "CP932", sjis, expected)) expected = "?";
    if (SjisToUtf8(sjis) != expected && ++mismatches < 10) {
      ADD_FAILURE() << "bytes " << std::hex << static_cast<unsigned>(static_cast<unsigned char>(sjis[0]))
                    << (sjis.size() > 1 ? " " + std::to_string(static_cast<unsigned char>(sjis[1])) : "");
    }
  };
  for (unsigned lead = 0; lead < 256; ++lead) {
    if (!IsSjisLeadByte(static_cast<unsigned char>(lead))) {
      check(std::string(1, static_cast<char>(lead)));
      continue;
    }
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      check(std::string{static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  EXPECT_EQ(mismatches, 0);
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
                    SjisBrokenCase{"TrailBackslash", "\x83\x5C", "ソ"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace mimozabs
