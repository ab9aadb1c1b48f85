/*
 * Keeps the set of selected cells twice, as columns by row and as rows by column, so that a row or
 * a cell can be looked up directly. Every change goes to both maps, and a key whose set becomes
 * empty is erased, which is why the mere presence of a row key means that the row is selected. The
 * current cell is kept apart from the maps and need not be selected itself; table_widget uses its
 * row as the fixed end of row ranges.
 */
#include "oxel/gl/ui/oglui/table_types.h"

namespace oxel::oglui {
namespace {

// An absent key or value is no error, so removing a cell that is not selected changes neither map.
void erase_entry(std::map<int, std::set<int>>& map, int key, int value) {
  auto found = map.find(key);
  if (found == map.end()) return;
  found->second.erase(value);
  if (found->second.empty()) map.erase(found);
}

}  // namespace

table_cell::table_cell() = default;

table_cell::table_cell(std::string text_in, std::string tooltip_in, const gl::texture_rectangle& icon_in,
                       int style_in)
    : text(std::move(text_in)), tooltip(std::move(tooltip_in)), icon(icon_in), style(style_in) {}

void table_selection::add_cell(int row, int column) {
  columns_by_row_[row].insert(column);
  rows_by_column_[column].insert(row);
  current_cell_ = cell_index(row, column);
}

// Duplicates collapse in the sets.
void table_selection::add_cells(const std::vector<cell_index>& cells) {
  for (const cell_index& cell : cells) {
    columns_by_row_[cell.first].insert(cell.second);
    rows_by_column_[cell.second].insert(cell.first);
  }
}

void table_selection::remove_cell(const cell_index& cell) {
  erase_entry(columns_by_row_, cell.first, cell.second);
  erase_entry(rows_by_column_, cell.second, cell.first);
  // The removed cell becomes current although it is no longer selected, so a following range
  // starts from it.
  current_cell_ = cell;
}

void table_selection::select_cell(const cell_index& cell) {
  columns_by_row_.clear();
  rows_by_column_.clear();
  add_cell(cell.first, cell.second);
}

// The list is not checked against the bounds, and an empty one leaves nothing selected.
void table_selection::select_cells(const std::vector<cell_index>& cells) {
  columns_by_row_.clear();
  rows_by_column_.clear();
  add_cells(cells);
}

void table_selection::clear() {
  columns_by_row_.clear();
  rows_by_column_.clear();
  current_cell_ = cell_index(0, 0);
}

bool table_selection::is_row_selected(int row) const { return columns_by_row_.count(row) > 0; }

bool table_selection::is_cell_selected(int row, int column) const {
  auto found = columns_by_row_.find(row);
  return found != columns_by_row_.end() && found->second.count(column) > 0;
}

std::vector<cell_index> table_selection::get_selected_cells() const {
  std::vector<cell_index> cells;
  for (const auto& [row, columns] : columns_by_row_)
    for (int column : columns) cells.emplace_back(row, column);
  return cells;
}

std::vector<int> table_selection::get_selected_rows() const {
  std::vector<int> rows;
  for (const auto& entry : columns_by_row_) rows.push_back(entry.first);
  return rows;
}

void table_selection::set_bounds(int rows, int columns) {
  // Every cell beyond the new counts leaves both maps, so that a row whose
  // only selected cell was in a removed column is no longer selected.
  for (const cell_index& cell : get_selected_cells())
    if (cell.first >= rows || cell.second >= columns) {
      // The loop runs over a copied list, so erasing from the maps here is harmless to it. With 3
      // columns, cell (1, 3) goes, and row 1 goes with it if it held nothing else.
      erase_entry(columns_by_row_, cell.first, cell.second);
      erase_entry(rows_by_column_, cell.second, cell.first);
    }
  // Row and column are corrected separately: with 4 rows and 3 columns, a current cell (5, 2)
  // becomes (0, 2).
  if (current_cell_.first >= rows) current_cell_.first = 0;
  if (current_cell_.second >= columns) current_cell_.second = 0;
  row_bound_ = rows;
  column_bound_ = columns;
}

}  // namespace oxel::oglui
