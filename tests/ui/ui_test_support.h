// Shared pieces of the window tests: a recording log, host settings and
// phases that a test scripts, a sleeper that does not sleep, and the main
// function that runs test objects under the plug-in's application object with
// a private settings folder.
#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "support/pass_fakes.h"
#include "ui/qt/plugin_application.h"

namespace mimozabs::uitest {

// The stand-ins that the Win32 window tests use too.
using testing::FakeSettings;
using testing::NoSleep;
using testing::RecordingLog;
using testing::ScriptedPhases;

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
