#include "ui/qt/table_tv_model.h"

#include "platform/codec.h"

namespace mimozabs {
namespace {

const char* const kFieldNames[2] = {"OldChannel", "NewChannel"};

}  // namespace

TableTvModel::TableTvModel(TMemTable& table, QObject* parent)
    : QAbstractTableModel(parent),
      table_(table),
      old_field_(table.FieldIndex(kFieldNames[0])),
      new_field_(table.FieldIndex(kFieldNames[1])) {}

int TableTvModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return static_cast<int>(table_.RecordCount()) + (pending_ ? 1 : 0);
}

int TableTvModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant TableTvModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  const int column = index.column();
  if (pending_ && index.row() == static_cast<int>(table_.RecordCount())) {
    return QString::fromStdString(SjisToUtf8((*pending_)[static_cast<std::size_t>(column)]));
  }
  if (index.row() < 0 || static_cast<std::size_t>(index.row()) >= table_.RecordCount()) return {};
  const Row& row = table_.RowAt(static_cast<std::size_t>(index.row()));
  const int field = column == 0 ? old_field_ : new_field_;
  const auto* text = std::get_if<std::string>(&row[static_cast<std::size_t>(field)]);
  return text == nullptr ? QString() : QString::fromStdString(SjisToUtf8(*text));
}

bool TableTvModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  const std::string sjis = Utf8ToSjis(value.toString().toStdString());
  const auto column = static_cast<std::size_t>(index.column());
  if (pending_ && index.row() == static_cast<int>(table_.RecordCount())) {
    (*pending_)[column] = std::string(CutToBytes(sjis, 256));
  } else {
    if (index.row() < 0 || static_cast<std::size_t>(index.row()) >= table_.RecordCount()) return false;
    table_.MoveTo(static_cast<std::size_t>(index.row()));
    table_.Edit();
    table_.SetText(kFieldNames[column], sjis);
    table_.Post();
  }
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

QVariant TableTvModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  return section == 0 ? QStringLiteral("元のTV局名") : QStringLiteral("新しいTV局名");
}

Qt::ItemFlags TableTvModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

int TableTvModel::AppendRow() {
  // A pending row that holds a value is posted first, as leaving it would;
  // one left empty is the new row already.
  if (pending_ && !((*pending_)[0].empty() && (*pending_)[1].empty())) FinishPendingRow();
  const int row = static_cast<int>(table_.RecordCount());
  if (pending_) return row;
  beginInsertRows(QModelIndex(), row, row);
  pending_.emplace();
  endInsertRows();
  return row;
}

std::optional<int> TableTvModel::PendingRow() const {
  if (!pending_) return std::nullopt;
  return static_cast<int>(table_.RecordCount());
}

void TableTvModel::FinishPendingRow() {
  if (!pending_) return;
  const int row = static_cast<int>(table_.RecordCount());
  if ((*pending_)[0].empty() && (*pending_)[1].empty()) {
    beginRemoveRows(QModelIndex(), row, row);
    pending_.reset();
    endRemoveRows();
    return;
  }
  const auto values = *pending_;
  pending_.reset();
  table_.Append();
  table_.SetText(kFieldNames[0], values[0]);
  table_.SetText(kFieldNames[1], values[1]);
  table_.Post();
  // The same row number now shows the posted row.
  emit dataChanged(index(row, 0), index(row, 1));
}

void TableTvModel::DeleteRow(int row) {
  if (pending_ && row == static_cast<int>(table_.RecordCount())) {
    beginRemoveRows(QModelIndex(), row, row);
    pending_.reset();
    endRemoveRows();
    return;
  }
  if (row < 0 || static_cast<std::size_t>(row) >= table_.RecordCount()) return;
  beginRemoveRows(QModelIndex(), row, row);
  table_.MoveTo(static_cast<std::size_t>(row));
  table_.Delete();
  endRemoveRows();
}

void TableTvModel::Reload() {
  beginResetModel();
  pending_.reset();
  endResetModel();
}

}  // namespace mimozabs
