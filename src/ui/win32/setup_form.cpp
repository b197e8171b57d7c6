#include "ui/win32/setup_form.h"

#include <algorithm>
#include <stdexcept>

#include "store/station_tables.h"
#include "ui/common/addresses.h"
#include "ui/common/setup_saving.h"
#include "ui/common/window_layout.h"
#include "ui/common/window_texts.h"
#include "ui/win32/glyph_button.h"
#include "ui/win32/message_pump.h"
#include "ui/win32/shell_open.h"
#include "ui/win32/ui_resources.h"
#include "ui/win32/window_fonts.h"
#include "ui/win32/window_placement.h"

namespace mimozabs::win32ui {
namespace {

namespace layout = ui_layout;

const wchar_t* const kClassName = L"TSetup";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;

std::string WithSlash(std::string folder) {
  if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
  return folder;
}

bool AskYesNo(HWND owner, const std::string& question) {
  const std::wstring text = WideFromUtf8(question);
  const std::wstring title = WideFromUtf8(ui_text::kApplicationTitle);
  return ::MessageBoxW(owner, text.c_str(), title.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace

TSetup::TSetup(const std::string& programFolder)
    : TableTV(MakeTableTV()), program_folder_(WithSlash(programFolder)), settings_(program_folder_), grid_(TableTV) {
  confirm = [this](const std::string& question) { return AskYesNo(Window(), question); };
  openAddress = [](const std::string& address) { OpenWithShell(address); };
  HICON icon = LoadProgramIcon(kMainIconName, 32);
  if (!Create(kClassName, WideFromUtf8(ui_text::kSetupCaption).c_str(), kStyle, kExStyle, layout::kSetupLeft,
              layout::kSetupTop, layout::kSetupOuterWidth, layout::kSetupOuterHeight, nullptr,
              reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), icon)) {
    throw std::runtime_error("the setup dialog cannot be made");
  }
  dpi_ = WindowDpi(Window());
  if (dpi_ != 96) {
    ::SetWindowPos(Window(), nullptr, 0, 0, Scaled(layout::kSetupOuterWidth, dpi_),
                   Scaled(layout::kSetupOuterHeight, dpi_), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  MakeControls();
  LayOut();
  AddDialogKeys(Window());
  FormCreate();
  RestoreWindowPlacement(Window(), kClassName, true, &maximized_);
}

TSetup::~TSetup() {
  if (Window() != nullptr) RemoveDialogKeys(Window());
}

void TSetup::MakeControls() {
  font_ = MakeWindowFont(PointsToPixels(layout::kDialogPoints), dpi_);
  HWND self = Window();
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  const auto id = [](int n) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(n)); };
  const auto scaled = [this](const layout::Box& box) {
    return RECT{Scaled(box.left, dpi_), Scaled(box.top, dpi_), Scaled(box.left + box.width, dpi_),
                Scaled(box.top + box.height, dpi_)};
  };
  const RECT check = scaled(layout::kIsFastMode);
  isFastMode = ::CreateWindowExW(0, WC_BUTTONW, WideFromUtf8(ui_text::kFastMode).c_str(),
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, check.left, check.top,
                                 check.right - check.left, check.bottom - check.top, self, id(kIdFastMode), instance,
                                 nullptr);
  ButtonClose = CreateGlyphButton(self, kIdClose, WideFromUtf8(ui_text::kClose), scaled(layout::kButtonClose), font_.get());
  ButtonHelp = CreateGlyphButton(self, kIdHelp, L"", scaled(layout::kButtonHelp), font_.get());
  const RECT label = scaled(layout::kSetupLabel1);
  Label1 = ::CreateWindowExW(0, WC_STATICW, WideFromUtf8(ui_text::kConversionNote).c_str(),
                             WS_CHILD | WS_VISIBLE | SS_NOPREFIX, label.left, label.top, Scaled(300, dpi_),
                             Scaled(14, dpi_), self, id(kIdLabel1), instance, nullptr);
  RxDBGrid1 = ::CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPCHILDREN | LVS_REPORT | LVS_OWNERDATA |
                                    LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                                0, 0, 10, 10, self, id(kIdGrid), instance, nullptr);
  for (HWND control : {isFastMode, Label1, RxDBGrid1}) {
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  }
  ::SendMessageW(RxDBGrid1, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT,
                 LVS_EX_GRIDLINES);
  // Column widths in characters of the dialog's font.
  HDC dc = ::GetDC(RxDBGrid1);
  SIZE digit{};
  {
    Selected select(dc, font_.get());
    ::GetTextExtentPoint32W(dc, L"0", 1, &digit);
  }
  ::ReleaseDC(RxDBGrid1, dc);
  const std::pair<const char*, int> columns[] = {{ui_text::kOldStation, layout::kOldStationChars},
                                                 {ui_text::kNewStation, layout::kNewStationChars}};
  for (int i = 0; i < 2; ++i) {
    std::wstring title = WideFromUtf8(columns[i].first);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = title.data();
    column.cx = digit.cx * columns[i].second + 4;
    column.iSubItem = i;
    ::SendMessageW(RxDBGrid1, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
  ::SetWindowSubclass(RxDBGrid1, &TSetup::GridProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

void TSetup::LayOut() {
  RECT client{};
  ::GetClientRect(Window(), &client);
  const int width = client.right;
  // Close and help keep their distance from the right edge; the grid's
  // panel grows with the window on all four sides.
  const int right = Scaled(layout::kSetupClientWidth, dpi_);
  const auto keepRight = [&](HWND control, const layout::Box& box) {
    ::MoveWindow(control, width - (right - Scaled(box.left, dpi_)), Scaled(box.top, dpi_), Scaled(box.width, dpi_),
                 Scaled(box.height, dpi_), TRUE);
  };
  keepRight(ButtonClose, layout::kButtonClose);
  keepRight(ButtonHelp, layout::kButtonHelp);
  const int top = Scaled(layout::kGridTop, dpi_);
  ::MoveWindow(RxDBGrid1, 0, top, width, std::max(0, static_cast<int>(client.bottom) - top), TRUE);
}

void TSetup::FormCreate() {
  TableTV.SetFileName(program_folder_ + "../" + kStationConversionFileName);
  ::SendMessageW(isFastMode, BM_SETCHECK,
                 FastModeFromSetting(ReadSetting(host_keys::kFastMode)) ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TSetup::Show() {
  // A dialog closed maximized opens maximized again, over its kept normal place.
  ::ShowWindow(Window(), maximized_ ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  ::UpdateWindow(Window());
  if (!activated_) ::PostMessageW(Window(), kActivate, 0, 0);
}

void TSetup::FormActivate() {
  if (activated_) return;
  activated_ = true;
  if (!TableTV.Active()) {
    // A file with a bad line opens with the rows before it and is then never
    // written back (store/table.h), so the dialog shows what could be read
    // and loses nothing of the file.
    (void)TableTV.Open();
    grid_.Reset();
    ShowRows();
    // As in a data grid, the cursor stands on the first row.
    if (grid_.RowCount() > 0) SetCurrent(0, 0);
  }
}

void TSetup::ShowRows() {
  ::SendMessageW(RxDBGrid1, LVM_SETITEMCOUNT, static_cast<WPARAM>(grid_.RowCount()), LVSICF_NOINVALIDATEALL);
  ::InvalidateRect(RxDBGrid1, nullptr, FALSE);
}

int TSetup::CurrentRow() const {
  return static_cast<int>(::SendMessageW(RxDBGrid1, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

void TSetup::SetCurrent(int row, int column) {
  column_ = std::clamp(column, 0, StationGrid::kColumns - 1);
  if (row < 0 || row >= grid_.RowCount()) return;
  LVITEMW state{};
  state.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
  state.state = LVIS_FOCUSED | LVIS_SELECTED;
  ::SendMessageW(RxDBGrid1, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
  ::SendMessageW(RxDBGrid1, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
  ::InvalidateRect(RxDBGrid1, nullptr, FALSE);
}

// --- Editing in place -------------------------------------------------------

void TSetup::BeginEdit(const std::wstring* replacement) {
  if (!TableTV.Active() || editor_ != nullptr) return;
  int row = CurrentRow();
  if (row < 0) {
    if (grid_.RowCount() == 0) {
      AppendRow();
    } else {
      SetCurrent(0, column_);
    }
    row = CurrentRow();
    if (row < 0) return;
  }
  RECT cell{};
  cell.top = column_;
  cell.left = LVIR_LABEL;
  ::SendMessageW(RxDBGrid1, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
  if (column_ == 0) {
    // The first column's rectangle is the whole row; its width is the column's.
    const int width = static_cast<int>(::SendMessageW(RxDBGrid1, LVM_GETCOLUMNWIDTH, 0, 0));
    cell.right = cell.left + width;
  }
  const std::wstring text = replacement != nullptr ? *replacement : WideFromSjis(grid_.Cell(row, column_));
  editor_ = ::CreateWindowExW(0, WC_EDITW, text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, cell.left,
                              cell.top, cell.right - cell.left, cell.bottom - cell.top + 1, RxDBGrid1,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdEditor)), ::GetModuleHandleW(nullptr),
                              nullptr);
  if (editor_ == nullptr) return;
  edit_row_ = row;
  edit_column_ = column_;
  ::SendMessageW(editor_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  ::SendMessageW(editor_, EM_LIMITTEXT, 255, 0);
  ::SetWindowSubclass(editor_, &TSetup::EditorProc, 2, reinterpret_cast<DWORD_PTR>(this));
  ::SetFocus(editor_);
  const int length = static_cast<int>(text.size());
  ::SendMessageW(editor_, EM_SETSEL, replacement != nullptr ? static_cast<WPARAM>(length) : 0, length);
}

void TSetup::EndEdit(bool keep) {
  if (editor_ == nullptr || ending_edit_) return;
  ending_edit_ = true;
  HWND editor = editor_;
  if (keep) grid_.SetCell(edit_row_, edit_column_, SjisFromWide(WindowText(editor)));
  editor_ = nullptr;
  const bool hadFocus = ::GetFocus() == editor;
  ::DestroyWindow(editor);
  if (hadFocus) ::SetFocus(RxDBGrid1);
  ::InvalidateRect(RxDBGrid1, nullptr, FALSE);
  ending_edit_ = false;
}

// --- Rows -------------------------------------------------------------------

void TSetup::AppendRow() {
  if (!TableTV.Active()) return;
  EndEdit(true);
  const int row = grid_.AppendRow();
  ShowRows();
  SetCurrent(row, 0);
}

void TSetup::DeleteCurrentRow() {
  EndEdit(true);
  const int row = CurrentRow();
  if (row < 0 || row >= grid_.RowCount()) return;
  if (grid_.PendingRow() != row && !confirm(ui_text::kDeleteQuestion)) return;
  grid_.DeleteRow(row);
  ShowRows();
  if (grid_.RowCount() > 0) SetCurrent(std::min(row, grid_.RowCount() - 1), column_);
}

void TSetup::LeavePendingRow(bool focusLeft) {
  const auto pending = grid_.PendingRow();
  if (!pending || editor_ != nullptr) return;
  if (!focusLeft && CurrentRow() == *pending) return;
  if (grid_.FinishPendingRow()) ShowRows();
}

LRESULT TSetup::GridKey(WPARAM key) {
  const bool control = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const int row = CurrentRow();
  switch (key) {
    case VK_INSERT: AppendRow(); return 0;
    case VK_DOWN:
      if (control) break;
      if (row < 0 && grid_.RowCount() > 0) {
        SetCurrent(0, column_);
        return 0;
      }
      if (row == grid_.RowCount() - 1) {
        AppendRow();
        return 0;
      }
      break;
    case VK_DELETE:
      if (control) {
        DeleteCurrentRow();
        return 0;
      }
      break;
    case VK_LEFT: SetCurrent(row, column_ - 1); return 0;
    case VK_RIGHT: SetCurrent(row, column_ + 1); return 0;
    case VK_F2:
    case VK_RETURN: BeginEdit(nullptr); return 0;
    default: break;
  }
  return -1;  // the list view's own
}

LRESULT CALLBACK TSetup::GridProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR data) {
  auto* self = reinterpret_cast<TSetup*>(data);
  try {
    switch (message) {
      case WM_GETDLGCODE: {
        // Every key but Tab is the grid's; Tab moves between the controls.
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_TAB) break;
        return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
      }
      case WM_KEYDOWN:
        if (self->GridKey(wParam) == 0) return 0;
        break;
      case WM_CHAR:
        if (wParam >= 0x20 && wParam != 0x7F) {
          const std::wstring typed(1, static_cast<wchar_t>(wParam));
          self->BeginEdit(&typed);
          return 0;
        }
        if (wParam == L'\r') return 0;
        break;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK: {
        self->EndEdit(true);
        LVHITTESTINFO hit{};
        hit.pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ::SendMessageW(window, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (hit.iItem >= 0) {
          ::SetFocus(window);
          self->SetCurrent(hit.iItem, hit.iSubItem);
          if (message == WM_LBUTTONDBLCLK) self->BeginEdit(nullptr);
          return 0;
        }
        break;
      }
      case WM_NCDESTROY: ::RemoveWindowSubclass(window, &TSetup::GridProc, 1); break;
      case WM_KILLFOCUS:
        if (reinterpret_cast<HWND>(wParam) != self->editor_) {
          ::PostMessageW(self->Window(), WM_APP + 3, 0, 0);  // looked at once the focus has settled
        }
        break;
      default: break;
    }
  } catch (...) {
    ReportCurrentError();
  }
  return ::DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK TSetup::EditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR data) {
  auto* self = reinterpret_cast<TSetup*>(data);
  try {
    switch (message) {
      case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_HASSETSEL | DLGC_WANTCHARS;
      case WM_KEYDOWN:
        switch (wParam) {
          case VK_RETURN: self->EndEdit(true); return 0;
          case VK_ESCAPE: self->EndEdit(false); return 0;
          case VK_TAB:
            self->EndEdit(true);
            self->SetCurrent(self->CurrentRow(), self->column_ + 1);
            return 0;
          case VK_UP:
          case VK_DOWN: {
            self->EndEdit(true);
            ::SendMessageW(self->RxDBGrid1, WM_KEYDOWN, wParam, lParam);
            return 0;
          }
          default: break;
        }
        break;
      case WM_CHAR:
        if (wParam == L'\r' || wParam == 0x1B || wParam == L'\t') return 0;  // no beep
        break;
      case WM_KILLFOCUS: {
        const LRESULT result = ::DefSubclassProc(window, message, wParam, lParam);
        self->EndEdit(true);
        ::PostMessageW(self->Window(), WM_APP + 3, 0, 0);
        return result;
      }
      case WM_NCDESTROY: ::RemoveWindowSubclass(window, &TSetup::EditorProc, 2); break;
      default: break;
    }
  } catch (...) {
    ReportCurrentError();
  }
  return ::DefSubclassProc(window, message, wParam, lParam);
}

LRESULT TSetup::OnNotify(const NMHDR& header) {
  if (header.hwndFrom != RxDBGrid1) return 0;
  switch (header.code) {
    case LVN_GETDISPINFOW: {
      auto& info = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header));
      if ((info.item.mask & LVIF_TEXT) != 0 && info.item.pszText != nullptr && info.item.cchTextMax > 0) {
        const std::wstring text = WideFromSjis(grid_.Cell(info.item.iItem, info.item.iSubItem));
        lstrcpynW(info.item.pszText, text.c_str(), info.item.cchTextMax);
      }
      return 0;
    }
    case LVN_ITEMCHANGED: {
      const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
      if ((change.uNewState & LVIS_FOCUSED) != 0) {
        EndEdit(true);
        ::PostMessageW(Window(), WM_APP + 4, 0, 0);  // the row changed
      }
      return 0;
    }
    case NM_CUSTOMDRAW: {
      // The current cell is marked, not the row.
      auto& draw = const_cast<NMLVCUSTOMDRAW&>(reinterpret_cast<const NMLVCUSTOMDRAW&>(header));
      switch (draw.nmcd.dwDrawStage) {
        case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT: return CDRF_NOTIFYSUBITEMDRAW;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
          const bool current = static_cast<int>(draw.nmcd.dwItemSpec) == CurrentRow() && draw.iSubItem == column_;
          draw.nmcd.uItemState &= ~static_cast<UINT>(CDIS_SELECTED | CDIS_FOCUS);
          const bool focused = ::GetFocus() == RxDBGrid1;
          draw.clrTextBk = current ? ::GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE) : ::GetSysColor(COLOR_WINDOW);
          draw.clrText = current && focused ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : ::GetSysColor(COLOR_WINDOWTEXT);
          return CDRF_NEWFONT;
        }
        default: return CDRF_DODEFAULT;
      }
    }
    default: return 0;
  }
}

// --- The dialog's events ------------------------------------------------------

bool TSetup::FormClose() {
  // What the user sees in the grid is what closing saves: an edit still
  // open in a cell and a new row not yet posted are posted first.
  EndEdit(true);
  grid_.FinishPendingRow();
  const bool fastMode = ::SendMessageW(isFastMode, BM_GETCHECK, 0, 0) == BST_CHECKED;
  const std::string failure = SaveSetup(TableTV, settings_, fastMode);
  if (failure.empty()) return true;
  ShowRows();
  // Saving failed: the table is still open with its rows. Closing now would
  // lose the changes, so the user decides.
  return confirm(CloseWithoutSavingQuestion(failure));
}

void TSetup::ButtonCloseClick() { ::SendMessageW(Window(), WM_CLOSE, 0, 0); }

void TSetup::ButtonHelpClick() {
  if (ConfirmConnect()) openAddress(kHelpPage);
}

bool TSetup::ConfirmConnect() {
  if (ReadSetting(host_keys::kAskOnConnect) == "True") return confirm(ui_text::kConnectQuestion);
  return true;
}

LRESULT TSetup::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kActivate: FormActivate(); return 0;
    case WM_APP + 3: {
      HWND focus = ::GetFocus();
      const bool inGrid = focus == RxDBGrid1 || (focus != nullptr && ::IsChild(RxDBGrid1, focus));
      if (!inGrid) LeavePendingRow(true);
      return 0;
    }
    case WM_APP + 4: LeavePendingRow(false); return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !activated_) ::PostMessageW(Window(), kActivate, 0, 0);
      return Default(message, wParam, lParam);
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kIdClose: ButtonCloseClick(); return 0;
        case kIdHelp: ButtonHelpClick(); return 0;
        default: return 0;
      }
    case WM_NOTIFY: return OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      DrawGlyphButton(*item, item->CtlID == kIdClose ? Glyph::Close : Glyph::Help, dpi_);
      return TRUE;
    }
    case WM_SIZE: LayOut(); return 0;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      limits->ptMinTrackSize = {Scaled(layout::kSetupMinOuterWidth, dpi_), Scaled(layout::kSetupMinOuterHeight, dpi_)};
      return 0;
    }
    case WM_DPICHANGED: {
      dpi_ = HIWORD(wParam);
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      ::SetWindowPos(Window(), nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      if (!FormClose()) return 0;
      closed_ = true;
      SaveWindowPlacement(Window(), kClassName);
      ::DestroyWindow(Window());
      return 0;
    case WM_DESTROY:
      RemoveDialogKeys(Window());
      closed_ = true;
      if (quit_on_destroy_) ::PostQuitMessage(0);
      return 0;
    default: return Default(message, wParam, lParam);
  }
}

}  // namespace mimozabs::win32ui
