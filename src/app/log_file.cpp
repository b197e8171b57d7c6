#include "app/log_file.h"

#include <chrono>
#include <cstdio>

#include "platform/codec.h"
#include "platform/files.h"
#include "platform/version.h"
#include "platform/paths.h"

namespace mimozabs {
namespace {

constexpr const char* kLineEnd = "\r\n";

struct Stamp {
  std::string date;  // yyyy-mm-dd
  std::string time;  // hh:nn:ss
};

Stamp StampOf(DateTime now) {
  using namespace std::chrono;
  const auto day = floor<days>(now);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> hms{now - day};
  char date[16];
  char time[16];
  std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", static_cast<int>(hms.hours().count()),
                static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()));
  return {date, time};
}

}  // namespace

TLogFile::TLogFile(const Clock& clock, std::string programFolder, std::string programFile)
    : clock_(clock),
      program_folder_(std::move(programFolder)),
      program_file_(std::move(programFile)) {}

TLogFile::~TLogFile() {
  try {
    if (active_) WriteEndBlock();
  } catch (...) {
  }
}

void TLogFile::SetActive(bool active) {
  try {
    if (active) {
      active_ = true;
      WriteStartBlock();
    } else {
      if (active_) WriteEndBlock();
      active_ = false;
    }
  } catch (...) {
    active_ = false;
  }
}

bool TLogFile::NameIsBlank() const {
  for (char c : log_file_name_) {
    if (static_cast<unsigned char>(c) > ' ') return false;
  }
  return true;
}

bool TLogFile::Append(const std::string& bytes) const {
  Result<File> file = File::OpenAppend(log_file_name_);
  if (!file) return false;
  if (file->WriteAll(bytes)) return false;
  if (file->Flush()) return false;
  return !file->Close();
}

void TLogFile::WriteStartBlock() {
  if (!active_ || NameIsBlank()) return;
  if (!IsAbsolutePath(log_file_name_)) log_file_name_ = JoinPath(program_folder_, log_file_name_);
  // One level of missing folder is made; a failure shows when the file
  // cannot be opened.
  const std::size_t slash = LastPathSeparator(log_file_name_);
  if (slash != std::string::npos && slash >= PathRootLength(log_file_name_)) {
    const std::string folder = log_file_name_.substr(0, slash);
    if (!FolderExists(folder)) (void)CreateFolder(folder);
  }
  const std::string version = ReadVersion(program_file_).FileVersion;
  const Stamp now = StampOf(clock_.NowSeconds());
  const std::string block =
      "--- START ---\t" + now.date + " " + now.time + kLineEnd + "Version " + version + kLineEnd;
  if (!Append(block)) active_ = false;
}

void TLogFile::WriteEndBlock() {
  if (!active_ || NameIsBlank()) return;
  const Stamp now = StampOf(clock_.NowSeconds());
  (void)Append("--- END ---\t" + now.date + "\t" + now.time + kLineEnd);
}

bool TLogFile::WriteLine(const std::string& text, bool isError) {
  try {
    if (!active_ || NameIsBlank()) return false;
    if (!isError) return Append(text + kLineEnd);
    const std::string name = Utf8ToSjis(FileNameOf(log_file_name_));
    return Append(name + ": " + text + " (C.ERROR)" + kLineEnd);
  } catch (...) {
    return false;
  }
}

}  // namespace mimozabs
