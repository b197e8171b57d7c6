/*
 * Keeps the row count and the list of blocks in step: there are exactly as many blocks as the rows
 * need, which is how PushBack knows that the last one is full.
 */
#include "store/table_rows.h"

#include <utility>

namespace mimozabs {

void TableRows::PushBack(Cell* cells) {
  if (rows_ == blocks_.size() * kBlockRows) blocks_.push_back(std::make_unique<Cell[]>(kBlockRows * width_));
  Cell* to = Cells(rows_);
  for (std::size_t f = 0; f < width_; ++f) to[f] = std::move(cells[f]);
  ++rows_;
}

// row must be below size(). The vacated last row is reset to release its values, and its block
// goes when no other row is left in it: erasing one of 129 rows drops the second block.
void TableRows::Erase(std::size_t row) {
  for (std::size_t r = row; r + 1 < rows_; ++r) {
    Cell* to = Cells(r);
    Cell* from = Cells(r + 1);
    for (std::size_t f = 0; f < width_; ++f) to[f] = std::move(from[f]);
  }
  --rows_;
  Cell* last = Cells(rows_);
  for (std::size_t f = 0; f < width_; ++f) last[f] = Cell{};
  if (rows_ % kBlockRows == 0) blocks_.pop_back();
}

void TableRows::Clear() {
  blocks_.clear();
  rows_ = 0;
}

void TableRows::Reorder(const std::vector<std::size_t>& order) {
  TableRows sorted(width_);
  sorted.blocks_.reserve(blocks_.size());
  for (const std::size_t r : order) sorted.PushBack(Cells(r));
  *this = std::move(sorted);
}

}  // namespace mimozabs
