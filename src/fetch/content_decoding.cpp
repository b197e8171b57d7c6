#include "fetch/content_decoding.h"

#include <array>
#include <cstdint>
#include <vector>

namespace mimozabs {
namespace {

// Reads the bits of a deflate stream, least significant first.
class BitReader {
 public:
  explicit BitReader(std::string_view data) : data_(data) {}

  // False when the stream ends before `count` bits.
  bool Bits(int count, std::uint32_t& value) {
    while (have_ < count) {
      if (at_ >= data_.size()) return false;
      buffer_ |= static_cast<std::uint32_t>(static_cast<unsigned char>(data_[at_++])) << have_;
      have_ += 8;
    }
    value = buffer_ & ((count == 32) ? 0xFFFFFFFFu : ((1u << count) - 1));
    buffer_ = count == 32 ? 0 : buffer_ >> count;
    have_ -= count;
    return true;
  }
  // Drops the bits left of the current byte (before a stored block).
  void Align() {
    buffer_ = 0;
    have_ = 0;
  }
  bool Bytes(std::size_t count, std::string_view& bytes) {
    if (data_.size() - at_ < count) return false;
    bytes = data_.substr(at_, count);
    at_ += count;
    return true;
  }
  std::size_t Used() const { return at_; }

 private:
  std::string_view data_;
  std::size_t at_ = 0;
  std::uint32_t buffer_ = 0;
  int have_ = 0;
};

constexpr int kMaxBits = 15;

// A canonical Huffman code: how many codes of each length, and the symbols
// ordered by code.
struct Huffman {
  std::array<std::uint16_t, kMaxBits + 1> count{};
  std::vector<std::uint16_t> symbol;

  // False for a set of lengths that over-subscribes the code. An incomplete
  // code is allowed (a single distance code is common); a code that is not
  // there reads as a broken stream.
  bool Build(const std::uint8_t* lengths, int n) {
    count.fill(0);
    for (int i = 0; i < n; ++i) ++count[lengths[i]];
    count[0] = 0;
    int left = 1;
    for (int len = 1; len <= kMaxBits; ++len) {
      left <<= 1;
      left -= count[len];
      if (left < 0) return false;
    }
    std::array<std::uint16_t, kMaxBits + 2> offset{};
    for (int len = 1; len <= kMaxBits; ++len) offset[len + 1] = offset[len] + count[len];
    symbol.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
      if (lengths[i] != 0) symbol[offset[lengths[i]]++] = static_cast<std::uint16_t>(i);
    }
    return true;
  }

  // The next symbol, or -1 when the stream ends or holds no such code.
  int Decode(BitReader& in) const {
    int code = 0;
    int first = 0;
    int index = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
      std::uint32_t bit;
      if (!in.Bits(1, bit)) return -1;
      code |= static_cast<int>(bit);
      const int n = count[len];
      if (code - n < first) return symbol[static_cast<std::size_t>(index + (code - first))];
      index += n;
      first += n;
      first <<= 1;
      code <<= 1;
    }
    return -1;
  }
};

