#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel::oglui {

class contextual_menu;

// A cell of a table as (row, column).
using cell_index = std::pair<int, int>;

// The title and height of one table row.
struct table_row_header {
  std::string text;
  // -1: the table's default row height.
  int height = -1;
};

// One column of a table.
struct table_column {
  std::string title;
  int width = 120;
  bool visible = true;
  // Of the cell labels: 1 left, other values centred.
  int alignment = 0;
};

// What one cell of a table shows; a value (the menu is shared by copies).
struct table_cell {
  // The default cell: no texts, no icon, style 46 (no skin picture).
  table_cell();
  table_cell(std::string text, std::string tooltip, const gl::texture_rectangle& icon, int style);

  std::string text;
  std::string tooltip;
  // In the cell modes, the cell widget's string id; cell events read it as integers.
  std::string id_text;
  gl::texture_rectangle icon;
  gl::texture_rectangle tooltip_texture;
  int style = 46;
  color4 color{0.8, 0.8, 0.8, 1.0};
  color4 icon_color{0.0, 0.0, 0.0, 1.0};
  bool use_icon_color = false;
  // x of the icon inside the cell when the text is not empty.
  int icon_offset = 0;
  // A progress bar this many pixels long from the cell's left edge (0: none).
  double value = 0.0;
  // Empty: the table's own menu.
  std::shared_ptr<oglui::contextual_menu> contextual_menu;
  // The cell widget takes the record again at the next rebuild.
  bool changed = true;
};

// The selected cells of a table, kept by row and by column.
// Names: truncate is `set_bounds`, deselect_cell is `remove_cell`.
class table_selection {
 public:
  // Inserts the cell, which becomes the current cell.
  void add_cell(int row, int column);
  // Inserts each cell; the current cell stays.
  void add_cells(const std::vector<cell_index>& cells);
  // Removes the cell (dropping an entry that becomes empty); it becomes the current cell.
  void remove_cell(const cell_index& cell);
  void select_cell(const cell_index& cell);
  void select_cells(const std::vector<cell_index>& cells);
  // Empties the selection; the current cell becomes (0, 0).
  void clear();
  cell_index get_current_cell() const { return current_cell_; }
  bool is_row_selected(int row) const;
  bool is_cell_selected(int row, int column) const;
  bool is_empty() const { return columns_by_row_.empty(); }
  // By ascending row, then ascending column.
  std::vector<cell_index> get_selected_cells() const;
  // The rows that hold a selected cell, ascending.
  std::vector<int> get_selected_rows() const;
  // Fits the selection to new counts: entries beyond them are dropped and a
  // current cell beyond them moves to 0 in that direction.
  void set_bounds(int rows, int columns);

 private:
  int row_bound_ = 0;
  int column_bound_ = 0;
  cell_index current_cell_{0, 0};
  std::map<int, std::set<int>> columns_by_row_;
  std::map<int, std::set<int>> rows_by_column_;
};

}  // namespace oxel::oglui
