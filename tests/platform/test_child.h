// The test binary run again as a child process: when MIMOZABS_TEST_CHILD is set
// at start, the binary does that job instead of running tests (see
// test_child.cpp) and ends.
#pragma once

#include <string>
#include <vector>

#include "platform/process.h"

namespace mimozabs::testing {

// A request that starts this test binary as a child doing `job`, with
// MIMOZABS_TEST_CHILD_OUT=`out` (a file the child writes its findings to) and
// further environment entries.
ProcessRequest ChildRequest(const std::string& job, const std::string& out,
                            std::vector<std::string> environment = {});

// The whole content of a file; empty when it is missing.
std::string Slurp(const std::string& path);

// A fresh private folder under the temporary folder, removed with all its
// content when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  // The folder's path, without a trailing "/".
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace mimozabs::testing
