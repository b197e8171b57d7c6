// TAboutForm on Windows: the about box. The program's icon enlarged, its
// product name, version and author from the version texts, and the maker's
// two addresses as links. Shown without blocking the pass; closing (OK, Esc
// or the close box) only hides it.
#pragma once

#include <functional>
#include <string>

#include "platform/version.h"
#include "ui/win32/base_window.h"
#include "ui/win32/gdi_holders.h"

namespace mimozabs::win32ui {

class TAboutForm : public BaseWindow<TAboutForm> {
 public:
  enum : int { kIdTitle = 2001, kIdVersion, kIdCopyLeft, kIdLabel2, kIdLabel3, kIdLabel1, kIdLabel4 };

  // `version`: the program's version texts (Shift-JIS). `owner`: the window
  // it stands over.
  TAboutForm(const TVersion& version, HWND owner);
  ~TAboutForm() override;

  // Shows the box (again), the first time centred over its owner.
  void ShowNonModal();
  void Hide();
  bool Visible() const { return ::IsWindowVisible(Window()) != 0; }

  // Opens an address (UTF-8); the shell by default, replaced by tests.
  std::function<void(const std::string& address)> openAddress;

  HWND LabelTitle = nullptr;
  HWND LabelVersion = nullptr;
  HWND LabelCopyLeft = nullptr;
  HWND Label2 = nullptr;
  HWND Label3 = nullptr;
  HWND Label1 = nullptr;
  HWND Label4 = nullptr;
  HWND BtnCancel = nullptr;
  // ImageMain's picture: the icon at its own size, stretched to 64 x 64.
  HBITMAP ImageMain() const { return image_main_.get(); }

  void BtnCancelClick() { Hide(); }
  void Label3Click();
  void Label4Click();

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void FormCreate(const TVersion& version);
  void ShowVersionInfo(const TVersion& version);
  HWND Label(int id, const std::wstring& text, int left, int top, bool link);

  HWND owner_;
  UINT dpi_ = 96;
  bool placed_ = false;
  FontHolder font_;
  FontHolder link_font_;
  BrushHolder background_;
  BitmapHolder image_main_;
  HWND tooltip_ = nullptr;
};

}  // namespace mimozabs::win32ui
