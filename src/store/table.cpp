/*
 * Holds rows of typed cells in memory behind a cursor and a one-row edit buffer. Append or Edit
 * fills the buffer, the setters change only the buffer, and Post puts it into the rows; until then
 * field reads come from the buffer and Cancel drops it. Searching and sorting work on the posted
 * rows alone, and a sort renumbers them, so a row index does not outlive it. Wrong use by the
 * caller throws std::logic_error, while cells that cannot be converted have error codes of their
 * own, defined at the end.
 */
#include "store/table.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

#include "platform/codec.h"
#include "platform/sjis_case.h"
#include "store/date_time_text.h"

namespace mimozabs {
namespace {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// A single shared empty cell, so that CellAt can return a reference even when there is no row to
// refer to.
const Cell& EmptyCell() {
  static const Cell empty;
  return empty;
}

// An empty cell matches no kind, so SetCell deals with empty values before it asks here.
bool KindMatches(FieldKind kind, const Cell& cell) {
  switch (kind) {
    case FieldKind::kText: return std::holds_alternative<std::string>(cell);
    case FieldKind::kInteger: return std::holds_alternative<std::int32_t>(cell);
    case FieldKind::kDateTime: return std::holds_alternative<DateTime>(cell);
    case FieldKind::kCalculated: return false;
  }
  return false;
}

// Serves both AsText and Locate, so a search value for a number or time has the same form as the
// text read back.
std::string CellText(const Cell& cell) {
  if (const auto* t = std::get_if<std::string>(&cell)) return *t;
  if (const auto* i = std::get_if<std::int32_t>(&cell)) return std::to_string(*i);
  if (const auto* d = std::get_if<DateTime>(&cell)) return FormatStandardDateTime(*d);
  return {};
}

}  // namespace

// Scans from the start because a Shift-JIS trail byte can look like a lead byte or an ASCII
// character, so the bytes around the cut alone do not show where a character begins. With two
// double-byte characters and a size of 3, the first takes 2 bytes, the second would end at 4, and
// 2 bytes are kept.
std::string_view CutToBytes(std::string_view sjis, std::size_t size) {
  if (sjis.size() <= size) return sjis;
  std::size_t end = 0;
  while (end < sjis.size()) {
    const std::size_t width =
        (IsSjisLeadByte(static_cast<unsigned char>(sjis[end])) && end + 1 < sjis.size()) ? 2 : 1;
    if (end + width > size) break;
    end += width;
  }
  return sjis.substr(0, end);
}

// The row width comes from the member fields_, since the parameter has been moved from by then;
// fields_ must therefore stay declared before rows_.
TMemTable::TMemTable(std::vector<FieldDef> fields)
    : fields_(std::move(fields)), rows_(fields_.size()) {}

int TMemTable::FieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (SameNameIgnoringCase(fields_[i].name, name)) return static_cast<int>(i);
  return -1;
}

// For callers to whom an unknown name is a programming error: turns FieldIndex's -1 into an
// exception before it can be used as an index.
std::size_t TMemTable::RequireField(std::string_view name) const {
  const int index = FieldIndex(name);
  if (index < 0) throw std::logic_error("no field named " + std::string(name));
  return static_cast<std::size_t>(index);
}

// --- Cursor -------------------------------------------------------------

void TMemTable::First() {
  cursor_ = 0;
  // On a table with one row both flags are false here; only the Next that fails sets eof_.
  bof_ = eof_ = rows_.empty();
}

void TMemTable::Last() {
  cursor_ = rows_.empty() ? 0 : rows_.size() - 1;
  bof_ = eof_ = rows_.empty();
}

bool TMemTable::Next() {
  // Adding one to the cursor, instead of taking one from the row count, avoids unsigned
  // wraparound.
  if (rows_.empty() || cursor_ + 1 >= rows_.size()) {
    eof_ = true;
    return false;
  }
  ++cursor_;
  bof_ = eof_ = false;
  return true;
}

bool TMemTable::Prior() {
  if (rows_.empty() || cursor_ == 0) {
    bof_ = true;
    return false;
  }
  --cursor_;
  bof_ = eof_ = false;
  return true;
}

void TMemTable::MoveTo(std::size_t row) {
  if (row >= rows_.size()) throw std::logic_error("row out of range");
  cursor_ = row;
  bof_ = eof_ = false;
}

