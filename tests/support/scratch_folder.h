// A fresh private folder under the temporary folder for one test, removed with
// its content when the test ends; and small file helpers.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/portable.h"

namespace mimozabs::testing {

class TestFolder {
 public:
  TestFolder() : path_(portable::MakeUniqueFolder()) {}
  ~TestFolder() {
    std::error_code ignored;
    std::filesystem::permissions(portable::PathOf(path_), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(portable::PathOf(path_), ignored);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  // The folder's path, without a trailing "/".
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(portable::PathOf(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(portable::PathOf(path), std::ios::binary);
  out << bytes;
}

}  // namespace mimozabs::testing
