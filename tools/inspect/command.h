// Sub-commands of mimozabs-inspect. Each sub-command lives in a file of its own
// and registers itself with a static InspectCommand.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace mimozabs::inspect {

// Runs with the arguments after the sub-command's name; returns the exit code.
using CommandFunction = std::function<int(const std::vector<std::string>& args)>;

struct InspectCommand {
  InspectCommand(std::string name, std::string usage, CommandFunction run);
};

}  // namespace mimozabs::inspect
