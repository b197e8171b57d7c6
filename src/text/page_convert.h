// Page conversion: a cached chart page (UTF-8) rewritten line by line as a
// Shift-JIS text file, with the broadcast symbols that the site writes as
// special characters turned into bracketed words or removed.
//
// Bytes that never start a UTF-8 character (a stray continuation byte
// 0x80-0xBF, and 0xC0, 0xC1, 0xF5-0xFF) become one "?" each, and the rest
// of the line converts as usual. A lead byte that is not followed by the
// continuation bytes it needs (as RFC 3629 defines them, so an overlong form,
// a surrogate or a value above U+10FFFF counts too), or a sequence cut short
// by the end of the line, makes the whole line an empty line.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace mimozabs {

// `text` with every occurrence of `pattern` replaced by `replacement`: a plain
// byte search from the left, occurrences do not overlap, the replacement is
// never searched again, and an empty pattern changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement);

// One substitution of the page conversion: the UTF-8 form of one character
// and the UTF-8 text that replaces it (empty: removed).
struct PageSubstitution {
  std::string_view pattern;
  std::string_view replacement;
};
inline constexpr std::size_t kPageSubstitutionCount = 35;
// The substitutions, in the order they are applied.
const PageSubstitution* PageSubstitutions();

// The encoding a page is read in: the one its meta element declares
// ("charset=Shift_JIS", "Windows-31J", "EUC-JP" and their aliases, in any
// letter case), UTF-8 when it declares none or another, or when the page
// starts with the UTF-8 byte order mark.
enum class PageEncoding { kUtf8, kShiftJis, kEucJp };
// The declaration is looked for before the first "</head" and within this
// many bytes of the page's start.
inline constexpr std::size_t kDeclarationBytes = std::size_t{64} << 10;
PageEncoding DeclaredPageEncoding(std::string_view pageStart);
// "UTF-8", "Shift_JIS", "EUC-JP".
const char* PageEncodingName(PageEncoding encoding);

// Appends the Shift-JIS form of one UTF-8 line (without its line end) to
// `out`: the substitutions, then the conversion; nothing for a broken line.
// False when the line was broken (written empty, or with a "?" for a byte
// that never starts a character).
bool ConvertPageLine(std::string_view utf8_line, std::string& out);
// The same for a line in `encoding`: a Shift-JIS line is copied, an EUC-JP
// line converted; a line that is not valid in its encoding is written empty.
bool ConvertPageLine(PageEncoding encoding, std::string_view line, std::string& out);

// How a page conversion ended.
struct PageConversion {
  enum class Status {
    kConverted,         // the destination holds the whole page
    kNoSource,          // the source could not be opened; nothing was written
    kNoDestination,     // the destination could not be created; nothing was written
    kReadWriteError,    // reading or writing failed part-way; both files are closed
  };
  Status status = Status::kConverted;
  std::error_code error;  // why, for every status but kConverted
  PageEncoding encoding = PageEncoding::kUtf8;  // what the page was read in
  std::size_t lines = 0;        // lines converted
  std::size_t brokenLines = 0;  // ... of which not valid in the encoding

  // A page with more than one line in ten broken is not in the encoding it
  // was read in (a Shift-JIS page read as UTF-8, say): what it gives would be
  // garbage. A few broken lines are written empty, as a single broken line is.
  bool InItsEncoding() const { return brokenLines * 10 <= lines; }

  // True for the failure the caller must pass on (an I/O error part-way); the
  // other two are expected and silent, the missing destination tells.
  bool MustPassOn() const { return status == Status::kReadWriteError; }
};

// Rewrites the UTF-8 page `source` into the Shift-JIS text file `destination`
// (created, or emptied when it exists), every line ending in CR LF. Lines end
// at LF (a CR before it belongs to the line end, any other CR is dropped) and
// a byte 0x1A ends the input. Each path is opened in one attempt.
PageConversion ConvertPageFile(const std::string& source, const std::string& destination);
// The same, calling `handedOver` each time about `kHandOverBytes` more of the
// destination have reached the OS, so that a reader of the growing file can
// go on before the whole page is converted.
inline constexpr std::size_t kHandOverBytes = std::size_t{64} << 10;
PageConversion ConvertPageFile(const std::string& source, const std::string& destination,
                               const std::function<void()>& handedOver);
// The same conversion into `out` (emptied first) instead of a file: the
// bytes that `destination` would hold. kNoDestination never comes.
PageConversion ConvertPageText(const std::string& source, std::string& out);

}  // namespace mimozabs
