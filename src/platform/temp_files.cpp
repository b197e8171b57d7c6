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

Result<std::string> MakeTempFileNameIn(const std::string& folder, const Clock& clock) {
  LocalMillis at = clock.Now();
  std::error_code last;
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    const std::string name = NameAt(folder, at);
    auto file = File::CreateExclusive(name);
    if (file) {
      if (auto error = file->Close()) {
        RemoveFile(name);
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
