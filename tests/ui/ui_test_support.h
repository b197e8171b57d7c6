// Shared pieces of the window tests: a recording log, host settings and
// phases that a test scripts, a sleeper that does not sleep, and the main
// function that runs test objects under the plug-in's application object with
// a private settings folder.
#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/pass_phases.h"
#include "core/host_settings.h"
#include "core/log_sink.h"
#include "platform/sleeper.h"
#include "ui/qt/plugin_application.h"

namespace mimozabs::uitest {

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

template <typename Test>
int RunOne(int argc, char** argv) {
  Test test;
  return QTest::qExec(&test, argc, argv) != 0 ? 1 : 0;
}

// Runs the test objects in order under a PluginApplication made as the
// program makes it, whose settings store lies in a fresh folder; the exit
// code counts the failed objects.
template <typename... Tests>
int RunTests(int argc, char** argv) {
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  QTemporaryDir runtime;  // private (0700), as the toolkit wants it
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  PluginApplication app(argc, argv);
  return (RunOne<Tests>(argc, argv) + ...);
}

}  // namespace mimozabs::uitest