// Returns null only in browse state on an empty table. During an append or edit the buffer stands
// in for the row, so reads see values not yet posted.
const Cell* TMemTable::CurrentRow() const {
  if (state_ != State::Browse) return buffer_.data();
  if (rows_.empty()) return nullptr;
  return rows_.Cells(cursor_);
}

// --- Editing ------------------------------------------------------------

void TMemTable::Append() {
  if (!active_) throw std::logic_error("table is not open");
  // A row still being appended or edited is dropped here, not posted.
  Cancel();
  buffer_.assign(fields_.size(), Cell{});
  state_ = State::Insert;
}

void TMemTable::Edit() {
  if (!active_) throw std::logic_error("table is not open");
  // An append or edit under way goes on with its buffer intact; reloading the row would lose the
  // values already set.
  if (state_ != State::Browse) return;
  if (rows_.empty()) throw std::logic_error("no row to edit");
  const Cell* row = rows_.Cells(cursor_);
  buffer_.assign(row, row + fields_.size());
  state_ = State::Edit;
}

void TMemTable::Post() {
  if (state_ == State::Insert) {
    rows_.PushBack(buffer_.data());
    cursor_ = rows_.size() - 1;
  } else if (state_ == State::Edit) {
    // The cursor still names the row that Edit copied, because the moves that jump to another row
    // through Locate or Sort cancel the edit first.
    Cell* row = rows_.Cells(cursor_);
    for (std::size_t f = 0; f < fields_.size(); ++f) row[f] = std::move(buffer_[f]);
  } else {
    return;
  }
  buffer_.clear();
  state_ = State::Browse;
  bof_ = eof_ = false;
}

void TMemTable::Cancel() {
  buffer_.clear();
  state_ = State::Browse;
}

// Append leaves the cursor where it was, so a Delete during an append drops the new row and also
// removes the row the cursor stands on.
void TMemTable::Delete() {
  Cancel();
  if (rows_.empty()) return;
  rows_.Erase(cursor_);
  // Deleting the last of three rows moves the cursor from 2 to 1; deleting from the middle leaves
  // it on the row that followed.
  if (cursor_ >= rows_.size() && cursor_ > 0) --cursor_;
  bof_ = eof_ = rows_.empty();
}

// Every setter reaches the row through here, which keeps posted rows from being changed outside
// Append and Edit.
Cell* TMemTable::EditRow() {
  if (state_ == State::Browse) throw std::logic_error("table is not in append or edit state");
  return buffer_.data();
}

void TMemTable::StoreText(std::size_t field, Cell* row, std::string_view sjis) const {
  const std::string_view cut = CutToBytes(sjis, fields_[field].size);
  // A cell that already holds text is assigned to, so its string can reuse its memory.
  if (auto* text = std::get_if<std::string>(&row[field])) {
    text->assign(cut);
  } else {
    row[field].emplace<std::string>(cut);
  }
}

void TMemTable::SetText(std::string_view field, std::string_view sjis) {
  SetText(RequireField(field), sjis);
}

void TMemTable::SetInteger(std::string_view field, std::int32_t value) {
  SetInteger(RequireField(field), value);
}

void TMemTable::SetDateTime(std::string_view field, DateTime value) {
  SetDateTime(RequireField(field), value);
}

void TMemTable::SetText(std::size_t index, std::string_view sjis) {
  if (index >= fields_.size()) throw std::logic_error("field index out of range");
  // The state is checked before the kind, so even a calculated field, which ignores the value,
  // throws outside an append or edit.
  Cell* row = EditRow();
  switch (fields_[index].kind) {
    case FieldKind::kCalculated: return;
    case FieldKind::kText: StoreText(index, row, sjis); return;
    default: throw std::logic_error("text set on a field that is no text: " + fields_[index].name);
  }
}

void TMemTable::SetInteger(std::size_t index, std::int32_t value) {
  if (index >= fields_.size()) throw std::logic_error("field index out of range");
  Cell* row = EditRow();
  if (fields_[index].kind != FieldKind::kInteger)
    throw std::logic_error("integer set on a field that is no integer: " + fields_[index].name);
  row[index] = value;
}

