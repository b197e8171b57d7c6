#include "store/replacement_file.h"

namespace mimozabs {

std::error_code ReplacementFile::Open(const std::string& target, NewFileAccess access) {
  target_ = target;
  path_ = target + ".new";
  if (FileExists(path_)) {
    if (std::error_code e = RemoveFile(path_)) {
      path_.clear();
      return e;
    }
  }
  Result<File> file = File::CreateExclusive(path_, access);
  if (!file) {
    path_.clear();
    return file.error();
  }
  file_ = std::move(*file);
  buffer_.reserve(kBufferSize + 8192);
  return {};
}

bool ReplacementFile::Write(std::string_view bytes) {
  if (error_) return false;
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferSize) WriteOut();
  return !error_;
}

bool ReplacementFile::WriteLine(std::string_view line) {
  if (error_) return false;
  buffer_.append(line);
  buffer_.append("\r\n");
  if (buffer_.size() >= kBufferSize) WriteOut();
  return !error_;
}

std::error_code ReplacementFile::Commit() {
  WriteOut();
  if (!error_) error_ = file_.Flush();
  if (!error_) error_ = file_.Sync(pump_);
  const std::error_code closed = file_.Close();
  if (!error_) error_ = closed;
  if (!error_ && FileExists(target_)) error_ = CopyPermissions(target_, path_);
  if (!error_) error_ = RenameReplace(path_, target_, pump_);
  if (error_) return error_;
  path_.clear();
  // The rename reaches the disk too, so that a power cut now cannot bring
  // back the old file.
  error_ = SyncFolderOf(target_, pump_);
  return error_;
}

void ReplacementFile::Discard() {
  if (path_.empty()) return;
  (void)file_.Close();
  if (FileExists(path_)) (void)RemoveFile(path_);
  path_.clear();
}

void ReplacementFile::WriteOut() {
  if (error_ || buffer_.empty()) return;
  error_ = file_.WriteAll(buffer_);
  unsynced_ += buffer_.size();
  buffer_.clear();
  if (!error_ && unsynced_ >= kSyncPiece) {
    error_ = file_.Sync(pump_);
    unsynced_ = 0;
    if (pump_) pump_();
  }
}

}  // namespace mimozabs
