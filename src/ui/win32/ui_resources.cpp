#include "ui/win32/ui_resources.h"

namespace mimozabs::win32ui {

ResourceBytes FolderPictureBytes() {
  HMODULE module = ::GetModuleHandleW(nullptr);
  HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(MIMOZABS_FOLDER_PICTURE), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (found == nullptr) return {};
  HGLOBAL loaded = ::LoadResource(module, found);
  if (loaded == nullptr) return {};
  return {static_cast<const unsigned char*>(::LockResource(loaded)), ::SizeofResource(module, found)};
}

HICON LoadProgramIcon(const wchar_t* name, int size) {
  return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), name, IMAGE_ICON, size, size, 0));
}

}  // namespace mimozabs::win32ui
