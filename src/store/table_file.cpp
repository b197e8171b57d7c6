// Opening and closing a table: the file is read when the table opens and
// written when it closes.
#include "platform/codec.h"
#include "platform/error_text.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "store/table.h"

namespace mimozabs {
namespace {

// The path with the extension of its last component replaced (or added).
std::string ChangeFileExt(const std::string& path, std::string_view extension) {
  const std::size_t slash = LastPathSeparator(path);
  const std::size_t dot = path.find_last_of('.');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  std::string out = (dot != std::string::npos && dot >= base) ? path.substr(0, dot) : path;
  out += extension;
  return out;
}

TableStatus Failure(std::error_code error, const std::string& path) {
  return {error, FileErrorText(path, error)};
}

// Writes the table's CSV form to a new file at `path`, a piece at a time: a
// stale file of that name is removed first and the new one is created
// exclusively (never through a planted link), then flushed to the disk.
std::error_code WriteNewFile(const std::string& path, const TMemTable& table) {
  if (FileExists(path)) {
    if (std::error_code e = RemoveFile(path)) return e;
  }
  Result<File> file = File::CreateExclusive(path);
  if (!file) return file.error();
  std::error_code e;
  table.WriteCsv([&](std::string_view piece) {
    e = file->WriteAll(piece);
    return !e;
  });
  if (!e) e = file->Flush();
  if (!e) e = file->Sync();
  const std::error_code closed = file->Close();
  return e ? e : closed;
}

}  // namespace

TableStatus TMemTable::Open() {
  if (active_) return {};
  if (!file_name_.empty() && FileExists(file_name_)) {
    Result<std::string> bytes = ReadWholeFile(file_name_);
    if (!bytes) return Failure(bytes.error(), file_name_);
    return LoadFromCsv(*bytes, file_name_);
  }
  rows_.Clear();
  read_incomplete_ = false;
  active_ = true;
  First();
  return {};
}

TableStatus TMemTable::Close() {
  if (!active_) return {};
  Cancel();
  if (!file_name_.empty() && !read_incomplete_) {
    const std::string temporary = ChangeFileExt(file_name_, ".$$$");
    std::string failedPath = temporary;
    std::error_code e = WriteNewFile(temporary, *this);
    const bool had_file = !e && FileExists(file_name_);
    // The new file takes over the mode of the one it replaces.
    if (!e && had_file) e = CopyPermissions(file_name_, temporary);
    // The backup is a copy of the current file that replaces the old backup
    // in one step; the current file stays where it is until the new one is
    // renamed over it. So a failure at any step leaves the file (old or new)
    // in place, never only its backup.
    if (!e && had_file && !backup_extension_.empty()) {
      const std::string backup = ChangeFileExt(file_name_, backup_extension_);
      failedPath = backup;
      e = CopyFile(file_name_, backup, CopyMode::kReplace);
    }
    // The rename replaces the previous file in one step, so there is no
    // moment without the file.
    if (!e) {
      failedPath = file_name_;
      e = RenameReplace(temporary, file_name_);
    }
    // The folder to the disk as well: the rename (and the backup's, in the
    // same folder) then outlives a power cut.
    if (!e) e = SyncFolderOf(file_name_);
    if (e) {
      // The write's error is the one to report; a ".$$$" left behind is
      // replaced by the next write.
      if (FileExists(temporary)) (void)RemoveFile(temporary);
      return Failure(e, failedPath);
    }
  }
  rows_.Clear();
  buffer_.clear();
  read_incomplete_ = false;
  active_ = false;
  First();
  return {};
}

}  // namespace mimozabs
