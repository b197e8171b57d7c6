// mimozabs-inspect tokens FILE: a UTF-8 page converted as the chart page
// reader converts it, tokenized, and printed one node a line in UTF-8:
//   tag  <DIV> CLASS="cell-station cell-top" ID="cell-station-top-200100"
//   text "ＢＳ日テレ"
// A parameter written without "=" shows its name alone. Control bytes, quotes
// and backslashes in names and texts are escaped, so every node stays on its
// line.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"
#include "parse/html_parser.h"
#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/temp_files.h"
#include "platform/text_file.h"
#include "text/page_convert.h"

namespace mimozabs::inspect {
namespace {

// The Shift-JIS bytes as UTF-8, escaped for one line of output. Escaping
// follows the conversion, so that a trail byte with the code of "\" stays
// part of its character.
std::string Shown(std::string_view sjis) {
  const std::string utf8 = SjisToUtf8(sjis);
  std::string shown;
  shown.reserve(utf8.size());
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      shown += '\\';
      shown += c;
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string NodeLine(const THTMLNode& node) {
  if (const THTMLText* text = AsText(node)) return "text \"" + Shown(text->Text) + "\"";
  const THTMLTag& tag = *AsTag(node);
  std::string line = "tag  <" + Shown(tag.Name) + ">";
  for (const THTMLParam& param : tag.Params) {
    line += " " + Shown(param.Name);
    if (param.RawText.find('=') != std::string_view::npos) {
      line += "=\"" + Shown(param.Value) + "\"";
    }
  }
  return line;
}

// Deletes the temporary file however the command ends.
struct TempFile {
  std::string path;
  ~TempFile() {
    if (!path.empty()) (void)RemoveFile(path);
  }
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "mimozabs-inspect tokens: %s\n", message.c_str());
  return 1;
}

int Tokens(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: mimozabs-inspect tokens FILE\n");
    return 2;
  }
  const std::string& source = args[0];
  Result<std::string> name = MakeTempFileName(SystemClock());
  if (!name) return Fail("cannot make a temporary file: " + name.error().message());
  TempFile temp{*name};

  const PageConversion conversion = ConvertPageFile(source, temp.path);
  const std::string why = conversion.error.message();
  switch (conversion.status) {
    case PageConversion::Status::kConverted:
      break;
    case PageConversion::Status::kNoSource:
      return Fail("cannot open " + source + ": " + why);
    case PageConversion::Status::kNoDestination:
      return Fail("cannot create the temporary file " + temp.path + ": " + why);
    case PageConversion::Status::kReadWriteError:
      return Fail("conversion of " + source + " failed part-way: " + why);
  }

  THTMLParser parser;
  TextReader reader;
  if (!OpenTextForRead(reader, temp.path)) {
    return Fail("cannot read the converted page " + temp.path + ": " + reader.error().message());
  }
  std::string line;
  while (reader.ReadLine(line)) parser.Lines.push_back(line);
  if (reader.error()) return Fail("reading the converted page failed: " + reader.error().message());
  reader.Close();
  parser.Parse();

  for (const THTMLNode& node : parser.Nodes) {
    const std::string shown = NodeLine(node) + "\n";
    std::fwrite(shown.data(), 1, shown.size(), stdout);
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return Fail("cannot write the output");
  return 0;
}

const InspectCommand kTokens("tokens", "FILE  (UTF-8 page converted, tokenized, one node a line)",
                             Tokens);

}  // namespace
}  // namespace mimozabs::inspect
