// TSetup: the setup dialog shown for "/c". The fast-mode check box, the
// station conversion table TableTV in a grid, and below it the listings
// site's address and the XMLTV file; closing saves them ("../tvconvert.csv",
// keeping the previous file as tvconvert.old, and the host settings). A view
// of SetupController, which holds what the dialog does.
#pragma once

#include <QCheckBox>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/ini_host_settings.h"
#include "store/table.h"
#include "ui/common/setup_controller.h"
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

class TSetup : public QWidget, public SetupView {
  // First: the members below refer into it.
  SetupController controller_;

 public:
  // `programFolder`: the program's folder (UTF-8); the host's files are
  // "../ytk.ini" and "../tvconvert.csv" from there. `startLog` gives the
  // host's log for an error (SetupController).
  explicit TSetup(const std::string& programFolder, std::function<LogSink*()> startLog = {},
                  QWidget* parent = nullptr);
  ~TSetup() override;

  // Questions the dialog asks (text as shown), with the button Enter
  // presses; true for Yes. Replaced by tests; the default shows a message box.
  std::function<bool(const QString& question, DefaultAnswer byDefault)> confirm;
  // Messages the dialog shows; the default is a message box with OK.
  std::function<void(const QString& message)> tell;
  // The XMLTV file chosen in the system's file dialog, starting from
  // `current`; empty when the user cancelled.
  std::function<QString(const QString& current)> chooseFile;

  QCheckBox* isFastMode;
  QPushButton* ButtonClose;
  QPushButton* ButtonHelp;
  QLabel* Label1;
  QWidget* Panel1;
  TSetupGrid* RxDBGrid1;
  TableTvModel* DataSource1;
  QLabel* LabelSiteBase;
  QLineEdit* EditSiteBase;
  QLabel* LabelXmltvFile;
  QLineEdit* EditXmltvFile;
  QPushButton* ButtonBrowse;

  SetupController& Controller() { return controller_; }
  TMemTable& TableTV;

  void ButtonCloseClick();
  void ButtonHelpClick();
  void ButtonBrowseClick();

  // The question that deleting a row asks.
  static QString DeleteQuestion();

  // SetupView.
  bool Ask(const std::string& question, DefaultAnswer byDefault) override;
  void Tell(const std::string& message) override;
  void ShowRows() override;
  void SetGridReadOnly() override;
  void FocusOn(SetupFocus where) override;
  SetupFields Fields() const override;
  void SetFields(const SetupFields& fields) override;
  void SetSettingsEditable(bool editable) override;
  void PostGridEdits() override;
  void OpenAddress(const std::string& address) override;
  void CloseNow() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FormActivate();
  void AppendRow();
  void DeleteCurrentRow();
  void FocusLeftGrid();
  void LayOut();
  // Runs a handler; an error goes to the controller, never further.
  template <typename Handler>
  void Guarded(Handler handler);

  QMetaObject::Connection focus_watch_;
};

}  // namespace mimozabs
