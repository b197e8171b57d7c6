// The setting of a whole pass in a test: a temporary host folder with the
// program's folder and a temp folder in it (TEMP pointing there), the sample
// listings site, a clock fixed on Tuesday 22 December 2026, 10:00 that moves
// only when the pass waits, and a scripted view. The test is skipped when
// the site does not start.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "support/fake_time.h"
#include "support/fake_view.h"
#include "support/portable.h"
#include "support/sample_site.h"
#include "support/scratch_folder.h"

namespace mimozabs::testing {

class PassHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!site.Available()) GTEST_SKIP() << "the sample site did not start";
    std::filesystem::create_directories(portable::PathOf(plugin));
    std::filesystem::create_directories(portable::PathOf(temp));
    temp_setting.emplace("temp", temp);
  }
  void TearDown() override { temp_setting.reset(); }

  SampleSite site;
  TestFolder host;
  // The program's folder as the system writes paths ("\" on Windows).
  std::string plugin = portable::NativeSeparators(host / "plugin");
  std::string temp = host / "temp";
  std::optional<portable::ScopedEnvironment> temp_setting;
  FixedClock clock{std::chrono::local_days{std::chrono::year{2026} / std::chrono::December / 22} +
                   std::chrono::hours{10}};
  SteppingSleeper sleeper{clock};
  FakeView view;
};

}  // namespace mimozabs::testing
