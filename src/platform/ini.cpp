#include "platform/ini.h"

#include <cstddef>
#include <vector>

#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/sjis_case.h"
#include "platform/temp_files.h"
#include "platform/paths.h"

namespace mimozabs::ini {
namespace {

// Blanks as the profile functions skip them (Ctrl-Z included).
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Position of the last single-byte `c` in `s` (not a trail byte), or npos.
std::size_t LastSingleByte(std::string_view s, char c) {
  std::size_t found = std::string_view::npos;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (IsSjisLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) {
      ++i;
      continue;
    }
    if (s[i] == c) found = i;
  }
  return found;
}

std::size_t FirstSingleByte(std::string_view s, char c) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (IsSjisLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) {
      ++i;
      continue;
    }
    if (s[i] == c) return i;
  }
  return std::string_view::npos;
}

enum class LineKind { Blank, Section, Key };

// One line of the text; positions are offsets into the whole text.
struct Line {
  std::size_t begin = 0;    // first byte of the line
  std::size_t content = 0;  // end of the line without its trailing blanks
  std::size_t end = 0;      // after the line's end (or the end of the text)
  bool terminated = false;  // the line has a line end
  LineKind kind = LineKind::Blank;
  std::string_view name;            // section or key name
  bool has_value = false;           // a key line with "="
  std::size_t value_begin = 0;      // the value, without surrounding blanks
  std::size_t value_end = 0;
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    Line line;
    line.begin = pos;
    // CR LF, a lone LF and a lone CR each end a line.
    const std::size_t newline = text.find_first_of("\r\n", pos);
    if (newline == std::string_view::npos) {
      line.end = text.size();
    } else {
      line.terminated = true;
      line.end = newline + 1;
      if (text[newline] == '\r' && line.end < text.size() && text[line.end] == '\n') ++line.end;
    }
    std::size_t start = pos;
    std::size_t stop = line.end;
    while (start < stop && IsBlank(text[start])) ++start;
    while (stop > start && IsBlank(text[stop - 1])) --stop;
    line.content = stop;
    const std::string_view body = text.substr(start, stop - start);
    if (body.empty()) {
      line.kind = LineKind::Blank;
    } else if (body.front() == '[' && LastSingleByte(body, ']') != std::string_view::npos) {
      line.kind = LineKind::Section;
      line.name = Trim(body.substr(1, LastSingleByte(body, ']') - 1));
    } else {
      line.kind = LineKind::Key;
      const std::size_t equals = FirstSingleByte(body, '=');
      if (equals == std::string_view::npos) {
        line.name = body;
      } else {
        line.name = Trim(body.substr(0, equals));
        line.has_value = true;
        std::size_t value_begin = start + equals + 1;
        while (value_begin < stop && IsBlank(text[value_begin])) ++value_begin;
        line.value_begin = value_begin;
        line.value_end = stop;
      }
    }
    lines.push_back(line);
    pos = line.end;
  }
  return lines;
}

// The lines of the first section named `section`: [first, last) indices of
// the lines after its header. Keys before the first header form the section
// with the empty name. False when there is no such section.
bool FindSection(const std::vector<Line>& lines, std::string_view section, std::size_t& first,
                 std::size_t& last, std::size_t& header) {
  section = Trim(section);
  bool in_section = section.empty();
  header = std::string_view::npos;
  first = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind != LineKind::Section) continue;
    if (in_section) {
      last = i;
      return true;
    }
    if (SjisEqualIgnoringAsciiCase(lines[i].name, section)) {
      in_section = true;
      header = i;
      first = i + 1;
    }
  }
  last = lines.size();
  return in_section;
}

std::size_t FindKey(const std::vector<Line>& lines, std::size_t first, std::size_t last,
                    std::string_view key) {
  key = Trim(key);
  for (std::size_t i = first; i < last; ++i) {
    if (lines[i].kind == LineKind::Key && SjisEqualIgnoringAsciiCase(lines[i].name, key)) return i;
  }
  return std::string_view::npos;
}

std::string_view StripQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

constexpr std::string_view kNewLine = "\r\n";

}  // namespace

std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key) {
  const std::vector<Line> lines = SplitLines(text);
  std::size_t first = 0, last = 0, header = 0;
  if (!FindSection(lines, section, first, last, header)) return std::nullopt;
  const std::size_t found = FindKey(lines, first, last, key);
  if (found == std::string_view::npos || !lines[found].has_value) return std::nullopt;
  const Line& line = lines[found];
  return std::string(
      StripQuotes(text.substr(line.value_begin, line.value_end - line.value_begin)));
}

