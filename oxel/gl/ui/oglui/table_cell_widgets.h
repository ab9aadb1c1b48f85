#pragma once

#include <memory>

#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/widget.h"

namespace oxel::oglui {

class hover_relay_button;
class icon;
class label;

// One cell of a table: an icon and a text, brightened under the pointer. It
// turns pointer activity into events for the table that built it.
// Names: set_header_cell_highlighted is `set_highlighted`.
class table_cell_widget : public widget {
 public:
  table_cell_widget();

  // Posts the pointer event of a press, release, double click or drag step.
  bool on_mouse(mouse_state& mouse) override;
  // Also tells the row, brightens the cell and posts `pointer_enter`.
  void on_mouse_enter(const vector2i& point) override;
  void on_mouse_leave() override;

  // On: the hover colours; off: the resting colour.
  void set_highlighted(bool highlighted);
  // The resting colour, also given to both item colours.
  void set_base_color(const color4& color);
  color4 get_base_color() const { return base_color_; }
  // Draws the cell, then its progress bar along its bottom edge.
  void draw(const vector2i& origin, float alpha) override;
  // The progress bar's length in pixels (0: none; the cell's width at most).
  void set_progress(double length) { progress_ = length; }
  double get_progress() const { return progress_; }
  // The picture of the cell's tooltip; an invalid texture shows none.
  void set_tooltip_texture(const gl::texture_rectangle& texture);
  void set_forward_mouse_to_parent(bool on) { forward_mouse_to_parent_ = on; }
  bool forwards_mouse_to_parent() const { return forward_mouse_to_parent_; }
  void set_draw_background(bool on) { draw_background_ = on; }
  icon* get_cell_icon() const { return cell_icon_; }
  label* get_cell_label() const { return cell_label_; }

 protected:
  icon* cell_icon_;
  label* cell_label_;
  color4 base_color_{0.8, 0.8, 0.8, 1.0};
  double progress_ = 0.0;
};

// The title of one table column with two command arrows, shown while the
// pointer is over the header when the table asks for it.
class table_header_widget : public widget {
 public:
  table_header_widget();

  void on_mouse_enter(const vector2i& point) override;
  void on_mouse_leave() override;

  void set_buttons_on_hover(bool on) { buttons_on_hover_ = on; }
  bool get_buttons_on_hover() const { return buttons_on_hover_; }
  label* get_title_label() const { return title_label_; }
  hover_relay_button* get_command_up_button() const { return command_up_button_; }
  hover_relay_button* get_command_down_button() const { return command_down_button_; }

 protected:
  label* title_label_;
  hover_relay_button* command_up_button_;
  hover_relay_button* command_down_button_;
  bool buttons_on_hover_ = false;
};

// One table row, striped light and dark, drawn selected on request; in the
// table's row modes it turns pointer activity into events for the table.
// Names: set_row_item_selected is `set_selected`.
class table_row_widget : public widget {
 public:
  explicit table_row_widget(int row_index);

  // Posts pointer events only while the row is interactive.
  bool on_mouse(mouse_state& mouse) override;
  void on_mouse_enter(const vector2i& point) override;
  void on_mouse_leave() override;

  // Selected rows take the selection colour, others their stripe colour.
  void set_selected(bool selected);
  bool is_selected() const { return selected_; }
  void set_interactive(bool on) { interactive_ = on; }
  bool is_interactive() const { return interactive_; }
  int get_row_index() const { return row_index_; }
  color4 get_base_color() const { return base_color_; }
  void set_draw_background(bool on) { draw_background_ = on; }
  bool draws_background() const { return draw_background_; }

 protected:
  int row_index_;
  color4 base_color_;
  bool interactive_ = false;
  bool selected_ = false;
};

namespace detail {

// Both item colours under the pointer: each colour component raised by 2
// (the drawing saturates it), opaque.
color4 table_hover_color(const color4& base);

// Posts the table event of a pointer message as a table cell or row widget
// does; false when the message is none of theirs.
bool post_table_pointer_event(item& source, const mouse_state& mouse);

}  // namespace detail

}  // namespace oxel::oglui
