// Fast searches for one to four byte values in a byte text, sixteen bytes at
// a time with SSE2 where the target has it, else eight bytes at a time in a
// word, and (with SSE2) masks of the places of three byte values. Used by the
// tokenizer, whose scans must stay linear and quick on any page.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The scans (and the tokenizer's steps that use them) are inlined into the
// tokenizer's loops, where a call would cost as much as a short scan.
#if defined(__GNUC__)
#define MIMOZABS_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define MIMOZABS_ALWAYS_INLINE inline
#endif

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define MIMOZABS_BYTE_SCAN_SSE2 1
#endif

namespace mimozabs::byte_scan {

namespace detail {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// A mask with the high bit set in (at least) the lowest byte of `word` that
// equals `byte` repeated in `pattern`; the lowest set bit is exact.
constexpr std::uint64_t Matches(std::uint64_t word, std::uint64_t pattern) {
  const std::uint64_t x = word ^ pattern;
  return (x - kOnes) & ~x & kHighs;
}

#if defined(MIMOZABS_BYTE_SCAN_SSE2)
// The bytes equal to any of the patterns among the sixteen at `s`, one bit each.
template <typename... Patterns>
MIMOZABS_ALWAYS_INLINE unsigned Hits16(const char* s, Patterns... patterns) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  __m128i hits = _mm_setzero_si128();
  ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, patterns))), ...);
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

// The first place at or after `i` holding a pattern byte, or n; only for
// n >= 16. The last sixteen bytes are read again, overlapping, with the bits
// of the bytes before i dropped.
template <typename... Patterns>
MIMOZABS_ALWAYS_INLINE std::size_t Find16(const char* s, std::size_t i, std::size_t n,
                                          Patterns... patterns) {
  for (; i + 16 <= n; i += 16) {
    const unsigned hits = Hits16(s + i, patterns...);
    if (hits != 0) return i + static_cast<std::size_t>(std::countr_zero(hits));
  }
  if (i >= n) return n;
  const unsigned hits = Hits16(s + n - 16, patterns...) >> (16 - (n - i));
  return hits != 0 ? i + static_cast<std::size_t>(std::countr_zero(hits)) : n;
}
#endif

}  // namespace detail

// The first place at or after `from` holding `a` or `b`, or the text's size.
MIMOZABS_ALWAYS_INLINE std::size_t FindEither(std::string_view text, std::size_t from, char a,
                                              char b) {
  const std::size_t n = text.size();
  const char* s = text.data();
  std::size_t i = from;
#if defined(MIMOZABS_BYTE_SCAN_SSE2)
  if (n >= 16) return detail::Find16(s, i, n, _mm_set1_epi8(a), _mm_set1_epi8(b));
#endif
  if constexpr (std::endian::native == std::endian::little) {
    const std::uint64_t pa = detail::kOnes * static_cast<unsigned char>(a);
    const std::uint64_t pb = detail::kOnes * static_cast<unsigned char>(b);
    for (; i + 8 <= n; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, s + i, 8);
      const std::uint64_t hits = detail::Matches(word, pa) | detail::Matches(word, pb);
      if (hits != 0) return i + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
    }
    if (i < n && n >= 8) {
      // The last word read again, overlapping, and shifted so that the bytes
      // before i (which could flag a false match above them) drop out.
      std::uint64_t word;
      std::memcpy(&word, s + n - 8, 8);
      word >>= 8 * (8 - (n - i));  // bytes i.. at the bottom, zero bytes above them
      const std::uint64_t hits = detail::Matches(word, pa) | detail::Matches(word, pb);
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
      return hits != 0 && at < n ? at : n;
    }
  }
  for (; i < n; ++i) {
    if (s[i] == a || s[i] == b) return i;
  }
  return n;
}

// The first place at or after `from` holding `a`, `b` or `c`, or the text's size.
MIMOZABS_ALWAYS_INLINE std::size_t FindAny(std::string_view text, std::size_t from, char a, char b,
                                           char c) {
  const std::size_t n = text.size();
  const char* s = text.data();
  std::size_t i = from;
#if defined(MIMOZABS_BYTE_SCAN_SSE2)
  if (n >= 16) {
    return detail::Find16(s, i, n, _mm_set1_epi8(a), _mm_set1_epi8(b), _mm_set1_epi8(c));
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    const std::uint64_t pa = detail::kOnes * static_cast<unsigned char>(a);
    const std::uint64_t pb = detail::kOnes * static_cast<unsigned char>(b);
    const std::uint64_t pc = detail::kOnes * static_cast<unsigned char>(c);
    for (; i + 8 <= n; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, s + i, 8);
      const std::uint64_t hits =
          detail::Matches(word, pa) | detail::Matches(word, pb) | detail::Matches(word, pc);
      if (hits != 0) return i + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
    }
    if (i < n && n >= 8) {
      // The last word read again, overlapping, and shifted so that the bytes
      // before i (which could flag a false match above them) drop out.
      std::uint64_t word;
      std::memcpy(&word, s + n - 8, 8);
      word >>= 8 * (8 - (n - i));  // bytes i.. at the bottom, zero bytes above them
      const std::uint64_t hits =
          detail::Matches(word, pa) | detail::Matches(word, pb) | detail::Matches(word, pc);
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
      return hits != 0 && at < n ? at : n;
    }
  }
  for (; i < n; ++i) {
    if (s[i] == a || s[i] == b || s[i] == c) return i;
  }
  return n;
}

