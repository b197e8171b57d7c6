// The station conversion table TableTV as a grid model: the rows of
// StationGrid (one per table row, columns OldChannel and NewChannel, a new
// row pending at the end until it is posted, dropped when left empty), told
// to the toolkit's views as they change.
#pragma once

#include <QAbstractTableModel>
#include <optional>

#include "ui/common/station_grid.h"

namespace mimozabs {

class TableTvModel : public QAbstractTableModel {
 public:
  explicit TableTvModel(StationGrid& grid, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Starts a new row at the end; a pending row is posted first when it holds
  // a value, and is kept as the new row when it is empty. Returns the new
  // row's number.
  int AppendRow();
  // The row that is pending, if any.
  std::optional<int> PendingRow() const { return grid_.PendingRow(); }
  // Posts the pending row to the table, or drops it when it is empty.
  void FinishPendingRow();
  // Deletes row `row` from the table (a pending row is simply dropped).
  void DeleteRow(int row);
  // Rereads the table (after it was opened).
  void Reload();
  // Cells can no longer be edited.
  void SetReadOnly();

 private:
  StationGrid& grid_;
  bool read_only_ = false;
};

}  // namespace mimozabs
