#include "text/page_convert.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <vector>

#include "platform/codec.h"
#include "platform/files.h"
#include "platform/sjis_case.h"
#include "platform/text_file.h"

namespace mimozabs {
namespace {

// The substitutions as UTF-8 source text: every pattern is one character.
constexpr std::array<PageSubstitution, kPageSubstitutionCount> kSubstitutions = {{
    {"\u2212", "―"},         // minus sign -> horizontal bar (81 5C)
    {"\u301C", "～"},        // wave dash -> full-width tilde (81 60)
    {"\U0001F211", "【文字】"},
    {"\U0001F212", ""},
    {"\U0001F213", ""},
    {"\U0001F214", "【二】"},
    {"\U0001F215", "【多】"},
    {"\U0001F216", ""},
    {"\U0001F217", ""},
    {"\U0001F218", ""},
    {"\U0001F219", ""},
    {"\U0001F21A", "【無料】"},
    {"\U0001F21B", ""},
    {"\U0001F21C", ""},
    {"\U0001F21D", ""},
    {"\U0001F21E", "【再】"},
    {"\U0001F21F", "【新】"},
    {"\U0001F220", "【初】"},
    {"\U0001F221", ""},
    {"\U0001F222", ""},
    {"\U0001F223", ""},
    {"\U0001F224", ""},
    {"\U0001F225", ""},
    {"\U0001F226", ""},
    {"\U0001F227", ""},
    {"\U0001F228", ""},
    {"\U0001F229", ""},
    {"\U0001F22A", ""},
    {"\U0001F22B", ""},
    {"\U0001F22C", ""},
    {"\U0001F22D", ""},
    {"\U0001F22E", ""},
    {"\U0001F22F", ""},
    {"\u3299", ""},          // circled ideograph secret
    {"\U0001F14D", ""},      // squared SS
}};

char32_t CodePointOf(std::string_view utf8) {
  char32_t cp = 0;
  DecodeUtf8(utf8, 0, cp);
  return cp;
}

// The code page 932 forms with the substitutions, their replacements
// already in Shift-JIS.
const SjisForms& SubstitutedForms() {
  static const SjisForms forms([] {
    std::vector<SjisForms::Replacement> replacements;
    for (const auto& s : kSubstitutions) {
      replacements.push_back({CodePointOf(s.pattern), Utf8ToSjis(s.replacement)});
    }
    return replacements;
  }());
  return forms;
}

// Converts a line that has no broken sequence after the substitutions or
// gives false for a line that has one; `out` then holds garbage past its old
// size. With `substitute` the substitutions are applied by code point on the
// way (equal to the byte-wise replacements when no lead byte is broken:
// every pattern is one whole character, so a match is always one decoded
// character, and removing or replacing whole characters never makes a new
// match).
bool ConvertLine(std::string_view line, bool substitute, std::string& out, std::size_t* questionMarks) {
  return AppendUtf8AsSjis(line, substitute ? SubstitutedForms() : SjisForms::Plain(),
                          BrokenUtf8::kRefuse, out, questionMarks);
}

// The first place of `needle` (lower-case ASCII) in `text` at or after
// `from`, any letter case.
std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from = 0) {
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && AsciiLower(text[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

// The encoding that a charset name stands for.
PageEncoding EncodingNamed(std::string_view name) {
  static constexpr struct {
    std::string_view name;
    PageEncoding encoding;
  } kNames[] = {{"shift_jis", PageEncoding::kShiftJis},   {"shift-jis", PageEncoding::kShiftJis},
                {"sjis", PageEncoding::kShiftJis},        {"x-sjis", PageEncoding::kShiftJis},
                {"windows-31j", PageEncoding::kShiftJis}, {"cp932", PageEncoding::kShiftJis},
                {"ms932", PageEncoding::kShiftJis},       {"ms_kanji", PageEncoding::kShiftJis},
                {"csshiftjis", PageEncoding::kShiftJis},  {"cswindows31j", PageEncoding::kShiftJis},
                {"euc-jp", PageEncoding::kEucJp},         {"eucjp", PageEncoding::kEucJp},
                {"x-euc-jp", PageEncoding::kEucJp},       {"cseucpkdfmtjapanese", PageEncoding::kEucJp}};
  for (const auto& known : kNames) {
    if (name == known.name) return known.encoding;
  }
  return PageEncoding::kUtf8;
}

// Where the declaration is looked for: the page's head, cut at the limit.
std::string_view DeclarationPart(std::string_view pageStart) {
  std::string_view head = pageStart.substr(0, kDeclarationBytes);
  if (const std::size_t end = FindNoCase(head, "</head"); end != std::string_view::npos) head = head.substr(0, end);
  return head;
}

bool EndsDeclarationPart(std::string_view line) { return FindNoCase(line, "</head") != std::string_view::npos; }

}  // namespace

std::string ReplaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement) {
  if (pattern.empty()) return std::string(text);
  std::string result;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(pattern, from);
    if (at == std::string_view::npos) break;
    if (result.empty()) result.reserve(text.size());
    result.append(text, from, at - from);
    result.append(replacement);
    from = at + pattern.size();
  }
  if (from == 0) return std::string(text);
  result.append(text, from);
  return result;
}

const PageSubstitution* PageSubstitutions() { return kSubstitutions.data(); }

PageEncoding DeclaredPageEncoding(std::string_view pageStart) {
  // A byte order mark says UTF-8 whatever the head declares.
  if (pageStart.starts_with("\xEF\xBB\xBF")) return PageEncoding::kUtf8;
  const std::string_view head = DeclarationPart(pageStart);
  for (std::size_t at = FindNoCase(head, "charset"); at != std::string_view::npos;) {
    std::size_t i = at + 7;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t')) ++i;
    if (i < head.size() && head[i] == '=') {
      ++i;
      while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '"' || head[i] == '\'')) ++i;
      std::string name;
      while (i < head.size() && (std::isalnum(static_cast<unsigned char>(head[i])) || head[i] == '-' ||
                                 head[i] == '_' || head[i] == '.' || head[i] == ':')) {
        name.push_back(AsciiLower(head[i++]));
      }
      return EncodingNamed(name);
    }
    at = FindNoCase(head, "charset", at + 7);
  }
  return PageEncoding::kUtf8;
}

