// The table's reactions: column commands and resizing, pointer selection of
// rows and cells, row drags and the keyboard.
#include <algorithm>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/singleton.h"
#include "oxel/system/keyboard.h"
#include "platform/window/virtual_keys.h"

namespace oxel::oglui {
namespace {

namespace vk = platform::window::vk;

// 3 Ctrl with Shift, 2 Shift, 1 Ctrl, 0 otherwise; Alt does not count.
int modifier_code(const key_modifiers_state& keys) {
  // Both keys are tested first, since Ctrl with Shift would also pass either single test and come
  // out as 2 instead of 3.
  if (keys.ctrl && keys.shift) return 3;
  if (keys.shift) return 2;
  if (keys.ctrl) return 1;
  return 0;
}

}  // namespace

void table_widget::on_column_command(int column, bool up, const event& e) {
  (void)e;
  // The event carries the table's own ids, so a listener sees the table as the source and not the
  // header button. The column travels in `i_value` and the direction in `b_value`.
  event command;
  command.type = type_table_widget;
  command.id = id_;
  command.string_id = str_id_;
  command.event_type = event_type::column_command;
  command.i_value = column;
  command.b_value = up;
  command.s_value = get_column_header(column);
  post_event(std::move(command));
}

// Each move adds `a_data` to the recorded width and clamps the result: 120 with -115 gives 5,
// which is raised to the minimum of 10. The event is posted even for a column out of range, and
// then carries the default column's width.
void table_widget::on_column_resize(int column, const event& e) {
  if (e.event_type != event_type::move) return;
  const bool in_range = column >= 0 && column < column_count_ && static_cast<std::size_t>(column) < columns_.size();
  if (in_range) {
    table_column& c = columns_[static_cast<std::size_t>(column)];
    int w = static_cast<int>(c.width + e.a_data);
    if (w < 0) w = 0;
    c.width = std::clamp(w, min_column_width_, max_column_width_);
    // A new width changes no cell record, so `rebuild_rows` would skip the column's cells unless
    // `structure_changed_` is set.
    mark_rebuild(true);
  }
  event resized;
  resized.type = type_table_widget;
  resized.id = id_;
  resized.string_id = str_id_;
  resized.event_type = event_type::resize;
  resized.i_value = column;
  resized.s_value = get_column_header(column);
  // Read back from the record, so listeners get the clamped width and not the raw pointer
  // movement.
  resized.d_value = get_column(column).width;
  post_event(std::move(resized));
}

// A combination without an entry leaves the selection as it is. A plain or Ctrl press on a
// selected row has no `mouse_down` entry; its change waits for `mouse_up`, so several selected
// rows survive the press and can be dragged. A right press on a selected row has no entry either
// and keeps the selection.
void table_widget::fill_selection_rules() {
  using e = event_type;
  constexpr int left = mouse_button::left;
  constexpr int right = mouse_button::right;
  // (event, modifiers, row selected, selection empty, button) -> action
  selection_rules_ = {
      {{e::mouse_down, 0, false, true, left}, &table_widget::select_single_row},
      {{e::mouse_down, 1, false, true, left}, &table_widget::select_single_row},
      {{e::mouse_down, 2, false, true, left}, &table_widget::select_row_range},
      {{e::mouse_down, 3, false, true, left}, &table_widget::select_row_range},
      {{e::mouse_down, 0, false, false, left}, &table_widget::select_single_row},
      {{e::mouse_down, 1, false, false, left}, &table_widget::add_row},
      {{e::mouse_down, 2, false, false, left}, &table_widget::select_row_range},
      {{e::mouse_down, 3, false, false, left}, &table_widget::add_row_range},
      {{e::mouse_down, 2, true, false, left}, &table_widget::select_row_range},
      {{e::mouse_down, 3, true, false, left}, &table_widget::add_row_range},
      {{e::mouse_up, 0, true, false, left}, &table_widget::select_single_row},
      {{e::mouse_up, 1, true, false, left}, &table_widget::remove_row},
      {{e::mouse_down, 0, false, true, right}, &table_widget::select_single_row},
      {{e::mouse_down, 0, false, false, right}, &table_widget::select_single_row},
  };
}

// The rule is looked up with the selection state stored at the press, not the present one. With
// row 2 selected, a Ctrl press on row 4 runs `add_row`; its release still carries "not selected",
// finds no rule and leaves row 4 in. A second Ctrl click finds no rule at the press and runs
// `remove_row` at the release.
void table_widget::on_row_event(int row, const event& e) {
  if (selection_rules_.empty()) fill_selection_rules();
  if (e.event_type == event_type::mouse_down) {
    // Must be taken before the rule runs, because the rule changes the selection these two flags
    // describe.
    press_selection_empty_ = selection_.is_empty();
    press_row_selected_ = selection_.is_row_selected(row);
  }
  const int modifiers = modifier_code(e.key_modifiers_state);
  const auto rule = selection_rules_.find(
      rule_key(e.event_type, modifiers, press_row_selected_, press_selection_empty_, e.i_value));
  if (rule != selection_rules_.end()) (this->*(rule->second))(row);
  if (e.event_type == event_type::mouse_double_click && modifiers == 0)
    post_table_event(event_type::mouse_double_click);
  if (e.event_type == event_type::drag_start) start_row_drag();
}

// The dragged rows travel as text in `kind`, their titles joined with "|", while `source_item`
// points back to this table. A drag already running is left alone.
void table_widget::start_row_drag() {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  if (ui->is_dragging()) return;
  drag_data drag;
  drag.source_id = id_;
  drag.source_string_id = str_id_;
  drag.kind_id = invalid_id;
  drag.kind = join_selected_row_headers();
  drag.source_item = this;
  // The style follows the number of selected cells: 65 for none or one, 66 from two up.
  drag.icon_style = selection_.get_selected_cells().size() < 2 ? 65 : 66;
  ui->start_drag(drag);
}

// The arguments come as column, row, while `cell_index` and the selection take the row first;
// swapping them would mark the mirrored cell.
void table_widget::on_cell_event(int column, int row, const event& e) {
  const bool ctrl = e.key_modifiers_state.ctrl;
  if (mode_ == 5) {
    switch (e.event_type) {
      case event_type::mouse_up:
        selection_.select_cell(cell_index(row, column));
        post_cell_event(event_type::selection_changed);
        break;
      case event_type::mouse_double_click:
        selection_.select_cell(cell_index(row, column));
        post_cell_event(event_type::rename);
        break;
      // Entering a cell marks its column in row 0 and its row in column 0: for column 3, row 2
      // these are the cells (0, 3) and (2, 0). The marks are ordinary entries of `selection_`, and
      // no event is posted for them.
      case event_type::pointer_enter:
        selection_.add_cell(0, column);
        selection_.add_cell(row, 0);
        break;
      case event_type::pointer_leave:
        selection_.remove_cell(cell_index(0, column));
        selection_.remove_cell(cell_index(row, 0));
        break;
      default:
        // Returning here skips the rebuild flag below, so plain pointer moves over a cell cost no
        // rebuild.
        return;
    }
  } else if (mode_ == 6) {
    switch (e.event_type) {
      case event_type::mouse_up:
      case event_type::mouse_double_click:
        if (ctrl)
          selection_.add_cell(row, column);
        else
          selection_.select_cell(cell_index(row, column));
        post_cell_event(e.event_type == event_type::mouse_up ? event_type::selection_changed : event_type::rename);
        break;
      case event_type::pointer_enter:
        selection_.add_cell(row, column);
        break;
      case event_type::pointer_leave:
        selection_.remove_cell(cell_index(row, column));
        break;
      default:
        return;
    }
  } else {
    return;
  }
  // `structure_changed_` is left alone: the rebuild then sets the highlights again without
  // refilling cells whose records did not change.
  needs_rebuild_ = true;
}

// The container gets the key first, and a key it handles never reaches the selection. Other key
// phases than the first press are ignored.
bool table_widget::on_key(int key, int key_phase) {
  if (container::on_key(key, key_phase)) return true;
  if (key_phase != key_phases::first_press || mode_ != 2) return false;
  const system::modifier_keys keys = system::get_modifier_keys();
  cell_index current = selection_.get_current_cell();
  if (key == vk::up || key == vk::down) {
    // The row stops at both ends: with 10 rows, Down on row 9 stays at 9, yet still selects it and
    // posts the event.
    if (key == vk::up && current.first > 0) --current.first;
    if (key == vk::down && current.first < row_count_ - 1) ++current.first;
    if (keys.shift)
      selection_.add_cell(current.first, current.second);
    else
      selection_.select_cell(current);
  } else if (key == 'A' && keys.control && !keys.alt && !keys.shift) {
    // One cell in column 0 stands for each row, which is enough because a row counts as selected
    // when it holds a selected cell.
    std::vector<cell_index> rows;
    for (int r = 0; r < row_count_; ++r) rows.emplace_back(r, 0);
    selection_.select_cells(rows);
  } else {
    return false;
  }
  needs_rebuild_ = true;
  post_table_event(event_type::selection_changed);
  return true;
}

}  // namespace oxel::oglui
