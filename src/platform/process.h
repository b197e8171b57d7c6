// Starting another program and waiting for its end while the window stays
// alive. The program is started from an argument vector (no shell parses
// anything), hidden: its standard streams go to /dev/null. It runs in a
// process group of its own, so that a time limit ends it with its children.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace mimozabs {

struct ProcessRequest {
  // The program (looked up in PATH when it has no "/") and its arguments;
  // arguments[0] is the program.
  std::vector<std::string> arguments;
  // The child's working folder (UTF-8); empty keeps ours.
  std::string working_folder;
  // A file that takes the child's standard output instead of /dev/null: an
  // existing file (one reserved beforehand), emptied, and opened by name in
  // the child without following a symbolic link, so that a name swapped for a
  // link in a shared folder makes the start fail instead of writing through it.
  std::string standard_output;
  // Added to (or replacing in) the inherited environment, each "NAME=value".
  std::vector<std::string> extra_environment;
  // With a standard output file: more bytes than this in it and the child's
  // process group is killed (0: no limit).
  std::uint64_t output_limit = 0;
  // After this long the child's process group is killed.
  std::chrono::milliseconds time_limit{std::chrono::minutes(1)};
  // How often the child is looked at; the pump runs once per look.
  std::chrono::milliseconds poll_interval{100};
  // Called between looks (the window's message pump); may be empty.
  std::function<void()> pump;
};

enum class ProcessEnd {
  kExited,         // the child ended by itself (exit_code tells how)
  kKilledByLimit,  // the time limit ran out; the child's group was killed
  kOutputTooLarge,  // it wrote more than the output limit; its group was killed
  kFailedToStart,  // the program could not be started (error tells why)
};

struct ProcessResult {
  ProcessEnd end = ProcessEnd::kFailedToStart;
  // The exit status when it ended by itself; 128 + the signal number when a
  // signal ended it.
  int exit_code = -1;
  std::error_code error;
};

// Starts the program and waits for its end. Asks the fault seam first
// ("process start"); a failure there reads as a start that failed with EIO.
[[nodiscard]] ProcessResult RunProcess(const ProcessRequest& request);

}  // namespace mimozabs
