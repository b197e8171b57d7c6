// Fault seam of the platform services: a test can make the Nth call of the
// file and process services fail, to prove that no data is lost when one does.
// Off unless a test arms it; safe to call from the helper thread of a long
// table step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mimozabs::fault {

// Arms the seam: the nth counted call from now on (1-based) fails; 0 disarms.
void FailAt(std::uint64_t nth);
// Calls counted since the seam was last armed.
std::uint64_t CallsSeen();
// True once the armed call has failed.
bool Fired();
// The operation that failed (see ShouldFail), empty while none has.
std::string_view FiredOperation();

// Called by every file and process operation that can fail (open, write,
// flush, sync, folder sync, rename, copy, delete, create folder, process
// start); true means the
// operation must fail as the OS would (with EIO). `what` names the operation
// (a literal: FiredOperation() keeps it).
bool ShouldFail(std::string_view what);

// A stand-in for another program that holds a file open, for the build whose
// system has no such holds (on Linux an open file never blocks a rename):
// while `path` is held, the file services refuse what the holder's sharing
// would refuse on Windows, with errc::device_or_resource_busy, a refusal that
// is retried. Paths are compared in their whole, resolved form (FullPath).
enum class Hold {
  kNone,
  kSharesReadWrite,  // the usual reader: renaming or deleting the file is refused
  kSharesRead,       // a spreadsheet: opening it for writing is refused too
  kSharesWrite,      // a writer that shares writing only: reading it is refused too
  kSharesNothing,    // opening it at all is refused
};
void HoldPath(const std::string& path, Hold hold);
enum class HeldCall { kRead, kWrite, kReplace };  // kReplace: rename onto or from, delete
// True when a hold on `path` refuses the call.
bool HoldRefuses(std::string_view path, HeldCall call);
// How often a held path refused a call since the seam was last armed or held.
std::uint64_t HeldRefusals();

}  // namespace mimozabs::fault
