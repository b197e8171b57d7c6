// The file helpers of test_child.h, which serve both builds.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/portable.h"
#include "test_child.h"

namespace mimozabs::testing {

// Creates and removes the scratch folder and reads whole files back for tests to compare.
ScratchFolder::ScratchFolder() : path_(portable::MakeUniqueFolder()) {}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The overload taking an error code reports a failed removal there instead of throwing out of a
  // destructor.
  std::filesystem::remove_all(portable::PathOf(path_), ignored);
}

std::string Slurp(const std::string& path) {
  std::ifstream in(portable::PathOf(path), std::ios::binary);
  // A file that cannot be opened yields no characters, so the result is empty.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace mimozabs::testing
