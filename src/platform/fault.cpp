#include "platform/fault.h"

namespace mimozabs::fault {
namespace {

std::uint64_t armed_at = 0;
std::uint64_t calls = 0;
bool fired = false;
std::string_view fired_operation;

}  // namespace

void FailAt(std::uint64_t nth) {
  armed_at = nth;
  calls = 0;
  fired = false;
  fired_operation = {};
}

std::uint64_t CallsSeen() { return calls; }

bool Fired() { return fired; }

std::string_view FiredOperation() { return fired_operation; }

bool ShouldFail(std::string_view what) {
  if (armed_at == 0) return false;
  ++calls;
  if (calls == armed_at) {
    fired = true;
    fired_operation = what;
    return true;
  }
  return false;
}

}  // namespace mimozabs::fault
