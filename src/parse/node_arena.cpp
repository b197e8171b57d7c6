#include "parse/node_arena.h"

#include <algorithm>
#include <cstring>

namespace mimozabs {
namespace {

// Blocks of destroyed arenas, for the next arenas of this thread.
constexpr std::size_t kSpareBytes = std::size_t{8} << 20;

struct Spares {
  std::vector<std::unique_ptr<char[]>> blocks;
  std::vector<std::size_t> sizes;
  std::size_t bytes = 0;
};

Spares& SpareBlocks() {
  thread_local Spares spares;
  return spares;
}

}  // namespace

TNodeArena::~TNodeArena() {
  if (!kReuseNodeMemory) return;
  Spares& spares = SpareBlocks();
  for (Block& block : blocks_) {
    if (spares.bytes + block.size > kSpareBytes) break;
    spares.bytes += block.size;
    spares.blocks.push_back(std::move(block.bytes));
    spares.sizes.push_back(block.size);
  }
}

void* TNodeArena::AllocateInNewBlock(std::size_t bytes, std::size_t align) {
  // Blocks double up to 4 MB; a larger request gets a block of its own size.
  const std::size_t size = std::max(block_size_, bytes + align);
  block_size_ = std::min(block_size_ * 2, std::size_t{4} << 20);
  Spares& spares = SpareBlocks();
  Block block{nullptr, 0};
  for (std::size_t i = spares.blocks.size(); i-- > 0;) {
    if (spares.sizes[i] < bytes + align) continue;
    block = {std::move(spares.blocks[i]), spares.sizes[i]};
    spares.bytes -= spares.sizes[i];
    spares.blocks.erase(spares.blocks.begin() + static_cast<std::ptrdiff_t>(i));
    spares.sizes.erase(spares.sizes.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  if (!block.bytes) block = {std::make_unique_for_overwrite<char[]>(size), size};
  next_ = block.bytes.get();
  left_ = block.size;
  blocks_.push_back(std::move(block));
  return Allocate(bytes, align);
}

}  // namespace mimozabs