void TMemTable::SetDateTime(std::size_t index, DateTime value) {
  if (index >= fields_.size()) throw std::logic_error("field index out of range");
  Cell* row = EditRow();
  if (fields_[index].kind != FieldKind::kDateTime)
    throw std::logic_error("date-time set on a field that is no date-time: " + fields_[index].name);
  row[index] = value;
}

void TMemTable::SetEmpty(std::string_view field) {
  const std::size_t index = RequireField(field);
  EditRow()[index] = Cell{};
}

void TMemTable::SetCell(std::size_t field, Cell cell) {
  if (field >= fields_.size()) throw std::logic_error("field index out of range");
  Cell* row = EditRow();
  if (fields_[field].kind == FieldKind::kCalculated) return;
  // Empty is accepted for each storable kind; it is tested first because KindMatches would reject
  // it.
  if (std::holds_alternative<std::monostate>(cell)) {
    row[field] = Cell{};
  } else if (!KindMatches(fields_[field].kind, cell)) {
    throw std::logic_error("value of the wrong kind for field " + fields_[field].name);
  } else if (const auto* text = std::get_if<std::string>(&cell)) {
    // Text takes the same path as SetText so that the field's byte limit holds here too.
    StoreText(field, row, *text);
  } else {
    row[field] = std::move(cell);
  }
}

// --- Reading --------------------------------------------------------------

const Cell& TMemTable::CellAt(std::size_t field) const {
  const Cell* row = CurrentRow();
  // An index out of range reads as empty here, whereas the setters throw. The reference returned
  // below lasts only until the buffer or the rows change.
  if (row == nullptr || field >= fields_.size()) return EmptyCell();
  return row[field];
}

bool TMemTable::IsNull(std::string_view field) const {
  return std::holds_alternative<std::monostate>(CellAt(RequireField(field)));
}

std::string TMemTable::AsText(std::string_view field) const {
  return CellText(CellAt(RequireField(field)));
}

std::optional<std::int32_t> TMemTable::AsInteger(std::string_view field) const {
  const Cell& cell = CellAt(RequireField(field));
  if (const auto* i = std::get_if<std::int32_t>(&cell)) return *i;
  return std::nullopt;
}

std::optional<DateTime> TMemTable::AsDateTime(std::string_view field) const {
  const Cell& cell = CellAt(RequireField(field));
  if (const auto* d = std::get_if<DateTime>(&cell)) return *d;
  return std::nullopt;
}

// --- Search and sort --------------------------------------------------------

bool TMemTable::Locate(std::string_view field, std::string_view value) {
  // Searches posted rows only. When nothing matches, the cursor and any pending edit stay as they
  // were.
  const std::size_t index = RequireField(field);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Cell& cell = rows_.Cells(i)[index];
    bool match = false;
    if (const auto* text = std::get_if<std::string>(&cell)) {
      match = *text == value;
    } else if (!std::holds_alternative<std::monostate>(cell)) {
      // The comparison is on text, so an integer 7 is found by "7" but not by "07".
      match = CellText(cell) == value;
    }
    if (match) {
      Cancel();
      MoveTo(i);
      return true;
    }
  }
  return false;
}

