// TSetup on Windows: the setup dialog shown for "/c". The fast-mode check
// box, the close and help buttons, the station conversion table TableTV in a
// list view in report mode, edited in place by an edit control over the
// cell, and below it the listings site's address and the XMLTV file (with a
// browse button for the system's file dialog). A view of SetupController,
// which holds what the dialog does; closing saves through it and keeps the
// window's placement.
//
// The grid's keys: F2, Enter, a double click or typing starts an edit; Enter
// or leaving the cell ends it and Esc drops it; Down on the last row or Insert
// starts a new row, which is dropped when left empty; Ctrl+Delete deletes the
// current row after the question.
#pragma once

#include <functional>
#include <string>

#include "app/ini_host_settings.h"
#include "store/table.h"
#include "ui/common/setup_controller.h"
#include "ui/common/station_grid.h"
#include "ui/win32/base_window.h"
#include "ui/win32/gdi_holders.h"

namespace mimozabs::win32ui {

class TSetup : public BaseWindow<TSetup>, public SetupView {
  // First: the members below refer into it.
  SetupController controller_;

 public:
  enum : int {
    kIdFastMode = 3001,
    kIdClose,
    kIdHelp,
    kIdLabel1,
    kIdGrid,
    kIdEditor,
    kIdLabelSiteBase,
    kIdSiteBase,
    kIdLabelXmltvFile,
    kIdXmltvFile,
    kIdBrowse,
  };

  // `programFolder`: the program's folder (UTF-8); the host's files are
  // "../ytk.ini" and "../tvconvert.csv" from there. `startLog` gives the
  // host's log for an error (SetupController). Creates the window, hidden.
  explicit TSetup(const std::string& programFolder, std::function<LogSink*()> startLog = {});
  ~TSetup() override;

  void SetQuitOnDestroy(bool quit) { quit_on_destroy_ = quit; }
  void Show();

  // Questions the dialog asks (UTF-8), with the button Enter presses; true
  // for Yes. A message box by default, replaced by tests.
  std::function<bool(const std::string& question, DefaultAnswer byDefault)> confirm;
  // Messages the dialog shows (UTF-8); a message box by default.
  std::function<void(const std::string& message)> tell;
  // Opens an address (UTF-8); the shell by default, replaced by tests.
  std::function<void(const std::string& address)> openAddress;
  // The XMLTV file chosen in the system's file dialog, starting from
  // `current`; empty when the user cancelled.
  std::function<std::wstring(const std::wstring& current)> chooseFile;

  HWND isFastMode = nullptr;
  HWND ButtonClose = nullptr;
  HWND ButtonHelp = nullptr;
  HWND Label1 = nullptr;
  HWND RxDBGrid1 = nullptr;
  HWND LabelSiteBase = nullptr;
  HWND EditSiteBase = nullptr;
  HWND LabelXmltvFile = nullptr;
  HWND EditXmltvFile = nullptr;
  HWND ButtonBrowse = nullptr;
  TMemTable& TableTV;
  SetupController& Controller() { return controller_; }

  // The grid as it shows: rows (with a pending new row) and cells.
  const StationGrid& Grid() const { return controller_.Grid(); }
  int CurrentRow() const;
  int CurrentColumn() const { return column_; }
  // The edit control over the cell while an edit is open, else null.
  HWND Editor() const { return editor_; }
  bool Closed() const { return closed_; }

  void ButtonCloseClick();
  void ButtonHelpClick();
  void ButtonBrowseClick();

  // SetupView.
  bool Ask(const std::string& question, DefaultAnswer byDefault) override { return confirm(question, byDefault); }
  void Tell(const std::string& message) override { tell(message); }
  void ShowRows() override;
  void SetGridReadOnly() override;
  void FocusOn(SetupFocus where) override;
  SetupFields Fields() const override;
  void SetFields(const SetupFields& fields) override;
  void SetSettingsEditable(bool editable) override;
  void PostGridEdits() override;
  void OpenAddress(const std::string& address) override { openAddress(address); }
  void CloseNow() override;

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static constexpr UINT kActivate = WM_APP + 2;

  void MakeControls();
  void LayOut();
  // The first column widths: as many characters as designed, narrowed to
  // fit the grid beside a vertical scroll bar.
  void FitColumns();
  void SetCurrent(int row, int column);
  void BeginEdit(const std::wstring* replacement);
  void EndEdit(bool keep);
  void AppendRow();
  void DeleteCurrentRow();
  // The current row changed or the focus left the grid: a pending row that
  // is no longer current is posted, or dropped when empty.
  void LeavePendingRow(bool focusLeft);
  LRESULT GridKey(WPARAM key);
  LRESULT OnNotify(const NMHDR& header);

  static LRESULT CALLBACK GridProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  static LRESULT CALLBACK EditorProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);

  StationGrid& grid_;
  UINT dpi_ = 96;
  FontHolder font_;
  HWND editor_ = nullptr;
  int edit_row_ = -1;
  int edit_column_ = 0;
  int column_ = 0;
  bool ending_edit_ = false;
  bool closed_ = false;
  bool maximized_ = false;  // as it was kept
  bool quit_on_destroy_ = false;
};

}  // namespace mimozabs::win32ui
