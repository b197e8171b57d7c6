// The setup dialog's rules as both builds share them (SetupController), with a
// recording view instead of a toolkit: opening the table and telling when it
// cannot be read, the focus at the start and after every question, the save
// on close and what a failed one leaves, the two address fields, and an error
// that reaches the dialog.
#include "ui/common/setup_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/codec.h"
#include "platform/error_text.h"
#include "platform/held_files.h"
#include "support/file_holder.h"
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
  bool Ask(const std::string& question, DefaultAnswer byDefault) override {
    events.push_back("ask:" + question);
    defaults.push_back(byDefault);
    if (beforeAnswer) beforeAnswer();
    return answers.empty() ? answer : Next();
  }
  void SetSettingsEditable(bool editable) override { events.push_back(editable ? "settings:on" : "settings:off"); }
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

  bool Next() {
    const bool front = answers.front();
    answers.erase(answers.begin());
    return front;
  }

  std::vector<std::string> events;
  std::vector<DefaultAnswer> defaults;  // of each question, in order
  SetupFields fields;
  bool answer = false;
  std::vector<bool> answers;  // taken first, one a question
  std::function<void()> beforeAnswer;  // runs while a question is shown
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

// The dialog refuses what the pass would refuse (one rule,
// fetch/site_address.h), blanks around the address aside.
TEST(SiteBaseRefusal, OnlyABlankOrASchemeAHostAndAPort) {
  const struct {
    const char* address;
    bool accepted;
  } cases[] = {
      {"", true},
      {"  ", true},
      {"https://tvmimoza.example", true},
      {"https://tvmimoza.example/", true},
      {" https://a.b ", true},
      {"HTTP://Listings-1.example", true},
      {"http://localhost", true},
      {"http://127.0.0.1:8080", true},
      // The port's whole range, and no further.
      {"http://host:1", true},
      {"http://host:65535", true},
      {"http://host:65536", false},
      {"http://host:0", false},
      {"http://host:", false},
      {"http://host:123456", false},
      {"http://host:8o", false},
      // An IPv6 host in brackets: its colons are not a port's.
      {"http://[::1]", true},
      {"http://[::1]/", true},
      {"http://[::1]:8080", true},
      {"http://[::1]:8000/", true},
      {"http://[::ffff:127.0.0.1]:80", true},
      {"http://[::1]:", false},
      {"http://[::1]:65536", false},
      {"http://[1]", false},
      {"http://[::g]", false},
      {"http://::1", false},
      // Labels of letters, digits and "-", neither end a "-".
      {"http://a-b.example", true},
      {"http://host-", false},
      {"http://host-.example", false},
      {"http://-host", false},
      {"http://host..example", false},
      {"http://host.", false},
      {"http://.host", false},
      {"http://ho st", false},
      {"http://ホスト", false},
      // Only a scheme, a host and a port.
      {"tvmimoza.example", false},
      {"ftp://tvmimoza.example", false},
      {"file:///C:/x", false},
      {"http://", false},
      {"https://host/path", false},
      {"https://host//", false},
      {"http://user@host", false},
      {"http://user:pw@host", false},
      {"https://host?q", false},
      {"http://host/x?", false},
      {"http://host#top", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SiteBaseRefusal(c.address), c.accepted ? "" : ui_text::kSiteBaseRefused) << c.address;
  }
}

TEST_F(SetupControllerTest, OpensTheTableOnceAndFocusesTheGrid) {
  Rows(kTwoRows);
  Open();
  controller.FormActivate();  // a second activation does nothing
  EXPECT_EQ(view.events, (std::vector<std::string>{"settings:on", "rows", "focus:grid"}));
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
  // Closing saves what changed and asks nothing; the folder stays.
  view.fields.fastMode = false;
  EXPECT_TRUE(controller.FormClose());
  EXPECT_TRUE(view.Of("ask:").empty());
  EXPECT_TRUE(std::filesystem::is_directory(folder / "tvconvert.csv"));
  EXPECT_NE(Ini().find("mimozabs_fast_mode=False"), std::string::npos);
}

