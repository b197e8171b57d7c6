// The parts of the file service that are the same on every system.
#include "platform/files.h"

namespace mimozabs {
namespace {

// The byte length of the UTF-8 character that starts at name[i]: its lead
// byte and the continuation bytes that follow it (a stray byte counts alone).
std::size_t CharLength(std::string_view name, std::size_t i) {
  std::size_t j = i + 1;
  if (static_cast<unsigned char>(name[i]) >= 0xC0) {
    while (j < name.size() && (static_cast<unsigned char>(name[j]) & 0xC0) == 0x80) ++j;
  }
  return j - i;
}

}  // namespace

bool MatchesFilePattern(std::string_view name, std::string_view pattern) {
  // Greedy matching with one backtrack point for the last "*": linear in
  // practice and never exponential.
  std::size_t n = 0;
  std::size_t p = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += CharLength(name, n);
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      star_n += CharLength(name, star_n);
      n = star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool IsCopyLeftoverName(std::string_view name) {
  const std::size_t mark = name.rfind(".copy-");
  if (mark == std::string_view::npos || mark == 0) return false;
  const std::string_view rest = name.substr(mark + 6);
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size()) return false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (i != dash && (rest[i] < '0' || rest[i] > '9')) return false;
  }
  return true;
}

Result<std::string> ReadWholeFile(const std::string& path) {
  auto file = File::OpenRead(path);
  if (!file) return file.error();
  return ReadRest(*file);
}

Result<std::string> ReadRest(File& file) {
  constexpr std::size_t kBlock = std::size_t{64} << 10;
  // One byte more than the size, so that the end shows without growing.
  const Result<std::uint64_t> size = file.Size();
  std::string content(size ? static_cast<std::size_t>(*size) + 1 : kBlock, '\0');
  std::size_t have = 0;
  for (;;) {
    if (have == content.size()) content.resize(have + kBlock);
    const Result<std::size_t> got = file.Read(content.data() + have, content.size() - have);
    if (!got) return got.error();
    if (*got == 0) break;
    have += *got;
  }
  content.resize(have);
  return content;
}

}  // namespace mimozabs
