// Transport handlers at the edges: the window closed during a pause, and a
// pause pressed while a skip is still pending.
#include <gtest/gtest.h>

#include "app/pass_controller.h"
#include "platform/codec.h"
#include "support/fake_view.h"

namespace mimozabs {
namespace {

class NoSettings : public HostSettings {
 public:
  std::string ReadHostSetting(const std::string&) const override { return {}; }
  bool DataSetTakesBS(int) const override { return false; }
  int ReadDataSetCount() const override { return 0; }
};

class Lines : public LogSink {
 public:
  std::vector<std::string> lines;
  bool WriteLine(const std::string& text, bool isError) override {
    lines.push_back(isError ? "ERROR " + text : text);
    return true;
  }
};

class CountingSleeper : public Sleeper {
 public:
  int sleeps = 0;
  void Sleep(std::chrono::milliseconds) override { ++sleeps; }
};

class Phases : public PassPhases {
 public:
  explicit Phases(testing::FakeView& view) : view_(view) {}
  std::vector<std::string> calls;
  std::function<void(const std::string&)> during;
  void EnsureDefaultConversions() override { Run("defaults"); }
  void PurgeCache() override { Run("purge"); }
  void DownloadCharts() override { Run("download"); }
  void ParseChartPages() override { Run("parse"); }
  void MergeIntoDataSets() override { Run("merge"); }
  void CloseTables() override { calls.push_back("close"); }

 private:
  void Run(const std::string& name) {
    calls.push_back(name);
    if (during) during(name);
    for (int i = 0; i < 3; ++i) view_.ProcessPendingMessages();
  }
  testing::FakeView& view_;
};

struct Rig {
  testing::FakeView view;
  PassState state;
  Phases phases{view};
  NoSettings settings;
  Lines log;
  CountingSleeper sleeper;
  PassController controller{PassControllerInputs{view, state, phases, settings, log, sleeper,
                                                 "/host/plugin/", nullptr, nullptr}};
  bool AnyTransportEnabled() const {
    for (auto b : {TransportButton::Play, TransportButton::Pause, TransportButton::Skip,
                   TransportButton::Stop}) {
      if (view.ButtonEnabled(b)) return true;
    }
    return false;
  }
};

TEST(ReviewTransport, ClosingTheWindowDuringAPauseEndsItAndThePassWindsDown) {
  Rig rig;
  bool returned = false;
  rig.phases.during = [&](const std::string& phase) {
    if (phase != "download") return;
    rig.view.At(1, [&] {
      rig.controller.ButtonPauseClick();
      returned = true;
    });
    rig.view.At(4, [&] { rig.controller.FormClose(); });
  };
  rig.controller.FormActivate();

  EXPECT_TRUE(returned);
  EXPECT_EQ(rig.phases.calls, (std::vector<std::string>{"defaults", "purge", "download", "close"}));
  EXPECT_EQ(rig.log.lines, std::vector<std::string>{Sj(u8"TVミモザ(BS)プラグイン")});
  EXPECT_FALSE(rig.AnyTransportEnabled());
}

TEST(ReviewTransport, APauseWhileASkipIsPendingEndsAtOnce) {
  Rig rig;
  rig.phases.during = [&](const std::string& phase) {
    if (phase != "download") return;
    rig.view.At(1, [&] { rig.controller.ButtonSkipClick(); });
    rig.view.At(2, [&] {
      rig.controller.ButtonPauseClick();
      EXPECT_EQ(rig.sleeper.sleeps, 0);
      EXPECT_TRUE(rig.view.ButtonEnabled(TransportButton::Pause));
      EXPECT_FALSE(rig.view.ButtonEnabled(TransportButton::Play));
    });
  };
  rig.controller.FormActivate();
  EXPECT_EQ(rig.phases.calls.back(), "merge");
}

}  // namespace
}  // namespace mimozabs
