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
  ReplacementFile file(pump);
  if (std::error_code e = file.Open(path, NewFileAccess::kUsual)) return Failure(path + ".new", e);
  // In pieces, so that the window's messages run between them.
  constexpr std::size_t kPiece = 1 << 20;
  for (std::size_t at = 0; at < document.size(); at += kPiece) {
    if (!file.Write(document.substr(at, kPiece))) return Failure(path + ".new", file.error());
    if (pump) pump();
  }
  if (std::error_code e = file.Commit()) return Failure(path, e);
  return {};
}

}  // namespace mimozabs
