#include "platform/single_instance.h"

#include "platform/win32/windows_api.h"

namespace mimozabs {
namespace {

HANDLE held_mutex = nullptr;

}  // namespace

// The named mutex, made without an owner: the answer that it existed already
// means another instance holds it. Windows drops it when the last handle
// closes, also when the process crashes.
bool CheckSingleInstance(const std::string& name) {
  if (held_mutex != nullptr) return false;  // the mark exists already: this process holds it
  // A "\" would name a kernel namespace ("Global\..."), not a plain mark.
  if (name.empty() || name.find_first_of(std::string("\\\0", 2)) != std::string::npos) return false;
  HANDLE mutex = ::CreateMutexA(nullptr, FALSE, name.c_str());
  if (mutex == nullptr) return false;
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(mutex);
    return false;
  }
  held_mutex = mutex;
  return true;
}

void ReleaseSingleInstance() {
  if (held_mutex == nullptr) return;
  ::CloseHandle(held_mutex);
  held_mutex = nullptr;
}

}  // namespace mimozabs
