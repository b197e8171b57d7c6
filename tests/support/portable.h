// Small helpers that let one test file serve the Linux and the Windows build:
// a fresh folder, setting the environment, planting a link.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/paths.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef CopyFile
#undef GetEnvironmentVariable
#else
#include <stdlib.h>
#include <unistd.h>
#endif

namespace mimozabs::portable {

inline std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A new, empty folder under the temporary folder, named `prefix` and a unique
// part; its UTF-8 path without a trailing separator. Aborts when none can be made.
inline std::string MakeUniqueFolder(const std::string& prefix = "mimozabs-test-") {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
#ifdef _WIN32
  const unsigned long process = ::GetCurrentProcessId();
#else
  const unsigned long process = static_cast<unsigned long>(::getpid());
#endif
  const auto tick = static_cast<unsigned long long>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string name = prefix + std::to_string(process) + "-" +
                             std::to_string((tick + counter++) % 100000000);
    std::error_code error;
    if (std::filesystem::create_directory(base / name, error) && !error) {
#ifndef _WIN32
      std::filesystem::permissions(base / name, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, error);
#endif
      return Utf8Of(base / name);
    }
  }
  std::abort();
}

// `path` with every "/" written as the system's separator: what the engine's
// joins give on Windows ("\\"), unchanged on Linux.
inline std::string NativeSeparators(std::string path) {
  for (char& c : path) {
    if (c == '/') c = PathSeparator();
  }
  return path;
}

// Sets (or, with `value` null, removes) an environment variable of this
// process, as the platform's environment service reads it.
inline void SetEnvironment(const std::string& name, const char* value) {
#ifdef _WIN32
  const std::wstring wide_name = PathOf(name).wstring();
  const std::wstring wide_value = value ? PathOf(value).wstring() : std::wstring();
  ::SetEnvironmentVariableW(wide_name.c_str(), value ? wide_value.c_str() : nullptr);
#else
  if (value != nullptr) {
    ::setenv(name.c_str(), value, 1);
  } else {
    ::unsetenv(name.c_str());
  }
#endif
}

// Plants a symbolic link `link` to `target` (a file); false when the system
// does not let this process make one (Windows without the privilege, Wine).
inline bool PlantFileLink(const std::string& target, const std::string& link) {
  std::error_code error;
  std::filesystem::create_symlink(PathOf(target), PathOf(link), error);
  return !error;
}

}  // namespace mimozabs::portable
