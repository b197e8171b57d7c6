// Stand-ins that the window tests of both builds hand the pass controller: a
// recording log, host settings from a map, a sleeper that does not sleep, and
// phases that run a test's script. No toolkit.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/pass_phases.h"
#include "core/host_settings.h"
#include "core/log_sink.h"
#include "platform/sleeper.h"

namespace mimozabs::testing {

class RecordingLog : public LogSink {
 public:
  std::vector<std::string> lines;  // "ERROR " before error lines; Shift-JIS
  bool WriteLine(const std::string& text, bool isError) override {
    lines.push_back(isError ? "ERROR " + text : text);
    return true;
  }
};

class FakeSettings : public HostSettings {
 public:
  std::map<std::string, std::string> values;
  std::string ReadHostSetting(const std::string& key) const override {
    const auto found = values.find(key);
    return found == values.end() ? std::string() : found->second;
  }
  bool DataSetTakesBS(int) const override { return false; }
  int ReadDataSetCount() const override { return 0; }
};

class NoSleep : public Sleeper {
 public:
  void Sleep(std::chrono::milliseconds) override {}
};

// Phases that run a test's script; each records its name first.
class ScriptedPhases : public PassPhases {
 public:
  std::vector<std::string> calls;
  std::map<std::string, std::function<void()>> script;

  void EnsureDefaultConversions() override { Run("defaults"); }
  void PurgeCache() override { Run("purge"); }
  void DownloadCharts() override { Run("download"); }
  void ParseChartPages() override { Run("parse"); }
  void MergeIntoDataSets() override { Run("merge"); }
  void CloseTables() override { calls.push_back("close"); }

 private:
  void Run(const std::string& name) {
    calls.push_back(name);
    const auto found = script.find(name);
    if (found != script.end()) found->second();
  }
};

}  // namespace mimozabs::testing
