// The per-user single-instance mark. On Windows it is a named mutex; here it
// is an exclusive flock on the file "<name>.lock" in $XDG_RUNTIME_DIR, or, when
// that is not set or not private, in the folder "/tmp/<name>-<uid>" (made
// 0700 and checked to be the user's own, never followed through a link). The
// kernel drops the lock when the process ends or crashes, so it never goes
// stale. The lock file is not inherited by started programs.
#pragma once

#include <string>

namespace mimozabs {

// True when this process now holds the mark `name`; false when another
// process (or this one already) holds it, or when it cannot be made (also for
// a name that is empty or holds "/" or a NUL). Test and take are one step.
bool CheckSingleInstance(const std::string& name);

// True while this process holds a mark (from a CheckSingleInstance that
// returned true until ReleaseSingleInstance).
bool HoldsSingleInstance();

// Gives the mark back; harmless when none is held.
void ReleaseSingleInstance();

}  // namespace mimozabs