constexpr std::array<std::uint16_t, 29> kLengthBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase{1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                      33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                      1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

class Inflater {
 public:
  Inflater(std::string_view data, std::size_t limit) : in_(data), limit_(limit) {}

  ContentDecodeError Run() {
    for (;;) {
      std::uint32_t last, type;
      if (!in_.Bits(1, last) || !in_.Bits(2, type)) return ContentDecodeError::kCorrupt;
      ContentDecodeError e = ContentDecodeError::kCorrupt;
      if (type == 0) {
        e = Stored();
      } else if (type == 1) {
        e = Fixed();
      } else if (type == 2) {
        e = Dynamic();
      }
      if (e != ContentDecodeError::kNone) return e;
      if (last) return ContentDecodeError::kNone;
    }
  }
  std::string& Out() { return out_; }
  std::size_t Used() const { return in_.Used(); }

 private:
  ContentDecodeError Stored() {
    in_.Align();
    std::string_view header;
    if (!in_.Bytes(4, header)) return ContentDecodeError::kCorrupt;
    const auto byte = [&](int i) { return static_cast<unsigned>(static_cast<unsigned char>(header[i])); };
    const unsigned length = byte(0) | (byte(1) << 8);
    const unsigned check = byte(2) | (byte(3) << 8);
    if ((length ^ 0xFFFFu) != check) return ContentDecodeError::kCorrupt;
    std::string_view bytes;
    if (!in_.Bytes(length, bytes)) return ContentDecodeError::kCorrupt;
    if (bytes.size() > limit_ - out_.size()) return ContentDecodeError::kTooLarge;
    out_.append(bytes);
    return ContentDecodeError::kNone;
  }

  ContentDecodeError Fixed() {
    std::array<std::uint8_t, 288> lengths{};
    for (int i = 0; i < 144; ++i) lengths[i] = 8;
    for (int i = 144; i < 256; ++i) lengths[i] = 9;
    for (int i = 256; i < 280; ++i) lengths[i] = 7;
    for (int i = 280; i < 288; ++i) lengths[i] = 8;
    std::array<std::uint8_t, 30> distances{};
    distances.fill(5);
    Huffman literal, distance;
    literal.Build(lengths.data(), 288);
    distance.Build(distances.data(), 30);
    return Codes(literal, distance);
  }

  ContentDecodeError Dynamic() {
    static constexpr std::array<std::uint8_t, 19> kOrder{16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::uint32_t nlen, ndist, ncode;
    if (!in_.Bits(5, nlen) || !in_.Bits(5, ndist) || !in_.Bits(4, ncode)) return ContentDecodeError::kCorrupt;
    nlen += 257;
    ndist += 1;
    ncode += 4;
    if (nlen > 286 || ndist > 30) return ContentDecodeError::kCorrupt;
    std::array<std::uint8_t, 19> codeLengths{};
    for (std::uint32_t i = 0; i < ncode; ++i) {
      std::uint32_t v;
      if (!in_.Bits(3, v)) return ContentDecodeError::kCorrupt;
      codeLengths[kOrder[i]] = static_cast<std::uint8_t>(v);
    }
    Huffman lengthCode;
    if (!lengthCode.Build(codeLengths.data(), 19)) return ContentDecodeError::kCorrupt;
    std::array<std::uint8_t, 316> lengths{};
    std::uint32_t index = 0;
    while (index < nlen + ndist) {
      const int symbol = lengthCode.Decode(in_);
      if (symbol < 0) return ContentDecodeError::kCorrupt;
      if (symbol < 16) {
        lengths[index++] = static_cast<std::uint8_t>(symbol);
        continue;
      }
      std::uint8_t value = 0;
      std::uint32_t repeat;
      if (symbol == 16) {
        if (index == 0) return ContentDecodeError::kCorrupt;
        value = lengths[index - 1];
        if (!in_.Bits(2, repeat)) return ContentDecodeError::kCorrupt;
        repeat += 3;
      } else if (symbol == 17) {
        if (!in_.Bits(3, repeat)) return ContentDecodeError::kCorrupt;
        repeat += 3;
      } else {
        if (!in_.Bits(7, repeat)) return ContentDecodeError::kCorrupt;
        repeat += 11;
      }
      if (index + repeat > nlen + ndist) return ContentDecodeError::kCorrupt;
      while (repeat-- > 0) lengths[index++] = value;
    }
    if (lengths[256] == 0) return ContentDecodeError::kCorrupt;  // no end-of-block code
    Huffman literal, distance;
    if (!literal.Build(lengths.data(), static_cast<int>(nlen)) ||
        !distance.Build(lengths.data() + nlen, static_cast<int>(ndist))) {
      return ContentDecodeError::kCorrupt;
    }
    return Codes(literal, distance);
  }

  ContentDecodeError Codes(const Huffman& literal, const Huffman& distance) {
    for (;;) {
      int symbol = literal.Decode(in_);
      if (symbol < 0) return ContentDecodeError::kCorrupt;
      if (symbol < 256) {
        if (out_.size() >= limit_) return ContentDecodeError::kTooLarge;
        out_.push_back(static_cast<char>(symbol));
        continue;
      }
      if (symbol == 256) return ContentDecodeError::kNone;
      symbol -= 257;
      if (symbol >= 29) return ContentDecodeError::kCorrupt;
      std::uint32_t extra;
      if (!in_.Bits(kLengthExtra[symbol], extra)) return ContentDecodeError::kCorrupt;
      const std::size_t length = kLengthBase[symbol] + extra;
      const int d = distance.Decode(in_);
      if (d < 0 || d >= 30) return ContentDecodeError::kCorrupt;
      if (!in_.Bits(kDistanceExtra[d], extra)) return ContentDecodeError::kCorrupt;
      const std::size_t back = kDistanceBase[d] + extra;
      if (back > out_.size()) return ContentDecodeError::kCorrupt;
      if (length > limit_ - out_.size()) return ContentDecodeError::kTooLarge;
      // Byte by byte: the copy may overlap what it writes.
      std::size_t from = out_.size() - back;
      for (std::size_t i = 0; i < length; ++i) out_.push_back(out_[from + i]);
    }
  }

  BitReader in_;
  std::size_t limit_;
  std::string out_;
};

std::uint32_t Crc32(std::string_view data) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char ch : data) crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32(std::string_view data) {
  std::uint32_t a = 1, b = 0;
  for (char ch : data) {
    a = (a + static_cast<unsigned char>(ch)) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

std::uint32_t Little32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}
std::uint32_t Big32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// One or more gzip members (RFC 1952), one after the other.
std::optional<std::string> Gunzip(std::string_view data, std::size_t limit, ContentDecodeError& error) {
  std::string out;
  error = ContentDecodeError::kCorrupt;
  do {
    if (data.size() < 18 || static_cast<unsigned char>(data[0]) != 0x1F ||
        static_cast<unsigned char>(data[1]) != 0x8B || data[2] != 8) {
      return std::nullopt;
    }
    const unsigned flags = static_cast<unsigned char>(data[3]);
    if (flags & 0xE0) return std::nullopt;
    std::size_t at = 10;
    if (flags & 4) {  // extra field
      if (data.size() < at + 2) return std::nullopt;
      const std::size_t extra = static_cast<unsigned char>(data[at]) | (static_cast<unsigned char>(data[at + 1]) << 8);
      at += 2 + extra;
    }
    for (unsigned name : {8u, 16u}) {  // file name, comment: zero-ended
      if (flags & name) {
        const std::size_t end = data.find('\0', at);
        if (end == std::string_view::npos) return std::nullopt;
        at = end + 1;
      }
    }
    if (flags & 2) at += 2;  // header check sum
    if (at > data.size()) return std::nullopt;
    std::size_t used = 0;
    auto member = Inflate(data.substr(at), limit - out.size(), used, error);
    if (!member) return std::nullopt;
    at += used;
    error = ContentDecodeError::kCorrupt;
    if (data.size() - at < 8) return std::nullopt;
    if (Little32(data, at) != Crc32(*member) || Little32(data, at + 4) != static_cast<std::uint32_t>(member->size())) {
      return std::nullopt;
    }
    out += *member;
    data.remove_prefix(at + 8);
  } while (!data.empty());
  error = ContentDecodeError::kNone;
  return out;
}

// The zlib form (RFC 1950) when the stream starts with its header, else a
// bare deflate stream.
std::optional<std::string> Undeflate(std::string_view data, std::size_t limit, ContentDecodeError& error) {
  std::size_t used = 0;
  const bool zlib = data.size() >= 6 && (static_cast<unsigned char>(data[0]) & 0x0F) == 8 &&
                    (static_cast<unsigned char>(data[0]) >> 4) <= 7 && (static_cast<unsigned char>(data[1]) & 0x20) == 0 &&
                    ((static_cast<unsigned char>(data[0]) << 8) | static_cast<unsigned char>(data[1])) % 31 == 0;
  if (!zlib) {
    auto out = Inflate(data, limit, used, error);
    if (out && used != data.size()) {
      error = ContentDecodeError::kCorrupt;
      return std::nullopt;
    }
    return out;
  }
  auto out = Inflate(data.substr(2), limit, used, error);
  if (!out) return std::nullopt;
  if (data.size() - 2 - used != 4 || Big32(data, 2 + used) != Adler32(*out)) {
    error = ContentDecodeError::kCorrupt;
    return std::nullopt;
  }
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::vector<std::string> Codings(std::string_view header) {
  std::vector<std::string> codings;
  for (;;) {
    const std::size_t comma = header.find(',');
    const std::string coding = Lower(Trim(header.substr(0, comma)));
    if (!coding.empty() && coding != "identity") codings.push_back(coding);
    if (comma == std::string_view::npos) break;
    header.remove_prefix(comma + 1);
  }
  return codings;
}

}  // namespace

std::optional<std::string> Inflate(std::string_view data, std::size_t limit, std::size_t& used,
                                   ContentDecodeError& error) {
  Inflater inflater(data, limit);
  error = inflater.Run();
  used = inflater.Used();
  if (error != ContentDecodeError::kNone) return std::nullopt;
  return std::move(inflater.Out());
}

bool IsEncoded(std::string_view contentEncoding) { return !Codings(contentEncoding).empty(); }

std::optional<std::string> DecodeContent(std::string_view contentEncoding, std::string_view body,
                                         std::size_t limit, ContentDecodeError& error) {
  const std::vector<std::string> codings = Codings(contentEncoding);
  error = ContentDecodeError::kNone;
  std::string current(body);
  for (auto coding = codings.rbegin(); coding != codings.rend(); ++coding) {
    std::optional<std::string> decoded;
    if (*coding == "gzip" || *coding == "x-gzip") {
      decoded = Gunzip(current, limit, error);
    } else if (*coding == "deflate") {
      decoded = Undeflate(current, limit, error);
    } else {
      error = ContentDecodeError::kUnknownCoding;
    }
    if (!decoded) return std::nullopt;
    current = std::move(*decoded);
  }
  if (current.size() > limit) {
    error = ContentDecodeError::kTooLarge;
    return std::nullopt;
  }
  return current;
}

}  // namespace mimozabs
