// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/portable.h"

namespace mimozabs::testing_support {

// Makes a unique folder on construction and deletes its whole tree on destruction, so whatever a
// test leaves behind goes with it. The stored path keeps its trailing slash, which lets operator/
// and the read and write helpers join a name by plain concatenation.
class ScratchFolder {
 public:
  ScratchFolder() : path_(portable::MakeUniqueFolder() + "/") {}
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(portable::PathOf(path_), ignored);
  }
  // A copy would hold the same path, and whichever object died first would delete the folder under
  // the other.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder, ending in "/".
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(portable::PathOf(path_ + name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(portable::PathOf(path_ + name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string path_;
};

}  // namespace mimozabs::testing_support
