// The Windows services that have no Linux twin to share a test with: the
// named mutex across two processes, the temporary folder's variables, wide
// environment values, Japanese names and planted reparse points.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/program_path.h"
#include "platform/single_instance.h"
#include "platform/temp_files.h"
#include "support/portable.h"
#include "test_child.h"

namespace mimozabs {
namespace {

constexpr const char* kChildVariable = "MIMOZABS_TEST_MUTEX_CHILD";

// A child started by the mutex test: takes the mark and writes what it got.
[[maybe_unused]] const bool kIsMutexChild = [] {
  const char* out = std::getenv(kChildVariable);
  if (out == nullptr) return false;
  const bool held = CheckSingleInstance("mimozabs-test-mutex");
  std::ofstream(out) << (held ? "held" : "refused");
  std::_Exit(0);
}();

// Runs this program as a mutex child and returns what it wrote.
std::string RunMutexChild(const std::string& out) {
  portable::SetEnvironment(kChildVariable, out.c_str());
  std::wstring command = L"\"" + portable::PathOf(ProgramFilePath()).wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        nullptr, &startup, &process);
  portable::SetEnvironment(kChildVariable, nullptr);
  if (!started) return "not started";
  ::WaitForSingleObject(process.hProcess, 30000);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return testing::Slurp(out);
}

TEST(Win32SingleInstanceTest, TheNamedMutexKeepsASecondProcessOut) {
  testing::ScratchFolder dir;
  ASSERT_TRUE(CheckSingleInstance("mimozabs-test-mutex"));
  EXPECT_FALSE(CheckSingleInstance("mimozabs-test-mutex"));  // held already by us
  EXPECT_EQ(RunMutexChild(dir / "first.txt"), "refused");
  ReleaseSingleInstance();
  EXPECT_EQ(RunMutexChild(dir / "second.txt"), "held");  // its mark went with it
  EXPECT_FALSE(CheckSingleInstance(""));
  EXPECT_FALSE(CheckSingleInstance("Global\\mimozabs"));
}

TEST(Win32TempFolderTest, TempTheSameNameThenTmpThenTheSystemFolder) {
  // Windows names are not case-sensitive: "temp" and "TEMP" are one variable.
  const auto saved_temp = GetEnvironmentVariable("TEMP");
  const auto saved_tmp = GetEnvironmentVariable("TMP");
  portable::SetEnvironment("TEMP", "C:\\tv temp");
  EXPECT_EQ(GetTempFolder(), "C:\\tv temp\\");
  portable::SetEnvironment("TEMP", "  ");
  portable::SetEnvironment("TMP", "D:/tmp/");
  EXPECT_EQ(GetTempFolder(), "D:/tmp/");
  portable::SetEnvironment("TMP", nullptr);
  portable::SetEnvironment("TEMP", nullptr);
  const std::string system = GetTempFolder();
  EXPECT_TRUE(IsAbsolutePath(system)) << system;
  EXPECT_EQ(system.back(), '\\');
  portable::SetEnvironment("TEMP", saved_temp ? saved_temp->c_str() : nullptr);
  portable::SetEnvironment("TMP", saved_tmp ? saved_tmp->c_str() : nullptr);
}

TEST(Win32EnvironmentTest, ValuesComeAsUtf8) {
  portable::SetEnvironment("MIMOZABS_TEST_VALUE", "C:\\テレビ\\ソ表");
  EXPECT_EQ(GetEnvironmentVariable("MIMOZABS_TEST_VALUE"), std::optional<std::string>("C:\\テレビ\\ソ表"));
  portable::SetEnvironment("MIMOZABS_TEST_VALUE", "");
  EXPECT_EQ(GetEnvironmentVariable("MIMOZABS_TEST_VALUE"), std::optional<std::string>(""));
  portable::SetEnvironment("MIMOZABS_TEST_VALUE", nullptr);
  EXPECT_FALSE(GetEnvironmentVariable("MIMOZABS_TEST_VALUE"));
}

TEST(Win32FilesTest, JapaneseNamesWithTheTrailByteOfABackslash) {
  testing::ScratchFolder dir;
  // "ソ" is 83 5C in code page 932; the path is UTF-8 and goes to the system as UTF-16.
  const std::string folder = dir.path() + "\\ソ表";
  ASSERT_FALSE(CreateFolders(folder + "\\Cache\\BSD"));
  Result<File> file = File::CreateExclusive(folder + "\\Cache\\BSD\\ソ.html");
  ASSERT_TRUE(file);
  ASSERT_FALSE(file->WriteAll("page"));
  ASSERT_FALSE(file->Sync());
  ASSERT_FALSE(file->Close());
  EXPECT_EQ(File::CreateExclusive(folder + "/Cache/BSD/ソ.html").error(), std::errc::file_exists);
  EXPECT_EQ(ListFiles(folder + "\\Cache\\BSD", "?.html").value(), std::vector<std::string>{"ソ.html"});
  EXPECT_EQ(FileSize(folder + "\\Cache\\BSD\\ソ.html").value(), 4u);
  EXPECT_EQ(FileSize(folder).error(), std::errc::is_a_directory);
}

TEST(Win32FilesTest, RenameReplacesAndAFailureLeavesTheOldOne) {
  testing::ScratchFolder dir;
  std::ofstream(portable::PathOf(dir / "data.csv"), std::ios::binary) << "old";
  std::ofstream(portable::PathOf(dir / "data.new"), std::ios::binary) << "new";
  EXPECT_FALSE(RenameReplace(dir / "data.new", dir / "data.csv"));
  EXPECT_EQ(testing::Slurp(dir / "data.csv"), "new");
  EXPECT_FALSE(FileExists(dir / "data.new"));
  EXPECT_EQ(RenameReplace(dir / "missing", dir / "data.csv"), std::errc::no_such_file_or_directory);
  EXPECT_EQ(testing::Slurp(dir / "data.csv"), "new");
}

TEST(Win32FilesTest, PlantedLinkIsRefusedForWriting) {
  testing::ScratchFolder dir;
  std::ofstream(portable::PathOf(dir / "victim"), std::ios::binary) << "precious";
  if (!portable::PlantFileLink(dir / "victim", dir / "_v1.tmp")) {
    GTEST_SKIP() << "this system lets the test make no symbolic link";
  }
  EXPECT_EQ(File::CreateTruncate(dir / "_v1.tmp").error(), std::errc::too_many_symbolic_link_levels);
  EXPECT_EQ(File::CreateExclusive(dir / "_v1.tmp").error(), std::errc::file_exists);
  EXPECT_TRUE(CopyPermissions(dir / "victim", dir / "_v1.tmp"));
  EXPECT_EQ(testing::Slurp(dir / "victim"), "precious");
}

}  // namespace
}  // namespace mimozabs
