// A blocking call (a sync to the disk, a rename) run on a helper thread while
// the calling thread keeps the window's messages running, so that a slow disk
// does not freeze the window. The caller waits for the call in any case.
#pragma once

#include <chrono>
#include <functional>
#include <system_error>

namespace mimozabs {

// Runs `call` and returns its result. With a `pump`, the call runs on a
// helper thread and `pump` runs every `interval` until it is done; without
// one (or when no thread can be had) it runs on the calling thread. `call`
// must not touch the window: the pump may run handlers meanwhile.
[[nodiscard]] std::error_code CallWhilePumping(
    const std::function<std::error_code()>& call, const std::function<void()>& pump,
    std::chrono::milliseconds interval = std::chrono::milliseconds(5));

}  // namespace mimozabs
