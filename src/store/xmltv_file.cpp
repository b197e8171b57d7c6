#include "store/xmltv_file.h"

#include "platform/codec.h"
#include "platform/error_text.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "store/replacement_file.h"

namespace mimozabs {
namespace {

XmltvFileStatus Failure(const std::string& path, std::error_code error) {
  return {error, FileErrorText(path, error)};
}

}  // namespace

XmltvFileStatus WriteXmltvFile(const std::string& path, std::string_view document,
                               const std::function<void()>& pump) {
  if (path.empty() || IsPathSeparator(path.back()) || FolderExists(path)) {
    return Failure(path, std::make_error_code(std::errc::is_a_directory));
  }
  // An in-place write that a kill cut short is mended first: the file is
  // then whole again should this write fail.
  if (FileExists(RewriteFileName(path)) || FileExists(RewriteStateFileName(path))) {
    if (std::error_code e = RepairInterruptedRewrite(path, pump).error) return Failure(path, e);
  }
  // Errors name the file itself, not the new file beside it.
  ReplacementFile file(pump);
  if (std::error_code e = file.Open(path, NewFileAccess::kUsual)) return Failure(path, e);
  // In pieces, so that the window's messages run between them.
  constexpr std::size_t kPiece = 1 << 20;
  for (std::size_t at = 0; at < document.size(); at += kPiece) {
    if (!file.Write(document.substr(at, kPiece))) return Failure(path, file.error());
    if (pump) pump();
  }
  if (std::error_code e = file.Commit()) {
    // A player that holds the file sharing reading and writing: written in
    // place, as the data files are.
    if (!file.RenameRefused()) return Failure(path, e);
    if ((e = file.CommitInPlace())) return Failure(path, e);
  }
  return {};
}

}  // namespace mimozabs
