// mimozabs-inspect: the maintainers' command line over the engine.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "command.h"
#include "platform/console.h"

namespace mimozabs::inspect {
namespace {

struct Entry {
  std::string usage;
  CommandFunction run;
};

std::map<std::string, Entry>& Registry() {
  static std::map<std::string, Entry> registry;
  return registry;
}

int Usage() {
  std::fprintf(stderr, "usage: mimozabs-inspect COMMAND ARGS...\n");
  for (const auto& [name, entry] : Registry()) {
    std::fprintf(stderr, "  mimozabs-inspect %s %s\n", name.c_str(), entry.usage.c_str());
  }
  return 2;
}

}  // namespace

InspectCommand::InspectCommand(std::string name, std::string usage, CommandFunction run) {
  Registry()[std::move(name)] = Entry{std::move(usage), std::move(run)};
}

}  // namespace mimozabs::inspect

int main(int argc, char** argv) {
  using namespace mimozabs::inspect;
  // The output is bytes (Shift-JIS or UTF-8 text with "\n" line ends), the
  // same on every system.
  mimozabs::UseBinaryStandardStreams();
  std::vector<std::string> arguments = mimozabs::CommandLineArguments(argc, argv);
  if (arguments.empty()) return Usage();
  const auto found = Registry().find(arguments.front());
  if (found == Registry().end()) {
    std::fprintf(stderr, "mimozabs-inspect: unknown command '%s'\n", arguments.front().c_str());
    return Usage();
  }
  arguments.erase(arguments.begin());
  return found->second.run(arguments);
}
