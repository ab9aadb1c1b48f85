// The three widget classes a table builds its grid from.
#include "oxel/gl/ui/oglui/table_cell_widgets.h"

#include <algorithm>

#include "oxel/gl/engine.h"
#include "oxel/gl/ui/oglui/button_variants.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/icon.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

constexpr int command_button_size = 14;
constexpr int style_command_up = 73;
constexpr int style_command_down = 74;

const color4 selected_row_color{0.0, 2.0, 4.0, 1.0};

// Row 0 is light, row 1 dark, and so on by parity.
color4 stripe_color(int row_index) {
  return row_index % 2 == 0 ? color4(1.0, 1.0, 1.0, 1.0) : color4(0.4, 0.4, 0.4, 1.0);
}

// The button starts hidden, and the caller has to add it to a parent. The header shows it on
// hover.
hover_relay_button* make_command_button(int style, int policy) {
  auto* b = new hover_relay_button();
  // Sized to its skin picture first, then to the command size.
  b->set_style(style);
  b->set_size(command_button_size, command_button_size);
  b->set_visible(false);
  b->stretchable_flag() = false;
  b->set_position_policy(policy);
  return b;
}

}  // namespace

namespace detail {

// Any base component from 0 up ends at 2 or more, so the dark stripe (0.4 to 2.4) and the light
// one (1.0 to 3.0) both saturate to the same white.
color4 table_hover_color(const color4& base) {
  return color4(base[0] + 2.0, base[1] + 2.0, base[2] + 2.0, 1.0);
}

// Cells and rows share this translation. The event carries the kind, the button and the source's
// string id, by which the table can tell where it came from.
bool post_table_pointer_event(item& source, const mouse_state& mouse) {
  int type = -1;
  switch (mouse.state) {
    case mouse_action::press: type = event_type::mouse_down; break;
    case mouse_action::double_click: type = event_type::mouse_double_click; break;
    case mouse_action::release: type = event_type::mouse_up; break;
    case mouse_action::drag: type = event_type::mouse_motion; break;
    // Other mouse states post nothing, and the false tells the caller that the message was not
    // used.
    default: return false;
  }
  event e;
  e.event_type = type;
  e.i_value = mouse.button;
  e.string_id = source.get_string_id();
  source.post_event(e);
  // A drag step posts mouse_motion first, then also drag_start once the pointer is more than 2
  // pixels from the press in either direction: a move of (2, -2) posts only the motion, (3, 0)
  // posts both. No state is kept, so every later step beyond that distance posts drag_start again.
  if (mouse.state == mouse_action::drag) {
    const vector2i moved = mouse.pointer - mouse.press;
    if (moved.x() > 2 || moved.x() < -2 || moved.y() > 2 || moved.y() < -2) {
      e.event_type = event_type::drag_start;
      source.post_event(e);
    }
  }
  return true;
}

}  // namespace detail

// Icon and label are no pointer targets, so the cell itself receives the mouse over its whole
// area. The icon is added before the label, which sets their order in the row layout.
table_cell_widget::table_cell_widget() : widget(std::string(), invalid_id, true, false, true) {
  set_min_size(0, 0);
  cell_icon_ = new icon(std::string(), invalid_id);
  cell_icon_->set_pointer_target(false);
  cell_icon_->set_keep_aspect_ratio(true);
  cell_label_ = new label(std::string(), invalid_id);
  cell_label_->set_pointer_target(false);
  cell_label_->set_alignment(1, 0);
  add_item(cell_icon_);
  add_item(cell_label_);
  set_margin(0);
  set_spacing(0);
  forward_mouse_to_parent_ = true;
  set_layout_mode(layout_mode::row);
  horizontal_scroll_mode_ = scroll_mode::never;
  update_layout();
  vertical_scroll_mode_ = scroll_mode::never;
  update_layout();
  // Both item colours start at the resting colour, the state on_mouse_leave returns to.
  set_colors(base_color_, base_color_);
}

void table_cell_widget::draw(const vector2i& origin, float alpha) {
  widget::draw(origin, alpha);
  // Written as a negated comparison so that a NaN length draws nothing either.
  if (!(progress_ > 0.0) || !is_visible()) return;
  constexpr int bar_height = 4;
  // The bar never leaves the cell: in a cell 120 wide, a progress of 150 draws 120 pixels. With
  // the origin at y 100 and a height of 20, the bar begins at y 116.
  const float length = static_cast<float>(std::min(progress_, static_cast<double>(get_width())));
  singleton<oglui_interface>::get_instance()->set_shader_state_color(color4(0.3, 0.85, 0.3, 1.0), 4, alpha, 1.0f,
                                                                     false);
  singleton<gl::engine>::get_instance()->draw_rectangle(static_cast<float>(origin.x()),
                                                        static_cast<float>(origin.y() + get_height() - bar_height),
                                                        length, static_cast<float>(bar_height));
}

