// The rows of an in-memory table: every cell of every row in blocks of a
// fixed number of rows, so that a row costs no allocation of its own and a
// growing table never moves the rows it already holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/clock.h"

namespace mimozabs {

// One field of one row: empty (no value), or a value of the field's kind.
// An empty field and a field holding the empty text are different.
using Cell = std::variant<std::monostate, std::string, std::int32_t, DateTime>;

// A view of one row's cells (one per field), valid until the table changes.
class Row {
 public:
  Row(const Cell* cells, std::size_t size) : cells_(cells), size_(size) {}
  const Cell& operator[](std::size_t field) const { return cells_[field]; }
  std::size_t size() const { return size_; }
  const Cell* begin() const { return cells_; }
  const Cell* end() const { return cells_ + size_; }

 private:
  const Cell* cells_;
  std::size_t size_;
};

class TableRows {
 public:
  explicit TableRows(std::size_t width) : width_(width) {}

  std::size_t size() const { return rows_; }
  bool empty() const { return rows_ == 0; }
  std::size_t width() const { return width_; }

  Cell* Cells(std::size_t row) { return blocks_[row / kBlockRows].get() + (row % kBlockRows) * width_; }
  const Cell* Cells(std::size_t row) const {
    return blocks_[row / kBlockRows].get() + (row % kBlockRows) * width_;
  }
  Row operator[](std::size_t row) const { return {Cells(row), width_}; }

  // Adds a row at the end, its cells moved out of `cells` (width of them).
  void PushBack(Cell* cells);
  // Removes row `row`, the rows after it moving up by one.
  void Erase(std::size_t row);
  void Clear();
  // The rows in the order of `order` (every row index once), moved.
  void Reorder(const std::vector<std::size_t>& order);

 private:
  // 128 rows of the programme table's ten cells: 50 KB, below the
  // allocator's threshold for a mapping of its own.
  static constexpr std::size_t kBlockRows = 128;

  std::size_t width_;
  std::size_t rows_ = 0;
  std::vector<std::unique_ptr<Cell[]>> blocks_;
};

}  // namespace mimozabs