void TMemTable::Sort(std::string_view fieldList) {
  std::vector<std::size_t> keys;
  std::size_t start = 0;
  // The bound includes the end of the list so that the last name is taken; empty names, as in
  // "A;;B", are skipped, and an empty list gives no keys.
  while (start <= fieldList.size()) {
    std::size_t end = fieldList.find(';', start);
    if (end == std::string_view::npos) end = fieldList.size();
    const std::string_view name = fieldList.substr(start, end - start);
    if (!name.empty()) keys.push_back(RequireField(name));
    start = end + 1;
  }
  // Comes after all names are resolved, so an unknown field throws with the pending edit and the
  // row order untouched.
  Cancel();
  // Each key is taken out of the rows once into numbers, so that the
  // comparisons read contiguous memory: 0 for an empty field (before every
  // value), else 1 + the value's place: a text's rank among the distinct
  // texts of that field (by their bytes), a number or time in unsigned order.
  // The first two keys travel with the row index; further ones are looked up.
  const std::size_t width = keys.size();
  // Key k of row r lies at r * width + k; cells that are empty keep the initial 0.
  std::vector<std::uint64_t> flat(rows_.size() * width, 0);
  // The largest value stays as it is, since adding one would wrap to 0, the mark of an empty
  // field.
  auto place = [](std::uint64_t v) { return v == ~0ULL ? v : v + 1; };
  for (std::size_t k = 0; k < width; ++k) {
    const std::size_t field = keys[k];
    if (fields_[field].kind == FieldKind::kText) {
      // The map's keys are views into the rows' own strings, so the rows must not change while it
      // is in use. Texts "b", "a", "b" get ranks 1, 0, 1 and places 2, 1, 2.
      std::unordered_map<std::string_view, std::uint64_t> rank;
      for (std::size_t r = 0; r < rows_.size(); ++r)
        if (const auto* text = std::get_if<std::string>(&rows_.Cells(r)[field])) rank.emplace(*text, 0);
      std::vector<std::string_view> distinct;
      distinct.reserve(rank.size());
      for (const auto& entry : rank) distinct.push_back(entry.first);
      std::sort(distinct.begin(), distinct.end());
      for (std::size_t i = 0; i < distinct.size(); ++i) rank[distinct[i]] = i;
      for (std::size_t r = 0; r < rows_.size(); ++r) {
        if (const auto* text = std::get_if<std::string>(&rows_.Cells(r)[field]))
          flat[r * width + k] = place(rank[*text]);
      }
      continue;
    }
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      const Cell& cell = rows_.Cells(r)[field];
      if (const auto* number = std::get_if<std::int32_t>(&cell)) {
        // Flipping the sign bit makes unsigned order agree with signed order: -1 becomes
        // 0x7FFFFFFFFFFFFFFF and 0 becomes 0x8000000000000000, so -1 still sorts first.
        flat[r * width + k] = place(static_cast<std::uint64_t>(static_cast<std::int64_t>(*number)) ^ (1ULL << 63));
      } else if (const auto* time = std::get_if<DateTime>(&cell)) {
        flat[r * width + k] = place(static_cast<std::uint64_t>(time->time_since_epoch().count()) ^ (1ULL << 63));
      }
    }
  }
  struct Entry {
    std::uint64_t first, second;
    std::size_t row;
  };
  std::vector<Entry> order(rows_.size());
  for (std::size_t r = 0; r < order.size(); ++r) {
    // A key that was not asked for is 0 in every entry, so it ties and decides nothing.
    order[r] = {width > 0 ? flat[r * width] : 0, width > 1 ? flat[r * width + 1] : 0, r};
  }
  std::stable_sort(order.begin(), order.end(), [&flat, width](const Entry& a, const Entry& b) {
    if (a.first != b.first) return a.first < b.first;
    if (a.second != b.second) return a.second < b.second;
    for (std::size_t k = 2; k < width; ++k) {
      const std::uint64_t ka = flat[a.row * width + k];
      const std::uint64_t kb = flat[b.row * width + k];
      if (ka != kb) return ka < kb;
    }
    // Equal entries must compare false; the stable sort then leaves them in row order, as the
    // entries were filled.
    return false;
  });
  std::vector<std::size_t> sorted;
  sorted.reserve(order.size());
  // Lists the old row numbers in their new order: places 2, 1, 2 give 1, 0, 2.
  for (const Entry& e : order) sorted.push_back(e.row);
  rows_.Reorder(sorted);
  // The old cursor index may now name a different row, so it is reset.
  First();
}

}  // namespace mimozabs

namespace mimozabs {
namespace {

class TableCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "table"; }
  std::string message(int value) const override {
    switch (static_cast<TableErrc>(value)) {
      case TableErrc::bad_integer: return "integer cell cannot be converted";
      case TableErrc::bad_date_time: return "date-time cell cannot be converted";
    }
    // Reached for a number that is none of the listed codes, since an error_code can carry any
    // int.
    return "table error";
  }
};

}  // namespace

// Error categories are compared by address, so every table error has to refer to this one
// instance.
const std::error_category& TableErrorCategory() {
  static const TableCategory category;
  return category;
}

// Found through the enum's namespace when a TableErrc is turned into a std::error_code; the
// is_error_code_enum specialization in the header enables that conversion.
std::error_code make_error_code(TableErrc e) { return {static_cast<int>(e), TableErrorCategory()}; }

}  // namespace mimozabs
