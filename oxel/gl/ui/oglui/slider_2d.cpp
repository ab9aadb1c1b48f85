/*
 * Holds the state side of the two-axis slider: its value, its ranges and the two strings shown for
 * them. Code that changes value_ or the display precision must call update_value_text afterwards,
 * because drawing measures and prints the stored strings. set_value and apply_event only store and
 * refresh; telling others about a change is left to the post methods. Of these, post_finished_edit
 * relies on edit_start_value_, which a press or the opening of the editor has to record before the
 * edit ends.
 */
#include "oxel/gl/ui/oglui/slider_2d.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/slider_internal.h"

namespace oxel::oglui {
namespace {

constexpr int flat_style = 15;

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

// std::clamp needs its lower bound not above the upper one, so an inverted range collapses to
// high: v 5 in [10, 2] gives 2.
double clamped(double v, double low, double high) { return std::clamp(v, std::min(low, high), high); }

}  // namespace

// The first value also becomes the default and is stored as given, without being held to the
// ranges.
slider_2d::slider_2d(const std::string& label, int id, const vector2d& value,
                     const vector2d& min_value, const vector2d& max_value)
    : item(label, id),
      value_(value),
      default_value_(value),
      min_value_(min_value),
      max_value_(max_value) {
  update_value_text();
  style_ = flat_style;
  set_size(120, 40);
}

slider_2d::slider_2d(const slider_2d& other)
    : item(other),
      draw_origin_(other.draw_origin_),
      label_text_(other.label_text_),
      value_text_(other.value_text_),
      spare_text_(other.spare_text_),
      edit_start_value_(other.edit_start_value_),
      value_(other.value_),
      default_value_(other.default_value_),
      min_value_(other.min_value_),
      max_value_(other.max_value_),
      mouse_precision_(other.mouse_precision_),
      slider_size_(other.slider_size_),
      slider_precision_(other.slider_precision_),
      slider_edit_precision_(other.slider_edit_precision_),
      show_value_(other.show_value_),
      y_inverted_(other.y_inverted_),
      x_inverted_(other.x_inverted_),
      editable_(other.editable_),
      unclamped_edit_(other.unclamped_edit_),
      undo_on_release_(other.undo_on_release_),
      vertices_(other.vertices_) {}

slider_2d::~slider_2d() = default;

int slider_2d::get_type() const { return type_slider_2d; }

std::string slider_2d::get_tooltip() const {
  std::ostringstream out;
  // Eight significant digits, whatever slider_precision_ says, so the tooltip can show more than
  // the drawn text.
  out.precision(8);
  out << label_ << "\n"
      << "value : " << value_.x() << " " << value_.y() << "\n"
      << "min : " << min_value_.x() << " " << min_value_.y() << "\n"
      << "max : " << max_value_.x() << " " << max_value_.y();
  if (!tooltip_.empty()) out << "\n" << tooltip_;
  return out.str();
}

void slider_2d::apply_event(const event& e) {
  if (e.id != id_ || e.event_type != event_type::value_changed) return;
  value_ = vector2d(e.a_data, e.b_data);
  update_value_text();
}

void slider_2d::set_value(const vector2d& value, bool no_clamp) {
  value_ = value;
  if (!no_clamp) {
    value_.x() = clamped(value_.x(), min_value_.x(), max_value_.x());
    value_.y() = clamped(value_.y(), min_value_.y(), max_value_.y());
  }
  update_value_text();
}

void slider_2d::set_precision(int precision) {
  slider_precision_ = precision;
  update_value_text();
}

void slider_2d::update_value_text() {
  // An empty displayed label gives an empty string without the " : ", which draw tests to centre
  // the value line alone.
  label_text_ = displayed_label_.empty() ? "" : displayed_label_ + " : ";
  // Only the text replaces a non-finite component with 0; value_ keeps it.
  value_text_ = detail::fixed_text(finite_or_zero(value_.x()), slider_precision_) + " " +
                detail::fixed_text(finite_or_zero(value_.y()), slider_precision_);
}

void slider_2d::post_value_event(bool need_remote_update, bool b_value) {
  detail::post_value_event(*this, value_, need_remote_update, b_value);
}

void slider_2d::post_value_event_with_undo(bool need_remote_update, bool b_value, const vector2d& old_value,
                                           const vector2d& new_value) {
  detail::post_value_event(*this, value_, need_remote_update, b_value, &old_value, &new_value);
}

void slider_2d::post_finished_edit(bool b_value) {
  detail::post_finished_edit(*this, value_, edit_start_value_, undo_on_release_, b_value);
}

}  // namespace oxel::oglui
