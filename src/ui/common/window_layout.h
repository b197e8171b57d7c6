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
// the client area a frame of the usual size leaves inside them.
inline constexpr int kSetupLeft = 260;
inline constexpr int kSetupTop = 107;
inline constexpr int kSetupOuterWidth = 405;
inline constexpr int kSetupOuterHeight = 331;
inline constexpr int kSetupMinOuterWidth = 326;
inline constexpr int kSetupMinOuterHeight = 100;
inline constexpr int kSetupClientWidth = 397;
inline constexpr int kSetupClientHeight = 304;
inline constexpr int kSetupMinClientWidth = kSetupMinOuterWidth - (kSetupOuterWidth - kSetupClientWidth);
inline constexpr int kSetupMinClientHeight = kSetupMinOuterHeight - (kSetupOuterHeight - kSetupClientHeight);
inline constexpr Box kIsFastMode{8, 8, 241, 17};
// Close and help keep their distance from the right edge of the client area.
inline constexpr Box kButtonClose{279, 8, 75, 25};
inline constexpr Box kButtonHelp{364, 8, 25, 25};
inline constexpr Box kSetupLabel1{8, 56, 0, 0};
// The grid's panel starts here and fills the rest of the client area.
inline constexpr int kGridTop = 72;
// Column widths in characters.
inline constexpr int kOldStationChars = 24;
inline constexpr int kNewStationChars = 23;

}  // namespace mimozabs::ui_layout
