/*
 * Supplies the steps of a program's start: the random wait, the test for the setup argument and
 * the environment of a pass.
 */
#include "ui/common/program_start.h"

#include <chrono>
#include <random>

#include "platform/clock.h"
#include "platform/single_instance.h"
#include "platform/sleeper.h"

namespace mimozabs {

void RandomStartWait() {
  std::mt19937 random(static_cast<std::mt19937::result_type>(SystemClock().Now().time_since_epoch().count()));
  std::uniform_int_distribution<int> millis(0, 999);
  SystemSleeper().Sleep(std::chrono::milliseconds(millis(random)));
}

bool OpensSetup(std::string_view firstArgument) {
  // The whole argument must match, so "/config" or "-c" does not open the setup.
  return firstArgument.size() == 2 && firstArgument[0] == '/' && (firstArgument[1] == 'c' || firstArgument[1] == 'C');
}

PassEnvironment ProgramPassEnvironment(const std::string& programFolder) {
  return PassEnvironment{programFolder, SystemClock(), SystemSleeper(), {}, HoldsSingleInstance()};
}

}  // namespace mimozabs
