// The file service: files and folders of the file system, with failures as
// error values. Paths are UTF-8 file-system strings with the separators of
// platform/paths.h ("/"; on Windows "\" and "/").
//
// Every operation that can fail first asks the fault seam (platform/fault.h)
// and, when the seam says so, fails with EIO without touching the file system.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/result.h"

namespace mimozabs {

// Who may read a newly created file.
enum class NewFileAccess {
  kOwnerOnly,  // 0600
  kUsual,      // as any new file: 0666 less the umask
};

// An open file; closed when destroyed (errors of that close are lost: call
// Close() where they matter). Reads and writes go straight to the OS.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // An existing file for reading.
  static Result<File> OpenRead(const std::string& path);
  // The same, outside the fault seam: for reading resources (a program's
  // version block), where a failure loses no data.
  static Result<File> OpenReadUncounted(const std::string& path);
  // A file for writing, created when missing (mode 0666 less the umask),
  // emptied when it exists. A symbolic link under the name is not followed
  // (errc::too_many_symbolic_link_levels): a reserved temporary name that was
  // swapped for a link in a shared folder never leads the write elsewhere.
  static Result<File> CreateTruncate(const std::string& path);
  // A file for appending at its end, created when missing.
  static Result<File> OpenAppend(const std::string& path);
  // A new file for writing, owner-only (0600) unless `access` says
  // otherwise. Fails (errc::file_exists) when anything exists under the
  // name, also a symbolic link, which is never followed.
  static Result<File> CreateExclusive(const std::string& path,
                                      NewFileAccess access = NewFileAccess::kOwnerOnly);
  // An existing file for writing in place from its start, not emptied and
  // never through a link; it shares reading and writing with other programs
  // (what a program that holds the file open for both allows).
  static Result<File> OpenWriteExisting(const std::string& path);

  bool is_open() const { return handle_ != kNoHandle; }

  // Reads up to `size` bytes; 0 at the end of the file.
  Result<std::size_t> Read(void* buffer, std::size_t size);
  // Reads up to `size` bytes at `offset` (the position of Read stays
  // undefined afterwards); 0 at or past the end of the file. Outside the
  // fault seam, as OpenReadUncounted.
  Result<std::size_t> ReadAt(std::uint64_t offset, void* buffer, std::size_t size);
  // The size of the open file in bytes.
  Result<std::uint64_t> Size() const;
  // Writes every byte (retrying short writes).
  [[nodiscard]] std::error_code WriteAll(std::string_view bytes);
  // Writes the bytes with one call of the system's write and no retry, so
  // that a line appended next to other writers is whole, or on a full disk
  // cut no further than the system cut it; a short write is an error
  // (errc::no_space_on_device).
  [[nodiscard]] std::error_code WriteOnce(std::string_view bytes);
  // Marks the point where buffered data is handed to the OS. File itself
  // keeps no buffer, so this only asks the fault seam; writers that buffer
  // call it after they have written their buffer out.
  [[nodiscard]] std::error_code Flush();
  // Moves the position of the next Read or WriteAll to `offset` from the
  // start of the file.
  [[nodiscard]] std::error_code Seek(std::uint64_t offset);
  // Cuts the file, or lengthens it with zero bytes, to `size` bytes.
  [[nodiscard]] std::error_code SetSize(std::uint64_t size);
  // Forces written data to the disk (fsync).
  [[nodiscard]] std::error_code Sync();
  // The same, with `pump` run every few milliseconds while the disk works.
  [[nodiscard]] std::error_code Sync(const std::function<void()>& pump);
  // Closes the file; later calls do nothing and succeed.
  [[nodiscard]] std::error_code Close();

 private:
  // The OS's own handle: a file descriptor, or a Windows HANDLE.
  using Handle = std::intptr_t;
  static constexpr Handle kNoHandle = -1;
  explicit File(Handle handle) : handle_(handle) {}
  Handle handle_ = kNoHandle;
};

