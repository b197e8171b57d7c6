#include "ui/common/station_grid.h"

#include <variant>

namespace mimozabs {
namespace {

const char* const kFieldNames[StationGrid::kColumns] = {"OldChannel", "NewChannel"};
// The text fields' size in bytes.
constexpr std::size_t kFieldBytes = 256;

}  // namespace

StationGrid::StationGrid(TMemTable& table)
    : table_(table), fields_{table.FieldIndex(kFieldNames[0]), table.FieldIndex(kFieldNames[1])} {}

int StationGrid::RowCount() const { return static_cast<int>(table_.RecordCount()) + (pending_ ? 1 : 0); }

std::string StationGrid::Cell(int row, int column) const {
  if (column < 0 || column >= kColumns) return {};
  if (pending_ && row == static_cast<int>(table_.RecordCount())) {
    return (*pending_)[static_cast<std::size_t>(column)];
  }
  if (row < 0 || static_cast<std::size_t>(row) >= table_.RecordCount()) return {};
  const Row& cells = table_.RowAt(static_cast<std::size_t>(row));
  const auto* text = std::get_if<std::string>(&cells[static_cast<std::size_t>(fields_[column])]);
  return text == nullptr ? std::string() : *text;
}

bool StationGrid::SetCell(int row, int column, const std::string& text) {
  if (column < 0 || column >= kColumns) return false;
  if (pending_ && row == static_cast<int>(table_.RecordCount())) {
    (*pending_)[static_cast<std::size_t>(column)] = std::string(CutToBytes(text, kFieldBytes));
    return true;
  }
  if (row < 0 || static_cast<std::size_t>(row) >= table_.RecordCount()) return false;
  table_.MoveTo(static_cast<std::size_t>(row));
  table_.Edit();
  table_.SetText(kFieldNames[column], text);
  table_.Post();
  return true;
}

int StationGrid::AppendRow() {
  // A pending row that holds a value is posted first, as leaving it would;
  // one left empty is the new row already.
  if (pending_ && !PendingEmpty()) FinishPendingRow();
  if (!pending_) pending_.emplace();
  return static_cast<int>(table_.RecordCount());
}

std::optional<int> StationGrid::PendingRow() const {
  if (!pending_) return std::nullopt;
  return static_cast<int>(table_.RecordCount());
}

bool StationGrid::FinishPendingRow() {
  if (!pending_) return false;
  if (PendingEmpty()) {
    pending_.reset();
    return true;
  }
  const auto values = *pending_;
  pending_.reset();
  table_.Append();
  table_.SetText(kFieldNames[0], values[0]);
  table_.SetText(kFieldNames[1], values[1]);
  table_.Post();
  return false;
}

void StationGrid::DeleteRow(int row) {
  if (pending_ && row == static_cast<int>(table_.RecordCount())) {
    pending_.reset();
    return;
  }
  if (row < 0 || static_cast<std::size_t>(row) >= table_.RecordCount()) return;
  table_.MoveTo(static_cast<std::size_t>(row));
  table_.Delete();
}

}  // namespace mimozabs
