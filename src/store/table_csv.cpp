// The table CSV form: one header line of column titles, one line per row,
// every value in double quotes, "%" escapes for NUL, CR, LF and "%", a comma
// after the last cell and CR LF after every line.
#include <charconv>

#include "platform/codec.h"
#include "platform/sjis_case.h"
#include "store/date_time_text.h"
#include "store/table.h"
#include "text/int_text.h"

namespace mimozabs {
namespace {

void AppendQuoted(std::string& out, std::string_view text) {
  out.push_back('"');
  for (const char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

// These are the bytes that would end a line for LineSplitter, end the value for CellReader or
// start an escape for UndoEscapes. The second byte of a Shift-JIS character is 0x40 or above, so
// none of them can be half of a character and the text can be scanned byte by byte.
bool NeedsEscape(char c) { return c == '\0' || c == '\n' || c == '\r' || c == '%' || c == '"'; }

// Copies the stretches between special bytes whole and puts an escape in place of each special
// byte. A quote is doubled rather than given a "%" form, because CellReader undoes the doubling
// before UndoEscapes sees the value. The text 5%"A becomes "5%%""A".
void AppendEscapedText(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!NeedsEscape(c)) continue;
    out.append(text.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '\0': out += "%0"; break;
      case '\n': out += "%n"; break;
      case '\r': out += "%c"; break;
      case '%': out += "%%"; break;
      default: out += "\"\""; break;
    }
  }
  out.append(text.substr(run));
  out.push_back('"');
}

// Works from left to right and takes an escape as a pair, so "%%n" gives "%n" and not "%" with a
// line feed. A "%" at the very end has no partner and is kept.
std::string UndoEscapes(std::string_view text) {
  if (text.find('%') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%' && i + 1 < text.size()) {
      const char next = text[i + 1];
      const char* replacement = nullptr;
      switch (next) {
        case '%': replacement = "%"; break;
        case 'n': replacement = "\n"; break;
        case 'c': replacement = "\r"; break;
        case '0': out.push_back('\0'); ++i; continue;
        default: break;
      }
      if (replacement != nullptr) {
        out += replacement;
        ++i;
        continue;
      }
    }
    // Any other "%" stands for itself.
    out.push_back(c);
  }
  return out;
}

// One cell of a line, read from `pos` on. Text outside double quotes is
// skipped; a comma before any quote is an empty cell.
struct CellReader {
  std::string_view line;
  std::size_t pos = 0;

  enum class Kind { End, Empty, Value };

  // Leaves pos after the comma that ends the cell, so repeated calls walk the line. value is set
  // only for Kind::Value; after End or Empty it still holds an earlier cell's text, so callers
  // must look at the kind first. On the line "x""y",, the calls give Value x"y, then Empty, then
  // End.
  Kind Read(std::string& value) {
    while (pos < line.size() && line[pos] != '"' && line[pos] != ',') ++pos;
    if (pos >= line.size()) return Kind::End;
    if (line[pos] == ',') {
      ++pos;
      return Kind::Empty;
    }
    ++pos;  // opening quote
    value.clear();
    while (pos < line.size()) {
      const std::size_t quote = line.find('"', pos);
      if (quote == std::string_view::npos) {
        value.append(line.substr(pos));
        pos = line.size();
        return Kind::Value;
      }
      value.append(line.substr(pos, quote - pos));
      if (quote + 1 < line.size() && line[quote + 1] == '"') {
        value.push_back('"');
        pos = quote + 2;
        continue;
      }
      pos = quote + 1;
      if (pos < line.size()) ++pos;  // the character after the closing quote
      return Kind::Value;
    }
    return Kind::Value;
  }
};

// An integer cell reads as every integer of the system reads (text/int_text.h).
std::optional<std::int32_t> ParseInteger(std::string_view text) { return ReadDecimalInt(text); }

// Splits at CR, LF and NUL, skipping empty lines; counts lines as an editor
// shows them (CR LF, CR or LF end a line) for error messages.
class LineSplitter {
 public:
  explicit LineSplitter(std::string_view bytes) : bytes_(bytes) {}

