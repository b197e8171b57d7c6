// TSetup on Windows: the setup dialog shown for "/c". The fast-mode check
// box, the close and help buttons, and the station conversion table TableTV
// in a list view in report mode, edited in place by an edit control over the
// cell. Closing saves both (SaveSetup) and keeps the window's placement.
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
#include "ui/common/station_grid.h"
#include "ui/win32/base_window.h"
#include "ui/win32/gdi_holders.h"

namespace mimozabs::win32ui {

class TSetup : public BaseWindow<TSetup> {
 public:
  enum : int { kIdFastMode = 3001, kIdClose, kIdHelp, kIdLabel1, kIdGrid, kIdEditor };

  // `programFolder`: the program's folder (UTF-8); the host's files are
  // "../ytk.ini" and "../tvconvert.csv" from there. Creates the window, hidden.
  explicit TSetup(const std::string& programFolder);
  ~TSetup() override;

  void SetQuitOnDestroy(bool quit) { quit_on_destroy_ = quit; }
  void Show();

  // Questions the dialog asks (UTF-8); true for Yes. A message box by
  // default, replaced by tests.
  std::function<bool(const std::string& question)> confirm;
  // Opens an address (UTF-8); the shell by default, replaced by tests.
  std::function<void(const std::string& address)> openAddress;

  HWND isFastMode = nullptr;
  HWND ButtonClose = nullptr;
  HWND ButtonHelp = nullptr;
  HWND Label1 = nullptr;
  HWND RxDBGrid1 = nullptr;
  TMemTable TableTV;

  // The grid as it shows: rows (with a pending new row) and cells.
  const StationGrid& Grid() const { return grid_; }
  int CurrentRow() const;
  int CurrentColumn() const { return column_; }
  // The edit control over the cell while an edit is open, else null.
  HWND Editor() const { return editor_; }
  bool Closed() const { return closed_; }

  void ButtonCloseClick();
  void ButtonHelpClick();
  bool ConfirmConnect();
  std::string ReadSetting(const std::string& key) const { return settings_.ReadSetup(key, ""); }
  std::error_code WriteSetting(const std::string& key, const std::string& value) {
    return settings_.WriteSetup(key, value);
  }

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static constexpr UINT kActivate = WM_APP + 2;

  void FormCreate();
  void FormActivate();
  // Saves the table and the fast mode; false (after asking) keeps the window open.
  bool FormClose();
  void MakeControls();
  void LayOut();
  void ShowRows();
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

  std::string program_folder_;  // ends in "/"
  IniHostSettings settings_;
  StationGrid grid_;
  UINT dpi_ = 96;
  FontHolder font_;
  HWND editor_ = nullptr;
  int edit_row_ = -1;
  int edit_column_ = 0;
  int column_ = 0;
  bool ending_edit_ = false;
  bool activated_ = false;
  bool closed_ = false;
  bool maximized_ = false;  // as it was kept
  bool quit_on_destroy_ = false;
};

}  // namespace mimozabs::win32ui
