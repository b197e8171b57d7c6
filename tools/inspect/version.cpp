// mimozabs-inspect version FILE: the version texts of a program file, as the
// log and the about box read them. A file that cannot be read gives empty
// fields.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "platform/codec.h"
#include "platform/version.h"

namespace mimozabs::inspect {
namespace {

int Run(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: mimozabs-inspect version FILE\n");
    return 2;
  }
  const TVersion version = ReadVersion(args[0]);
  for (const VersionField& field : VersionFields()) {
    std::printf("%s=%s\n", field.name, SjisToUtf8(version.*field.member).c_str());
  }
  return 0;
}

const InspectCommand kCommand("version", "FILE", Run);

}  // namespace
}  // namespace mimozabs::inspect
