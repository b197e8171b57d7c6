// The resources that the windows use (resources/mimozabs_ui.rc): the progress
// window's folder picture as the bitmap file's bytes and the home button's
// picture; and the program icon that every program carries.
#pragma once

// Resource names and ids, shared with the resource script.
#define MIMOZABS_FOLDER_PICTURE 101
#define MIMOZABS_HOME_ICON 102

#ifndef RC_INVOKED
#include <cstddef>

#include "ui/win32/windows_ui.h"

namespace mimozabs::win32ui {

// The program icon (the platform layer's resources).
inline const wchar_t* const kMainIconName = MAKEINTRESOURCEW(1);

struct ResourceBytes {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};

// The bytes of the folder picture (a bitmap file); empty when missing.
ResourceBytes FolderPictureBytes();
// The home button's glyph, made from its PNG picture; the caller destroys
// it. Null when missing.
HICON LoadHomeIcon(int size);
// An icon of the program at `size` pixels; the caller destroys it. Null
// when missing.
HICON LoadProgramIcon(const wchar_t* name, int size);

}  // namespace mimozabs::win32ui
#endif  // RC_INVOKED
