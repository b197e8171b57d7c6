#include "app/pass_controller.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "platform/codec.h"
#include "support/fake_view.h"
#include "support/portable.h"

namespace mimozabs {
namespace {

using testing::FakeView;

class FakeSettings : public HostSettings {
 public:
  std::map<std::string, std::string> values;
  int count = 0;
  // When set, every read fails as a settings file that cannot be read does.
  std::string unreadable;
  std::string ReadHostSetting(const std::string& key) const override {
    if (!unreadable.empty()) throw std::runtime_error(unreadable);
    auto found = values.find(key);
    return found == values.end() ? std::string() : found->second;
  }
  bool DataSetTakesBS(int) const override { return false; }
  int ReadDataSetCount() const override { return count; }
};

class RecordingLog : public LogSink {
 public:
  std::vector<std::string> lines;
  bool WriteLine(const std::string& text, bool isError) override {
    lines.push_back(isError ? "ERROR " + text : text);
    return true;
  }
};

class NoSleep : public Sleeper {
 public:
  int sleeps = 0;
  void Sleep(std::chrono::milliseconds) override { ++sleeps; }
};

// Phases that record their calls and pump a few times, like the real ones.
class FakePhases : public PassPhases {
 public:
  FakePhases(FakeView& view, PassState& state) : view_(view), state_(state) {}
  std::vector<std::string> calls;
  std::function<void(const std::string&)> during;

  void EnsureDefaultConversions() override { Run("defaults"); }
  void PurgeCache() override { Run("purge"); }
  void DownloadCharts() override {
    state_.FetchedPages = {"/cache/mimozabs1010505.html", "/cache/mimozabs2010505.html"};
    Run("download");
  }
  void ParseChartPages() override { Run("parse"); }
  void MergeIntoDataSets() override { Run("merge"); }
  void CloseTables() override { calls.push_back("close"); }

 private:
  void Run(const std::string& name) {
    calls.push_back(name);
    if (during) during(name);
    for (int i = 0; i < 3; ++i) view_.ProcessPendingMessages();
  }
  FakeView& view_;
  PassState& state_;
};

struct Harness {
  FakeView view;
  PassState state;
  FakePhases phases{view, state};
  FakeSettings settings;
  RecordingLog log;
  NoSleep sleeper;
  std::vector<std::string> deleted;
  std::string logPath;
  PassController controller{PassControllerInputs{
      view, state, phases, settings, log, sleeper, "/host/plugin/",
      [this](const std::string& path) { logPath = path; },
      [this](const std::string& path) {
        deleted.push_back(path);
        return true;
      }}};

