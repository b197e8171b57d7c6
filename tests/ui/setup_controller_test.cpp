// The setup dialog's rules as both builds share them (SetupController), with a
// recording view instead of a toolkit: opening the table and telling when it
// cannot be read, the focus at the start and after every question, the save
// on close and what a failed one leaves, the two address fields, and an error
// that reaches the dialog.
#include "ui/common/setup_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/codec.h"
#include "support/pass_fakes.h"
#include "support/scratch_folder.h"
#include "ui/common/addresses.h"
#include "ui/common/window_texts.h"

namespace mimozabs {
namespace {

using testing::ReadFileBytes;
using testing::RecordingLog;
using testing::TestFolder;
using testing::WriteFileBytes;

// What the dialog was told to do, in order.
class RecordingView : public SetupView {
 public:
  bool Ask(const std::string& question) override {
    events.push_back("ask:" + question);
    return answer;
  }
  void Tell(const std::string& message) override { events.push_back("tell:" + message); }
  void ShowRows() override { events.push_back("rows"); }
  void SetGridReadOnly() override { events.push_back("read-only"); }
  void FocusOn(SetupFocus where) override {
    events.push_back(where == SetupFocus::Grid ? "focus:grid" : where == SetupFocus::SiteBase ? "focus:site" : "focus:xmltv");
  }
  SetupFields Fields() const override { return fields; }
  void SetFields(const SetupFields& shown) override { fields = shown; }
  void PostGridEdits() override { events.push_back("post"); }
  void OpenAddress(const std::string& address) override { events.push_back("open:" + address); }
  void CloseNow() override { events.push_back("close-now"); }

  // The events that start with `kind`.
  std::vector<std::string> Of(const std::string& kind) const {
    std::vector<std::string> out;
    for (const std::string& e : events) {
      if (e.rfind(kind, 0) == 0) out.push_back(e);
    }
    return out;
  }

  std::vector<std::string> events;
  SetupFields fields;
  bool answer = false;
};

const char* const kTwoRows =
    "\"元のTV局名\",\"新しいTV局名\",\r\n\"ＢＳ日テレ\",\"BS日テレ\",\r\n\"ＢＳ朝日\",\"BS朝日\",\r\n";

class SetupControllerTest : public ::testing::Test {
 protected:
  SetupControllerTest() { std::filesystem::create_directories(folder / "plugin"); }

  std::string Ini() const { return ReadFileBytes(folder / "ytk.ini"); }
  void Rows(const std::string& utf8) { WriteFileBytes(folder / "tvconvert.csv", Sj(utf8)); }

  // The dialog made and activated as it opens.
  SetupController& Open() {
    controller.FormCreate();
    controller.FormActivate();
    return controller;
  }