std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view value) {
  const std::vector<Line> lines = SplitLines(text);
  section = Trim(section);
  key = Trim(key);
  std::string out;
  out.reserve(text.size() + section.size() + key.size() + value.size() + 8);
  std::size_t first = 0, last = 0, header = 0;
  if (!FindSection(lines, section, first, last, header)) {
    out.append(text);
    if (!lines.empty() && !lines.back().terminated) out.append(kNewLine);
    out.append("[").append(section).append("]").append(kNewLine);
    out.append(key).append("=").append(value).append(kNewLine);
    return out;
  }
  const std::size_t found = FindKey(lines, first, last, key);
  if (found != std::string_view::npos) {
    const Line& line = lines[found];
    if (line.has_value) {
      out.append(text.substr(0, line.value_begin));
      out.append(value);
      out.append(text.substr(line.value_end));
    } else {
      out.append(text.substr(0, line.content));
      out.append("=").append(value);
      out.append(text.substr(line.content));
    }
    return out;
  }
  // A new key goes after the section's last non-blank line (its header when
  // the section has no other line).
  std::size_t after = header == std::string_view::npos ? 0 : lines[header].end;
  bool after_has_newline = header == std::string_view::npos || lines[header].terminated;
  for (std::size_t i = first; i < last; ++i) {
    if (lines[i].kind != LineKind::Blank) {
      after = lines[i].end;
      after_has_newline = lines[i].terminated;
    }
  }
  out.append(text.substr(0, after));
  if (!after_has_newline) out.append(kNewLine);
  out.append(key).append("=").append(value).append(kNewLine);
  out.append(text.substr(after));
  return out;
}

bool CanWrite(std::string_view section, std::string_view key, std::string_view value) {
  const auto one_line = [](std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
  };
  if (!one_line(section) || !one_line(key) || !one_line(value)) return false;
  if (Trim(section).empty() || Trim(key).empty()) return false;
  if (FirstSingleByte(key, '=') != std::string_view::npos) return false;
  if (Trim(key).front() == '[') return false;
  if (LastSingleByte(section, ']') != std::string_view::npos) return false;
  return true;
}

}  // namespace mimozabs::ini

namespace mimozabs {

Result<std::string> ReadIniText(const std::string& file) {
  Result<std::string> text = ReadWholeFile(file);
  if (text) return text;
  const std::error_code error = text.error();
  if ((error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) &&
      !FileExists(file)) {
    return std::string();
  }
  return text;
}

std::string ReadIniString(const std::string& file, std::string_view section, std::string_view key,
                          std::string_view fallback) {
  Result<std::string> text = ReadIniText(file);
  if (!text) return std::string(fallback);
  std::optional<std::string> value = ini::FindValue(*text, section, key);
  return value ? std::move(*value) : std::string(fallback);
}

std::error_code WriteIniString(const std::string& file, std::string_view section,
                               std::string_view key, std::string_view value) {
  if (!ini::CanWrite(section, key, value)) return std::make_error_code(std::errc::invalid_argument);
  std::string old_text;
  const bool existed = FileExists(file);
  if (existed) {
    Result<std::string> text = ReadWholeFile(file);
    if (!text) return text.error();
    old_text = std::move(*text);
  }
  const std::string new_text = ini::SetValue(old_text, section, key, value);

  const std::size_t slash = LastPathSeparator(file);
  const std::string folder = slash == std::string::npos ? std::string(".") + PathSeparator()
                                                        : file.substr(0, slash + 1);
  Result<std::string> temp = MakeTempFileNameIn(folder, SystemClock());
  if (!temp) return temp.error();
  const auto fail = [&](std::error_code error) {
    // The write's error is the one to report; a reserved name that cannot be
    // removed holds nothing the settings need.
    (void)RemoveFile(*temp);
    return error;
  };
  Result<File> out = File::CreateTruncate(*temp);
  if (!out) return fail(out.error());
  if (std::error_code e = out->WriteAll(new_text)) return fail(e);
  if (std::error_code e = out->Sync()) return fail(e);
  if (std::error_code e = out->Close()) return fail(e);
  if (existed) {
    if (std::error_code e = CopyPermissions(file, *temp)) return fail(e);
  }
  if (std::error_code e = RenameReplace(*temp, file)) return fail(e);
  // The file is the new one now; its folder goes to the disk too, so that
  // the change outlives a power cut.
  return SyncFolderOf(file);
}

}  // namespace mimozabs
