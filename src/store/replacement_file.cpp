#include "store/replacement_file.h"

#include <memory>

#include "platform/held_files.h"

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
  if (!error_) {
    error_ = RenameReplace(path_, target_, pump_);
    rename_refused_ = error_ && IsHeldRefusal(error_, target_);
  }
  if (error_) return error_;
  path_.clear();
  // The rename reaches the disk too, so that a power cut now cannot bring
  // back the old file.
  error_ = SyncFolderOf(target_, pump_);
  return error_;
}

std::error_code ReplacementFile::CommitInPlace() {
  if (!rename_refused_ || path_.empty()) return error_ ? error_ : std::make_error_code(std::errc::io_error);
  rename_refused_ = false;
  const std::string kept = RewriteFileName(target_);
  // The kept file must outlive a crash from the moment the target is
  // touched: its new name reaches the disk first.
  if (std::error_code e = RenameReplace(path_, kept, pump_)) return error_ = e;
  path_.clear();
  if (std::error_code e = SyncFolderOf(kept, pump_)) {
    (void)RemoveFile(kept);
    return error_ = e;
  }
  bool touched = false;
  if (std::error_code e = RewriteInPlace(kept, target_, pump_, touched)) {
    if (!touched) (void)RemoveFile(kept);
    return error_ = e;
  }
  // One that cannot go now is cleared by the next pass's repair, which
  // finds the target complete.
  (void)RemoveFile(kept);
  error_.clear();
  return {};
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

std::string RewriteFileName(const std::string& target) { return target + ".rewrite"; }

std::error_code RewriteInPlace(const std::string& source, const std::string& target,
                               const std::function<void()>& pump, bool& touched) {
  touched = false;
  Result<File> in = File::OpenRead(source);
  if (!in) return in.error();
  Result<File> out = File::OpenWriteExisting(target);
  if (!out) return out.error();
  touched = true;
  constexpr std::size_t kPiece = 1 << 20;
  auto buffer = std::make_unique<char[]>(kPiece);
  std::uint64_t written = 0;
  for (;;) {
    const Result<std::size_t> got = in->Read(buffer.get(), kPiece);
    if (!got) return got.error();
    if (*got == 0) break;
    if (std::error_code e = out->WriteAll(std::string_view(buffer.get(), *got))) return e;
    written += *got;
    if (pump) pump();
  }
  if (std::error_code e = out->SetSize(written)) return e;
  if (std::error_code e = out->Flush()) return e;
  if (std::error_code e = out->Sync(pump)) return e;
  return out->Close();
}

std::error_code RepairInterruptedRewrite(const std::string& target, const std::function<void()>& pump) {
  const std::string kept = RewriteFileName(target);
  if (!FileExists(kept)) return {};
  Result<std::string> wanted = ReadWholeFile(kept);
  if (!wanted) return wanted.error();
  if (FileExists(target)) {
    Result<std::string> now = ReadWholeFile(target);
    if (!now) return now.error();
    // Complete already (what the host added since may follow): nothing to mend.
    if (now->size() >= wanted->size() && now->compare(0, wanted->size(), *wanted) == 0) {
      (void)RemoveFile(kept);
      return {};
    }
  }
  std::error_code e = RenameReplace(kept, target, pump);
  if (!e) return SyncFolderOf(target, pump);
  if (!IsHeldRefusal(e, target)) return e;
  bool touched = false;
  if ((e = RewriteInPlace(kept, target, pump, touched))) return e;
  (void)RemoveFile(kept);
  return {};
}

}  // namespace mimozabs
