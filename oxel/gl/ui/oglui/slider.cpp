/*
 * Keeps a slider's value, its text and its skin-dependent height in step. Changes to the value,
 * label or precision end by rebuilding the text, since drawing code can use the cached string.
 * Storing a value and announcing it are separate: `set_value` and `apply_event` post nothing, and
 * the posting methods send the value already stored. Construction and style changes ask the
 * interface's skin for a picture size, so they need the interface.
 */
#include "oxel/gl/ui/oglui/slider.h"

#include <algorithm>
#include <sstream>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider_internal.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

// The style of ordinary sliders, of scroll bars and of flat sliders.
constexpr int textured_style = 4;
// Also the style for which `get_tooltip` stays empty.
constexpr int scroll_bar_style = 6;
// Textured sliders are never thinner than this.
constexpr int min_textured_height = 14;

}  // namespace

slider::slider(const std::string& label, int id, double value, double min_value, double max_value)
    : item(label, id),
      value_(value),
      default_value_(value),
      min_value_(min_value),
      max_value_(max_value) {
  update_value_text();
  style_ = textured_style;
  const skin_texture_size picture =
      singleton<oglui_interface>::get_instance()->get_skin().get_texture_size(textured_style);
  // A picture 10 pixels high gives a height of 14, one of 20 gives 20. Without a picture the
  // item's own size stays.
  if (picture.width > 0) set_size(size_.x(), std::max(picture.height, min_textured_height));
}

// The list is written by hand, so a new member must be added here or the copy gets its default.
// The editor pointer cannot be copied, and `edit_enable_` and `alive_` start afresh to match a
// slider with no editor open.
slider::slider(const slider& other)
    : item(other),
      draw_origin_(other.draw_origin_),
      value_text_(other.value_text_),
      edit_start_value_(other.edit_start_value_),
      value_(other.value_),
      default_value_(other.default_value_),
      min_value_(other.min_value_),
      max_value_(other.max_value_),
      slider_precision_(other.slider_precision_),
      slider_edit_precision_(other.slider_edit_precision_),
      vertical_(other.vertical_),
      show_value_(other.show_value_),
      editable_(other.editable_),
      unclamped_edit_(other.unclamped_edit_),
      undo_on_release_(other.undo_on_release_),
      vertices_(other.vertices_),
      auto_text_color_(other.auto_text_color_),
      text_color_(other.text_color_),
      auto_bar_color_(other.auto_bar_color_),
      bar_color_(other.bar_color_) {}

// Defined here, where `container` is a complete type, because destroying the editor's unique_ptr
// needs it.
slider::~slider() = default;

int slider::get_type() const { return type_slider; }

bool slider::set_label(const std::string& text) {
  const bool applied = item::set_label(text);
  // The text is rebuilt whatever the base class answered, as it depends on the displayed label.
  update_value_text();
  return applied;
}

// A stored size of 200 by 14 is reported as 14 by 200; `size_` itself always keeps length first
// and thickness second.
vector2i slider::get_size() const { return vertical_ ? vector2i(size_.y(), size_.x()) : size_; }

std::string slider::get_tooltip() const {
  if (style_ == scroll_bar_style) return "";
  std::ostringstream out;
  // Eight significant digits, independent of the slider's display precision: 0.123456789 shows as
  // 0.12345679.
  out.precision(8);
  out << label_ << "\n"
      << "value : " << value_ << "\n"
      << "min : " << min_value_ << "\n"
      << "max : " << max_value_;
  if (!tooltip_.empty()) out << "\n" << tooltip_;
  return out.str();
}

void slider::set_style(int style) {
  style_ = style;
  const skin_texture_size picture = singleton<oglui_interface>::get_instance()->get_skin().get_texture_size(style);
  // The style has changed even so; only the height is left alone when the skin has no picture for
  // it.
  if (picture.width <= 0) return;
  const int height = style == textured_style ? std::max(picture.height, min_textured_height) : picture.height;
  set_size(size_.x(), height);
}

void slider::apply_event(const event& e) {
  if (e.id != id_ || e.event_type != event_type::value_changed) return;
  // Taken as it is, so a value set outside the range without clamping arrives unaltered.
  value_ = e.d_value;
  update_value_text();
}

void slider::set_value(double value, bool no_clamp) {
  value_ = value;
  if (!no_clamp) {
    // In a range of 0 to 10, 12 becomes 10 and -3 becomes 0. The maximum is tested first, so it
    // wins if the two limits are ever reversed.
    if (value_ >= max_value_)
      value_ = max_value_;
    else if (value_ <= min_value_)
      value_ = min_value_;
  }
  update_value_text();
}

void slider::set_precision(int precision) {
  // Affects the text only; the value keeps its full precision.
  slider_precision_ = precision;
  update_value_text();
}

void slider::set_text_color(const color4& color) {
  text_color_ = color;
  // Clearing the flag is what marks the colour as the slider's own; nothing in this source sets it
  // back.
  auto_text_color_ = false;
}

void slider::set_bar_color(const color4& color) {
  bar_color_ = color;
  auto_bar_color_ = false;
}

void slider::update_value_text() {
  const std::string number = detail::fixed_text(value_, slider_precision_);
  value_text_ = displayed_label_.empty() ? number : displayed_label_ + ": " + number;
}

void slider::post_value_event(bool need_remote_update, bool b_value) {
  detail::post_value_event(*this, value_, need_remote_update, b_value);
}

void slider::post_value_event_with_undo(bool need_remote_update, bool b_value, double old_value,
                                        double new_value) {
  // The event's value is still `value_`; the two arguments serve the undo information only, so the
  // new value must be stored before this call. The addresses point at this call's parameters and
  // are good only while it runs.
  detail::post_value_event(*this, value_, need_remote_update, b_value, &old_value, &new_value);
}

void slider::post_finished_edit(bool b_value) {
  // The value from the start of the edit goes along as the state to return to, so
  // `edit_start_value_` must be recorded before the value first changes.
  detail::post_finished_edit(*this, value_, edit_start_value_, undo_on_release_, b_value);
}

}  // namespace oxel::oglui
