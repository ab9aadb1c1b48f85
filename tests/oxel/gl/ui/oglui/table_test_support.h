#pragma once

#include <string>
#include <vector>

#include "input_test_support.h"
#include "oxel/gl/ui/oglui/table_cell_widgets.h"
#include "oxel/gl/ui/oglui/table_widget.h"

namespace oxel::oglui::test {

// A table registered as a window at the surface origin, 400 x 300, with the
// given columns (width 100 each) and rows titled "A", "B", "C", ...; its
// widgets are built.
inline table_widget* make_table(int columns, int rows, int mode) {
  auto* t = new table_widget("table", 41);
  t->set_string_id("the_table");
  ui().add_container(t);
  t->set_position(0, 0);
  t->set_size(400, 300);
  t->set_mode(mode);
  t->set_column_count(columns);
  t->set_row_count(rows);
  for (int c = 0; c < columns; ++c) t->set_column_width(c, 100);
  for (int r = 0; r < rows; ++r) t->set_row_header(r, std::string(1, static_cast<char>('A' + r)));
  t->rebuild();
  return t;
}

inline table_row_widget* row_widget(const table_widget& t, int row) {
  return static_cast<table_row_widget*>(t.get_body_widget()->get_item_at_index(row));
}

inline table_cell_widget* cell_widget(const table_widget& t, int column, int row) {
  return static_cast<table_cell_widget*>(row_widget(t, row)->get_item_at_index(column));
}

// A surface point inside the cell (the table at the origin).
inline vector2i on_cell(const table_widget& t, int column, int row) {
  return cell_widget(t, column, row)->get_absolute_position() + vector2i(10, 5);
}

// Rows whose column 0 cell is selected, ascending.
inline std::vector<int> selected_rows(const table_widget& t) { return t.get_selection().get_selected_rows(); }

// The interface with an 800 x 600 surface whose application records every event.
class table_fixture : public event_recording_fixture {
 protected:
  // The table's own events delivered since the last call, in order.
  std::vector<event> take_table_events() {
    ui().deliver_events();
    std::vector<event> result;
    for (const event& e : events)
      if (e.type == type_table_widget) result.push_back(e);
    events.clear();
    return result;
  }
  void click(const vector2i& p, int button = 0) {
    ui().on_mouse_button(p.x(), p.y(), button, 0);
    ui().on_mouse_button(p.x(), p.y(), button, 1);
  }
  fake_input keyboard;
};

}  // namespace oxel::oglui::test
