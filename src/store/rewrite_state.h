// What a data file was when an in-place write of it began, kept beside the
// complete new content while the write runs, so that the repair after a kill
// restores only what the kill left and never a file that the host has
// changed since.
//
// The file is plain text, one "key value" line each; lines it does not know
// are ignored, so that an older or newer program reads what it can:
//   length <bytes of the data file>
//   hash <FNV-1a 64 of its bytes, 16 hex digits>
//   block <bytes per block>
//   blocks <FNV-1a 64 of each block, in order, separated by spaces>
//   done                    (the write ended well: nothing is left to mend)
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mimozabs {

struct RewriteState {
  std::uint64_t length = 0;
  std::uint64_t hash = 0;
  std::uint64_t blockSize = 0;
  std::vector<std::uint64_t> blocks;  // empty when not known
  bool done = false;
};

// FNV-1a, 64 bits.
std::uint64_t HashBytes(std::string_view bytes);

// How many bytes `a` and `b` begin with alike.
std::size_t CommonStart(std::string_view a, std::string_view b);

// The state of a file of these bytes.
RewriteState DescribeFile(std::string_view bytes);

std::string FormatRewriteState(const RewriteState& state);
// Nothing when the text holds neither a length and a hash nor "done".
std::optional<RewriteState> ParseRewriteState(std::string_view text);

// True when `now`, the data file as found, is what an in-place write of
// `wanted` over a file in `before` can have left: the file untouched, or
// `wanted`'s bytes written over it from some point of it up to any point
// (the old bytes past that point unchanged), cut or not to `wanted`'s
// length. Without a state (`before` empty: the kept copy of an older
// program), only a file that is a proper start of `wanted` counts.
bool CouldBeLeftByTheWrite(const std::optional<RewriteState>& before, std::string_view wanted,
                           std::string_view now);

}  // namespace mimozabs
