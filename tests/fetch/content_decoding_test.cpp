// The decoder of compressed answers: the three kinds of deflate block, the
// gzip and zlib wrappers, their check sums, lists of codings, and the limit
// that keeps a small answer from growing into gigabytes.
#include "fetch/content_decoding.h"

#include <gtest/gtest.h>

#include <string>

namespace mimozabs {
namespace {

std::string Hex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// 1200 letters of a skewed alphabet from a fixed generator: what the dynamic
// block below holds (Python's zlib, level 9, made it).
std::string SkewedText() {
  const std::string alphabet = "eeeeeeeetttttaaaoooiinnsshrdlu .,\n";
  std::uint32_t x = 12345;
  std::string out;
  for (int i = 0; i < 1200; ++i) {
    x = (x * 1103515245u + 12345u) & 0x7fffffffu;
    out.push_back(alphabet[(x >> 16) % alphabet.size()]);
  }
  return out;
}

const std::string kDynamicBlock = Hex(
      "1d944b0a04210c44f79ea20f20de2960c08024a0f1fef332d3b369cda752556939f1bde191eea2fc4c640f49d5bc1aaaf7cc"
      "0c6d615f66cfbe388b0ab27ec4c2e74cb56c496ac6c8a8e0219a99167a2ef53a176697a48850d3a136fdee1d9a3cceb19bf4"
      "d9c35a9c3aa2b16c4f95a54b3eb975a4ad79faf29ccdd48fcac84f44e9ea7bc4bfbb6b5240f2a5b63c83148a75ddb4577915"
      "137d8ef8243cf49ac4a235c50b54de6b40dea0219b4ce314f03b3bb853bc47704fd10b0d3495aefada520b0acdaa005ef10f"
      "ecbb7586cf6ea47fc47ed024fd51ee2ccdb789651ed74f99db2de604ecca14cbe0e6ca852b6b67165f3294426b6b7b71402b"
      "e962fae4e5da80686ad7232e7f24ca0964c66a9a5b25cea731fc7eba62f9d4d38777fa0ada5265c9511a154c5ee3ba400dcc"
      "cf10d7d8a9ab1b7418bcb6ad1fdef098a25f18c8f10a03f74abd18e089cf23ebc44025a92c38bbff41738c8903f092f97a87"
      "d06291db783b5a49cf0b9a806acb0751e439086fd15f9d5039d768749965c0abfb5f9690980c63bd8ac1b0bebac4b2d37cc0"
      "93e297d209d96663c0906f3d675ad9a734c627f9b44f8842db6d47eea01273a3f4be3964cd78b8a6d45239c04674548e6cbd"
      "78c9bb6893df3ee526fd38cc9d67a79f2b1fd53bc3feed9c06b196e7fd5f70a8eee95bfbdee5387623d7dfc86b9431d81650"
      "c0ccc5486be7c25f139e0702ddfe24de029d1b1b3b2108c77825b30be74fbcebac32037390c51e4dab8d3da518dd46dd7e17"
      "5a8b7b666503da6392a9add60ed39cf259f77b86677facb4b2b4fa505fa2d68485b3fbbeead788df1d6e987e962897ed7a35"
      "ae8ed44153d4eab59fb53f293bc7358c992f164ee73b8072d737d2e9b78b5e3e18bd1dc3af79abf0c9f709febfe589d9547e");
// "hello hello hello": zlib form, gzip form; "world" in gzip.
const std::string kZlibHello = Hex("789ccb48cdc9c957c84090003a2e067d");
const std::string kGzipHello = Hex("1f8b0800000000000203cb48cdc9c957c84090008088f9e511000000");
const std::string kGzipWorld = Hex("1f8b08000000000002032bcf2fca4901004311773a05000000");

std::optional<std::string> Decode(std::string_view coding, std::string_view body, ContentDecodeError& error,
                                  std::size_t limit = 1 << 20) {
  return DecodeContent(coding, body, limit, error);
}

TEST(ContentDecodingTest, EachKindOfBlockAndWrapperDecodes) {
  // A stored block: header bits, then LEN, NLEN and the bytes.
  const std::string stored = std::string("\x01\x05\x00\xfa\xff", 5) + "abcde";
  struct Case {
    const char* name;
    std::string coding;
    std::string body;
    std::string want;
  } cases[] = {
      {"stored, bare deflate", "deflate", stored, "abcde"},
      {"dynamic codes, bare deflate", "deflate", kDynamicBlock, SkewedText()},
      {"fixed codes, zlib form", "deflate", kZlibHello, "hello hello hello"},
      {"gzip", "gzip", kGzipHello, "hello hello hello"},
      {"x-gzip, upper case", "X-GZIP", kGzipHello, "hello hello hello"},
      {"two gzip members", "gzip", kGzipHello + kGzipWorld, "hello hello helloworld"},
      {"a list, undone from its end", "identity, gzip", kGzipHello, "hello hello hello"},
      {"no coding", "", "plain", "plain"},
      {"identity", " identity ", "plain", "plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContentDecodeError error = ContentDecodeError::kCorrupt;
    const auto out = Decode(c.coding, c.body, error);
    ASSERT_TRUE(out.has_value()) << static_cast<int>(error);
    EXPECT_EQ(*out, c.want);
    EXPECT_EQ(error, ContentDecodeError::kNone);
  }
}

TEST(ContentDecodingTest, BrokenStreamsUnknownCodingsAndTheLimitGiveNothing) {
  std::string badCrc = kGzipHello;
  badCrc[badCrc.size() - 6] ^= 1;
  std::string badAdler = kZlibHello;
  badAdler.back() ^= 1;
  std::string badBlock = kDynamicBlock;
  badBlock[40] ^= 0x55;
  struct Case {
    const char* name;
    std::string coding;
    std::string body;
    std::size_t limit;
    ContentDecodeError want;
  } cases[] = {
      {"a gzip check sum that fails", "gzip", badCrc, 1 << 20, ContentDecodeError::kCorrupt},
      {"a zlib check sum that fails", "deflate", badAdler, 1 << 20, ContentDecodeError::kCorrupt},
      {"cut off", "gzip", kGzipHello.substr(0, 20), 1 << 20, ContentDecodeError::kCorrupt},
      {"a damaged code table or data", "deflate", badBlock, 1 << 20, ContentDecodeError::kCorrupt},
      {"not gzip at all", "gzip", "<!DOCTYPE html>", 1 << 20, ContentDecodeError::kCorrupt},
      {"an empty body", "gzip", "", 1 << 20, ContentDecodeError::kCorrupt},
      {"brotli", "br", "whatever", 1 << 20, ContentDecodeError::kUnknownCoding},
      {"one unknown in a list", "gzip, compress", kGzipHello, 1 << 20, ContentDecodeError::kUnknownCoding},
      // At most one coding is undone: a stacked one is never an answer to a
      // request for none, and undoing it would cost the window.
      {"gzip twice", "gzip, gzip", kGzipHello, 1 << 20, ContentDecodeError::kStacked},
      {"deflate, then gzip", "deflate, gzip", kGzipHello, 1 << 20, ContentDecodeError::kStacked},
      {"past the limit", "deflate", kDynamicBlock, 1000, ContentDecodeError::kTooLarge},
      {"a plain body past the limit", "", std::string(20, 'x'), 10, ContentDecodeError::kTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContentDecodeError error = ContentDecodeError::kNone;
    EXPECT_FALSE(Decode(c.coding, c.body, error, c.limit).has_value());
    EXPECT_EQ(error, c.want);
  }
}

// The downloader feeds the body as it arrives: a body fed byte by byte
// decodes as when fed whole, and one cut anywhere is never whole.
TEST(ContentDecodingTest, ABodyFedInPiecesDecodesAsWhole) {
  const std::string stored = std::string("\x01\x05\x00\xfa\xff", 5) + "abcde";
  const struct {
    const char* coding;
    std::string body;
    std::string want;
  } cases[] = {
      {"gzip", kGzipHello + kGzipWorld, "hello hello helloworld"},
      {"deflate", kZlibHello, "hello hello hello"},
      {"deflate", stored, "abcde"},
      {"deflate", kDynamicBlock, SkewedText()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.coding) + ", " + std::to_string(c.body.size()) + " bytes");
    for (std::size_t cut = 0; cut <= c.body.size(); ++cut) {
      ContentDecoder decoder(c.coding, 1 << 20);
      std::string out;
      const ContentDecoder::Sink sink = [&](std::string_view piece) {
        out.append(piece);
        return true;
      };
      bool fed = true;
      for (std::size_t i = 0; i < cut && fed; ++i) fed = decoder.Feed(c.body.substr(i, 1), sink);
      const bool whole = fed && decoder.Finish();
      if (cut == c.body.size()) {
        EXPECT_TRUE(whole);
        EXPECT_EQ(out, c.want);
      } else {
        // A gzip body cut between its members is whole, but then holds only the first.
        const bool betweenMembers = std::string(c.coding) == "gzip" && cut == kGzipHello.size();
        EXPECT_EQ(whole, betweenMembers) << cut;
      }
    }
  }
}

// A bomb: a few kilobytes of stored zeros repeated by back-references would
// grow without end; the limit ends the decoding at the limit, not later.
TEST(ContentDecodingTest, ABackReferenceBombStopsAtTheLimit) {
  // Fixed codes: literal 'a', then length 258 at distance 1, again and again.
  // Written bit by bit (least significant bit first).
  std::string bits;
  const auto put = [&](std::uint32_t value, int count, bool reversed) {
    for (int i = 0; i < count; ++i) {
      const int bit = reversed ? (value >> (count - 1 - i)) & 1 : (value >> i) & 1;
      bits.push_back(static_cast<char>('0' + bit));
    }
  };
  put(1, 1, false);         // last block
  put(1, 2, false);         // fixed codes
  put(0x30 + 'a', 8, true);  // literal 'a'
  for (int i = 0; i < 4000; ++i) {
    put(0xC5, 8, true);  // length symbol 285 (258): code 11000101
    put(0, 5, true);     // distance symbol 0 (1)
  }
  put(0, 7, true);  // end of block
  std::string bytes((bits.size() + 7) / 8, '\0');
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (bits[i] == '1') bytes[i / 8] = static_cast<char>(bytes[i / 8] | (1 << (i % 8)));
  }
  // A bare deflate stream: its first bytes are no zlib header.
  ContentDecodeError error = ContentDecodeError::kNone;
  const auto whole = Decode("deflate", bytes, error, 2 << 20);
  ASSERT_TRUE(whole.has_value()) << static_cast<int>(error);
  EXPECT_EQ(whole->size(), 1u + 4000u * 258u);
  EXPECT_EQ(whole->find_first_not_of('a'), std::string::npos);
  EXPECT_FALSE(Decode("deflate", bytes, error, 100000).has_value());
  EXPECT_EQ(error, ContentDecodeError::kTooLarge);
}

}  // namespace
}  // namespace mimozabs
