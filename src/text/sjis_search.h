// Character-wise search and replace on Shift-JIS text. A match may start only
// where a character starts (a lead byte and the byte after it are one
// character); the bytes are then compared exactly. A byte-wise search would
// find "[" (0x5B) inside ー (81 5B) or "\" (0x5C) inside ソ (83 5C).
//
// Every function runs in time linear in the text plus the needle.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mimozabs {

inline constexpr std::size_t kSjisNpos = std::string_view::npos;

// 0-based byte offset of the first byte-wise match of `needle` at or after
// `from`, or kSjisNpos: std::string_view::find, but quicker on Shift-JIS text,
// where the first byte of a needle is often a lead byte met at every other
// character. A character-wise match is always a byte-wise one, so this is
// the pre-check that tells a rule it cannot fire.
std::size_t FindBytes(std::string_view text, std::string_view needle, std::size_t from = 0);

// Byte offset of the character after the one that starts at `at`. A lead byte
// that ends the text is a character on its own.
std::size_t SjisNextChar(std::string_view text, std::size_t at);

// 0-based byte offset of the first match of `needle` that starts at a
// character start at or after `from`, or kSjisNpos. `from` must itself be a
// character start: 0, or a match offset plus the length of a needle made of
// whole characters. An empty needle matches at `from`.
std::size_t SjisFind(std::string_view text, std::string_view needle, std::size_t from = 0);

// True when `needle` occurs in `text` at a character start.
bool SjisContains(std::string_view text, std::string_view needle);

// 1-based byte position of the first character-wise match, 0 when there is
// none: the "position of X in S" of the text rules.
std::size_t SjisPos(std::string_view text, std::string_view needle);

// Every character-wise match of `from`, left to right and without overlaps,
// replaced by `to`; the replacement is not searched again. An empty `from`
// leaves the text unchanged.
std::string SjisReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// SjisReplaceAll on `text` itself: true when something was replaced. Without a
// match nothing is copied; with one, the result is built in a buffer kept per
// thread and swapped in, so that a string used row after row keeps reusing
// the same memory.
bool SjisReplaceAllIn(std::string& text, std::string_view from, std::string_view to);

}  // namespace mimozabs
