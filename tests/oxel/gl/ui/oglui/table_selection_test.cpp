/*
 * Checks a table's selection record and the defaults of a cell record as plain values, with no
 * interface or widget involved. Cells are given by row and then column. The selection keeps a
 * current cell next to the set of selected ones, and the two change by separate rules.
 */
#include <gtest/gtest.h>

#include <vector>

#include "oxel/gl/ui/oglui/table_types.h"

namespace oxel::oglui {
namespace {

using cells = std::vector<cell_index>;

TEST(table_selection, keeps_cells_by_row_and_column_and_tracks_the_current_cell) {
  table_selection s;
  EXPECT_TRUE(s.is_empty());
  s.add_cell(3, 1);
  s.add_cell(1, 2);
  s.add_cells({{2, 0}, {1, 0}});
  EXPECT_EQ(s.get_current_cell(), cell_index(1, 2)) << "adding several keeps the current cell";
  EXPECT_EQ(s.get_selected_cells(), (cells{{1, 0}, {1, 2}, {2, 0}, {3, 1}})) << "by row, then column";
  EXPECT_EQ(s.get_selected_rows(), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(s.is_cell_selected(1, 2));
  EXPECT_FALSE(s.is_cell_selected(2, 2));

  s.remove_cell({1, 2});
  // Row 1 still counts as selected because {1, 0} remains in it.
  EXPECT_EQ(s.get_current_cell(), cell_index(1, 2)) << "the removed cell becomes current";
  EXPECT_TRUE(s.is_row_selected(1));
  s.remove_cell({1, 0});
  EXPECT_FALSE(s.is_row_selected(1)) << "a row without cells has no entry";

  s.select_cell({5, 5});
  EXPECT_EQ(s.get_selected_cells(), (cells{{5, 5}}));
  EXPECT_EQ(s.get_current_cell(), cell_index(5, 5));
  // Replaces the selected cells but leaves the current cell at (5, 5), which is no longer
  // selected. Code that reads the current cell cannot take it to be part of the selection.
  s.select_cells({{0, 0}, {2, 0}});
  EXPECT_EQ(s.get_selected_cells(), (cells{{0, 0}, {2, 0}}));
  EXPECT_EQ(s.get_current_cell(), cell_index(5, 5));

  s.clear();
  EXPECT_TRUE(s.is_empty());
  EXPECT_EQ(s.get_current_cell(), cell_index(0, 0));
}

// Bounds are rows first, then columns. Going from 4 to 3 columns drops {1, 3} and {4, 3}. A
// current index past the new bound becomes 0 and the other one stays, so (4, 3) turns into (4, 0),
// and then into (0, 0) when only 2 rows are left.
TEST(table_selection, fitting_to_fewer_rows_and_columns_drops_the_cells_beyond_them) {
  table_selection s;
  s.set_bounds(5, 4);
  s.add_cells({{0, 0}, {1, 3}, {4, 1}});
  s.add_cell(4, 3);
  s.set_bounds(5, 3);
  // A row whose only selected cell was in a removed column is no longer selected.
  EXPECT_FALSE(s.is_row_selected(1));
  EXPECT_EQ(s.get_selected_cells(), (cells{{0, 0}, {4, 1}}));
  EXPECT_EQ(s.get_current_cell(), cell_index(4, 0)) << "the current column beyond the count becomes 0";
  s.set_bounds(2, 3);
  EXPECT_EQ(s.get_selected_cells(), (cells{{0, 0}}));
  EXPECT_EQ(s.get_current_cell(), cell_index(0, 0));
  s.set_bounds(5, 4);
  EXPECT_EQ(s.get_selected_cells(), (cells{{0, 0}})) << "growing brings nothing back";
}

TEST(table_cell, defaults_to_an_empty_cell_of_style_46_in_light_grey) {
  const table_cell cell;
  EXPECT_TRUE(cell.text.empty());
  EXPECT_TRUE(cell.tooltip.empty());
  EXPECT_FALSE(cell.icon.is_valid());
  EXPECT_EQ(cell.style, 46);
  EXPECT_EQ(cell.color, color4(0.8, 0.8, 0.8, 1.0));
  EXPECT_EQ(cell.icon_color, color4(0.0, 0.0, 0.0, 1.0));
  // A new cell counts as changed before anything has been set on it.
  EXPECT_TRUE(cell.changed);
}

}  // namespace
}  // namespace oxel::oglui
