// Helpers of the store tests: a scratch folder, file bytes, a host settings
// stand-in and a progress view that can press stop or skip at a chosen pump.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/host_settings.h"
#include "core/pass_view.h"
#include "support/portable.h"

namespace mimozabs::store_test {

// These helpers let a store test work on real files while the host around the merge is faked. A
// ScratchFolder lives as long as its test and takes its files with it, and the byte helpers read
// and write whole files without newline translation. FakeSettings and FakeView are steered through
// public fields: the test fills them before the run, and the view calls back at each pump, which
// is where a test can change flags in mid-merge.
class ScratchFolder {
 public:
  ScratchFolder() : path_(portable::MakeUniqueFolder("mimozabs-store-")) {}
  ~ScratchFolder() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the same folder a second time, or while the other object still uses it.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder with a trailing "/".
  std::string Path() const { return path_ + "/"; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Names of every file in the folder.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.insert(entry.path().filename().string());
    return names;
  }

 private:
  std::string path_;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  // A missing file reads like an empty one; where the difference matters, ask `Exists` too.
  if (!in) return {};
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

class FakeSettings : public HostSettings {
 public:
  std::set<int> takesBS;
  std::string ReadHostSetting(const std::string&) const override { return {}; }
  bool DataSetTakesBS(int n) const override { return takesBS.count(n) > 0; }
  int ReadDataSetCount() const override { return 0; }
};

class FakeView : public PassView {
 public:
  std::string detail;
  // Every text in order, including the empty one that clears the label, where `detail` keeps just
  // the latest.
  std::vector<std::string> details;
  int pumps = 0;
  std::function<void(int pump)> onPump;

  void SetPhaseText(const std::string&) override {}
  void SetDetailText(const std::string& text) override {
    detail = text;
    details.push_back(text);
  }
  std::string DetailText() const override { return detail; }
  void SetProgressRange(int, int) override {}
  void SetProgressPosition(int) override {}
  void SetButtonEnabled(TransportButton, bool) override {}
  bool ButtonEnabled(TransportButton) const override { return true; }
  void Repaint() override {}
  void ProcessPendingMessages() override {
    // Counted before the callback, so the first pump is number 1.
    ++pumps;
    if (onPump) onPump(pumps);
  }
};

}  // namespace mimozabs::store_test