// Files that another program holds open: the opens for reading and writing,
// the renames, copies and deletions below retry a refusal that such a hold
// gives (platform/held_files.h), a few seconds in all.

// Renames `from` to `to`, atomically replacing a file at `to`; with a
// `pump`, that runs every few milliseconds while the file system works.
[[nodiscard]] std::error_code RenameReplace(const std::string& from, const std::string& to,
                                            const std::function<void()>& pump = {});

// Forces the entries of the folder that holds `path` to the disk (fsync of
// the folder), so that a rename to `path` outlives a power cut: without it
// the old file, or on some file systems neither name, can come back. Call it
// after RenameReplace when the file is worth it. Where the rename itself is
// already durable (the Windows build renames with write-through) it is a
// success without work; so is a folder that the system cannot sync. With a
// `pump`, that runs every few milliseconds while the disk works.
[[nodiscard]] std::error_code SyncFolderOf(const std::string& path, const std::function<void()>& pump = {});

enum class CopyMode {
  kReplace,      // an existing destination is replaced; a failure leaves it as it was
  kFailIfExists  // fails (errc::file_exists) when the destination exists
};
// Copies the bytes of `from` to `to`; the copy gets the permission bits of
// `from`. A failed copy leaves no partial destination behind. Replacing goes
// through `to` + ".copy-" + the process id + "-" + a number beside it, forced
// to the disk and renamed over `to`; one that a kill left behind has the
// form IsCopyLeftoverName tells.
[[nodiscard]] std::error_code CopyFile(const std::string& from, const std::string& to, CopyMode mode);

// True for a file name (without its folder) that CopyFile's replacing copy
// gives: something, ".copy-", digits, "-", digits.
bool IsCopyLeftoverName(std::string_view name);

// Removes a file (not a folder). A missing file is an error
// (errc::no_such_file_or_directory).
[[nodiscard]] std::error_code RemoveFile(const std::string& path);

// True when something exists under the name (a symbolic link counts as what
// it points to).
bool FileExists(const std::string& path);
// True when the name is a folder.
bool FolderExists(const std::string& path);
// True when the file is marked read-only: on Windows its read-only
// attribute, on Linux a mode without any write permission bit. Such a file
// is never written, whatever the system would let its owner do.
bool IsMarkedReadOnly(const std::string& path);

// The size of a file in bytes.
Result<std::uint64_t> FileSize(const std::string& path);

// Creates one folder; its parent must exist. An existing folder is an error
// (errc::file_exists).
[[nodiscard]] std::error_code CreateFolder(const std::string& path);
// Creates a folder and every missing parent; an existing folder is fine.
[[nodiscard]] std::error_code CreateFolders(const std::string& path);

// The names (without the folder) of the files in `folder` that match
// `pattern`, sorted by their bytes. In the pattern "?" stands for exactly one
// character (one UTF-8 character) and "*" for any run of characters; all else
// matches itself, with letter case significant. Folders are not listed.
Result<std::vector<std::string>> ListFiles(const std::string& folder, std::string_view pattern);

// A file of a listing with the time since it was last written, by the
// system's clock (negative for a time ahead of it).
struct FileAge {
  std::string name;
  std::chrono::milliseconds age{0};
};
// The files in `folder` that match `pattern` as ListFiles matches them and
// belong to this user, sorted by name, each with its age. Symbolic links are
// neither followed nor listed.
Result<std::vector<FileAge>> ListOwnFilesWithAge(const std::string& folder, std::string_view pattern);

// True when `name` matches `pattern` as ListFiles matches them.
bool MatchesFilePattern(std::string_view name, std::string_view pattern);

// Gives `to` the permission bits of `from` (to keep a file's mode when a new
// file is renamed over it). A symbolic link at `to` is not followed (an error).
[[nodiscard]] std::error_code CopyPermissions(const std::string& from, const std::string& to);

// The whole content of a file.
Result<std::string> ReadWholeFile(const std::string& path);
// The rest of an open file, from where it stands to its end, read into room
// for the file's size.
Result<std::string> ReadRest(File& file);

}  // namespace mimozabs
