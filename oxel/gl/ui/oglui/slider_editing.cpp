// How the sliders take typed values from their in-place editors.
#include <algorithm>
#include <cmath>

#include "oxel/assert.h"

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/inline_editor.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/slider_internal.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"

namespace oxel::oglui {
namespace {

// Both events close the editor, but only a rename carries a value to take; a hide leaves the old
// one.
bool ends_edit(const event& e) {
  return e.event_type == event_type::rename || e.event_type == event_type::hide;
}

// A typed value is taken as it stands when `unclamped`, else held inside
// [low, high] (an inverted range gives `high`).
double take_typed(double typed, double low, double high, bool unclamped) {
  if (unclamped) return typed;
  // The lower bound is cut to high because std::clamp requires ordered bounds.
  return std::clamp(typed, std::min(low, high), high);
}

// Strips spaces and tabs at both ends; text made only of them becomes empty. For " 12 " first is 1
// and the last kept index is 2, so two characters remain.
std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

void slider::open_value_editor() {
  if (!OXEL_ASSERT(edit_enable_ == false && value_editor_w_ == 0)) return;
  // on_value_edited drops reports while this flag is false, so it is raised before the editor
  // exists.
  edit_enable_ = true;
  value_editor_w_ = detail::open_inline_editor(*this, detail::fixed_text(value_, slider_edit_precision_),
                                               detail::edit_mode_number, detail::centred_on(*this),
                                              [this, alive = std::weak_ptr<int>(alive_)](const event& e) {
                                                // The callback holds a bare `this`; the weak pointer
                                                // is what tells it whether the slider still exists,
                                                // so it must be tested before the call.
                                                if (!alive.expired()) on_value_edited(e);
                                              });
  // post_finished_edit hands this on as the value before the edit.
  edit_start_value_ = value_;
}

// Closes the editor on either ending event, then, for a rename, takes the number, refreshes the
// text and posts the finished edit. The flag passed there says whether the value really changed,
// so retyping the same number posts false.
void slider::on_value_edited(const event& e) {
  // A closed editor's pop-up reports its hiding once more.
  if (!ends_edit(e) || !edit_enable_) return;
  detail::close_inline_editor(value_editor_w_, *this);
  edit_enable_ = false;
  if (e.event_type != event_type::rename) return;
  const double old_value = value_;
  double typed = value_;
  // Text that does not read as a number leaves value_ alone, without even holding it to the range.
  if (detail::read_number(e.s_value, typed)) value_ = take_typed(typed, min_value_, max_value_, unclamped_edit_);
  update_value_text();
  post_finished_edit(value_ != old_value);
}

void slider_ltc::open_value_editor() {
  if (!OXEL_ASSERT(edit_enable_ == false && value_editor_w_ == 0)) return;
  edit_enable_ = true;
  value_editor_w_ = detail::open_inline_editor(*this, time_.to_string(), detail::edit_mode_time_code,
                                              detail::centred_on(*this),
                                              [this, alive = std::weak_ptr<int>(alive_)](const event& e) {
                                                if (!alive.expired()) on_value_edited(e);
                                              });
  edit_start_value_ = value_;
}

void slider_ltc::on_value_edited(const event& e) {
  if (!ends_edit(e) || !edit_enable_) return;
  detail::close_inline_editor(value_editor_w_, *this);
  edit_enable_ = false;
  if (e.event_type != event_type::rename) return;
  const double old_value = value_;
  // The time code is parsed into a copy and counted in frames before the range is applied, so
  // min_value_ and max_value_ are limits in frames here. Text that fails to parse keeps the old
  // value.
  timing::time typed = time_;
  if (timing::time::parse(e.s_value, typed))
    value_ = take_typed(static_cast<double>(typed.to_frames()), min_value_, max_value_, unclamped_edit_);
  update_value_text();
  post_finished_edit(value_ != old_value);
}

void slider_2d::open_value_editor() {
  if (!OXEL_ASSERT(edit_enable_ == false && value_editor_w_ == 0)) return;
  edit_enable_ = true;
  // A component that is not a finite number opens as 0.
  const auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
  // The single space between the components is what on_value_edited splits at.
  const std::string text = detail::fixed_text(finite(value_.x()), slider_edit_precision_) + " " +
                           detail::fixed_text(finite(value_.y()), slider_edit_precision_);
  value_editor_w_ = detail::open_inline_editor(*this, text, detail::edit_mode_number_pair,
                                              detail::centred_on(*this, size_.y() / 5),
                                              [this, alive = std::weak_ptr<int>(alive_)](const event& e) {
                                                if (!alive.expired()) on_value_edited(e);
                                              });
  edit_start_value_ = value_;
}

void slider_2d::on_value_edited(const event& e) {
  if (!ends_edit(e) || !edit_enable_) return;
  detail::close_inline_editor(value_editor_w_, *this);
  edit_enable_ = false;
  if (e.event_type != event_type::rename) return;
  const vector2d old_value = value_;
  // The text up to the first blank sets x, the next word sets y; a part
  // that does not read as a number keeps its component.
  const std::string text = trimmed(e.s_value);
  // Only a space separates the two parts, not a tab. "1.5  2 7" gives x from "1.5" and y from "2";
  // the 7 is ignored.
  const std::size_t blank = text.find(' ');
  vector2d typed = value_;
  // Without a blank, substr takes the whole text for x, and y keeps its present value.
  detail::read_number(text.substr(0, blank), typed.x());
  if (blank != std::string::npos) {
    const std::string rest = trimmed(text.substr(blank + 1));
    detail::read_number(rest.substr(0, rest.find(' ')), typed.y());
  }
  // Unlike the single-value slider, both components pass through take_typed even when one was not
  // typed. With unclamped_edit_ off, a kept component outside its range is therefore pulled inside
  // as well.
  value_ = vector2d(take_typed(typed.x(), min_value_.x(), max_value_.x(), unclamped_edit_),
                    take_typed(typed.y(), min_value_.y(), max_value_.y(), unclamped_edit_));
  update_value_text();
  post_finished_edit(value_ != old_value);
}

}  // namespace oxel::oglui
