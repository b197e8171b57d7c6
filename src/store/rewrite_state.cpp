#include "store/rewrite_state.h"

#include <algorithm>
#include <charconv>

namespace mimozabs {
namespace {

constexpr std::uint64_t kBlockSize = 64 << 10;

std::string Hex(std::uint64_t value) {
  static const char digits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = digits[value & 15];
  return text;
}

bool ReadNumber(std::string_view text, std::uint64_t& value, int base) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::size_t CommonStart(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  return static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin()).first -
                                  a.begin());
}

std::uint64_t HashBytes(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

RewriteState DescribeFile(std::string_view bytes) {
  RewriteState state;
  state.length = bytes.size();
  state.hash = HashBytes(bytes);
  state.blockSize = kBlockSize;
  for (std::size_t at = 0; at < bytes.size(); at += kBlockSize) state.blocks.push_back(HashBytes(bytes.substr(at, kBlockSize)));
  return state;
}

std::string FormatRewriteState(const RewriteState& state) {
  if (state.done) return "done\n";
  std::string text = "length " + std::to_string(state.length) + "\nhash " + Hex(state.hash) + "\n";
  if (!state.blocks.empty()) {
    text += "block " + std::to_string(state.blockSize) + "\nblocks";
    for (const std::uint64_t block : state.blocks) text += " " + Hex(block);
    text += "\n";
  }
  return text;
}

std::optional<RewriteState> ParseRewriteState(std::string_view text) {
  RewriteState state;
  bool haveLength = false, haveHash = false;
  std::vector<std::uint64_t> blocks;
  bool blocksGood = false;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t space = line.find(' ');
    const std::string_view key = line.substr(0, space);
    const std::string_view value = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    if (key == "done") {
      state.done = true;
    } else if (key == "length") {
      haveLength = ReadNumber(value, state.length, 10);
    } else if (key == "hash") {
      haveHash = ReadNumber(value, state.hash, 16);
    } else if (key == "block") {
      if (!ReadNumber(value, state.blockSize, 10)) state.blockSize = 0;
    } else if (key == "blocks") {
      blocksGood = true;
      std::string_view rest = value;
      while (!rest.empty()) {
        const std::size_t cut = std::min(rest.find(' '), rest.size());
        std::uint64_t block = 0;
        if (ReadNumber(rest.substr(0, cut), block, 16)) {
          blocks.push_back(block);
        } else if (cut > 0) {
          blocksGood = false;
        }
        rest.remove_prefix(std::min(cut + 1, rest.size()));
      }
    }
  }
  if (state.done) return state;
  if (!haveLength || !haveHash) return std::nullopt;
  // Block hashes that do not cover the file exactly are not used.
  if (blocksGood && state.blockSize > 0 &&
      blocks.size() == (state.length + state.blockSize - 1) / state.blockSize) {
    state.blocks = std::move(blocks);
  } else {
    state.blockSize = 0;
  }
  return state;
}

bool CouldBeLeftByTheWrite(const std::optional<RewriteState>& before, std::string_view wanted,
                           std::string_view now) {
  const std::size_t same = CommonStart(now, wanted);
  if (!before) return now.size() < wanted.size() && same == now.size();
  if (before->done) return false;
  // Untouched.
  if (now.size() == before->length && HashBytes(now) == before->hash) return true;
  // Written past the old end: every byte is the new content's.
  if (now.size() > before->length) return now.size() <= wanted.size() && same == now.size();
  if (now.size() < before->length) return false;
  // Written over the old bytes up to some point: the blocks after the one
  // the new bytes end in are the old ones (that block itself holds both).
  if (before->blocks.empty()) return same == now.size();
  const std::uint64_t size = before->blockSize;
  for (std::uint64_t b = same / size + 1; b < before->blocks.size(); ++b) {
    const std::string_view block = now.substr(static_cast<std::size_t>(b * size), static_cast<std::size_t>(size));
    if (HashBytes(block) != before->blocks[static_cast<std::size_t>(b)]) {
      return false;
    }
  }
  return true;
}

}  // namespace mimozabs
