// The Win32 about box: the version texts, the enlarged icon, the links, and
// OK and Esc hiding it.
#include "ui/common/addresses.h"
#include "ui/win32/about_form.h"
#include "win32_test_support.h"

namespace mimozabs::win32test {
namespace {

using win32ui::TAboutForm;
using win32ui::WindowText;

// Each label is checked for its fixed words joined with one field of the record; the title shows
// the product name alone, and the two link labels show constants that do not depend on the record.
TEST(AboutFormTest, TextsComeFromTheVersionRecord) {
  TVersion version;
  version.ProductName = Sj("TVミモザ(BS)プラグイン");
  version.FileVersion = "1.0.0.0";
  version.LegalCopyright = Sj("ブレンウィック");
  TAboutForm about(version, nullptr);
  EXPECT_EQ(WindowText(about.Window()), L"バージョン情報");
  EXPECT_EQ(WindowText(about.LabelTitle), L"TVミモザ(BS)プラグイン");
  EXPECT_EQ(WindowText(about.LabelVersion), L"バージョン 1.0.0.0");
  EXPECT_EQ(WindowText(about.LabelCopyLeft), L"作者 ブレンウィック");
  EXPECT_EQ(WindowText(about.Label3), win32ui::WideFromUtf8(kMakerHomePage));
  EXPECT_EQ(WindowText(about.Label4), win32ui::WideFromUtf8(kSupportBoard));
  RECT client{};
  ::GetClientRect(about.Window(), &client);
  // A client rectangle starts at 0,0, so its right and bottom are the width and height.
  EXPECT_EQ(client.right, 334);
  EXPECT_EQ(client.bottom, 204);
  const RECT ok = PlaceOf(about.BtnCancel);
  // Left, top, right, bottom: a button of 75 x 25, since 202 - 127 = 75 and 194 - 169 = 25.
  const RECT expected{127, 169, 202, 194};
  EXPECT_TRUE(::EqualRect(&ok, &expected));
}

TEST(AboutFormTest, AnEmptyRecordLeavesTheBareWords) {
  TAboutForm about(TVersion{}, nullptr);
  EXPECT_EQ(WindowText(about.LabelTitle), L"");
  // The space after the word stays even with nothing to follow it.
  EXPECT_EQ(WindowText(about.LabelVersion), L"バージョン ");
  EXPECT_EQ(WindowText(about.LabelCopyLeft), L"作者 ");
}

// The icon's 32 x 32 picture stretched to 64 x 64 as a plain copy: every
// pixel becomes a 2 x 2 block, and the corner shows the box's colour.
TEST(AboutFormTest, TheIconIsEnlargedTo64) {
  TAboutForm about(TVersion{}, nullptr);
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  // GetPixel reads the bitmap selected into the memory DC; the previous one is kept so that it can
  // go back before the DC is deleted.
  HGDIOBJ old = ::SelectObject(dc, about.ImageMain());
  EXPECT_EQ(::GetPixel(dc, 0, 0), RGB(240, 251, 255));
  int blocks = 0;
  // Steps of 2 visit each block's top left pixel; the last block starts at 62 and reads up to 63.
  // A smoothing stretch would blend neighbours and lower the count.
  for (int y = 0; y < 64; y += 2) {
    for (int x = 0; x < 64; x += 2) {
      const COLORREF c = ::GetPixel(dc, x, y);
      if (c == ::GetPixel(dc, x + 1, y) && c == ::GetPixel(dc, x, y + 1) && c == ::GetPixel(dc, x + 1, y + 1)) ++blocks;
    }
  }
  EXPECT_EQ(blocks, 32 * 32);
  // A picture of one colour would also give 1024 even blocks, so this pixel must differ from the
  // corner's colour.
  EXPECT_NE(::GetPixel(dc, 32, 40), RGB(240, 251, 255)) << "the folder is drawn";
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
}

TEST(AboutFormTest, LinksOpenTheirAddresses) {
  TAboutForm about(TVersion{}, nullptr);
  std::vector<std::string> opened;
  about.openAddress = [&](const std::string& address) { opened.push_back(address); };
  about.ShowNonModal();
  // A press on the label, as the user makes it.
  for (HWND link : {about.Label3, about.Label4}) {
    ::SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    ::SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  }
  PumpFor(20);
  // Comparing the whole list also requires one call for each press, in the order of the presses.
  EXPECT_EQ(opened, (std::vector<std::string>{kMakerHomePage, kSupportBoard}));
}

TEST(AboutFormTest, OkAndEscapeHideTheBox) {
  TAboutForm about(TVersion{}, nullptr);
  about.ShowNonModal();
  EXPECT_TRUE(about.Visible());
  Click(about.BtnCancel);
  EXPECT_FALSE(about.Visible());
  // Shown again so that Esc has a visible box to hide; otherwise the last visibility check would
  // pass on the work of OK.
  about.ShowNonModal();
  ::PostMessageW(about.BtnCancel, WM_KEYDOWN, VK_ESCAPE, 0);
  // The key was posted, not sent, so it is handled only once the queue is pumped.
  PumpFor(20);
  EXPECT_FALSE(about.Visible());
  EXPECT_NE(about.Window(), nullptr) << "hidden, not gone";
}

}  // namespace
}  // namespace mimozabs::win32test
