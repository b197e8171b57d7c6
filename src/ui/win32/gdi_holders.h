// Owners of GDI objects and device contexts: each is given back by its
// destructor, so that no path out of a paint or a window's life leaks one.
#pragma once

#include <utility>

#include "ui/win32/windows_ui.h"

namespace mimozabs::win32ui {

// A font, brush, pen, bitmap or region, deleted with DeleteObject.
template <typename Handle>
class GdiObject {
 public:
  explicit GdiObject(Handle handle = nullptr) : handle_(handle) {}
  ~GdiObject() { Reset(); }
  GdiObject(GdiObject&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  GdiObject& operator=(GdiObject&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.handle_, nullptr));
    return *this;
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void Reset(Handle handle = nullptr) {
    if (handle_ != nullptr) ::DeleteObject(handle_);
    handle_ = handle;
  }
  // Gives the object away (to a window that now owns it).
  Handle Release() { return std::exchange(handle_, nullptr); }

 private:
  Handle handle_;
};

using FontHolder = GdiObject<HFONT>;
using BrushHolder = GdiObject<HBRUSH>;
using PenHolder = GdiObject<HPEN>;
using BitmapHolder = GdiObject<HBITMAP>;
using RegionHolder = GdiObject<HRGN>;

// An object selected into a device context until the holder goes.
class Selected {
 public:
  Selected(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {}
  ~Selected() { ::SelectObject(dc_, previous_); }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// BeginPaint / EndPaint.
class PaintScope {
 public:
  explicit PaintScope(HWND window) : window_(window) { dc_ = ::BeginPaint(window, &paint_); }
  ~PaintScope() { ::EndPaint(window_, &paint_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC dc() const { return dc_; }
  const RECT& Area() const { return paint_.rcPaint; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

// A memory device context, deleted with DeleteDC.
class MemoryDc {
 public:
  explicit MemoryDc(HDC compatibleWith) : dc_(::CreateCompatibleDC(compatibleWith)) {}
  ~MemoryDc() {
    if (dc_ != nullptr) ::DeleteDC(dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// A memory device context with a bitmap compatible with `dc`, for drawing
// without flicker; Finish copies it onto `dc`. Members go in reverse order:
// the bitmap is selected out, then deleted, then the context.
class BufferedPaint {
 public:
  BufferedPaint(HDC dc, int width, int height)
      : target_(dc), width_(width), height_(height), memory_(dc),
        bitmap_(::CreateCompatibleBitmap(dc, width, height)), select_(memory_.get(), bitmap_.get()) {}
  BufferedPaint(const BufferedPaint&) = delete;
  BufferedPaint& operator=(const BufferedPaint&) = delete;
  HDC dc() const { return memory_.get(); }
  void Finish() const { ::BitBlt(target_, 0, 0, width_, height_, memory_.get(), 0, 0, SRCCOPY); }

 private:
  HDC target_;
  int width_;
  int height_;
  MemoryDc memory_;
  BitmapHolder bitmap_;
  Selected select_;
};

}  // namespace mimozabs::win32ui
