/*
 * Adapts StationGrid to Qt's table views. The cells live in the grid, while the model holds a
 * reference to it and the read-only flag. Text is Shift-JIS in the grid: data turns it into a
 * QString, and setData goes back by way of UTF-8. Each change of the row count happens inside the
 * matching begin and end calls, because views keep their own row bookkeeping and must hear of it
 * on both sides.
 */
#include "ui/qt/table_tv_model.h"

#include "platform/codec.h"
#include "ui/common/window_texts.h"
#include "ui/qt/qt_text.h"

namespace mimozabs {

TableTvModel::TableTvModel(StationGrid& grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {}

// The table is flat: a valid parent is a cell, and cells have no child rows.
int TableTvModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : grid_.RowCount(); }

int TableTvModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : StationGrid::kColumns;
}

QVariant TableTvModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  if (index.row() < 0 || index.row() >= grid_.RowCount()) return {};
  return FromSjis(grid_.Cell(index.row(), index.column()));
}

bool TableTvModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || read_only_) return false;
  // Views are told only when the grid took the value.
  if (!grid_.SetCell(index.row(), index.column(), Utf8ToSjis(value.toString().toStdString()))) return false;
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

QVariant TableTvModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  return FromUtf8(section == 0 ? ui_text::kOldStation : ui_text::kNewStation);
}

Qt::ItemFlags TableTvModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  if (read_only_) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

int TableTvModel::AppendRow() {
  // A pending row that holds a value is posted first, as leaving it would;
  // one left empty is the new row already.
  if (grid_.PendingRow() && !grid_.PendingEmpty()) FinishPendingRow();
  if (const auto pending = grid_.PendingRow()) return *pending;
  // The count before the append is the new row's number: with 3 rows, the new one is row 3.
  const int row = grid_.RowCount();
  beginInsertRows(QModelIndex(), row, row);
  grid_.AppendRow();
  endInsertRows();
  return row;
}

void TableTvModel::FinishPendingRow() {
  const auto pending = grid_.PendingRow();
  if (!pending) return;
  // Taken now, since the grid call below ends the pending state.
  const int row = *pending;
  if (grid_.PendingEmpty()) {
    beginRemoveRows(QModelIndex(), row, row);
    grid_.FinishPendingRow();
    endRemoveRows();
    return;
  }
  grid_.FinishPendingRow();
  // The same row number now shows the posted row.
  emit dataChanged(index(row, 0), index(row, StationGrid::kColumns - 1));
}

void TableTvModel::DeleteRow(int row) {
  if (row < 0 || row >= grid_.RowCount()) return;
  beginRemoveRows(QModelIndex(), row, row);
  grid_.DeleteRow(row);
  endRemoveRows();
}

void TableTvModel::SetReadOnly() {
  read_only_ = true;
  // An empty table is left out, as its last row would be -1.
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, StationGrid::kColumns - 1));
}

void TableTvModel::Reload() {
  beginResetModel();
  grid_.Reset();
  endResetModel();
}

}  // namespace mimozabs