  TestFolder folder;
  RecordingView view;
  RecordingLog log;
  int logsStarted = 0;
  SetupController controller{folder / "plugin", view, [this]() -> LogSink* {
                               ++logsStarted;
                               return &log;
                             }};
};

TEST(SiteBaseRefusal, OnlyABlankOrASchemeAndAHost) {
  const char* const accepted[] = {"", "  ", "https://tvmimoza.example", "https://tvmimoza.example/",
                                  "http://127.0.0.1:8080", "HTTP://Listings-1.example", " https://a.b ",
                                  "http://[::1]:8000/", "http://localhost"};
  for (const char* address : accepted) EXPECT_EQ(SiteBaseRefusal(address), "") << address;
  const char* const refused[] = {"tvmimoza.example", "ftp://tvmimoza.example", "http://", "https://host/path",
                                 "http://host:0", "http://host:65536", "http://host:", "http://ho st",
                                 "http://user@host", "http://-host", "http://host..example", "http://host.",
                                 "https://host?q", "file:///C:/x", "http://ホスト"};
  for (const char* address : refused) {
    EXPECT_EQ(SiteBaseRefusal(address), ui_text::kSiteBaseRefused) << address;
  }
}

TEST_F(SetupControllerTest, OpensTheTableOnceAndFocusesTheGrid) {
  Rows(kTwoRows);
  Open();
  controller.FormActivate();  // a second activation does nothing
  EXPECT_EQ(view.events, (std::vector<std::string>{"rows", "focus:grid"}));
  EXPECT_EQ(controller.Grid().RowCount(), 2);
  EXPECT_TRUE(controller.CanEdit());
}

// An unreadable table is told, naming the file and the reason, and nothing
// in the grid can be changed, so that closing cannot lose what the file holds.
TEST_F(SetupControllerTest, AnUnreadableTableIsToldAndTheGridIsReadOnly) {
  std::filesystem::create_directories(folder / "tvconvert.csv");
  Open();
  ASSERT_EQ(view.Of("tell:").size(), 1u);
  const std::string told = view.Of("tell:")[0];
  EXPECT_NE(told.find(ui_text::kTableUnreadable), std::string::npos) << told;
  EXPECT_NE(told.find("tvconvert.csv"), std::string::npos) << told;
  EXPECT_EQ(view.events.back(), "focus:grid") << "the grid has the focus after the message";
  EXPECT_EQ(view.Of("read-only").size(), 1u);
  EXPECT_FALSE(controller.CanEdit());
  EXPECT_FALSE(controller.ConfirmDelete(0));
  EXPECT_TRUE(view.Of("ask:").empty());
  // Closing saves the settings and asks nothing; the folder stays.
  EXPECT_TRUE(controller.FormClose());
  EXPECT_TRUE(view.Of("ask:").empty());
  EXPECT_TRUE(std::filesystem::is_directory(folder / "tvconvert.csv"));
  EXPECT_NE(Ini().find("mimozabs_fast_mode=True"), std::string::npos);
}

// Every question gives the grid the focus back, whatever the answer.
TEST_F(SetupControllerTest, TheGridHasTheFocusAfterEveryQuestion) {
  Rows(kTwoRows);
  WriteFileBytes(folder / "ytk.ini", "[TSetup]\r\nQonConnect_Checked=True\r\n");
  Open();
  for (const bool answer : {false, true}) {
    view.events.clear();
    view.answer = answer;
    EXPECT_EQ(controller.ConfirmDelete(1), answer);
    EXPECT_EQ(view.events, (std::vector<std::string>{std::string("ask:") + ui_text::kDeleteQuestion, "focus:grid"}));
    view.events.clear();
    controller.ButtonHelpClick();
    std::vector<std::string> expected{std::string("ask:") + ui_text::kConnectQuestion, "focus:grid"};
    if (answer) expected.push_back(std::string("open:") + kHelpPage);
    EXPECT_EQ(view.events, expected);
  }
  // A new row not yet posted goes without a question.
  view.events.clear();
  const int row = controller.Grid().AppendRow();
  EXPECT_TRUE(controller.ConfirmDelete(row));
  EXPECT_TRUE(view.events.empty());
}

// ytk.ini cannot be written (here a folder stands in its place; a held file
// on Windows is the same to the dialog): the failure is said, and いいえ
// leaves the rows as they were and editable; written later, closing saves.
TEST_F(SetupControllerTest, AFailedSettingsWriteIsToldAndLeavesTheRowsEditable) {
  Rows(kTwoRows);
  std::filesystem::create_directories(folder / "ytk.ini");
  Open();
  controller.Grid().SetCell(0, 1, Sj("BS日本テレビ"));
  view.answer = false;
  view.events.clear();
  EXPECT_FALSE(controller.FormClose());
  ASSERT_EQ(view.Of("ask:").size(), 1u);
  const std::string asked = view.Of("ask:")[0];
  EXPECT_EQ(asked.rfind(std::string("ask:") + ui_text::kSaveFailed, 0), 0u) << asked;
  EXPECT_NE(asked.find("ytk.ini"), std::string::npos) << asked;
  EXPECT_EQ(view.events.back(), "focus:grid");
  ASSERT_EQ(controller.Grid().RowCount(), 2);
  EXPECT_EQ(controller.Grid().Cell(0, 1), Sj("BS日本テレビ"));
  EXPECT_TRUE(controller.CanEdit());
  EXPECT_TRUE(controller.Grid().SetCell(1, 1, Sj("BSアサヒ")));
  std::filesystem::remove(folder / "ytk.ini");
  view.events.clear();
  EXPECT_TRUE(controller.FormClose());
  EXPECT_TRUE(view.Of("ask:").empty());
  EXPECT_EQ(ReadFileBytes(folder / "tvconvert.csv"),
            Sj("\"元のTV局名\",\"新しいTV局名\",\r\n\"ＢＳ日テレ\",\"BS日本テレビ\",\r\n\"ＢＳ朝日\",\"BSアサヒ\",\r\n"));
  EXPECT_NE(Ini().find("mimozabs_fast_mode=True"), std::string::npos);
}

TEST_F(SetupControllerTest, AFailedSaveAnsweredYesCloses) {
  Rows(kTwoRows);
  std::filesystem::create_directories(folder / "tvconvert.$$$");  // the table's new file cannot be made
  Open();
  view.answer = true;
  EXPECT_TRUE(controller.FormClose());
  EXPECT_EQ(view.Of("ask:").size(), 1u);
  EXPECT_EQ(ReadFileBytes(folder / "tvconvert.csv"), Sj(kTwoRows));
}

TEST_F(SetupControllerTest, TheAddressFieldsComeFromAndGoToTheSettings) {
  WriteFileBytes(folder / "ytk.ini", Sj("[TSetup]\r\nmimozabs_site_base=http://127.0.0.1:8000\r\n"
                                        "mimozabs_xmltv_file=C:\\番組\\guide.xml\r\nmimozabs_fast_mode=False\r\n"));
  Open();
  EXPECT_FALSE(view.fields.fastMode);
  EXPECT_EQ(view.fields.siteBase, "http://127.0.0.1:8000");
  EXPECT_EQ(view.fields.xmltvFile, "C:\\番組\\guide.xml");
  // Refused: nothing is saved, the field has the focus.
  view.fields.siteBase = "tvmimoza.example";
  EXPECT_FALSE(controller.FormClose());
  EXPECT_EQ(view.Of("tell:"), (std::vector<std::string>{std::string("tell:") + ui_text::kSiteBaseRefused}));
  EXPECT_EQ(view.events.back(), "focus:site");
  EXPECT_FALSE(std::filesystem::exists(folder / "tvconvert.csv"));
  view.fields.siteBase = " https://listings.example/ ";
  view.fields.xmltvFile = "/tmp/\xF0\x9F\x93\xBA.xml";  // a character Shift-JIS does not have
  EXPECT_FALSE(controller.FormClose());
  EXPECT_EQ(view.events.back(), "focus:xmltv");
  view.fields.xmltvFile = "";
  view.fields.fastMode = true;
  EXPECT_TRUE(controller.FormClose());
  const std::string ini = SjisToUtf8(Ini());
  EXPECT_NE(ini.find("mimozabs_site_base=https://listings.example/\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("mimozabs_xmltv_file=\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("mimozabs_fast_mode=True\r\n"), std::string::npos) << ini;
}

// Fields the user left alone are not written into the host's file.
TEST_F(SetupControllerTest, UntouchedAddressFieldsStayOutOfTheFile) {
  Open();
  EXPECT_TRUE(controller.FormClose());
  EXPECT_EQ(Ini(), "[TSetup]\r\nmimozabs_fast_mode=True\r\n");
}

// An error at the dialog's boundary: the rows are saved, the error is logged
// (the log switched on once) and shown once, and the dialog closes.
TEST_F(SetupControllerTest, AnErrorSavesTheRowsIsLoggedAndShownOnce) {
  Rows(kTwoRows);
  Open();
  controller.Grid().SetCell(1, 1, Sj("BS朝日2"));
  for (const char* what : {"first failure", "second failure"}) {
    try {
      throw std::runtime_error(what);
    } catch (...) {
      controller.HandleCurrentError();
    }
  }
  EXPECT_EQ(logsStarted, 1);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"ERROR first failure", "ERROR second failure"}));
  ASSERT_EQ(view.Of("tell:").size(), 1u);
  EXPECT_NE(view.Of("tell:")[0].find("first failure"), std::string::npos);
  EXPECT_EQ(view.Of("close-now").size(), 1u);
  EXPECT_NE(ReadFileBytes(folder / "tvconvert.csv").find(Sj("\"BS朝日2\"")), std::string::npos);
  EXPECT_TRUE(controller.FormClose()) << "saved already: the window goes without questions";
  EXPECT_TRUE(view.Of("ask:").empty());
}

}  // namespace
}  // namespace mimozabs
