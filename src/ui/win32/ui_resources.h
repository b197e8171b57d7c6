// The resources that the Windows program carries (resources/mimozabs_ui.rc):
// the progress window's folder picture as the bitmap file's bytes, the
// program icon and the home button's icon.
#pragma once

// Resource names and ids, shared with the resource script.
#define MIMOZABS_FOLDER_PICTURE 101
#define MIMOZABS_HOME_ICON 102

#ifndef RC_INVOKED
#include <cstddef>

#include "ui/win32/windows_ui.h"

namespace mimozabs::win32ui {

inline const wchar_t* const kMainIconName = L"MAINICON";
inline const wchar_t* const kHomeIconName = MAKEINTRESOURCEW(MIMOZABS_HOME_ICON);

struct ResourceBytes {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};

// The bytes of the folder picture (a bitmap file); empty when missing.
ResourceBytes FolderPictureBytes();
// An icon of the program at `size` pixels; the caller destroys it. Null
// when missing.
HICON LoadProgramIcon(const wchar_t* name, int size);

}  // namespace mimozabs::win32ui
#endif  // RC_INVOKED
