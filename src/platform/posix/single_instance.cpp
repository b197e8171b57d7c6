#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace mimozabs {
namespace {

int held_fd = -1;

// A folder that only this user can write into: ours, no group or other
// write bits, not a link.
bool IsPrivateFolder(const std::string& folder) {
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string LockFolder(const std::string& name) {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime)) {
    return runtime;
  }
  const std::string folder = "/tmp/" + name + "-" + std::to_string(geteuid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  // Made now or found: it must be a real folder of ours that no one else can
  // enter; a folder planted by someone else is refused, not repaired.
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & 077) != 0) {
    return {};
  }
  return folder;
}

}  // namespace

bool CheckSingleInstance(const std::string& name) {
  if (held_fd >= 0) return false;  // the mark exists already: this process holds it
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string("/\0", 2)) != std::string::npos) {
    return false;
  }
  const std::string folder = LockFolder(name);
  if (folder.empty()) return false;
  const std::string path = folder + "/" + name + ".lock";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    close(fd);
    return false;
  }
  int rc = 0;
  while ((rc = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    close(fd);
    return false;
  }
  held_fd = fd;
  return true;
}

bool HoldsSingleInstance() { return held_fd >= 0; }

void ReleaseSingleInstance() {
  if (held_fd < 0) return;
  close(held_fd);
  held_fd = -1;
}

}  // namespace mimozabs