// Every question gives the grid the focus back, whatever the answer.
TEST_F(SetupControllerTest, TheGridHasTheFocusAfterEveryQuestion) {
  Rows(kTwoRows);
  WriteFileBytes(folder / "ytk.ini", "[TSetup]\r\nQonConnect_Checked=True\r\n");
  Open();
  for (const bool answer : {false, true}) {
    view.events.clear();
    view.answer = answer;
    view.defaults.clear();
    EXPECT_EQ(controller.ConfirmDelete(1), answer);
    EXPECT_EQ(view.defaults, std::vector<DefaultAnswer>{DefaultAnswer::kYes});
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

// ytk.ini cannot be written (another program holds it, sharing only reading):
// the failure is said with the file's whole path, いいえ (the default) leaves
// the rows as they were and editable; let go, closing saves.
TEST_F(SetupControllerTest, AFailedSettingsWriteIsToldAndLeavesTheRowsEditable) {
  Rows(kTwoRows);
  WriteFileBytes(folder / "ytk.ini", "[TSetup]\r\nmimozabs_fast_mode=True\r\n");
  const HeldFileWait shortWaits({}, {}, 50);
  testing::FileHolder holder(folder / "ytk.ini", testing::Sharing::kRead);
  ASSERT_TRUE(holder.Holding());
  Open();
  controller.Grid().SetCell(0, 1, Sj("BS日本テレビ"));
  view.fields.fastMode = false;
  view.answer = false;
  view.events.clear();
  EXPECT_FALSE(controller.FormClose());
  ASSERT_EQ(view.Of("ask:").size(), 1u);
  EXPECT_EQ(view.defaults, std::vector<DefaultAnswer>{DefaultAnswer::kNo}) << "Enter would close without saving";
  const std::string asked = view.Of("ask:")[0];
  EXPECT_EQ(asked.rfind(std::string("ask:") + ui_text::kSaveFailed, 0), 0u) << asked;
  EXPECT_NE(asked.find(FullPath(folder / "ytk.ini") + ": "), std::string::npos) << asked;
  EXPECT_EQ(asked.find(".."), std::string::npos) << asked;
  EXPECT_EQ(view.events.back(), "focus:grid");
  ASSERT_EQ(controller.Grid().RowCount(), 2);
  EXPECT_EQ(controller.Grid().Cell(0, 1), Sj("BS日本テレビ"));
  EXPECT_TRUE(controller.CanEdit());
  EXPECT_TRUE(controller.Grid().SetCell(1, 1, Sj("BSアサヒ")));
  holder.Release();
  view.events.clear();
  EXPECT_TRUE(controller.FormClose());
  EXPECT_TRUE(view.Of("ask:").empty());
  EXPECT_EQ(ReadFileBytes(folder / "tvconvert.csv"),
            Sj("\"元のTV局名\",\"新しいTV局名\",\r\n\"ＢＳ日テレ\",\"BS日本テレビ\",\r\n\"ＢＳ朝日\",\"BSアサヒ\",\r\n"));
  EXPECT_EQ(Ini(), "[TSetup]\r\nmimozabs_fast_mode=False\r\n");
}

// ytk.ini held by a program that shares nothing: the dialog says so with the
// file's whole path and the reason, shows the defaults, which cannot be
// changed, and writes nothing over the file; the table is still saved.
TEST_F(SetupControllerTest, AnUnreadableSettingsFileIsToldAndNeverWritten) {
  Rows(kTwoRows);
  const std::string ini = "[TSetup]\r\nmimozabs_fast_mode=False\r\nmimozabs_site_base=http://127.0.0.1:8000\r\n"
                          "QonConnect_Checked=False\r\n";
  WriteFileBytes(folder / "ytk.ini", ini);
  const HeldFileWait shortWaits({}, {}, 50);
  testing::FileHolder holder(folder / "ytk.ini", testing::Sharing::kNone);
  ASSERT_TRUE(holder.Holding());
  view.answers = {true, false};  // one retry, still held; then no more
  Open();
  EXPECT_FALSE(controller.SettingsRead());
  ASSERT_EQ(view.Of("ask:").size(), 2u);
  const std::string asked = view.Of("ask:")[0];
  EXPECT_EQ(asked.rfind(std::string("ask:") + ui_text::kSettingsUnreadable + "\n" + FullPath(folder / "ytk.ini") + ": ", 0),
            0u)
      << asked;
  EXPECT_NE(asked.find(ui_text::kRetryReading), std::string::npos) << asked;
  EXPECT_EQ(view.Of("settings:off").size(), 2u);
  EXPECT_TRUE(view.Of("settings:on").empty());
  EXPECT_TRUE(view.fields.fastMode) << "the default, not the file's";
  EXPECT_EQ(view.events.back(), "focus:grid");
  // Not knowing whether the user wants to be asked, the help button asks.
  view.answer = false;
  view.events.clear();
  controller.ButtonHelpClick();
  EXPECT_EQ(view.Of("ask:"), std::vector<std::string>{std::string("ask:") + ui_text::kConnectQuestion});
  // Whatever the fields hold, closing writes none of them; the table is the
  // dialog's own file and is saved.
  view.fields = {false, "not an address", "/"};
  controller.Grid().SetCell(0, 1, Sj("BS日本テレビ"));
  view.events.clear();
  EXPECT_TRUE(controller.FormClose());
  EXPECT_TRUE(view.Of("ask:").empty());
  EXPECT_TRUE(view.Of("tell:").empty());
  holder.Release();
  EXPECT_EQ(Ini(), ini);
  EXPECT_NE(ReadFileBytes(folder / "tvconvert.csv").find(Sj("\"BS日本テレビ\"")), std::string::npos);
}

// A retry once the holder has let go reads the file: its values are shown
// and can be changed, and only the changed one is written.
TEST_F(SetupControllerTest, ARetryAfterTheHolderLetGoReadsTheSettings) {
  WriteFileBytes(folder / "ytk.ini", "[TSetup]\r\nmimozabs_fast_mode=False\r\nmimozabs_site_base=http://127.0.0.1:8000\r\n");
  const HeldFileWait shortWaits({}, {}, 50);
  testing::FileHolder holder(folder / "ytk.ini", testing::Sharing::kNone);
  ASSERT_TRUE(holder.Holding());
  view.answers = {true};
  view.beforeAnswer = [&] { holder.Release(); };
  Open();
  EXPECT_TRUE(controller.SettingsRead());
  EXPECT_EQ(view.Of("ask:").size(), 1u);
  EXPECT_EQ(view.defaults, std::vector<DefaultAnswer>{DefaultAnswer::kYes});
  EXPECT_EQ(view.Of("settings:on").size(), 1u);
  EXPECT_FALSE(view.fields.fastMode);
  EXPECT_EQ(view.fields.siteBase, "http://127.0.0.1:8000");
  view.fields.siteBase = "http://127.0.0.1:9000";
  EXPECT_TRUE(controller.FormClose());
  EXPECT_EQ(Ini(), "[TSetup]\r\nmimozabs_fast_mode=False\r\nmimozabs_site_base=http://127.0.0.1:9000\r\n");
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

// Fields the user left alone are not written into the host's file: without
// a change, closing makes no settings file at all.
TEST_F(SetupControllerTest, UntouchedFieldsStayOutOfTheFile) {
  Open();
  EXPECT_TRUE(controller.FormClose());
  EXPECT_FALSE(std::filesystem::exists(folder / "ytk.ini"));
  view.fields.fastMode = false;
  EXPECT_TRUE(controller.FormClose());
  EXPECT_EQ(Ini(), "[TSetup]\r\nmimozabs_fast_mode=False\r\n");
}

// An XMLTV path that names a folder (by its last character, or one that is
// there, a relative one taken from the program's folder) is refused with a
// message, and nothing is saved.
TEST_F(SetupControllerTest, AnXmltvPathNamingAFolderIsRefused) {
  Open();
  std::filesystem::create_directories(folder / "guides");
  const struct {
    std::string path;
    bool refused;
  } cases[] = {
      {"C:\\番組\\", true}, {"/tmp/guides/", true}, {folder / "guides", true}, {"../guides", true},
      {"..", true},          {" ../guides ", true}, {"../guides/guide.xml", false}, {"guide.xml", false},
  };
  for (const auto& c : cases) {
    view.events.clear();
    view.fields.xmltvFile = c.path;
    const bool closed = controller.FormClose();
    EXPECT_EQ(closed, !c.refused) << c.path;
    if (c.refused) {
      EXPECT_EQ(view.Of("tell:"), std::vector<std::string>{std::string("tell:") + ui_text::kXmltvIsFolder}) << c.path;
      EXPECT_EQ(view.events.back(), "focus:xmltv") << c.path;
      EXPECT_FALSE(std::filesystem::exists(folder / "ytk.ini")) << c.path;
    }
  }
  EXPECT_NE(SjisToUtf8(Ini()).find("mimozabs_xmltv_file=guide.xml\r\n"), std::string::npos) << Ini();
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
