// The table's widgets rebuilt from its records: header, resize handles, rows and cells.
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/icon.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/table_cell_widgets.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/gl/ui/oglui/table_widget_internal.h"
#include "oxel/gl/ui/oglui/button_variants.h"

namespace oxel::oglui {
namespace {

constexpr int handle_width = 5;
const color4 handle_color{0.2, 0.2, 0.2, 1.0};

bool row_mode(int mode) { return mode == 1 || mode == 2; }
bool cell_mode(int mode) { return mode == 5 || mode == 6; }

// Surplus widgets go from the end, so those that stay keep their index, which their callbacks have
// captured.
void delete_children_from(container& parent, int count) {
  while (parent.get_item_count() > count) parent.remove_item_at(parent.get_item_count() - 1, true);
}

void refresh_handle(line& handle, bool resizable) {
  handle.set_manipulable(resizable);
}

}  // namespace

void table_widget::create_parts() {
  // The header pointer stands for all three parts: once it is set, later rebuilds reuse them.
  if (header_widget_) return;
  auto* header = new detail::table_part_widget();
  header->set_draw_background(true);
  header->set_layout_mode(layout_mode::row);
  auto* separators = new detail::table_part_widget();
  // Only the handles take the pointer; between them it reaches the headers.
  separators->set_pointer_target(false);
  auto* body = new detail::table_part_widget();
  body->set_draw_background(true);
  body->set_left_aligned();
  header_widget_ = header;
  separators_widget_ = separators;
  body_widget_ = body;
  add_item(header);
  add_item(separators);
  add_item(body);
  header->set_position(0, 2);
  separators->set_position(0, 2);
}

// The records are resized before any widget is touched, because `rebuild_columns` and
// `rebuild_rows` index them up to the new counts. Records within both the old and new counts are
// kept, and those beyond the new counts are dropped.
void table_widget::rebuild() {
  // If the caller had already suspended updates, they stay suspended at the end and the caller
  // resumes them.
  const bool was_suspended = updating_;
  suspend_updates();
  create_parts();
  body_widget_->suspend_updates();
  row_headers_.resize(static_cast<std::size_t>(row_count_));
  cells_.resize(static_cast<std::size_t>(row_count_));
  for (std::vector<table_cell>& row : cells_) row.resize(static_cast<std::size_t>(column_count_));
  columns_.resize(static_cast<std::size_t>(column_count_));
  // Only columns added since the last build get the default width: growing from 4 to 6 sets
  // columns 4 and 5 and leaves resized ones alone. The built counts must therefore be updated
  // after this loop.
  for (int c = built_column_count_; c < column_count_; ++c)
    columns_[static_cast<std::size_t>(c)].width = default_column_width_;
  selection_.set_bounds(row_count_, column_count_);

  rebuild_columns();
  rebuild_rows();

  built_row_count_ = row_count_;
  built_column_count_ = column_count_;
  // Set on every rebuild, since the header height may have changed.
  body_widget_->set_position(0, header_height_ + 2);
  body_widget_->resume_updates(true);
  if (!was_suspended) resume_updates(true);
}

// Widgets are added or removed only to match the column count; the rest are reused and refilled
// from the records. The column index captured in each callback stays right because columns come
// and go at the end.
void table_widget::rebuild_columns() {
  delete_children_from(*header_widget_, column_count_);
  delete_children_from(*separators_widget_, column_count_);
  for (int c = header_widget_->get_item_count(); c < column_count_; ++c) {
    auto* header = new table_header_widget();
    item::set_event_callback(header->get_command_up_button(),
                             [this, c](const event& e) { on_column_command(c, true, e); });
    item::set_event_callback(header->get_command_down_button(),
                             [this, c](const event& e) { on_column_command(c, false, e); });
    header_widget_->add_item(header);
  }
  for (int c = separators_widget_->get_item_count(); c < column_count_; ++c) {
    auto* handle = new line(handle_width, header_height_, 1.0f, true, invalid_id);
    handle->set_colors(handle_color, handle_color);
    refresh_handle(*handle, columns_resizable_);
    item::set_event_callback(handle, [this, c](const event& e) { on_column_resize(c, e); });
    separators_widget_->add_item(handle);
    handle->set_position(0, 0);
  }
  // Running right edge of the visible columns. A hidden column skips the addition, so it takes no
  // room and the next handle moves left.
  int s = 0;
  for (int c = 0; c < column_count_; ++c) {
    const table_column& column = columns_[static_cast<std::size_t>(c)];
    auto* header = static_cast<table_header_widget*>(header_widget_->get_item_at_index(c));
    auto* handle = static_cast<line*>(separators_widget_->get_item_at_index(c));
    header->set_visible(column.visible);
    handle->set_visible(column.visible);
    if (!column.visible) continue;
    s += column.width;
    header->get_title_label()->set_label(column.title);
    header->get_title_label()->set_size(column.width, header_height_);
    header->set_contextual_menu(header_contextual_menu_);
    header->set_buttons_on_hover(header_buttons_on_hover_);
    handle->set_size(handle_width, header_height_);
    // The handle straddles the column's right edge: visible widths of 120 and 80 put the 5 pixel
    // handles at 117 and 197.
    handle->set_position(s - 3, 0);
    refresh_handle(*handle, columns_resizable_);
  }
  // Placing the handles does not lay their row out; its size must reach the last one.
  separators_widget_->update_layout();
}

// Row and cell widgets are reused, and a cell is refilled only when its record changed or the
// structure did. Selection marks are set on every rebuild, as they live outside the records.
void table_widget::rebuild_rows() {
  delete_children_from(*body_widget_, row_count_);
  for (int r = body_widget_->get_item_count(); r < row_count_; ++r) body_widget_->add_item(new table_row_widget(r));
  for (int r = 0; r < row_count_; ++r) {
    auto* row = static_cast<table_row_widget*>(body_widget_->get_item_at_index(r));
    row->suspend_updates();
    delete_children_from(*row, column_count_);
    for (int c = row->get_item_count(); c < column_count_; ++c) {
      auto* cell = new table_cell_widget();
      cell->set_string_id_recursive(str_id_, false, true);
      row->add_item(cell);
    }
    // Rows made in another mode are bound too, so that a mode set after the
    // rows were made still selects them.
    if (row_mode(mode_))
      item::set_event_callback(row, [this, r](const event& e) { on_row_event(r, e); });
    row->set_interactive(row_mode(mode_));
    if (row_mode(mode_)) row->set_selected(selection_.is_row_selected(r));
    const int h = get_row_height(r);
    for (int c = 0; c < column_count_; ++c) {
      auto* cell = static_cast<table_cell_widget*>(row->get_item_at_index(c));
      const table_column& column = columns_[static_cast<std::size_t>(c)];
      cell->set_visible(column.visible);
      // The skipped record keeps its `changed` mark, so a change made while the column is hidden
      // is still applied once it shows again.
      if (!column.visible) continue;
      table_cell& record = cells_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      if (structure_changed_ || record.changed) refresh_cell(r, c, h);
      // Selection marks change without any cell record changing.
      if (cell_mode(mode_)) cell->set_highlighted(selection_.is_cell_selected(r, c) || cell->is_hovered());
    }
    row->resume_updates(true);
  }
}

// Fills one cell widget from its record: the icon is a square as high as the row, and the label
// takes the width left of it.
void table_widget::refresh_cell(int r, int c, int h) {
  auto* row = static_cast<table_row_widget*>(body_widget_->get_item_at_index(r));
  auto* cell = static_cast<table_cell_widget*>(row->get_item_at_index(c));
  table_cell& record = cells_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
  const int width = columns_[static_cast<std::size_t>(c)].width;
  // Without text the icon is centred: width 120 and height 20 give 50. With text it starts at the
  // record's own offset.
  const int x = record.text.empty() ? width / 2 - h / 2 : record.icon_offset;

  icon* picture = cell->get_cell_icon();
  picture->set_position(x, 0);
  picture->set_size(h, h);
  picture->set_keep_aspect_ratio(true);
  picture->set_texture(record.icon, false);
  picture->set_texture_orientation(record.icon.get_flip());
  if (record.use_icon_color) picture->set_colors(record.icon_color, record.icon_color);
  // A record with a colour but no valid texture still shows its icon and takes the room for it.
  const bool icon_shown = record.icon.is_valid() || record.use_icon_color;
  picture->set_visible(icon_shown);
  // Room the icon takes from the label. With offset 4, height 20 and width 120, the label starts
  // at 24 and is 96 wide; without an icon it starts at 4 and is 116 wide.
  const int a = icon_shown ? h : 0;

  label* text = cell->get_cell_label();
  text->set_position(x + a, 0);
  text->set_label(record.text);
  text->set_style(record.style);
  text->set_size(width - x - a, h);
  text->set_visible(!record.text.empty());
  text->set_alignment(columns_[static_cast<std::size_t>(c)].alignment, 0);

  cell->set_size(width, h);
  cell->set_progress(record.value);
  cell->set_tooltip(record.tooltip);
  cell->set_tooltip_texture(record.tooltip_texture);
  // The cell's own menu wins; a cell without one falls back to the table's menu.
  cell->set_contextual_menu(record.contextual_menu ? record.contextual_menu : contextual_menu_);
  if (cell_mode(mode_)) {
    // In the cell modes the cell keeps its pointer events, so they reach `on_cell_event` and not
    // the row. Its string id is then the record's own, not the table's.
    cell->set_forward_mouse_to_parent(false);
    cell->set_string_id(record.id_text);
    row->set_draw_background(false);
    cell->set_draw_background(true);
    cell->set_base_color(record.color);
    item::set_event_callback(cell, [this, c, r](const event& e) { on_cell_event(c, r, e); });
  } else {
    // Back from a cell mode, the row sees the cell's pointer events again.
    cell->set_forward_mouse_to_parent(true);
    cell->set_string_id(str_id_);
    // The empty callback drops a handler left from a cell mode.
    item::set_event_callback(cell, item::event_callback());
  }
  // Cleared last, so the cell is left alone until a setter marks it again or the structure
  // changes.
  record.changed = false;
}

}  // namespace oxel::oglui
