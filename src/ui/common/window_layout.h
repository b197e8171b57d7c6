// Where the windows' parts stand, in pixels at 96 dots an inch, for both
// builds. Rectangles are left, top, width, height.
#pragma once

namespace mimozabs::ui_layout {

struct Box {
  int left;
  int top;
  int width;
  int height;
};

// The windows' font, best first: the system's face, its English name, and
// the free face that stands in for it where neither is there.
inline constexpr const char* kFontFaces[] = {"ＭＳ Ｐゴシック", "MS PGothic", "IPAPGothic"};

// The progress window: the folder picture's size.
inline constexpr int kFormDllWidth = 445;
inline constexpr int kFormDllHeight = 183;
inline constexpr int kTitlePixels = 16;  // RxLabel1, Label1
inline constexpr int kTextPixels = 12;   // the window, Label2
inline constexpr Box kRxLabel1{16, 16, 0, 0};
inline constexpr Box kLabel1{24, 48, 353, 25};
inline constexpr Box kLabel2{24, 80, 0, 0};
inline constexpr Box kProgressBar1{10, 104, 425, 12};
inline constexpr Box kButtonPlay{56, 138, 81, 25};
inline constexpr Box kButtonSkip{145, 138, 81, 25};
inline constexpr Box kButtonStop{232, 138, 81, 25};
inline constexpr Box kButtonPause{320, 138, 81, 25};
inline constexpr Box kButtonHome{360, 48, 25, 25};
inline constexpr Box kButtonAbout{384, 48, 25, 25};

// The about box: its client area and background.
inline constexpr int kAboutWidth = 334;
inline constexpr int kAboutHeight = 204;
inline constexpr int kAboutRed = 240;
inline constexpr int kAboutGreen = 251;
inline constexpr int kAboutBlue = 255;
inline constexpr int kDialogPoints = 9;
inline constexpr Box kImageMain{8, 8, 64, 64};
inline constexpr int kIconSize = 32;
inline constexpr Box kLabelTitle{80, 8, 0, 0};
inline constexpr Box kLabelVersion{80, 32, 0, 0};
inline constexpr Box kLabelCopyLeft{80, 56, 0, 0};
inline constexpr Box kAboutLabel2{8, 76, 0, 0};
inline constexpr Box kAboutLabel3{32, 96, 0, 0};
inline constexpr Box kAboutLabel1{8, 120, 0, 0};
inline constexpr Box kAboutLabel4{32, 144, 0, 0};
inline constexpr Box kBtnCancel{127, 169, 75, 25};

// The setup dialog: first place and outer size, smallest outer size, and
// the client area a frame of the usual size leaves inside them. Below the
// grid the dialog has a band of its own with the listings site's address and
// the XMLTV file; the window is that much taller, so that everything above
// the band keeps its designed place and size.
inline constexpr int kSetupFieldsHeight = 58;
inline constexpr int kSetupLeft = 260;
inline constexpr int kSetupTop = 107;
inline constexpr int kSetupOuterWidth = 405;
inline constexpr int kSetupOuterHeight = 331 + kSetupFieldsHeight;
inline constexpr int kSetupMinOuterWidth = 326;
inline constexpr int kSetupMinOuterHeight = 100 + kSetupFieldsHeight;
inline constexpr int kSetupClientWidth = 397;
inline constexpr int kSetupClientHeight = 304 + kSetupFieldsHeight;
inline constexpr int kSetupMinClientWidth = kSetupMinOuterWidth - (kSetupOuterWidth - kSetupClientWidth);
inline constexpr int kSetupMinClientHeight = kSetupMinOuterHeight - (kSetupOuterHeight - kSetupClientHeight);
inline constexpr Box kIsFastMode{8, 8, 241, 17};
// Close and help keep their distance from the right edge of the client area.
inline constexpr Box kButtonClose{279, 8, 75, 25};
inline constexpr Box kButtonHelp{364, 8, 25, 25};
inline constexpr Box kSetupLabel1{8, 56, 0, 0};
// The grid's panel starts here and fills the client area down to the band.
inline constexpr int kGridTop = 72;
// Column widths in characters.
inline constexpr int kOldStationChars = 24;
inline constexpr int kNewStationChars = 23;

// Where the setup dialog's parts stand in a client area of `width` x
// `height` (both at 96 dots an inch).
struct SetupBoxes {
  Box fastMode;
  bool fastModeTwoLines;  // narrowed before the close button: its caption on two lines
  Box close;
  Box help;
  Box grid;
  Box siteBaseLabel;
  Box siteBase;
  Box xmltvLabel;
  Box xmltv;
  Box browse;
};

inline constexpr SetupBoxes LayOutSetup(int width, int height) {
  constexpr int kGap = 4;
  constexpr int kRow = 21;
  constexpr int kLabelWidth = 92;
  constexpr int kEditLeft = 8 + kLabelWidth + kGap;
  constexpr int kBrowseWidth = 75;
  const auto right = [width](const Box& box) { return Box{width - (kSetupClientWidth - box.left), box.top, box.width, box.height}; };
  SetupBoxes b{};
  b.close = right(kButtonClose);
  b.help = right(kButtonHelp);
  b.fastMode = kIsFastMode;
  const int room = b.close.left - kGap - kIsFastMode.left;
  b.fastModeTwoLines = room < kIsFastMode.width;
  if (b.fastModeTwoLines) b.fastMode = Box{kIsFastMode.left, kIsFastMode.top - 2, room > 1 ? room : 1, 2 * kIsFastMode.height};
  const int band = height - kSetupFieldsHeight;
  b.grid = Box{0, kGridTop, width, band > kGridTop ? band - kGridTop : 0};
  const int row1 = (band > kGridTop ? band : kGridTop) + 6;
  const int row2 = row1 + kRow + 6;
  const int editWidth = width - kEditLeft - 8;
  b.siteBaseLabel = Box{8, row1 + 3, kLabelWidth, kRow - 3};
  b.siteBase = Box{kEditLeft, row1, editWidth > 1 ? editWidth : 1, kRow};
  b.xmltvLabel = Box{8, row2 + 3, kLabelWidth, kRow - 3};
  b.browse = Box{width - 8 - kBrowseWidth, row2, kBrowseWidth, kRow};
  const int pathWidth = b.browse.left - kGap - kEditLeft;
  b.xmltv = Box{kEditLeft, row2, pathWidth > 1 ? pathWidth : 1, kRow};
  return b;
}

}  // namespace mimozabs::ui_layout
