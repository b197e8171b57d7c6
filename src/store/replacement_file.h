// The new content of a file, written beside it and renamed over it only once
// it is complete and on the disk, so that a reader (or a crash) only ever
// sees the old file or the whole new one. Until the rename the file is
// untouched; a replacement that is dropped or fails leaves no new file behind.
#pragma once

#include <cstddef>
#include <cstdint>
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
  // lets us write (one that shares reading and writing, not deletion). What
  // the target is now (its length and hashes, RewriteStateFileName) goes to
  // the disk, the complete new file is renamed to RewriteFileName(target)
  // and kept there, and then only what must change is written in place:
  // when the target's bytes stand unchanged at the start of the new content
  // (a data file whose lines end in CR LF), just the bytes after them, so
  // that a reader or a kill sees the old bytes whole; else the whole new
  // content from the start, the target cut to its length. The target is
  // forced to the disk before the kept file goes; a kept file that cannot
  // be deleted then has its state marked done, so that it is never written
  // again. A failure before the target is touched leaves it as it was and
  // removes the kept file; one after it leaves the kept file for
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
// target in place: target + ".rewrite"; and what the target was when that
// write began: target + ".rewrite-state" (store/rewrite_state.h).
std::string RewriteFileName(const std::string& target);
std::string RewriteStateFileName(const std::string& target);

// Writes the bytes of `wanted` from `from` on over `target` at the same
// place, cuts `target` to the length of `wanted` and forces it to the disk.
// `touched` tells whether a byte of the target may have changed.
std::error_code WriteInPlace(std::string_view wanted, std::uint64_t from, const std::string& target,
                             const std::function<void()>& pump, bool& touched);

struct RepairResult {
  enum class Outcome {
    kNothingToMend,  // no kept file (a stale state file is removed)
    kMended,         // the target was what the cut write left: it is the kept content now
    kWholeAlready,   // the target holds the kept content (perhaps with lines after it)
    kChangedSince,   // the target was changed since the write began: left alone
  };
  Outcome outcome = Outcome::kNothingToMend;
  std::error_code error;  // the kept file stays for a later try
};

// Mends a target whose in-place write was cut short (a kill, a power cut, a
// failing write), when RewriteFileName(target) exists: a target still as the
// write found it, or as the write can have left it (CouldBeLeftByTheWrite),
// becomes the kept content (by a rename followed by a sync of the folder, or
// in place when a holder refuses that); any other target is left as it is.
// Then the kept file and its state go (a failure to delete them is not an
// error: a later repair finds the target whole, or its state done).
RepairResult RepairInterruptedRewrite(const std::string& target, const std::function<void()>& pump);

}  // namespace mimozabs
