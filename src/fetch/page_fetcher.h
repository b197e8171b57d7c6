// What the download plan needs to get one page: fetch an address into a
// cache file and tell how many bytes came.
#pragma once

#include <cstdint>
#include <string>

namespace mimozabs {

class PageFetcher {
 public:
  virtual ~PageFetcher() = default;
  // Fetches `address` (Shift-JIS text, ASCII in practice) and stores the
  // response in `file` (a UTF-8 file-system path). Returns the number of bytes
  // delivered, 0 when nothing came.
  virtual std::uint64_t FetchPage(const std::string& address, const std::string& file) = 0;
};

}  // namespace mimozabs
