#include "ui/win32/setup_form.h"

#include <algorithm>
#include <stdexcept>

#include <commdlg.h>

#include "fetch/site_address.h"
#include "store/station_tables.h"
#include "ui/common/addresses.h"
#include "ui/common/column_fit.h"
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

bool AskYesNo(HWND owner, const std::string& question, DefaultAnswer byDefault) {
  const std::wstring text = WideFromUtf8(question);
  const std::wstring title = WideFromUtf8(ui_text::kApplicationTitle);
  const UINT defaultButton = byDefault == DefaultAnswer::kYes ? MB_DEFBUTTON1 : MB_DEFBUTTON2;
  return ::MessageBoxW(owner, text.c_str(), title.c_str(), MB_YESNO | MB_ICONQUESTION | defaultButton) == IDYES;
}

void TellUser(HWND owner, const std::string& message) {
  const std::wstring text = WideFromUtf8(message);
  const std::wstring title = WideFromUtf8(ui_text::kApplicationTitle);
  ::MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK | MB_ICONWARNING);
}

// The system's file dialog for a file to write; empty when cancelled.
std::wstring ChooseSaveFile(HWND owner, const std::wstring& current) {
  std::wstring filter = WideFromUtf8(ui_text::kXmltvFilter);
  filter.push_back(L'\0');
  filter += L"*.xml";
  filter.push_back(L'\0');
  filter += WideFromUtf8(ui_text::kAllFilesFilter);
  filter.push_back(L'\0');
  filter += L"*.*";
  filter.push_back(L'\0');
  const std::wstring title = WideFromUtf8(ui_text::kBrowseTitle);
  std::wstring file = current;
  file.resize(std::max<std::size_t>(file.size() + 1, MAX_PATH * 4), L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrTitle = title.c_str();
  dialog.lpstrDefExt = L"xml";
  // An existing file is chosen only after the system's question.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
  if (::GetSaveFileNameW(&dialog) == 0) return {};
  return std::wstring(file.c_str());
}

}  // namespace

TSetup::TSetup(const std::string& programFolder, std::function<LogSink*()> startLog)
    : controller_(programFolder, *this, std::move(startLog)), TableTV(controller_.Table()), grid_(controller_.Grid()) {
  confirm = [this](const std::string& question, DefaultAnswer byDefault) {
    return AskYesNo(Window(), question, byDefault);
  };
  tell = [this](const std::string& message) { TellUser(Window(), message); };
  openAddress = [](const std::string& address) { OpenWithShell(address); };
  chooseFile = [this](const std::wstring& current) { return ChooseSaveFile(Window(), current); };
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
  FitColumns();
  AddDialogKeys(Window());
  controller_.FormCreate();
  RestoreWindowPlacement(Window(), kClassName, true, &maximized_);
  // Errors that reach a window procedure while the dialog is up are its own.
  SetErrorHandler(this, [this] { controller_.HandleCurrentError(); });
}

