// The storage of a tokenizer's nodes: bytes and parameter lists bumped from
// large blocks and freed all at once with the arena, so that a page of ten
// thousand nodes costs a handful of allocations. An arena can also be rewound
// and used again (Reset), so that a reader that needs one node at a time
// keeps a few kilobytes, warm in the cache. The blocks of a destroyed
// arena are kept (up to a few megabytes per thread) for the next one: pages
// are tokenized one after another, and fresh memory costs a page fault for
// every 4 KB touched, which was a third of the tokenizing time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace mimozabs {

// Whether freed node memory is kept for the next parser. Not under the
// address sanitizer, which could then no longer see a node used after its
// parser was destroyed.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kReuseNodeMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kReuseNodeMemory = false;
#else
inline constexpr bool kReuseNodeMemory = true;
#endif
#else
inline constexpr bool kReuseNodeMemory = true;
#endif

class TNodeArena {
 public:
  TNodeArena() = default;
  ~TNodeArena();
  TNodeArena(const TNodeArena&) = delete;
  TNodeArena& operator=(const TNodeArena&) = delete;

  // Room for `bytes` bytes at a multiple of `align` (a power of two), valid
  // until the arena is destroyed.
  void* Allocate(std::size_t bytes, std::size_t align = 1) {
    const std::size_t pad = (align - reinterpret_cast<std::uintptr_t>(next_) % align) % align;
    if (bytes + pad <= left_) {
      char* at = next_ + pad;
      next_ = at + bytes;
      left_ -= bytes + pad;
      return at;
    }
    return AllocateInNewBlock(bytes, align);
  }

  // A copy of the bytes in the arena, followed by kPadding zero bytes, so that
  // sixteen bytes can be read at any place of the copy.
  std::string_view Store(std::string_view bytes) {
    if (bytes.empty()) return {};
    char* at = static_cast<char*>(Allocate(bytes.size() + kPadding));
    std::memcpy(at, bytes.data(), bytes.size());
    std::memset(at + bytes.size(), 0, kPadding);
    return {at, bytes.size()};
  }
  static constexpr std::size_t kPadding = 16;

  // Makes every byte handed out so far free again, keeping the blocks for
  // what comes next. Under the address sanitizer the blocks are freed
  // instead, so that a view kept past the reset is reported.
  void Reset();

 private:
  void* AllocateInNewBlock(std::size_t bytes, std::size_t align);

  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size;
  };
  std::vector<Block> blocks_;
  std::size_t current_ = 0;  // the block that next_ points into
  char* next_ = nullptr;
  std::size_t left_ = 0;
  std::size_t block_size_ = std::size_t{64} << 10;
};

}  // namespace mimozabs
