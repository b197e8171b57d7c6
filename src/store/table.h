// The in-memory table: typed fields, rows in append order, a cursor, append /
// edit / post, exact-value search, a stable sort on a field list, and the
// table CSV form, read when the table opens and written when it closes.
// Texts are Shift-JIS bytes; file names are UTF-8 file-system paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "platform/clock.h"
#include "store/table_rows.h"

namespace mimozabs {

enum class FieldKind {
  kText,        // Shift-JIS text of at most `size` bytes
  kInteger,     // 32-bit signed integer
  kDateTime,    // local date-time in whole seconds
  kCalculated,  // a calculated text: never holds a value, never written
};

struct FieldDef {
  std::string name;   // ASCII; looked up without regard to letter case
  FieldKind kind = FieldKind::kText;
  std::size_t size = 0;  // bytes, for text fields
  std::string title;  // column title (Shift-JIS); empty: the name is the title

  const std::string& ColumnTitle() const { return title.empty() ? name : title; }
};


// The outcome of an operation that touches the table's file. `message` is
// Shift-JIS, ready for the log: the file, the line where one counts, and what
// went wrong.
struct [[nodiscard]] TableStatus {
  std::error_code error;
  std::string message;

  bool ok() const { return !error; }
};

// Error codes of the table itself (category TableErrorCategory()).
enum class TableErrc {
  bad_integer = 1,   // an integer cell that is no 32-bit number
  bad_date_time,     // a date-time cell that is no "dd/mm/yyyy[ hh:nn:ss]"
};
const std::error_category& TableErrorCategory();
std::error_code make_error_code(TableErrc e);

// Cache-line aligned: a table filled on a helper thread shares no cache line
// with its neighbours, which the calling thread may read all the while.
class alignas(64) TMemTable {
 public:
  enum class State { Browse, Insert, Edit };

  explicit TMemTable(std::vector<FieldDef> fields);

  // --- Properties -------------------------------------------------------
  // The table's file; empty means no file. Set before opening.
  void SetFileName(std::string path) { file_name_ = std::move(path); }
  const std::string& FileName() const { return file_name_; }
  // Extension (with its dot, e.g. ".old") that the previous file takes when
  // the table writes its file; empty means the previous file is replaced.
  void SetBackupExtension(std::string extension) { backup_extension_ = std::move(extension); }
  const std::string& BackupExtension() const { return backup_extension_; }

  const std::vector<FieldDef>& Fields() const { return fields_; }
  // Index of the field named `name` (letter case not significant), or -1.
  int FieldIndex(std::string_view name) const;

  // --- Open and close ---------------------------------------------------
  bool Active() const { return active_; }
  // Makes the table usable. With a file name set and the file there, fills
  // the table from it; the cursor then stands on the first row. A cell that
  // cannot be converted stops the reading: the table is open with the rows
  // before that line, and the status names the file and the line. Such a
  // table does not write its file when it closes, so the rows after the bad
  // line are not lost from the file. Opening an open table does nothing.
  TableStatus Open();
  // Cancels an unfinished append or edit, writes the file when a file name is
  // set (through the ".$$$" file and the backup extension), then drops every
  // row. When the file cannot be written the table stays open with its rows
  // and the previous file stays as it was (a failing sync of the folder after
  // the rename also keeps the table open, the new file in place). Closing a
  // closed table does nothing.
  TableStatus Close();

  // --- Cursor -------------------------------------------------------------
  std::size_t RecordCount() const { return rows_.size(); }
  bool IsEmpty() const { return rows_.empty(); }
  void First();
  void Last();
  // Moves to the next / previous row; false (and Eof / Bof set) when there
  // is none, the cursor then stays where it was.
  bool Next();
  bool Prior();
  // Bof: a Prior found no row before the current one (or the table is empty).
  // Eof: a Next found no row after the current one (or the table is empty).
  // First, Last and every successful move clear both, except on an empty table.
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  // 0-based index of the current row in the current order.
  std::size_t RecNo() const { return cursor_; }
  void MoveTo(std::size_t row);

