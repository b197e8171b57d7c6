#include "fetch/page_end.h"

#include "platform/files.h"

namespace mimozabs {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

bool EndsWithNoCase(std::string_view text, std::string_view lowerEnd) {
  if (text.size() < lowerEnd.size()) return false;
  const std::string_view end = text.substr(text.size() - lowerEnd.size());
  for (std::size_t i = 0; i < end.size(); ++i) {
    char c = end[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerEnd[i]) return false;
  }
  return true;
}

}  // namespace

bool PageDocumentIsWhole(std::string_view document) {
  for (;;) {
    while (!document.empty() && Blank(document.back())) document.remove_suffix(1);
    // A comment after the document (a server's timing note) is passed over
    // when it is whole.
    if (!EndsWithNoCase(document, "-->")) break;
    const std::size_t open = document.rfind("<!--");
    if (open == std::string_view::npos) return false;
    document = document.substr(0, open);
  }
  return EndsWithNoCase(document, "</html>");
}

bool CachedPageIsWhole(const std::string& path) {
  const Result<std::string> page = ReadWholeFile(path);
  return page && PageDocumentIsWhole(*page);
}

}  // namespace mimozabs