const char* PageEncodingName(PageEncoding encoding) {
  switch (encoding) {
    case PageEncoding::kShiftJis:
      return "Shift_JIS";
    case PageEncoding::kEucJp:
      return "EUC-JP";
    case PageEncoding::kUtf8:
      break;
  }
  return "UTF-8";
}

bool ConvertPageLine(std::string_view utf8_line, std::string& out) {
  const std::size_t base = out.size();
  std::size_t questionMarks = 0;
  if (ConvertLine(utf8_line, true, out, &questionMarks)) return questionMarks == 0;
  // A broken lead byte: apply the substitutions one after the other on the
  // bytes, exactly in table order (a removal may join the parts of a broken
  // sequence into a character that a later pattern matches), then convert.
  std::string text(utf8_line);
  for (const auto& s : kSubstitutions) text = ReplaceAll(text, s.pattern, s.replacement);
  out.resize(base);
  if (!ConvertLine(text, false, out, nullptr)) out.resize(base);  // still broken: an empty line
  return false;
}

bool ConvertPageLine(PageEncoding encoding, std::string_view line, std::string& out) {
  switch (encoding) {
    case PageEncoding::kShiftJis:
      if (!IsWellFormedSjis(line)) return false;
      out.append(line);
      return true;
    case PageEncoding::kEucJp: {
      const std::size_t base = out.size();
      if (AppendEucJpAsSjis(line, out)) return true;
      out.resize(base);
      return false;
    }
    case PageEncoding::kUtf8:
      break;
  }
  return ConvertPageLine(line, out);
}

PageConversion ConvertPageFile(const std::string& source, const std::string& destination) {
  return ConvertPageFile(source, destination, {});
}

PageConversion ConvertPageFile(const std::string& source, const std::string& destination,
                               const std::function<void()>& handedOver) {
  using Status = PageConversion::Status;
  TextReader in;
  if (!OpenTextForRead(in, source, LineEnds::kLfDropLoneCr)) {
    return {Status::kNoSource, in.error()};
  }
  TextWriter out;
  if (!OpenTextForWrite(out, destination)) {
    const std::error_code error = out.error();
    in.Close();
    return {Status::kNoDestination, error};
  }
  PageConversion result;
  std::string line;
  std::string converted;
  std::size_t pending = 0;  // bytes written since the last hand-over
  // The lines up to the end of the head are read first: they tell the
  // encoding that the whole page is read in.
  std::vector<std::string> head;
  std::string headText;
  bool more = true;
  while (headText.size() < kDeclarationBytes && (more = in.ReadLine(line))) {
    headText.append(line).append("\n");
    head.push_back(line);
    if (EndsDeclarationPart(line)) break;
  }
  result.encoding = DeclaredPageEncoding(headText);
  std::size_t next = 0;
  const auto nextLine = [&] {
    if (next < head.size()) {
      line.swap(head[next++]);
      return true;
    }
    return more && in.ReadLine(line);
  };
  while (nextLine()) {
    converted.clear();
    ++result.lines;
    if (!ConvertPageLine(result.encoding, line, converted)) ++result.brokenLines;
    if (!out.WriteLine(converted, "\r\n")) break;
    pending += converted.size() + 2;
    if (handedOver && pending >= kHandOverBytes) {
      if (out.Flush()) break;
      pending = 0;
      handedOver();
    }
  }
  std::error_code error = in.error();
  in.Close();
  const std::error_code write_error = out.Close();
  if (!error) error = write_error;
  if (error) {
    result.status = Status::kReadWriteError;
    result.error = error;
  }
  return result;
}

PageConversion ConvertPageText(const std::string& source, std::string& out) {
  using Status = PageConversion::Status;
  out.clear();
  Result<File> file = File::OpenRead(source);
  if (!file) return {Status::kNoSource, file.error()};
  const Result<std::string> page = ReadRest(*file);
  if (!page) return {Status::kReadWriteError, page.error()};
  // The lines as the text reader cuts them: the end-of-file mark ends the
  // input, LF ends a line, every CR is dropped, and a last line without an
  // LF is still a line when any byte of it (even a CR) stands before the end.
  std::string_view rest(*page);
  if (const std::size_t mark = rest.find('\x1A'); mark != std::string_view::npos) rest = rest.substr(0, mark);
  // Room for the usual output: Japanese text is shorter in Shift-JIS, and
  // each line gains a CR. A page that needs more grows as a string does.
  out.reserve(rest.size() + rest.size() / 8 + 64);
  PageConversion result;
  result.encoding = DeclaredPageEncoding(rest);
  std::string withoutCr;
  while (!rest.empty()) {
    const std::size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
    if (line.find('\r') != std::string_view::npos) {
      withoutCr.clear();
      std::remove_copy(line.begin(), line.end(), std::back_inserter(withoutCr), '\r');
      line = withoutCr;
    }
    ++result.lines;
    if (!ConvertPageLine(result.encoding, line, out)) ++result.brokenLines;
    out.append("\r\n");
  }
  return result;
}

}  // namespace mimozabs
