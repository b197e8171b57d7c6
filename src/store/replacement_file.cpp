#include "store/replacement_file.h"

#include <memory>
#include <optional>

#include "platform/held_files.h"
#include "store/rewrite_state.h"

namespace mimozabs {
namespace {

// Writes a state file afresh and forces it to the disk.
std::error_code WriteStateFile(const std::string& path, const RewriteState& state, const std::function<void()>& pump) {
  Result<File> file = File::CreateTruncate(path);
  if (!file) return file.error();
  if (std::error_code e = file->WriteAll(FormatRewriteState(state))) return e;
  if (std::error_code e = file->Flush()) return e;
  if (std::error_code e = file->Sync(pump)) return e;
  return file->Close();
}

// The kept file and its state go once the target is whole. A kept file
// that cannot be deleted has its state marked done instead, so that no
// later repair writes it again.
void ForgetKeptFile(const std::string& target, const std::function<void()>& pump) {
  const std::string state = RewriteStateFileName(target);
  const std::string kept = RewriteFileName(target);
  if (FileExists(kept) && RemoveFile(kept)) {
    RewriteState done;
    done.done = true;
    (void)WriteStateFile(state, done, pump);
    return;
  }
  if (FileExists(state)) (void)RemoveFile(state);
}

}  // namespace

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
  Result<std::string> wanted = ReadWholeFile(path_);
  if (!wanted) return error_ = wanted.error();
  Result<std::string> now = ReadWholeFile(target_);
  if (!now) return error_ = now.error();
  // Old bytes that the new content begins with are never written again.
  const std::uint64_t from = wanted->compare(0, now->size(), *now) == 0 ? now->size() : 0;
  const std::string kept = RewriteFileName(target_);
  const std::string state = RewriteStateFileName(target_);
  if (std::error_code e = WriteStateFile(state, DescribeFile(*now), pump_)) {
    if (FileExists(state)) (void)RemoveFile(state);
    return error_ = e;
  }
  // The kept file and the state must outlive a crash from the moment the
  // target is touched: their names reach the disk first.
  if (std::error_code e = RenameReplace(path_, kept, pump_)) {
    (void)RemoveFile(state);
    return error_ = e;
  }
  path_.clear();
  if (std::error_code e = SyncFolderOf(kept, pump_)) {
    (void)RemoveFile(kept);
    (void)RemoveFile(state);
    return error_ = e;
  }
  bool touched = false;
  if (std::error_code e = WriteInPlace(*wanted, from, target_, pump_, touched)) {
    if (!touched) {
      (void)RemoveFile(kept);
      (void)RemoveFile(state);
    }
    return error_ = e;
  }
  ForgetKeptFile(target_, pump_);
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
std::string RewriteStateFileName(const std::string& target) { return target + ".rewrite-state"; }

std::error_code WriteInPlace(std::string_view wanted, std::uint64_t from, const std::string& target,
                             const std::function<void()>& pump, bool& touched) {
  touched = false;
  Result<File> out = File::OpenWriteExisting(target);
  if (!out) return out.error();
  if (std::error_code e = out->Seek(from)) return e;
  touched = true;
  constexpr std::size_t kPiece = 1 << 20;
  for (std::size_t at = static_cast<std::size_t>(from); at < wanted.size(); at += kPiece) {
    if (std::error_code e = out->WriteAll(wanted.substr(at, kPiece))) return e;
    if (pump) pump();
  }
  if (std::error_code e = out->SetSize(wanted.size())) return e;
  if (std::error_code e = out->Flush()) return e;
  if (std::error_code e = out->Sync(pump)) return e;
  return out->Close();
}

RepairResult RepairInterruptedRewrite(const std::string& target, const std::function<void()>& pump) {
  using Outcome = RepairResult::Outcome;
  const std::string kept = RewriteFileName(target);
  const std::string stateFile = RewriteStateFileName(target);
  if (!FileExists(kept)) {
    if (FileExists(stateFile)) (void)RemoveFile(stateFile);
    return {};
  }
  // Without a state (left by an older program, or unreadable as one), the
  // rule is the narrowest: only a cut write past the old end is mended.
  std::optional<RewriteState> state;
  if (FileExists(stateFile)) {
    Result<std::string> text = ReadWholeFile(stateFile);
    if (!text) return {Outcome::kNothingToMend, text.error()};
    state = ParseRewriteState(*text);
  }
  if (state && state->done) {
    ForgetKeptFile(target, pump);
    return {Outcome::kWholeAlready, {}};
  }
  Result<std::string> wanted = ReadWholeFile(kept);
  if (!wanted) return {Outcome::kNothingToMend, wanted.error()};
  std::string now;
  const bool exists = FileExists(target);
  if (exists) {
    Result<std::string> bytes = ReadWholeFile(target);
    if (!bytes) return {Outcome::kNothingToMend, bytes.error()};
    now = std::move(*bytes);
  }
  if (exists && now == *wanted) {
    ForgetKeptFile(target, pump);
    return {Outcome::kWholeAlready, {}};
  }
  if ((exists || !state) && CouldBeLeftByTheWrite(state, *wanted, now)) {
    std::error_code e = RenameReplace(kept, target, pump);
    if (!e) {
      if ((e = SyncFolderOf(target, pump))) return {Outcome::kMended, e};
      ForgetKeptFile(target, pump);
      return {Outcome::kMended, {}};
    }
    if (!IsHeldRefusal(e, target)) return {Outcome::kNothingToMend, e};
    bool touched = false;
    if ((e = WriteInPlace(*wanted, CommonStart(now, *wanted), target, pump, touched))) return {Outcome::kNothingToMend, e};
    ForgetKeptFile(target, pump);
    return {Outcome::kMended, {}};
  }
  const bool whole = now.compare(0, wanted->size(), *wanted) == 0 && now.size() >= wanted->size();
  ForgetKeptFile(target, pump);
  return {whole ? Outcome::kWholeAlready : Outcome::kChangedSince, {}};
}

}  // namespace mimozabs