  bool Next(std::string_view& line, std::size_t& lineNumber) {
    while (pos_ < bytes_.size()) {
      const std::size_t start = pos_;
      const std::size_t startLine = line_;
      while (pos_ < bytes_.size() && bytes_[pos_] != '\r' && bytes_[pos_] != '\n' && bytes_[pos_] != '\0')
        ++pos_;
      const std::string_view piece = bytes_.substr(start, pos_ - start);
      if (pos_ < bytes_.size()) {
        const char sep = bytes_[pos_++];
        if (sep == '\r') {
          ++line_;
          if (pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
        } else if (sep == '\n') {
          ++line_;
        }
      }
      if (!piece.empty()) {
        line = piece;
        lineNumber = startLine;
        return true;
      }
    }
    return false;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
};

}  // namespace

// Collects the pieces of WriteCsv in one string; the callback never refuses, so the whole table is
// written. The reserved size is only an estimate, and text with many escapes makes the string
// grow.
std::string TMemTable::SaveToCsv() const {
  std::string out;
  std::size_t estimate = 64 * fields_.size();
  for (std::size_t r = 0; r < rows_.size(); ++r)
    for (const Cell& cell : rows_[r])
      if (const auto* t = std::get_if<std::string>(&cell)) estimate += t->size() + 4;
  out.reserve(estimate + rows_.size() * (fields_.size() * 4 + 32));
  WriteCsv(
      [&out](std::string_view piece) {
        out.append(piece);
        return true;
      },
      std::size_t{64} << 10);
  return out;
}

// Pieces end at line ends: the size is looked at only between rows, so a piece can be longer than
// pieceBytes. A false from write ends the work with no further call and no other sign, so the
// caller has to remember the failure itself, as WriteNewFile does.
void TMemTable::WriteCsv(const std::function<bool(std::string_view)>& write,
                         std::size_t pieceBytes) const {
  std::string out;
  out.reserve(pieceBytes + 4096);
  for (std::size_t f = 0; f < fields_.size(); ++f) {
    if (f > 0) out.push_back(',');
    AppendQuoted(out, fields_[f].ColumnTitle());
  }
  out += ",\r\n";
  // Enough for the longest 32-bit value, "-2147483648" with 11 characters, so to_chars cannot run
  // out of room.
  char number[16];
  for (std::size_t r = 0;; ++r) {
    if (out.size() >= pieceBytes) {
      if (!write(out)) return;
      out.clear();
    }
    if (r == rows_.size()) break;
    const Cell* row = rows_.Cells(r);
    for (std::size_t f = 0; f < fields_.size(); ++f) {
      if (f > 0) out.push_back(',');
      // The comma is already out, so a calculated field leaves an empty cell and later columns
      // keep their places. A cell without a value matches none of the types below and also leaves
      // nothing, while the empty text gives "", so loading can tell the two apart.
      if (fields_[f].kind == FieldKind::kCalculated) continue;
      const Cell& cell = row[f];
      if (const auto* text = std::get_if<std::string>(&cell)) {
        AppendEscapedText(out, *text);
      } else if (const auto* value = std::get_if<std::int32_t>(&cell)) {
        const auto end = std::to_chars(number, number + sizeof number, *value).ptr;
        out.push_back('"');
        out.append(number, end);
        out.push_back('"');
      } else if (const auto* time = std::get_if<DateTime>(&cell)) {
        out.push_back('"');
        AppendCsvDateTime(out, *time);
        out.push_back('"');
      }
    }
    out += ",\r\n";
  }
  if (!out.empty()) (void)write(out);
}

// Replaces the table's rows. The header decides which field each column fills, then each further
// line becomes a row. The first cell that cannot be converted stops the load: the rows before it
// stay, the table is active, and read_incomplete_ keeps Close from writing the shortened table
// over the file. Empty input gives an empty table and no error.
TableStatus TMemTable::LoadFromCsv(std::string_view bytes, std::string_view fileLabel) {
  Cancel();
  rows_.Clear();
  active_ = true;
  read_incomplete_ = false;

  LineSplitter lines(bytes);
  std::string_view line;
  std::size_t lineNumber = 0;
  // The field that each column fills, by column number, or -1 for a column whose cells are
  // ignored.
  std::vector<int> columnField;
  std::string value;
  std::vector<Cell> row;
  TableStatus status;

  if (lines.Next(line, lineNumber)) {
    std::vector<bool> taken(fields_.size(), false);
    CellReader reader{line};
    for (;;) {
      const auto kind = reader.Read(value);
      if (kind == CellReader::Kind::End) break;
      const std::string title = kind == CellReader::Kind::Value ? UndoEscapes(value) : std::string();
      const std::size_t column = columnField.size();
      int field = -1;
      // An untitled column goes by its position. A titled one takes the first field of that title
      // not yet taken, so two fields with the same title are filled by two columns in order.
      if (title.empty()) {
        if (column < fields_.size()) field = static_cast<int>(column);
      } else {
        for (std::size_t f = 0; f < fields_.size(); ++f) {
          if (!taken[f] && SjisEqualIgnoringAsciiCase(fields_[f].ColumnTitle(), title)) {
            field = static_cast<int>(f);
            break;
          }
        }
      }
      if (field >= 0) taken[static_cast<std::size_t>(field)] = true;
      columnField.push_back(field);
    }
  }

  while (lines.Next(line, lineNumber)) {
    // PushBack moves the cells out, so the row is built afresh each time; fields with no cell in
    // this line stay empty.
    row.assign(fields_.size(), Cell{});
    CellReader reader{line};
    bool failed = false;
    for (std::size_t column = 0; column < columnField.size(); ++column) {
      // Read even for a column that fills no field, so that the reader stays in step with
      // columnField.
      const auto kind = reader.Read(value);
      if (kind == CellReader::Kind::End) break;
      const int field = columnField[column];
      if (field < 0 || kind == CellReader::Kind::Empty) continue;
      const FieldDef& def = fields_[static_cast<std::size_t>(field)];
      Cell& cell = row[static_cast<std::size_t>(field)];
      switch (def.kind) {
        case FieldKind::kCalculated: break;
        // Unescaped before the cut, so that def.size applies to the text itself and no escape is
        // cut in half.
        case FieldKind::kText: cell = std::string(CutToBytes(UndoEscapes(value), def.size)); break;
        case FieldKind::kInteger: {
          // A value with no text at all is left empty; the writer never makes one.
          if (value.empty()) break;
          if (const auto number = ParseInteger(value)) {
            cell = *number;
          } else {
            status.error = TableErrc::bad_integer;
            failed = true;
          }
          break;
        }
        case FieldKind::kDateTime: {
          if (value.empty()) break;
          if (const auto time = ParseCsvDateTime(value)) {
            cell = *time;
          } else {
            status.error = TableErrc::bad_date_time;
            failed = true;
          }
          break;
        }
      }
      if (failed) {
        static const std::string lineWord = Sj(u8"行目: ");
        static const std::string column1 = Sj(u8"列「");
        static const std::string column2 = Sj(u8"」の値「");
        static const std::string column3 = Sj(u8"」を変換できません");
        status.message = Utf8ToSjis(fileLabel) + " " + std::to_string(lineNumber) + lineWord + column1 +
                         def.ColumnTitle() + column2 + std::string(CutToBytes(value, 64)) + column3;
        break;
      }
    }
    if (failed) {
      read_incomplete_ = true;
      break;
    }
    rows_.PushBack(row.data());
  }
  First();
  return status;
}

}  // namespace mimozabs