  // --- Editing --------------------------------------------------------------
  State GetState() const { return state_; }
  // Starts a new row, every field empty; Post adds it at the end and makes it
  // the current row.
  void Append();
  // Starts changing the current row; Post writes the changes back.
  void Edit();
  void Post();
  void Cancel();
  // Removes the current row (browse state).
  void Delete();

  // Set a field of the row being appended or edited, by field name (letter
  // case not significant). A text longer than the field is cut to at most
  // its size in bytes, never inside a double-byte character. Setting a
  // calculated field changes nothing. A name that is no field, a value of
  // the wrong kind, or a set outside Append/Edit throws std::logic_error.
  void SetText(std::string_view field, std::string_view sjis);
  void SetInteger(std::string_view field, std::int32_t value);
  void SetDateTime(std::string_view field, DateTime value);
  void SetEmpty(std::string_view field);
  // The same by field index; `cell` must be empty or of the field's kind.
  void SetCell(std::size_t field, Cell cell);
  // The same by field index (FieldIndex), for a caller that appends many
  // rows and looks its fields up once.
  void SetText(std::size_t field, std::string_view sjis);
  void SetInteger(std::size_t field, std::int32_t value);
  void SetDateTime(std::size_t field, DateTime value);

  // Read a field of the current row (of the row being appended or edited
  // while one is). An empty table reads every field as empty.
  bool IsNull(std::string_view field) const;
  // Text of the value: text as it is, an integer in decimal, a date-time as
  // "yyyy-mm-dd hh:nn:ss" (the date alone at exactly midnight); "" when empty.
  std::string AsText(std::string_view field) const;
  std::optional<std::int32_t> AsInteger(std::string_view field) const;
  std::optional<DateTime> AsDateTime(std::string_view field) const;
  const Cell& CellAt(std::size_t field) const;
  Row RowAt(std::size_t row) const { return rows_[row]; }

  // Makes the first row (in the current order) whose field `field` holds
  // exactly `value` (letter case included) the current row. An empty field
  // matches nothing. For a text field the text is compared, for others the
  // value's text as AsText gives it.
  bool Locate(std::string_view field, std::string_view value);

  // Orders the rows ascending by the fields named in `fieldList` (names
  // joined by ";"), the first field first. An empty field comes before any
  // value; text is compared by its Shift-JIS bytes; the sort is stable, so
  // rows equal in every sort field keep their order. The cursor goes to the
  // first row. An unknown field name throws std::logic_error.
  void Sort(std::string_view fieldList);

  // --- The table CSV form -------------------------------------------------
  // The whole file form of the table: header line and one line per row.
  std::string SaveToCsv() const;
  // The same bytes handed to `write` in pieces of about `pieceBytes` (whole
  // lines), so that a large table is written without a copy of its whole
  // form; `write` returns false to stop (its error is the caller's to keep).
  void WriteCsv(const std::function<bool(std::string_view)>& write,
                std::size_t pieceBytes = std::size_t{1} << 20) const;
  // Replaces the rows with those of `bytes` (table CSV form) and makes the
  // table active. `fileLabel` names the source in an error message (UTF-8).
  TableStatus LoadFromCsv(std::string_view bytes, std::string_view fileLabel);

 private:
  std::size_t RequireField(std::string_view name) const;
  Cell* EditRow();
  const Cell* CurrentRow() const;
  void StoreText(std::size_t field, Cell* row, std::string_view sjis) const;

  std::vector<FieldDef> fields_;
  std::string file_name_;
  std::string backup_extension_;
  TableRows rows_;
  std::vector<Cell> buffer_;  // the row being appended or edited
  std::size_t cursor_ = 0;
  State state_ = State::Browse;
  bool active_ = false;
  bool bof_ = true;
  bool eof_ = true;
  bool read_incomplete_ = false;
};

// The text cut to at most `size` bytes, never inside a double-byte character.
std::string_view CutToBytes(std::string_view sjis, std::size_t size);

}  // namespace mimozabs

template <>
struct std::is_error_code_enum<mimozabs::TableErrc> : std::true_type {};
