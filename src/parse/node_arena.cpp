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

void TNodeArena::Reset() {
  if (!kReuseNodeMemory) {
    blocks_.clear();
    current_ = 0;
    next_ = nullptr;
    left_ = 0;
    block_size_ = 256;
    return;
  }
  if (blocks_.empty()) return;
  current_ = 0;
  next_ = blocks_[0].bytes.get();
  left_ = blocks_[0].size;
}

void* TNodeArena::AllocateInNewBlock(std::size_t bytes, std::size_t align) {
  // After a reset, the arena's own later blocks come first.
  for (std::size_t i = blocks_.empty() ? 0 : current_ + 1; i < blocks_.size(); ++i) {
    if (blocks_[i].size < bytes + align) continue;
    std::swap(blocks_[i], blocks_[current_ + 1]);
    ++current_;
    next_ = blocks_[current_].bytes.get();
    left_ = blocks_[current_].size;
    return Allocate(bytes, align);
  }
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
  // The blocks in use stay in front of the spare ones of an earlier round.
  const std::size_t place = blocks_.size() == 1 ? 0 : current_ + 1;
  std::swap(blocks_[place], blocks_.back());
  current_ = place;
  return Allocate(bytes, align);
}

}  // namespace mimozabs
