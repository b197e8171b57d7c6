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

// What the file needs at its end before a line of its own can follow: CR
// LF after a cut line, LF after a lone CR, nothing when it is missing, empty
// or ends in CR LF. A file that cannot be read gets nothing on a guess.
std::string MissingLineEnd(const std::string& path) {
  Result<File> file = File::OpenReadUncounted(path);
  if (!file) return "";
  const Result<std::uint64_t> size = file->Size();
  if (!size || *size == 0) return "";
  char last[2] = {0, 0};
  const std::uint64_t from = *size >= 2 ? *size - 2 : 0;
  const std::size_t want = static_cast<std::size_t>(*size - from);
  const Result<std::size_t> got = file->ReadAt(from, last, want);
  if (!got || *got != want) return "";
  if (last[want - 1] == '\r') return "\n";
  if (want == 2 && last[0] == '\r' && last[1] == '\n') return "";
  return kLineEnd;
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
  // One write: the line goes in whole, or as far as a full disk lets it.
  if (file->WriteOnce(bytes)) return false;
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
  // A log whose last line was cut (a full disk, another writer killed)
  // gets its line end first, so that the start block is a line of its own.
  const std::string block = MissingLineEnd(log_file_name_) + "--- START ---\t" + now.date + " " +
                            now.time + kLineEnd + "Version " + version + kLineEnd;
  if (!Append(block)) active_ = false;
}

void TLogFile::WriteEndBlock() {
  if (!active_ || NameIsBlank()) return;
  const Stamp now = StampOf(clock_.NowSeconds());
  // A failed end line is ignored: logging never disturbs the program's end.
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