// The first place at or after `from` holding `a`, `b`, `c` or `d`, or the
// text's size.
MIMOZABS_ALWAYS_INLINE std::size_t FindAny(std::string_view text, std::size_t from, char a, char b,
                                           char c, char d) {
  const std::size_t n = text.size();
  const char* s = text.data();
  std::size_t i = from;
#if defined(MIMOZABS_BYTE_SCAN_SSE2)
  if (n >= 16) {
    return detail::Find16(s, i, n, _mm_set1_epi8(a), _mm_set1_epi8(b), _mm_set1_epi8(c),
                          _mm_set1_epi8(d));
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    const std::uint64_t pa = detail::kOnes * static_cast<unsigned char>(a);
    const std::uint64_t pb = detail::kOnes * static_cast<unsigned char>(b);
    const std::uint64_t pc = detail::kOnes * static_cast<unsigned char>(c);
    const std::uint64_t pd = detail::kOnes * static_cast<unsigned char>(d);
    auto hits_of = [&](std::uint64_t word) {
      return detail::Matches(word, pa) | detail::Matches(word, pb) | detail::Matches(word, pc) |
             detail::Matches(word, pd);
    };
    for (; i + 8 <= n; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, s + i, 8);
      const std::uint64_t hits = hits_of(word);
      if (hits != 0) return i + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
    }
    if (i < n && n >= 8) {
      std::uint64_t word;
      std::memcpy(&word, s + n - 8, 8);
      word >>= 8 * (8 - (n - i));
      const std::uint64_t hits = hits_of(word);
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
      return hits != 0 && at < n ? at : n;
    }
  }
  for (; i < n; ++i) {
    if (s[i] == a || s[i] == b || s[i] == c || s[i] == d) return i;
  }
  return n;
}

// Find and FindEither for a text followed by sixteen readable bytes (as
// TNodeArena::kPadding gives), which need no care for a short text or its
// last bytes.
MIMOZABS_ALWAYS_INLINE std::size_t FindEitherPadded(std::string_view text, std::size_t from, char a,
                                                    char b) {
#if defined(MIMOZABS_BYTE_SCAN_SSE2)
  const std::size_t n = text.size();
  const __m128i pa = _mm_set1_epi8(a);
  const __m128i pb = _mm_set1_epi8(b);
  for (std::size_t i = from; i < n; i += 16) {
    const unsigned hits = detail::Hits16(text.data() + i, pa, pb);
    if (hits != 0) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(hits));
      return at < n ? at : n;
    }
  }
  return n;
#else
  return FindEither(text, from, a, b);
#endif
}

MIMOZABS_ALWAYS_INLINE std::size_t FindPadded(std::string_view text, std::size_t from, char a) {
  return FindEitherPadded(text, from, a, a);
}

#if defined(MIMOZABS_BYTE_SCAN_SSE2)

// One bit for each byte among the `count` (at most 64) at `s` that equals
// `a`, `b` or `c`, in three masks; the bits from `count` on are clear. Reads
// sixteen bytes at every sixteenth place below `count`.
MIMOZABS_ALWAYS_INLINE void Masks64(const char* s, std::size_t count, char a, char b, char c,
                                    std::uint64_t& as, std::uint64_t& bs, std::uint64_t& cs) {
  const __m128i pa = _mm_set1_epi8(a);
  const __m128i pb = _mm_set1_epi8(b);
  const __m128i pc = _mm_set1_epi8(c);
  as = bs = cs = 0;
  for (std::size_t k = 0; k < count; k += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
    const auto bits = [&](__m128i pattern) {
      const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, pattern));
      return static_cast<std::uint64_t>(static_cast<unsigned>(hits)) << k;
    };
    as |= bits(pa);
    bs |= bits(pb);
    cs |= bits(pc);
  }
  if (count < 64) {
    const std::uint64_t keep = (std::uint64_t{1} << count) - 1;
    as &= keep;
    bs &= keep;
    cs &= keep;
  }
}
#endif

// Each bit the parity of the set bits at and below it.
constexpr std::uint64_t PrefixParity(std::uint64_t bits) {
  bits ^= bits << 1;
  bits ^= bits << 2;
  bits ^= bits << 4;
  bits ^= bits << 8;
  bits ^= bits << 16;
  bits ^= bits << 32;
  return bits;
}

// Upper-cases the ASCII letters of eight bytes that are all below 0x80.
constexpr std::uint64_t UpperAscii8(std::uint64_t word) {
  const std::uint64_t seven = word & ~detail::kHighs;
  const std::uint64_t above_a = seven + detail::kOnes * (0x80 - 'a');
  const std::uint64_t above_z = seven + detail::kOnes * (0x80 - 'z' - 1);
  const std::uint64_t lower = (above_a ^ above_z) & ~word & detail::kHighs;
  return word ^ (lower >> 2);
}

// True when some of the bytes is 0x80 or above.
constexpr bool HasHighByte(std::uint64_t word) { return (word & detail::kHighs) != 0; }

// The first place at or after `from` holding `a`, or the text's size.
MIMOZABS_ALWAYS_INLINE std::size_t Find(std::string_view text, std::size_t from, char a) {
  return FindEither(text, from, a, a);
}

}  // namespace mimozabs::byte_scan
