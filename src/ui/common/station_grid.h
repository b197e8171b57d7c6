// The station conversion table TableTV as the setup dialog's grid shows it:
// one grid row per table row, columns OldChannel and NewChannel, edited in
// place. A new row is appended at the end; until it is posted it lives here
// only, and a new row left empty is dropped instead of posted. No toolkit:
// the Qt model and the Win32 list view both show this. Texts are Shift-JIS.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "store/table.h"

namespace mimozabs {

class StationGrid {
 public:
  static constexpr int kColumns = 2;

  explicit StationGrid(TMemTable& table);

  // Table rows, and the pending row when there is one.
  int RowCount() const;
  std::string Cell(int row, int column) const;
  // Writes a cell: a table row is edited and posted at once, the pending row
  // keeps the text (cut to the field's 256 bytes). False for no such cell.
  bool SetCell(int row, int column, const std::string& text);

  // Starts a new row at the end; a pending row is posted first when it holds
  // a value, and is kept as the new row when it is empty. Returns its number.
  int AppendRow();
  std::optional<int> PendingRow() const;
  // True when there is a pending row and it holds no text: finishing it
  // drops it.
  bool PendingEmpty() const { return pending_ && (*pending_)[0].empty() && (*pending_)[1].empty(); }
  // Posts the pending row to the table, or drops it when it is empty; true
  // when a row was dropped (the grid has one row less).
  bool FinishPendingRow();
  // Deletes a table row, or drops the pending row.
  void DeleteRow(int row);
  // Forgets the pending row (after the table was opened again).
  void Reset() { pending_.reset(); }

 private:
  TMemTable& table_;
  int fields_[kColumns];
  std::optional<std::array<std::string, kColumns>> pending_;
};

}  // namespace mimozabs
