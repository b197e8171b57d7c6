// Program files and version blocks from outside: reading must never fault or
// read out of bounds, whatever the offsets and lengths inside say.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)mimozabs::ReadVersionFromImage(bytes);
  (void)mimozabs::ReadVersionBlock(bytes);
  return 0;
}
