// Settings files in the Windows INI form, read and written the way the Windows
// profile functions (GetPrivateProfileString, WritePrivateProfileString) do it:
//
// - Lines end in CR LF, a lone LF or a lone CR.
// - A line "[name]" opens a section; the name runs to the line's last "]".
//   A line "key=value" gives a key; the key runs to the first "=".
// - Section and key names match without regard to ASCII case. Bytes of a
//   double-byte Shift-JIS character are never folded, split or taken for "]".
// - Blanks around lines, names (inside the brackets too) and values are
//   dropped, then one pair of enclosing quotes ('...' or "...") of the value.
// - The first section of a name and the first key of a name in it win; later
//   duplicates are never read nor written.
// - A line without "=" is a key without a value: reading it gives the default.
// - Writing changes only the one value; every other byte of the file stays
//   (Wine's own writer rewrites the whole file in its normal form instead).
//
// Texts are byte strings (Shift-JIS in this program) and pass untouched.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/result.h"

namespace mimozabs::ini {

// The value of `key` in `section` of the settings text, or nothing when the
// section, the key or its "=" is missing.
std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key);

// The settings text with `key` of `section` set to `value`: the value of the
// first matching key is replaced in place; a missing key is added as a line
// after the last non-blank line of the section; a missing section is added at
// the end of the text. New lines end in CR LF.
std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view value);

// True when `section`, `key` and `value` can be written as one line each:
// no CR, LF or NUL anywhere, no "=" in the key, no "]" in the section, and
// names that are not blank.
bool CanWrite(std::string_view section, std::string_view key, std::string_view value);

}  // namespace mimozabs::ini

namespace mimozabs {

// Paths are UTF-8 file-system paths.
// The whole text of the settings file `file`: empty when the file is missing
// (also a missing folder on its way); an error when something is there that
// cannot be read (held by another program past the file services' waits, no
// permission, a folder). Never creates the file.
Result<std::string> ReadIniText(const std::string& file);

// The value of `key` in `section` of the settings file `file`, or `fallback`
// when the file, the section or the key is missing. Opens, reads and closes
// the file; never creates it.
std::string ReadIniString(const std::string& file, std::string_view section,
                          std::string_view key, std::string_view fallback);

// Sets `key` of `section` in the settings file `file` to `value`, creating the
// file when it is missing. The new content goes to a fresh file beside it that
// is then renamed over it, and the folder is synced, so a failed write leaves
// the old file as it was (only a failing folder sync reports an error with the
// new file in place). A file that exists but cannot be read is left alone
// (the error is returned), and so are texts that cannot be one line
// (errc::invalid_argument).
[[nodiscard]] std::error_code WriteIniString(const std::string& file, std::string_view section,
                                             std::string_view key, std::string_view value);

}  // namespace mimozabs