bool table_cell_widget::on_mouse(mouse_state& mouse) { return detail::post_table_pointer_event(*this, mouse); }

// The row is told as well, because the pointer over a cell is also over its row; a cell without a
// parent skips that. The event is posted last, when the hover colours are already set.
void table_cell_widget::on_mouse_enter(const vector2i& point) {
  container::on_mouse_enter(point);
  if (parent_) parent_->on_mouse_enter(point);
  const color4 hover = detail::table_hover_color(base_color_);
  set_colors(hover, hover);
  event e;
  e.event_type = event_type::pointer_enter;
  post_event(e);
}

void table_cell_widget::on_mouse_leave() {
  item::on_mouse_leave();
  if (parent_) parent_->on_mouse_leave();
  set_colors(base_color_, base_color_);
  event e;
  e.event_type = event_type::pointer_leave;
  post_event(e);
}

// Works from the resting colour and not from the current one, so repeated calls do not brighten
// the cell further.
void table_cell_widget::set_highlighted(bool highlighted) {
  const color4 c = highlighted ? detail::table_hover_color(base_color_) : base_color_;
  set_colors(c, c);
}

// Takes effect at once, so a cell under the pointer loses its hover colours until the pointer
// enters again.
void table_cell_widget::set_base_color(const color4& color) {
  base_color_ = color;
  set_colors(color, color);
}

// The cell keeps its own texture_rectangle object, so the argument need not live on after the
// call.
void table_cell_widget::set_tooltip_texture(const gl::texture_rectangle& texture) {
  if (texture.is_valid())
    texture_ = std::make_shared<gl::texture_rectangle>(texture);
  else
    texture_.reset();
}

table_header_widget::table_header_widget() : widget(std::string(), invalid_id, true, false, true) {
  set_min_size(0, 0);
  title_label_ = new label(std::string(), invalid_id);
  title_label_->set_pointer_target(false);
  command_up_button_ = make_command_button(style_command_up, position_policy::top_centre);
  command_down_button_ = make_command_button(style_command_down, position_policy::bottom_centre);
  add_item(title_label_);
  add_item(command_up_button_);
  add_item(command_down_button_);
  set_margin(0);
  set_spacing(0);
  set_layout_mode(layout_mode::row);
}

void table_header_widget::on_mouse_enter(const vector2i& point) {
  container::on_mouse_enter(point);
  // Without the option the arrows stay hidden, as make_command_button left them.
  if (!buttons_on_hover_) return;
  command_up_button_->set_visible(true);
  command_down_button_->set_visible(true);
}

// Hides the arrows whatever the option says, so they do not stay visible when it is switched off
// while the pointer is over the header.
void table_header_widget::on_mouse_leave() {
  item::on_mouse_leave();
  command_up_button_->set_visible(false);
  command_down_button_->set_visible(false);
}

// The base colour is set in the initializer list because the body already hands it to the item
// colours. A new row is neither selected nor interactive.
table_row_widget::table_row_widget(int row_index)
    : widget(std::string(), invalid_id, true, false, true),
      row_index_(row_index),
      base_color_(stripe_color(row_index)) {
  set_min_size(0, 0);
  set_margin(0);
  set_spacing(0);
  set_layout_mode(layout_mode::row);
  draw_background_ = true;
  set_colors(base_color_, base_color_);
}

bool table_row_widget::on_mouse(mouse_state& mouse) {
  if (!interactive_) return false;
  return detail::post_table_pointer_event(*this, mouse);
}

// Only an interactive row brightens, but the base class hears of the pointer in either case.
void table_row_widget::on_mouse_enter(const vector2i& point) {
  if (interactive_) {
    const color4 hover = detail::table_hover_color(base_color_);
    set_colors(hover, hover);
  }
  container::on_mouse_enter(point);
}

void table_row_widget::on_mouse_leave() {
  item::on_mouse_leave();
  set_colors(base_color_, base_color_);
}

// The selection replaces the base colour itself, so a selected row returns to the selection colour
// after a hover. Deselecting row 3 computes its dark stripe again from the index. An unchanged
// state returns early and keeps a hover colour in place.
void table_row_widget::set_selected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  base_color_ = selected ? selected_row_color : stripe_color(row_index_);
  set_colors(base_color_, base_color_);
}

}  // namespace oxel::oglui
