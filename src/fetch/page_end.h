// The page itself as the last guard against a cut answer, whatever the
// transport said: a whole chart page is a whole HTML document, and the
// site's server writes its closing </html> last. A document that does not
// end so stopped early; it is never stored, and a cached one never re-used.
// The guard asks only whether the document is whole, not whether it is a
// chart: a whole login or maintenance page passes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mimozabs {

// How much of a document's end the guard may need: what a downloader keeps
// of the body it writes.
inline constexpr std::size_t kPageEndTail = 64 * 1024;

// True when `document` (or its last kPageEndTail bytes) ends with a closing
// </html> (any case) followed only by white space and whole comments.
bool PageDocumentIsWhole(std::string_view document);

// True when the cache file at `path` (UTF-8) can be read and its document is
// whole.
bool CachedPageIsWhole(const std::string& path);

}  // namespace mimozabs
