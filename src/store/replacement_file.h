// The new content of a file, written beside it and renamed over it only once
// it is complete and on the disk, so that a reader (or a crash) only ever
// sees the old file or the whole new one. Until the rename the file is
// untouched; a replacement that is dropped or fails leaves no new file behind.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/files.h"

namespace mimozabs {

class ReplacementFile {
 public:
  // `pump` keeps the window alive while the disk works: after each piece of
  // the file has gone to the disk, and during the syncs and the rename.
  explicit ReplacementFile(std::function<void()> pump) : pump_(std::move(pump)) {}
  ~ReplacementFile() { Discard(); }
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates `target` + ".new" afresh (a stale one from an interrupted run is
  // removed first; the new one is created exclusively, never through a link).
  // With `access` kUsual, a target that does not exist yet is made with the
  // usual mode of a new file; else it is owner-only until it takes an
  // existing target's mode.
  std::error_code Open(const std::string& target, NewFileAccess access = NewFileAccess::kOwnerOnly);

  // Appends bytes / a line and CR LF. False once anything has failed.
  bool Write(std::string_view bytes);
  bool WriteLine(std::string_view line);

  std::error_code error() const { return error_; }

  // Writes the rest, forces it to the disk, gives it the target's mode (when
  // there is one), renames it over the target and forces the folder to the
  // disk. A failing folder sync is an error like a failing file sync, though
  // the target is the new file by then.
  std::error_code Commit();

  // True after a Commit whose rename another program's hold refused (after
  // the retries): the new file is then complete and on the disk, and
  // CommitInPlace may write it into the target instead.
  bool RenameRefused() const { return rename_refused_; }

  // The fallback for a target that a holder keeps from being replaced but
  // lets us write (one that shares reading and writing, not deletion): the
  // complete new file is renamed to RewriteFileName(target) and kept there,
  // its bytes are written over the target's from its start, the target is
  // cut to their length and forced to the disk, and only then is the kept
  // file deleted. A failure before the target is touched leaves it as it
  // was and removes the kept file; one after it leaves the kept file for
  // RepairInterruptedRewrite, as a kill does.
  std::error_code CommitInPlace();

  // Drops the new file; the target stays as it was.
  void Discard();

 private:
  static constexpr std::size_t kBufferSize = 1 << 20;
  // The file goes to the disk in pieces of this size as it is written, so
  // that the final sync is short and the window stays alive meanwhile.
  static constexpr std::size_t kSyncPiece = 4 << 20;

  void WriteOut();

  std::string target_;
  std::string path_;
  File file_;
  std::string buffer_;
  std::size_t unsynced_ = 0;
  std::function<void()> pump_;
  std::error_code error_;
  bool rename_refused_ = false;
};

// Where CommitInPlace keeps the complete new content while it writes the
// target in place: target + ".rewrite".
std::string RewriteFileName(const std::string& target);

// Writes the bytes of `source` over `target` from its start, cuts `target`
// to their length and forces it to the disk. `touched` tells whether the
// target was opened for writing (and so may differ from before).
std::error_code RewriteInPlace(const std::string& source, const std::string& target,
                               const std::function<void()>& pump, bool& touched);

// Mends a target whose in-place rewrite was cut short (a kill, a power cut,
// a failing write): when RewriteFileName(target) exists and the target does
// not begin with all of its bytes, the kept file replaces the target (by a
// rename, or in place when a holder refuses that); then the kept file goes.
// An error leaves the kept file for a later try.
std::error_code RepairInterruptedRewrite(const std::string& target, const std::function<void()>& pump);

}  // namespace mimozabs
