#include "platform/temp_files.h"

#include <chrono>
#include <cstdio>
#include <string_view>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/system_temp_folder.h"

namespace mimozabs {
namespace {

// A value that would not fit a buffer of 260 bytes (as the Windows build reads
// it) counts as empty.
constexpr std::size_t kMaxFolderBytes = 259;
// How many millisecond values MakeTempFileName tries before giving up.
constexpr int kMaxAttempts = 10000;

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

std::string NameAt(const std::string& folder, LocalMillis at) {
  const auto day = std::chrono::floor<std::chrono::days>(at);
  const std::chrono::hh_mm_ss time(at - day);
  char text[32];
  std::snprintf(text, sizeof text, "_v%02d%02d%02d%d.tmp", static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()));
  return folder + text;
}

}  // namespace

std::string GetTempFolder() {
  // A variable that is unset, blank or too long gives way to the next one.
  for (const char* name : TempFolderVariables()) {
    const auto value = GetEnvironmentVariable(name);
    if (!value || value->size() > kMaxFolderBytes) continue;
    const std::string_view folder = TrimBlanks(*value);
    if (folder.empty()) continue;
    return WithTrailingSeparator(std::string(folder));
  }
  return WithTrailingSeparator(SystemTempFolder());
}

bool IsTempFileName(std::string_view name) {
  constexpr std::string_view kPrefix = "_v";
  constexpr std::string_view kSuffix = ".tmp";
  if (name.size() < kPrefix.size() + 7 + kSuffix.size() || name.substr(0, 2) != kPrefix ||
      name.substr(name.size() - kSuffix.size()) != kSuffix) {
    return false;
  }
  const std::string_view digits = name.substr(2, name.size() - kPrefix.size() - kSuffix.size());
  if (digits.size() > 9) return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  const auto two = [&](std::size_t at) { return (digits[at] - '0') * 10 + (digits[at + 1] - '0'); };
  const std::string_view millis = digits.substr(6);
  return two(0) < 24 && two(2) < 60 && two(4) < 60 && (millis == "0" || millis.front() != '0');
}

Result<std::string> MakeTempFileNameIn(const std::string& folder, const Clock& clock) {
  LocalMillis at = clock.Now();
  std::error_code last;
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    const std::string name = NameAt(folder, at);
    auto file = File::CreateExclusive(name);
    if (file) {
      if (auto error = file->Close()) {
        // The close's error is the one to report; a name that cannot be
        // removed goes with the leftover clean-up.
        (void)RemoveFile(name);
        return error;
      }
      return name;
    }
    last = file.error();
    if (last != std::errc::file_exists) return last;
    // Taken (by an earlier call in the same millisecond, or by someone
    // else): the next millisecond's name.
    at += std::chrono::milliseconds(1);
  }
  return last;
}

Result<std::string> MakeTempFileName(const Clock& clock) {
  return MakeTempFileNameIn(GetTempFolder(), clock);
}

}  // namespace mimozabs
