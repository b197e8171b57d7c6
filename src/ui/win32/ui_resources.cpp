/*
 * Reads pictures and icons from the resources of the running program's own module.
 */
#include "ui/win32/ui_resources.h"

namespace mimozabs::win32ui {

namespace {

ResourceBytes Bytes(int id) {
  HMODULE module = ::GetModuleHandleW(nullptr);
  HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (found == nullptr) return {};
  HGLOBAL loaded = ::LoadResource(module, found);
  if (loaded == nullptr) return {};
  // The pointer leads into the loaded module, so nobody frees it and it stays valid while the
  // program runs.
  return {static_cast<const unsigned char*>(::LockResource(loaded)), ::SizeofResource(module, found)};
}

}  // namespace

ResourceBytes FolderPictureBytes() { return Bytes(MIMOZABS_FOLDER_PICTURE); }

HICON LoadHomeIcon(int size) {
  const ResourceBytes png = Bytes(MIMOZABS_HOME_ICON);
  if (png.data == nullptr) return nullptr;
  // The system reads PNG icon images (Windows Vista and later, and Wine).
  return ::CreateIconFromResourceEx(const_cast<PBYTE>(png.data), static_cast<DWORD>(png.size), TRUE, 0x00030000,
                                    size, size, LR_DEFAULTCOLOR);
}

// Loaded without LR_SHARED, so each call makes an icon of its own for the caller to destroy.
HICON LoadProgramIcon(const wchar_t* name, int size) {
  return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), name, IMAGE_ICON, size, size, 0));
}

}  // namespace mimozabs::win32ui
