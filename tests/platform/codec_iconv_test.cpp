// The compiled-in tables against the build machine's own glibc iconv "CP932",
// converted at run time, for every BMP code point and every single byte and
// lead/trail pair: this catches a table that was made wrong or went stale.
// Needs glibc iconv, so it runs on the Linux build only.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "platform/codec.h"

namespace mimozabs {
namespace {

// iconv over a whole text; false when it refuses.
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
  } else {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

TEST(CodecIconvTest, EveryBmpCharacterAgreesWithIconv) {
  int mismatches = 0;
  for (char32_t cp = 0; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string utf8 = Utf8Of(cp);
    std::string expected;
    if (!IconvConvert("CP932", "UTF-8", utf8, expected)) expected = "?";
    if (Utf8ToSjis(utf8) != expected && ++mismatches < 10) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(cp);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(CodecIconvTest, EveryShiftJisCodeAgreesWithIconv) {
  int mismatches = 0;
  auto check = [&](const std::string& sjis) {
    std::string expected;
    if (!IconvConvert("UTF-8", "CP932", sjis, expected)) expected = "?";
    if (SjisToUtf8(sjis) != expected && ++mismatches < 10) {
      testing::Message bytes;
      for (const char b : sjis) {
        bytes << " " << std::hex << static_cast<unsigned>(static_cast<unsigned char>(b));
      }
      ADD_FAILURE() << "bytes" << bytes;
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

}  // namespace
}  // namespace mimozabs
