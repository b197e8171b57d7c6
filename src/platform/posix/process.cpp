/*
 * Runs a child program to its end under a time limit and an output limit. RunProcess has
 * SpawnSetup describe the child's streams, folder, group and signals, builds argv and the
 * environment, spawns, and then polls with waitpid, calling the pump between looks. ChildGuard
 * covers the stretch in which an exception could leave the child running and is released on each
 * normal way out. The child's own process group is what lets one kill reach its descendants too.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <thread>

#include "platform/fault.h"

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace mimozabs {
namespace {

// The inherited environment with the extra entries put in.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::map<std::string, std::string> by_name;
  std::vector<std::string> order;
  // The last value for a name wins but keeps the first one's place: inherited A=1, B=2 with extra
  // A=3 gives A=3, B=2. An entry without '=' is its own name.
  const auto put = [&](const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('='));
    if (by_name.emplace(name, entry).second) {
      order.push_back(name);
    } else {
      by_name[name] = entry;
    }
  };
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) put(*e);
  for (const std::string& entry : extra) put(entry);
  std::vector<std::string> out;
  out.reserve(order.size());
  for (const std::string& name : order) out.push_back(by_name[name]);
  return out;
}

// The pointers reach into the given strings, which must stay alive and unchanged until the spawn
// is done. The closing null marks the end of the array for exec.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Owns the two spawn descriptions, which must outlive the posix_spawnp call; copying is barred
// because the destructor frees them.
class SpawnSetup {
 public:
  SpawnSetup() {
    ok_ = posix_spawn_file_actions_init(&actions_) == 0;
    ok_ = ok_ && posix_spawnattr_init(&attributes_) == 0;
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Returns 0 or an error number, as the posix_spawn functions do, rather than setting errno. Call
  // it once, before the spawn.
  int Prepare(const std::string& working_folder, const std::string& standard_output) {
    if (!ok_) return ENOMEM;
    for (int fd : {0, 1, 2}) {
      if (fd == 1 && !standard_output.empty()) {
        // There is no O_CREAT, so the output file must exist already; its old content is cut off.
        if (int e = posix_spawn_file_actions_addopen(&actions_, fd, standard_output.c_str(),
                                                     O_WRONLY | O_TRUNC | O_NOFOLLOW, 0)) {
          return e;
        }
        continue;
      }
      if (int e = posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null",
                                                   fd == 0 ? O_RDONLY : O_WRONLY, 0)) {
        return e;
      }
    }
    // Actions run in the order added, so the output path above is opened before the folder
    // changes. A relative one therefore names the same file that OutputTooLarge examines from the
    // parent.
    if (!working_folder.empty()) {
      if (int e = posix_spawn_file_actions_addchdir_np(&actions_, working_folder.c_str())) return e;
    }
    // A group of its own, default signal handling and no blocked signals, so
    // that the child behaves as if started afresh.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // Group 0 means a new group numbered like the child's pid, which the kills of -pid rely on.
    if (int e = posix_spawnattr_setpgroup(&attributes_, 0)) return e;
    if (int e = posix_spawnattr_setsigmask(&attributes_, &none)) return e;
    if (int e = posix_spawnattr_setsigdefault(&attributes_, &all)) return e;
    // The values set above take effect only when their flags are given here.
    return posix_spawnattr_setflags(
        &attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  bool ok_ = false;
  posix_spawn_file_actions_t actions_{};
  posix_spawnattr_t attributes_{};
};

// Kills and reaps a child that is still running when the wait is left by an
// exception from the pump, so that no child outlives its wait.
class ChildGuard {
 public:
  explicit ChildGuard(pid_t pid) : pid_(pid) {}
  ~ChildGuard() {
    if (pid_ <= 0) return;
    // The group first, then the child itself in case it moved to another group.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ChildGuard(const ChildGuard&) = delete;
  ChildGuard& operator=(const ChildGuard&) = delete;
  // To be called once the child is reaped or about to be reaped elsewhere: a reaped pid may be
  // reused, and the destructor would kill a stranger.
  void Release() { pid_ = -1; }

 private:
  pid_t pid_;
};

// Whether the output file holds more than the limit.
bool OutputTooLarge(const ProcessRequest& request) {
  // A limit of 0 means no limit. Exactly the limit is still allowed: with 100, a file of 101 bytes
  // is too large.
  if (request.output_limit == 0 || request.standard_output.empty()) return false;
  struct stat info {};
  if (stat(request.standard_output.c_str(), &info) != 0) return false;
  return static_cast<std::uint64_t>(info.st_size) > request.output_limit;
}

// Follows the shell's convention for signals: exit(3) gives 3, death by SIGKILL (9) gives 137.
int ExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

ProcessResult RunProcess(const ProcessRequest& request) {
  ProcessResult result;
  if (request.arguments.empty() || request.arguments[0].empty()) {
    result.error = std::make_error_code(std::errc::invalid_argument);
    return result;
  }
  if (fault::ShouldFail("process start")) {
    result.error = std::make_error_code(std::errc::io_error);
    return result;
  }
  SpawnSetup setup;
  if (int e = setup.Prepare(request.working_folder, request.standard_output)) {
    result.error = std::error_code(e, std::generic_category());
    return result;
  }
  // Copied because argv needs writable strings and the request is const.
  std::vector<std::string> arguments = request.arguments;
  std::vector<std::string> environment = ChildEnvironment(request.extra_environment);
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp = Pointers(environment);
  pid_t pid = -1;
  // glibc reports a program that cannot be run (missing, not executable, a
  // working folder that cannot be entered) as the error of posix_spawnp.
  if (int e = posix_spawnp(&pid, argv[0], setup.actions(), setup.attributes(), argv.data(),
                           envp.data())) {
    result.error = std::error_code(e, std::generic_category());
    return result;
  }

  ChildGuard guard(pid);
  const auto started = std::chrono::steady_clock::now();
  // At least 1 ms, so an interval of zero cannot turn the wait into a busy loop.
  const auto interval = std::max(request.poll_interval, std::chrono::milliseconds(1));
  for (;;) {
    int status = 0;
    // With WNOHANG this returns 0 while the child is still running, and the loop goes on to the
    // limits.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      guard.Release();
      // Ended between two looks with too much written: the same as caught.
      result.end = OutputTooLarge(request) ? ProcessEnd::kOutputTooLarge : ProcessEnd::kExited;
      result.exit_code = ExitCode(status);
      return result;
    }
    if (done < 0 && errno != EINTR) {
      // The child is gone without our seeing its status (someone reaped it).
      guard.Release();
      result.end = ProcessEnd::kExited;
      result.error = std::error_code(errno, std::generic_category());
      return result;
    }
    // Checked before the clock, so a child that breaks both limits is reported as kOutputTooLarge.
    // A time limit of zero kills at the first look that finds the child running.
    const bool tooLarge = OutputTooLarge(request);
    if (tooLarge || std::chrono::steady_clock::now() - started >= request.time_limit) {
      guard.Release();
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);  // in case it left its group
      // Waits without WNOHANG: after SIGKILL the child must still be reaped, or it would stay a
      // zombie.
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      result.end = tooLarge ? ProcessEnd::kOutputTooLarge : ProcessEnd::kKilledByLimit;
      result.exit_code = ExitCode(status);
      return result;
    }
    // Runs on the calling thread; an exception from it unwinds through the guard, which kills and
    // reaps the child.
    if (request.pump) request.pump();
    std::this_thread::sleep_for(interval);
  }
}

}  // namespace mimozabs
