// The XMLTV file beside the host's data: written whole or not at all.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace mimozabs {

struct XmltvFileStatus {
  std::error_code error;
  std::string message;  // Shift-JIS, for the log: the file and what went wrong

  bool ok() const { return !error; }
};

// Writes `document` to `path` (UTF-8 file-system path) through a new file
// beside it ("path.new"), forced to the disk and renamed over it, so that a
// reader, and a crash, only ever see the old file or the whole new one. A new
// file gets the usual mode of a new file, so that a media server running as
// another user can read it; a file that is there keeps its mode. On failure
// the old file stays as it was and no new file is left; the error names
// `path`. A holder that shares writing but keeps the file from being
// replaced gets it written in place (ReplacementFile::CommitInPlace), and an
// in-place write cut short by a kill is mended first. `pump` runs while the
// disk works.
XmltvFileStatus WriteXmltvFile(const std::string& path, std::string_view document,
                               const std::function<void()>& pump);

}  // namespace mimozabs
