// Files that another program holds open for a moment: a virus scanner, an
// indexer, a backup tool or the host itself. On Windows such a hold refuses a
// rename over the file, its deletion or (with less sharing) an open for
// writing; the file services retry such a refusal a few times with growing
// waits before they give up, so that a brief hold costs nothing.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <system_error>

#include "platform/result.h"

namespace mimozabs {

// The waits between the tries of a refused call: 50 ms doubling to 1 s,
// 3.55 s in all over eight tries.
inline constexpr std::array<std::chrono::milliseconds, 7> kHeldFileWaits = {
    std::chrono::milliseconds(50),  std::chrono::milliseconds(100), std::chrono::milliseconds(200),
    std::chrono::milliseconds(400), std::chrono::milliseconds(800), std::chrono::milliseconds(1000),
    std::chrono::milliseconds(1000)};

// While one lives, the waits of the file calls of the thread that made it run
// `pump` every few milliseconds (so the window's buttons keep working), and
// end early, giving up the call, once `abandon` says so (a stop). Calls on
// other threads, or without one, wait without pumping (a stop still ends
// the wait of a HeldFileWait without a pump). They nest: the innermost
// counts. `scale` shortens the waits (for tests): each is
// divided by it.
class HeldFileWait {
 public:
  HeldFileWait(std::function<void()> pump, std::function<bool()> abandon, int scale = 1);
  ~HeldFileWait();
  HeldFileWait(const HeldFileWait&) = delete;
  HeldFileWait& operator=(const HeldFileWait&) = delete;

  // Waits `length` (divided by the scale); false (at once) when abandoned.
  static bool WaitFor(std::chrono::milliseconds length);

  // The innermost wait of the calling thread: its scale (1 without one), and
  // whether its abandon callback says so now. For carrying a wait over to a
  // helper thread (platform/pumped_call.h).
  static int CurrentScale();
  static bool CurrentAbandoned();

 private:
  std::function<void()> pump_;
  std::function<bool()> abandon_;
  int scale_;
  HeldFileWait* outer_;
};

// True when `error`, from a call on `path`, is what another program's hold
// gives and passes when the holder lets go. Windows: a sharing or lock
// violation, or access denied on a file that exists and is not marked
// read-only (nor a folder). Linux: EBUSY, ETXTBSY, EAGAIN (and the fault
// seam's stand-in holds).
bool IsHeldRefusal(std::error_code error, const std::string& path);

inline std::error_code ErrorOf(const std::error_code& error) { return error; }
template <class T>
std::error_code ErrorOf(const Result<T>& result) {
  return result ? std::error_code{} : result.error();
}

// One budget of waits (kHeldFileWaits) for one operation the user sees: while
// the outermost one lives, every retry of the thread's file calls draws on
// it, so that a compound call (a copy: its open, then its rename) waits no
// longer than a simple one. Without one, each call has a budget of its own.
class HeldFileBudget {
 public:
  // `patience`: a longer budget, for a file of the program's own that a
  // scanner may hold long: after the usual waits, waits of a second while
  // the whole stays within it.
  explicit HeldFileBudget(std::chrono::milliseconds patience = std::chrono::milliseconds(0));
  ~HeldFileBudget();
  HeldFileBudget(const HeldFileBudget&) = delete;
  HeldFileBudget& operator=(const HeldFileBudget&) = delete;

  // Waits before the next retry, drawing on the operation's budget; false
  // when it is spent or the wait was abandoned.
  bool Wait();

 private:
  HeldFileBudget* owner_;  // the outermost budget of the thread
  std::chrono::milliseconds patience_;
  std::chrono::milliseconds waited_{0};
  std::size_t spent_ = 0;
};

// The patience for the program's own intermediate file in the temporary
// folder, which a virus scanner may hold for many seconds right after it is
// written: a minute, so that no pass loses its rows to a scan.
inline constexpr std::chrono::milliseconds kOwnFileHeldPatience{60000};

// Runs `call` until it gives anything but a held refusal for `path` or the
// waits are spent; returns its last result.
template <class Call>
auto RetryWhileHeld(const std::string& path, Call&& call) -> decltype(call()) {
  HeldFileBudget budget;
  for (;;) {
    auto result = call();
    if (!IsHeldRefusal(ErrorOf(result), path) || !budget.Wait()) return result;
  }
}

}  // namespace mimozabs