TSetup::~TSetup() {
  ClearErrorHandler(this);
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
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE, check.left, check.top,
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
  const auto band = [&](const wchar_t* kind, const std::wstring& text, DWORD style, DWORD exStyle, int n) {
    return ::CreateWindowExW(exStyle, kind, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, self, id(n),
                             instance, nullptr);
  };
  LabelSiteBase = band(WC_STATICW, WideFromUtf8(ui_text::kSiteBaseLabel), SS_NOPREFIX, 0, kIdLabelSiteBase);
  EditSiteBase = band(WC_EDITW, L"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, kIdSiteBase);
  LabelXmltvFile = band(WC_STATICW, WideFromUtf8(ui_text::kXmltvLabel), SS_NOPREFIX, 0, kIdLabelXmltvFile);
  EditXmltvFile = band(WC_EDITW, L"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, kIdXmltvFile);
  ButtonBrowse = band(WC_BUTTONW, WideFromUtf8(ui_text::kBrowse), WS_TABSTOP | BS_PUSHBUTTON, 0, kIdBrowse);
  // The built-in address shows in the empty box.
  ::SendMessageW(EditSiteBase, EM_SETCUEBANNER, TRUE,
                 reinterpret_cast<LPARAM>(WideFromUtf8(kDefaultListingsSiteBase).c_str()));
  for (HWND control : {isFastMode, Label1, RxDBGrid1, LabelSiteBase, EditSiteBase, LabelXmltvFile, EditXmltvFile,
                       ButtonBrowse}) {
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  }
  ::SendMessageW(RxDBGrid1, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT,
                 LVS_EX_GRIDLINES);
  const char* const titles[] = {ui_text::kOldStation, ui_text::kNewStation};
  for (int i = 0; i < 2; ++i) {
    std::wstring title = WideFromUtf8(titles[i]);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = title.data();
    column.cx = 10;  // FitColumns
    column.iSubItem = i;
    ::SendMessageW(RxDBGrid1, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
  ::SetWindowSubclass(RxDBGrid1, &TSetup::GridProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

void TSetup::LayOut() {
  RECT client{};
  ::GetClientRect(Window(), &client);
  // The shared layout at 96 dots an inch, scaled to the window's.
  const layout::SetupBoxes boxes =
      layout::LayOutSetup(::MulDiv(client.right, 96, static_cast<int>(dpi_)), ::MulDiv(client.bottom, 96, static_cast<int>(dpi_)));
  const auto place = [this](HWND control, const layout::Box& box) {
    ::MoveWindow(control, Scaled(box.left, dpi_), Scaled(box.top, dpi_), Scaled(box.width, dpi_),
                 Scaled(box.height, dpi_), TRUE);
  };
  place(isFastMode, boxes.fastMode);
  const std::wstring caption = WideFromUtf8(boxes.fastModeTwoLines ? ui_text::kFastModeTwoLines : ui_text::kFastMode);
  if (WindowText(isFastMode) != caption) ::SetWindowTextW(isFastMode, caption.c_str());
  place(ButtonClose, boxes.close);
  place(ButtonHelp, boxes.help);
  // The grid takes the whole width, its bottom the band's top.
  ::MoveWindow(RxDBGrid1, 0, Scaled(boxes.grid.top, dpi_), client.right,
               std::max(0, Scaled(boxes.grid.top + boxes.grid.height, dpi_) - Scaled(boxes.grid.top, dpi_)), TRUE);
  place(LabelSiteBase, boxes.siteBaseLabel);
  place(EditSiteBase, boxes.siteBase);
  place(LabelXmltvFile, boxes.xmltvLabel);
  place(EditXmltvFile, boxes.xmltv);
  place(ButtonBrowse, boxes.browse);
  // Everything drawn anew, the grid's frame and header too: no line of a
  // divider or a border stays where it stood before the resize.
  ::RedrawWindow(Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void TSetup::FitColumns() {
  HDC dc = ::GetDC(RxDBGrid1);
  SIZE digit{};
  {
    Selected select(dc, font_.get());
    ::GetTextExtentPoint32W(dc, L"0", 1, &digit);
  }
  ::ReleaseDC(RxDBGrid1, dc);
  RECT client{};
  ::GetClientRect(RxDBGrid1, &client);
  // Room beside a vertical scroll bar, which a grid of more rows than it
  // shows has (the client area does not hold the bar before there is one).
  const LONG style = ::GetWindowLongW(RxDBGrid1, GWL_STYLE);
  int room = client.right;
  if ((style & WS_VSCROLL) == 0) room -= ::GetSystemMetrics(SM_CXVSCROLL) * static_cast<int>(dpi_) / 96;
  const std::vector<int> widths = FitColumnWidths({layout::kOldStationChars, layout::kNewStationChars}, digit.cx, room);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    ::SendMessageW(RxDBGrid1, LVM_SETCOLUMNWIDTH, i, widths[i]);
  }
}

void TSetup::Show() {
  // A dialog closed maximized opens maximized again, over its kept normal place.
  ::ShowWindow(Window(), maximized_ ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  ::UpdateWindow(Window());
  if (!controller_.Activated()) ::PostMessageW(Window(), kActivate, 0, 0);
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
  if (!controller_.CanEdit() || editor_ != nullptr) return;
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
  if (!controller_.CanEdit()) return;
  EndEdit(true);
  const int row = grid_.AppendRow();
  ShowRows();
  SetCurrent(row, 0);
}

void TSetup::DeleteCurrentRow() {
  EndEdit(true);
  const int row = CurrentRow();
  if (row < 0 || row >= grid_.RowCount()) return;
  if (!controller_.ConfirmDelete(row)) return;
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

void TSetup::ButtonCloseClick() { ::SendMessageW(Window(), WM_CLOSE, 0, 0); }

void TSetup::ButtonHelpClick() { controller_.ButtonHelpClick(); }

void TSetup::ButtonBrowseClick() {
  const std::wstring chosen = chooseFile(WindowText(EditXmltvFile));
  if (!chosen.empty()) ::SetWindowTextW(EditXmltvFile, chosen.c_str());
  ::SetFocus(EditXmltvFile);
}

// --- SetupView ----------------------------------------------------------------

void TSetup::ShowRows() {
  ::SendMessageW(RxDBGrid1, LVM_SETITEMCOUNT, static_cast<WPARAM>(grid_.RowCount()), LVSICF_NOINVALIDATEALL);
  ::InvalidateRect(RxDBGrid1, nullptr, FALSE);
}

void TSetup::SetGridReadOnly() { EndEdit(false); }

void TSetup::FocusOn(SetupFocus where) {
  switch (where) {
    case SetupFocus::Grid:
      ::SetFocus(RxDBGrid1);
      // As in a data grid, the cursor stands on the first row.
      if (CurrentRow() < 0 && grid_.RowCount() > 0) SetCurrent(0, column_);
      break;
    case SetupFocus::SiteBase:
      ::SetFocus(EditSiteBase);
      ::SendMessageW(EditSiteBase, EM_SETSEL, 0, -1);
      break;
    case SetupFocus::XmltvFile:
      ::SetFocus(EditXmltvFile);
      ::SendMessageW(EditXmltvFile, EM_SETSEL, 0, -1);
      break;
  }
}

SetupFields TSetup::Fields() const {
  return {::SendMessageW(isFastMode, BM_GETCHECK, 0, 0) == BST_CHECKED, Utf8FromWide(WindowText(EditSiteBase)),
          Utf8FromWide(WindowText(EditXmltvFile))};
}

void TSetup::SetFields(const SetupFields& fields) {
  ::SendMessageW(isFastMode, BM_SETCHECK, fields.fastMode ? BST_CHECKED : BST_UNCHECKED, 0);
  ::SetWindowTextW(EditSiteBase, WideFromUtf8(fields.siteBase).c_str());
  ::SetWindowTextW(EditXmltvFile, WideFromUtf8(fields.xmltvFile).c_str());
}

void TSetup::SetSettingsEditable(bool editable) {
  for (HWND control : {isFastMode, EditSiteBase, EditXmltvFile, ButtonBrowse}) ::EnableWindow(control, editable ? TRUE : FALSE);
}

void TSetup::PostGridEdits() {
  // What the user sees in the grid is what closing saves: an edit still
  // open in a cell and a new row not yet posted are posted first.
  EndEdit(true);
  if (grid_.FinishPendingRow()) ShowRows();
}

void TSetup::CloseNow() {
  if (Window() != nullptr) ::PostMessageW(Window(), WM_CLOSE, 0, 0);
}

LRESULT TSetup::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kActivate: controller_.FormActivate(); return 0;
    case WM_APP + 3: {
      HWND focus = ::GetFocus();
      const bool inGrid = focus == RxDBGrid1 || (focus != nullptr && ::IsChild(RxDBGrid1, focus));
      if (!inGrid) LeavePendingRow(true);
      return 0;
    }
    case WM_APP + 4: LeavePendingRow(false); return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !controller_.Activated()) ::PostMessageW(Window(), kActivate, 0, 0);
      return Default(message, wParam, lParam);
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kIdClose: ButtonCloseClick(); return 0;
        case kIdHelp: ButtonHelpClick(); return 0;
        case kIdBrowse: ButtonBrowseClick(); return 0;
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
      if (!controller_.FormClose()) return 0;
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
