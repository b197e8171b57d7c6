// TSetup: the setup dialog shown for "/c". The fast-mode check box and the
// station conversion table TableTV in a grid; closing saves both
// ("../tvconvert.csv", keeping the previous file as tvconvert.old, and the
// host setting "mimozabs_fast_mode").
#pragma once

#include <QCheckBox>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/ini_host_settings.h"
#include "store/table.h"
#include "ui/qt/table_tv_model.h"

namespace mimozabs {

// The grid's cell editor, remembered while it is open.
class TSetupCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
  QWidget* OpenEditor() const { return editor_.data(); }

 private:
  mutable QPointer<QWidget> editor_;
};

// The grid: in-place editing, a new row by Down on the last row or Insert,
// a row deleted by Ctrl+Delete after the question.
class TSetupGrid : public QTableView {
 public:
  explicit TSetupGrid(QWidget* parent);
  // Asked before a row is deleted; true deletes.
  std::function<bool()> confirmDelete;
  // Called for a new row and for deleting the current row.
  std::function<void()> onAppend;
  std::function<void()> onDelete;
  // Column widths of `characters` characters each, narrowed in their ratio
  // where they would not fit the grid's present width beside a vertical
  // scroll bar: the grid shows no horizontal bar at its first size.
  void SizeColumns(const std::vector<int>& characters);
  // Writes an open editor's text into the model.
  void CommitOpenEdit();
  bool HasOpenEditor() const { return delegate_->OpenEditor() != nullptr; }
  TSetupCellDelegate* CellDelegate() const { return delegate_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TSetupCellDelegate* delegate_;
};

class TSetup : public QWidget {
 public:
  // `programFolder`: the program's folder (UTF-8); the host's files are
  // "../ytk.ini" and "../tvconvert.csv" from there.
  explicit TSetup(const std::string& programFolder, QWidget* parent = nullptr);
  ~TSetup() override;

  // Questions the dialog asks (text as shown); true for Yes. Replaced by
  // tests; the default shows a message box.
  std::function<bool(const QString& question)> confirm;

  QCheckBox* isFastMode;
  QPushButton* ButtonClose;
  QPushButton* ButtonHelp;
  QLabel* Label1;
  QWidget* Panel1;
  TSetupGrid* RxDBGrid1;
  TableTvModel* DataSource1;
  TMemTable TableTV;

  void ButtonCloseClick();
  void ButtonHelpClick();
  bool ConfirmConnect();
  std::string ReadSetting(const std::string& key) const;
  std::error_code WriteSetting(const std::string& key, const std::string& value);

  // The question that deleting a row asks.
  static QString DeleteQuestion();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FormCreate();
  void FormActivate();
  // Saves the table and the fast mode; false (after asking) keeps the window open.
  bool FormClose();
  void AppendRow();
  void DeleteCurrentRow();
  void FocusLeftGrid();
  void LayOut();

  std::string program_folder_;  // ends in "/"
  IniHostSettings settings_;
  QMetaObject::Connection focus_watch_;
  bool activated_ = false;
};

}  // namespace mimozabs