  bool Enabled(TransportButton b) const { return view.ButtonEnabled(b); }
  bool AnyTransportEnabled() const {
    return Enabled(TransportButton::Play) || Enabled(TransportButton::Pause) ||
           Enabled(TransportButton::Skip) || Enabled(TransportButton::Stop);
  }
};

TEST(PassControllerTest, RunsThePhasesInOrderAndEndsWithEveryButtonDisabled) {
  Harness h;
  h.settings.values["DataDir_Text"] = "/data/tv/";
  h.settings.count = 2;
  h.controller.FormActivate();

  EXPECT_EQ(h.phases.calls,
            (std::vector<std::string>{"defaults", "purge", "download", "parse", "merge"}));
  EXPECT_EQ(h.view.phases, (std::vector<std::string>{Sj("番組表をダウンロード中"),
                                                     Sj("番組表を作成中"), Sj("終了処理中")}));
  EXPECT_EQ(h.view.positions, (std::vector<int>{0, 50, 100}));
  EXPECT_EQ(h.state.DataDir, "/data/tv");
  EXPECT_EQ(h.state.DataSetCount, 2);
  EXPECT_EQ(h.logPath, "/host/plugin/" + portable::NativeSeparators("../ytk.log"));
  EXPECT_EQ(h.log.lines, std::vector<std::string>{Sj("TVミモザ(BS)プラグイン")});
  EXPECT_TRUE(h.deleted.empty());
  EXPECT_FALSE(h.AnyTransportEnabled());
  EXPECT_EQ(h.view.repaints, 1);
}

// The settings file cannot be read at the first read: the log is switched
// on for the one error line, and no phase runs.
TEST(PassControllerTest, SettingsThatCannotBeReadEndThePassBeforeAnyPhase) {
  Harness h;
  h.settings.unreadable = "ytk.ini: held";
  h.controller.FormActivate();
  EXPECT_TRUE(h.phases.calls.empty());
  EXPECT_EQ(h.logPath, "/host/plugin/" + portable::NativeSeparators("../ytk.log"));
  EXPECT_EQ(h.log.lines, std::vector<std::string>{"ERROR ytk.ini: held"});
}

TEST(PassControllerTest, ASecondActivationStartsNothing) {
  Harness h;
  h.controller.FormActivate();
  h.phases.calls.clear();
  h.controller.FormActivate();
  EXPECT_TRUE(h.phases.calls.empty());
}

TEST(PassControllerTest, StopDuringTheDownloadSkipsParseAndMergeAndDeletesTheFetchedPages) {
  Harness h;
  h.phases.during = [&](const std::string& phase) {
    if (phase == "download") h.view.At(1, [&] { h.controller.ButtonStopClick(); });
  };
  h.controller.FormActivate();

  EXPECT_EQ(h.phases.calls, (std::vector<std::string>{"defaults", "purge", "download"}));
  EXPECT_EQ(h.view.phases.back(), Sj("終了処理中"));
  EXPECT_EQ(h.deleted, h.state.FetchedPages);
  EXPECT_EQ(h.log.lines.back(), Sj("停止ボタン押下"));
  EXPECT_FALSE(h.AnyTransportEnabled());
}

TEST(PassControllerTest, ClosingTheWindowStopsWithoutALogLineAndClosesTheTables) {
  Harness h;
  h.phases.during = [&](const std::string& phase) {
    if (phase == "download") h.view.At(1, [&] { h.controller.FormClose(); });
  };
  h.controller.FormActivate();

  EXPECT_EQ(h.phases.calls, (std::vector<std::string>{"defaults", "purge", "download", "close"}));
  EXPECT_EQ(h.deleted, h.state.FetchedPages);
  EXPECT_EQ(h.log.lines, std::vector<std::string>{Sj("TVミモザ(BS)プラグイン")});
}

TEST(PassControllerTest, AnErrorInAPhaseIsLoggedAndEndsThePassWithoutTheCleanUp) {
  Harness h;
  h.phases.during = [&](const std::string& phase) {
    if (phase == "merge") throw std::runtime_error("disk full");
  };
  h.controller.FormActivate();

  EXPECT_EQ(h.log.lines.back(), "ERROR disk full");
  EXPECT_EQ(h.view.phases.back(), Sj("番組表を作成中"));
  EXPECT_TRUE(h.deleted.empty());
  EXPECT_FALSE(h.AnyTransportEnabled());
}

TEST(PassControllerTest, PauseHoldsThePassUntilResumed) {
  Harness h;
  int pumpsWhilePaused = 0;
  h.phases.during = [&](const std::string& phase) {
    if (phase != "parse") return;
    h.view.At(1, [&] {
      h.controller.ButtonPauseClick();  // returns only when the pause ends
    });
    h.view.At(2, [&] {
      EXPECT_TRUE(h.Enabled(TransportButton::Play));
      EXPECT_FALSE(h.Enabled(TransportButton::Pause));
      h.view.onPump = [&] {
        if (++pumpsWhilePaused < 20) return;
        // Still held inside the parse phase when resumed.
        EXPECT_EQ(h.phases.calls.back(), "parse");
        h.controller.ButtonPlayClick();
        h.view.onPump = nullptr;
      };
    });
  };
  h.controller.FormActivate();

  EXPECT_EQ(pumpsWhilePaused, 20);
  EXPECT_GE(h.sleeper.sleeps, 19);
  EXPECT_FALSE(h.Enabled(TransportButton::Play));
  EXPECT_EQ(h.phases.calls.back(), "merge");
}

struct PauseEnding {
  const char* name;
  std::function<void(PassController&)> press;
  bool pauseEnabledAfter;
  bool stopped;
};

class PauseEndTest : public ::testing::TestWithParam<PauseEnding> {};

TEST_P(PauseEndTest, ButtonStatesAfterThePauseEnds) {
  const PauseEnding& ending = GetParam();
  Harness h;
  bool checked = false;
  h.phases.during = [&](const std::string& phase) {
    if (phase != "download") return;
    h.view.At(1, [&] {
      h.controller.ButtonPauseClick();
      EXPECT_EQ(h.Enabled(TransportButton::Pause), ending.pauseEnabledAfter);
      EXPECT_FALSE(h.Enabled(TransportButton::Play));
      EXPECT_EQ(h.Enabled(TransportButton::Stop), !ending.stopped);
      checked = true;
    });
    h.view.At(3, [&] { ending.press(h.controller); });
  };
  h.controller.FormActivate();
  EXPECT_TRUE(checked);
  EXPECT_EQ(h.state.Flags.StopRequested, ending.stopped);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, PauseEndTest,
    ::testing::Values(
        PauseEnding{"Resume", [](PassController& c) { c.ButtonPlayClick(); }, true, false},
        PauseEnding{"Skip", [](PassController& c) { c.ButtonSkipClick(); }, true, false},
        PauseEnding{"Stop", [](PassController& c) { c.ButtonStopClick(); }, false, true}),
    [](const ::testing::TestParamInfo<PauseEnding>& p) { return std::string(p.param.name); });

TEST(PassControllerTest, EverySkipIsLoggedButTheLabelGetsTheMarkOnce) {
  Harness h;
  h.view.SetDetailText(Sj("  01月05日(金)をダウンロード中..."));
  for (int i = 0; i < 3; ++i) h.controller.ButtonSkipClick();
  EXPECT_EQ(h.view.DetailText(), Sj("  01月05日(金)をダウンロード中...スキップ..."));
  EXPECT_EQ(h.log.lines, std::vector<std::string>(3, Sj("スキップボタン押下")));
  EXPECT_TRUE(h.state.Flags.SkipRequested);
  EXPECT_TRUE(h.Enabled(TransportButton::Stop));
}

TEST(PassControllerTest, TheSkipMarkIsFoundOnlyAtACharacterStart) {
  Harness h;
  // After the lead byte 0x81 the bytes of "スキップ..." start inside a character.
  const std::string detail = "\x81" + Sj("スキップ...");
  h.view.SetDetailText(detail);
  h.controller.ButtonSkipClick();
  EXPECT_EQ(h.view.DetailText(), detail + Sj("スキップ..."));
}

struct FolderCase {
  const char* setting;  // UTF-8
  const char* expected;
};

class DataFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(DataFolderTest, FromSetting) {
  EXPECT_EQ(DataFolderFromSetting(Sj(GetParam().setting), "/host/plugin/"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DataFolderTest,
                         ::testing::Values(FolderCase{"", "/host/plugin/.."},
                                           FolderCase{"/data/tv/", "/data/tv"},
                                           FolderCase{"/data/tv//", "/data/tv/"},
                                           FolderCase{"/data/tv", "/data/tv"},
                                           FolderCase{"/", "/"},
                                           FolderCase{"../data/", "/host/plugin/../data"},
                                           FolderCase{"/data/番組表", "/data/番組表"},
                                           FolderCase{"/data/番組表/", "/data/番組表"}));

// "ソ" is 83 5C in Shift-JIS: its trail byte is the code of "\" and never
// taken for a separator.
#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(Windows, DataFolderTest,
                         ::testing::Values(FolderCase{"C:\\ソ", "C:\\ソ"},
                                           FolderCase{"C:\\ソ\\", "C:\\ソ"},
                                           FolderCase{"C:\\ソ\\\\", "C:\\ソ\\"},
                                           FolderCase{"D:/tv/", "D:/tv"},
                                           FolderCase{"C:\\", "C:\\"},
                                           FolderCase{"\\\\nas\\tv\\番組表\\", "\\\\nas\\tv\\番組表"},
                                           FolderCase{"data\\ソ\\", "/host/plugin/data\\ソ"}));
#else
INSTANTIATE_TEST_SUITE_P(Linux, DataFolderTest,
                         ::testing::Values(FolderCase{"/data/ソ", "/data/ソ"},
                                           FolderCase{"/data/ソ/", "/data/ソ"},
                                           FolderCase{"C:\\ソ", "/host/plugin/C:\\ソ"},
                                           FolderCase{"C:\\ソ\\", "/host/plugin/C:\\ソ\\"}));
#endif

}  // namespace
}  // namespace mimozabs
