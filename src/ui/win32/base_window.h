// One small template for every window of the program: the object's pointer
// is stored at WM_NCCREATE (GWLP_USERDATA) and every message goes to the
// object's HandleMessage, instead of global state and one large window
// procedure. Nothing escapes a window procedure: an error is written to the
// error log (error_boundary.h) and the window is closed.
#pragma once

#include "ui/win32/error_boundary.h"
#include "ui/win32/windows_ui.h"

namespace mimozabs::win32ui {

template <typename Derived>
class BaseWindow {
 public:
  BaseWindow() = default;
  BaseWindow(const BaseWindow&) = delete;
  BaseWindow& operator=(const BaseWindow&) = delete;
  virtual ~BaseWindow() {
    if (window_ != nullptr) {
      // The object goes first: its window must not reach it any more.
      ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      ::DestroyWindow(window_);
    }
  }

  HWND Window() const { return window_; }

 protected:
  // Registers the class once (named by the window class) and creates the
  // window; false when the system refused.
  bool Create(const wchar_t* className, const wchar_t* caption, DWORD style, DWORD exStyle, int x, int y,
              int width, int height, HWND owner, HBRUSH background = nullptr, HICON icon = nullptr) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (::GetClassInfoExW(instance, className, &existing) == 0) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.style = CS_DBLCLKS;
      wc.lpfnWndProc = &BaseWindow::WindowProc;
      wc.hInstance = instance;
      wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
      wc.hbrBackground = background;
      wc.lpszClassName = className;
      wc.hIcon = icon;
      wc.hIconSm = icon;
      if (::RegisterClassExW(&wc) == 0) return false;
    }
    ::CreateWindowExW(exStyle, className, caption, style, x, y, width, height, owner, nullptr, instance,
                      static_cast<Derived*>(this));
    return window_ != nullptr;
  }

  virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

  LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(window_, message, wParam, lParam);
  }

  // The window is gone (WM_NCDESTROY): the object no longer has one.
  virtual void WindowGone() {}

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Derived* self = nullptr;
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      self = static_cast<Derived*>(create->lpCreateParams);
      ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      self->window_ = window;
    } else {
      self = reinterpret_cast<Derived*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
      ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      self->window_ = nullptr;
      static_cast<BaseWindow*>(self)->WindowGone();
      return ::DefWindowProcW(window, message, wParam, lParam);
    }
    try {
      return static_cast<BaseWindow*>(self)->HandleMessage(message, wParam, lParam);
    } catch (...) {
      ReportCurrentError();
      ::PostMessageW(window, WM_CLOSE, 0, 0);
      return ::DefWindowProcW(window, message, wParam, lParam);
    }
  }

  HWND window_ = nullptr;
};

}  // namespace mimozabs::win32ui
