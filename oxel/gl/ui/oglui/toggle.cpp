#include "oxel/gl/ui/oglui/toggle.h"

#include <algorithm>
#include <memory>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

event make_toggle_event(const toggle& t, int type) {
  event e;
  e.type = t.get_type();
  e.id = t.get_id();
  e.string_id = t.get_string_id();
  e.event_type = type;
  return e;
}

event make_value_event(const toggle& t, bool value) {
  event e = make_toggle_event(t, event_type::value_changed);
  e.b_value = value;
  return e;
}

event make_rename_event(const toggle& t, const std::string& text, const std::string& old_text) {
  event e = make_toggle_event(t, event_type::rename);
  e.s_value = text;
  e.s_data = old_text;
  return e;
}

// The styles drawn from vertices or stretched pictures: they keep the item's size.
bool is_stretchable_style(int style) {
  switch (style) {
    case 7: case 15: case 16: case 18: case 46: case 57: case 78: case 124: case 125: case 152:
      return true;
    default:
      return false;
  }
}

}  // namespace

toggle::toggle(const std::string& label, int id, bool value) : item(label, id), value_(value) {
  style_ = 15;
  auto_size_ = false;
}

toggle::toggle(const toggle& other)
    : item(other),
      value_(other.value_),
      action_on_mouse_down_(other.action_on_mouse_down_),
      label_alignment_(other.label_alignment_),
      editable_(other.editable_),
      picture_(other.picture_),
      picture_scale_(other.picture_scale_),
      icon_shown_(other.icon_shown_),
      icon_style_(other.icon_style_),
      icon_size_(other.icon_size_),
      icon_hovered_(other.icon_hovered_),
      icon_pressed_(other.icon_pressed_),
      icon_press_active_(other.icon_press_active_),
      vertices_(other.vertices_),
      undo_options_(other.undo_options_),
      auto_text_color_(other.auto_text_color_),
      text_color_(other.text_color_) {}

toggle::~toggle() = default;

int toggle::get_type() const { return type_toggle; }

void toggle::apply_event(const event& e) {
  if (e.id != id_) return;
  if (e.event_type == event_type::value_changed) value_ = e.b_value;
  if (e.event_type == event_type::rename) set_label(e.s_value);
}

void toggle::set_style(int style) {
  stretchable_ = is_stretchable_style(style);
  if (!stretchable_) {
    const skin_texture_size size = singleton<oglui_interface>::get_instance()->get_skin().get_texture_size(style);
    if (size.width > 0 && size.height > 0) set_size(size.width, size.height);
  }
  style_ = style;
}

bool toggle::toggle_value() {
  value_ = !value_;
  return value_;
}

void toggle::post_value_changed() {
  event e = make_value_event(*this, value_);
  if (undo_options_.get_bit_value(undo_value_bit)) {
    e.undo_event = std::make_unique<event>(make_value_event(*this, !value_));
    e.redo_event = std::make_unique<event>(make_value_event(*this, value_));
  }
  post_event(std::move(e));
}

void toggle::post_rename() {
  event e = make_rename_event(*this, label_, edit_text_);
  if (undo_options_.get_bit_value(undo_rename_bit)) {
    e.undo_event = std::make_unique<event>(make_rename_event(*this, edit_text_, std::string()));
    e.redo_event = std::make_unique<event>(make_rename_event(*this, label_, edit_text_));
  }
  post_event(std::move(e));
}

void toggle::set_label_alignment(int horizontal, int vertical) {
  label_alignment_ = vector2i(horizontal, vertical);
}

void toggle::set_icon(bool shown, int style) {
  icon_shown_ = shown;
  icon_style_ = style;
  const skin_texture_size size = singleton<oglui_interface>::get_instance()->get_skin().get_texture_size(style);
  icon_size_ = vector2i(size.width, size.height);
}

void toggle::set_icon_texture(const gl::texture_rectangle& texture, double scale) {
  picture_ = texture;
  picture_scale_ = std::clamp(scale, 0.0, 1.0);
  update_layout();
}

void toggle::set_text_color(const color4& color) {
  text_color_ = color;
  auto_text_color_ = false;
}

}  // namespace oxel::oglui
