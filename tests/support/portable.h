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
  // The Windows test stage puts every test folder below MIMOZABS_TEST_ROOT
  // (a "Z:\..." path under Wine), else the temporary folder.
  const char* root = std::getenv("MIMOZABS_TEST_ROOT");
  const std::filesystem::path base =
      root != nullptr && *root != '\0' ? PathOf(root) : std::filesystem::temp_directory_path();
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

// Sets an environment variable for the life of the object and then gives
// back the value it had (or removes it again). On Windows the names are one
// whatever their case: setting "temp" changes "TEMP" too, so it must come back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::string& value) : name_(std::move(name)) {
#ifdef _WIN32
    const std::wstring wide = PathOf(name_).wstring();
    const DWORD size = ::GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
    if (size > 0) {
      std::wstring old(size, L'\0');
      old.resize(::GetEnvironmentVariableW(wide.c_str(), old.data(), size));
      had_ = true;
      old_ = Utf8Of(std::filesystem::path(old));
    }
#else
    if (const char* old = std::getenv(name_.c_str())) {
      had_ = true;
      old_ = old;
    }
#endif
    SetEnvironment(name_, value.c_str());
  }
  ~ScopedEnvironment() { SetEnvironment(name_, had_ ? old_.c_str() : nullptr); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// Sets the time a file or folder was last written to `age` before now (a
// negative age is ahead of the clock). On Windows through SetFileTime, which
// also reaches a folder (the standard library's call opens only files there).
inline bool SetWriteAge(const std::string& path, std::chrono::milliseconds age) {
#ifdef _WIN32
  const std::wstring wide = PathOf(path).wstring();
  HANDLE handle = ::CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  const auto ticks = static_cast<long long>((static_cast<unsigned long long>(now.dwHighDateTime) << 32) |
                                            now.dwLowDateTime) -
                     static_cast<long long>(age.count()) * 10000;  // 100 ns units
  FILETIME then{static_cast<DWORD>(static_cast<unsigned long long>(ticks) & 0xFFFFFFFFu),
                static_cast<DWORD>(static_cast<unsigned long long>(ticks) >> 32)};
  const bool set = ::SetFileTime(handle, nullptr, nullptr, &then) != 0;
  ::CloseHandle(handle);
  return set;
#else
  std::error_code error;
  std::filesystem::last_write_time(PathOf(path), std::filesystem::file_time_type::clock::now() - age, error);
  return !error;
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
