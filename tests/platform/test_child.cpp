/*
 * Lets the test binary serve as its own child process. ChildRequest is the parent's half: it
 * starts this same program with the job and the output path in the environment, which leaves the
 * command line free for arguments under test. In the child, a static initialiser sees the job
 * before main, rebuilds the arguments, runs the job and exits, so no test starts there. Jobs
 * report through the output file and the exit code, where 96 to 99 mean that the job could not be
 * carried out.
 */
#include "test_child.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/program_path.h"
#include "platform/single_instance.h"

extern char** environ;

namespace mimozabs::testing {
namespace {

void Write(const char* path, const std::string& text) {
  // The stream closes on return, so the text is already in the file while a job goes on to sleep
  // or wait.
  std::ofstream out(path, std::ios::binary);
  out << text;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Waits up to 30 s for a file to appear.
void AwaitFile(const std::string& path) {
  for (int i = 0; i < 3000 && !Exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string Describe(int fd) {
  struct stat st {}, null {};
  if (fstat(fd, &st) != 0 || stat("/dev/null", &null) != 0) return "closed";
  // Compares device numbers and not paths, so any descriptor open on the null device is
  // recognised.
  return S_ISCHR(st.st_mode) && st.st_rdev == null.st_rdev ? "null" : "other";
}

// The jobs of a child. Runs before main, so it touches nothing that needs
// static set-up beyond the C library.
int RunChild(const std::string& job, int argc, char** argv) {
  const char* out = std::getenv("MIMOZABS_TEST_CHILD_OUT");
  if (out == nullptr) return 99;
  if (job.rfind("exit:", 0) == 0) return std::atoi(job.c_str() + 5);
  if (job == "sleep") {
    Write(out, "started");
    std::this_thread::sleep_for(std::chrono::seconds(30));
    return 0;
  }
  if (job == "tree") {
    // A grandchild in the same process group; the parent learns its pid.
    pid_t pid = -1;
    char sleep_program[] = "sleep";
    char seconds[] = "30";
    char* args[] = {sleep_program, seconds, nullptr};
    // The null attributes leave the process group as inherited, so a kill sent to the child's
    // group reaches this process too.
    if (posix_spawnp(&pid, "sleep", nullptr, nullptr, args, environ) != 0) return 98;
    Write(out, std::to_string(pid));
    std::this_thread::sleep_for(std::chrono::seconds(30));
    return 0;
  }
  if (job == "where") {
    char cwd[4096] = {};
    if (getcwd(cwd, sizeof cwd) == nullptr) return 97;
    char byte = 0;
    // read returns 0 only at end of input, which /dev/null reports at once; an error gives -1 and
    // counts as "data".
    const bool input_at_end = read(0, &byte, 1) == 0;
    Write(out, std::string(cwd) + "\n" + (input_at_end ? "eof" : "data") + " " + Describe(1) +
                   " " + Describe(2) + "\n");
    return 0;
  }
  if (job == "arguments") {
    std::string text;
    // Starts at 1 to skip the program path. The newline after each argument makes an empty one
    // show up as a blank line.
    for (int i = 1; i < argc; ++i) text += std::string(argv[i]) + "\n";
    Write(out, text);
    return 0;
  }
  if (job == "lock") {
    // Takes the mark, tells the parent the answer, holds it until told.
    const char* name = std::getenv("MIMOZABS_TEST_LOCK_NAME");
    const bool held = CheckSingleInstance(name == nullptr ? "" : name);
    // The answer is written under another name and renamed into place, so a parent polling the
    // file never reads half a word.
    Write((std::string(out) + ".tmp").c_str(), held ? "held" : "refused");
    std::rename((std::string(out) + ".tmp").c_str(), out);
    AwaitFile(std::string(out) + ".release");
    return 0;
  }
  return 96;
}

// Runs before main: a child never reaches the tests.
[[maybe_unused]] const bool kIsChild = [] {
  const char* job = std::getenv("MIMOZABS_TEST_CHILD");
  if (job == nullptr) return false;
  // /proc/self/cmdline gives the arguments before main has them.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at < all.size()) {
    const std::size_t end = all.find('\0', at);
    parts.push_back(all.substr(at, end - at));
    // Every argument ends in a NUL, so two in a row mean an empty argument: "prog\0x\0\0" gives
    // "prog", "x" and "".
    at = end == std::string::npos ? all.size() : end + 1;
  }
  std::vector<char*> argv;
  // These pointers lead into the strings of parts, which must not grow from here on.
  for (std::string& p : parts) argv.push_back(p.data());
  // _exit ends the process without going on to main or running static destructors.
  _exit(RunChild(job, static_cast<int>(argv.size()), argv.data()));
}();

}  // namespace

ProcessRequest ChildRequest(const std::string& job, const std::string& out,
                            std::vector<std::string> environment) {
  ProcessRequest request;
  request.arguments = {ProgramFilePath()};
  request.extra_environment = std::move(environment);
  request.extra_environment.push_back("MIMOZABS_TEST_CHILD=" + job);
  request.extra_environment.push_back("MIMOZABS_TEST_CHILD_OUT=" + out);
  request.time_limit = std::chrono::seconds(30);
  return request;
}

}  // namespace mimozabs::testing
