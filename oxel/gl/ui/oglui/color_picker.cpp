/*
 * Lets the user choose a colour on a wheel, six bars and twelve swatches, and reports it to a
 * target item and a preview button. A press fixes the part being used, later pointer events keep
 * driving that part even outside its bounds, and the release ends it. The colour is held as both
 * RGB and HSV, which `set_rgb` and `set_hsv` keep in step. Hit testing and dragging share one
 * layout derived from the width, so their positions must change together.
 */
#include "oxel/gl/ui/oglui/color_picker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "oxel/color_utils.h"
#include "oxel/gl/ui/oglui/color_picker_internal.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

constexpr int picker_width = 140;
constexpr int extended_height = 320;
// The expander restores the extended form taller than the constructor makes it.
constexpr int reextended_height = 360;
// At a width of 140 the expander ends at y = 190, which fits this height; the lower swatch row
// ends at 315, inside the extended form.
constexpr int compact_height = 200;

// Pointer rows are this many pixels high.
constexpr int row_height = 13;

// The order is the layout: the first six fill the upper row, the rest the lower one.
constexpr std::array<color4, color_picker::swatch_count> swatches = {
    color4(1.0, 0.0, 0.0, 1.0), color4(1.0, 1.0, 0.0, 1.0), color4(0.0, 1.0, 0.0, 1.0),
    color4(0.0, 1.0, 1.0, 1.0), color4(0.0, 0.0, 1.0, 1.0), color4(1.0, 0.0, 1.0, 1.0),
    color4(0.0, 0.0, 0.0, 1.0), color4(0.2, 0.2, 0.2, 1.0), color4(0.4, 0.4, 0.4, 1.0),
    color4(0.6, 0.6, 0.6, 1.0), color4(0.8, 0.8, 0.8, 1.0), color4(1.0, 1.0, 1.0, 1.0),
};

bool in_range(int value, int low, int high) { return value >= low && value <= high; }

bool is_swatch(int part) {
  return part >= color_picker::part_first_swatch &&
         part < color_picker::part_first_swatch + color_picker::swatch_count;
}

// The wheel's hue for an offset from its centre: 0 straight below, growing
// through the left, the top and the right.
double wheel_hue(double dx, double dy) {
  // The arctangent covers only half a turn, so the right half adds another. Left of the centre
  // gives 0.25, above 0.5 and right 0.75. A zero dx is handled apart to avoid the division, and
  // the centre itself gives 0.
  double angle = 0.0;
  if (dx == 0.0)
    angle = dy >= 0.0 ? 0.0 : std::numbers::pi;
  else
    angle = std::atan(dy / dx) + std::numbers::pi / 2.0 + (dx > 0.0 ? std::numbers::pi : 0.0);
  return angle / (2.0 * std::numbers::pi);
}

}  // namespace

namespace detail {

// A width of 140 gives radius 60, diameter 120, bars of 50 and swatches of 11. `diameter` reads
// `radius`, so `radius` must be declared before it.
color_picker_layout::color_picker_layout(int width_p)
    : width(width_p),
      radius((width_p - 20) / 2),
      diameter(2 * radius),
      bar_length(width_p / 2 - 20),
      swatch((width_p - 70) / 6) {}

int color_picker_layout::part_at(const vector2i& point, bool extended) const {
  const int x = point.x();
  const int y = point.y();
  // Tests the square around the wheel, so its corners count too; `follow_pointer` limits their
  // saturation to 1.
  if (std::abs(x - radius - 10) <= radius && std::abs(y - radius - 40) <= radius)
    return color_picker::part_wheel;
  if (in_range(x, width / 2 - 8, width / 2 + 8) && in_range(y, diameter + 62, diameter + 70))
    return color_picker::part_expander;
  if (!extended) return color_picker::part_none;
  for (int row = 0; row < 3; ++row) {
    const int top = diameter + 70 + 30 * row;
    if (!in_range(y, top, top + row_height)) continue;
    // Relies on the red, green and blue part numbers being consecutive, and likewise hue,
    // saturation and value. At a width of 140 the left bars span x 10 to 60 and the right ones 80
    // to 130.
    if (in_range(x, 10, width / 2 - 10)) return color_picker::part_red + row;
    if (in_range(x, width / 2 + 10, width - 10)) return color_picker::part_hue + row;
  }
  for (int column = 0; column < 6; ++column) {
    const int left = 10 + column * (swatch + 10);
    if (!in_range(x, left, left + swatch)) continue;
    if (in_range(y, diameter + 3 * swatch + 130, diameter + 4 * swatch + 130))
      return color_picker::part_first_swatch + column;
    if (in_range(y, diameter + 4 * swatch + 140, diameter + 5 * swatch + 140))
      return color_picker::part_first_swatch + 6 + column;
  }
  return color_picker::part_none;
}

}  // namespace detail

color_picker::color_picker(const std::string& label, int id) : item(label, id) {
  set_rgb(1.0, 1.0, 1.0);
  size_ = vector2i(picker_width, extended_height);
  // The picker's size is its own; a label must not shrink it to the text.
  auto_size_ = false;
}

int color_picker::get_type() const { return type_color_picker; }

void color_picker::init_geometry() {}

void color_picker::build_geometry() {}

void color_picker::draw(const vector2i& origin, float alpha) {
  (void)origin;
  (void)alpha;
}

// Clamps red, green and blue to 0..1 but takes alpha as given, and posts no event.
void color_picker::set_color(const color4& color) {
  color_.w() = color.w();
  set_rgb(std::clamp(color.x(), 0.0, 1.0), std::clamp(color.y(), 0.0, 1.0),
          std::clamp(color.z(), 0.0, 1.0));
}

void color_picker::set_target(int id, const std::string& string_id) {
  c_id_ = id;
  c_sid_ = string_id;
}

void color_picker::set_preview(int id, const std::string& string_id) {
  lb_id_ = id;
  lb_sid_ = string_id;
}

void color_picker::set_rgb(double r, double g, double b) {
  color_.x() = r;
  color_.y() = g;
  color_.z() = b;
  std::array<double, 3> hsv{};
  color_utils::rgb_to_hsv(hsv, r, g, b);
  hsv_ = color4(hsv[0], hsv[1], hsv[2], 1.0);
}

void color_picker::set_hsv(double h, double s, double v) {
  // Stored as given instead of derived back from RGB, so hue and saturation survive when the value
  // is 0 and the colour is black.
  hsv_ = color4(h, s, v, 1.0);
  std::array<double, 3> rgb{};
  color_utils::hsv_to_rgb(rgb, h, s, v);
  color_.x() = rgb[0];
  color_.y() = rgb[1];
  color_.z() = rgb[2];
}

color4 color_picker::get_swatch_color(int index) {
  if (index < 0 || index >= swatch_count) return color4(0.0, 0.0, 0.0, 1.0);
  return swatches[static_cast<std::size_t>(index)];
}

// Sent under the target's ids, not the picker's own, and without the alpha.
void color_picker::post_color_event() {
  event e;
  e.type = type_color_picker;
  e.event_type = event_type::value_changed;
  e.id = c_id_;
  e.string_id = c_sid_;
  e.a_data = color_.x();
  e.b_data = color_.y();
  e.c_data = color_.z();
  post_event(std::move(e));
}

void color_picker::update_preview() {
  item* preview =
      singleton<oglui_interface>::get_instance()->get_item_by_string_id(lb_id_, lb_sid_, type_button);
  // The button is looked up anew each time, so one that is not found is simply skipped.
  if (preview) preview->set_colors(color_, color_);
}

bool color_picker::on_mouse(mouse_state& mouse) {
  const detail::color_picker_layout layout(get_width());
  const vector2i point = mouse.pointer_local;
  // State 0 picks the part and then falls through to `follow_pointer`, so a press on a bar or the
  // wheel changes the colour at once.
  if (mouse.state == 0) drag_part_ = layout.part_at(point, is_extended_);
  if (mouse.state == 1) {
    const int over = layout.part_at(point, is_extended_);
    // The expander and the swatches act only if state 1 comes over the part where the press began,
    // so sliding off cancels them.
    if (drag_part_ == part_expander && over == part_expander) {
      toggle_extended();
    } else if (is_swatch(drag_part_) && over == drag_part_) {
      const color4 swatch = get_swatch_color(drag_part_ - part_first_swatch);
      color_.w() = swatch.w();
      set_rgb(swatch.x(), swatch.y(), swatch.z());
    }
    drag_part_ = part_none;
  } else {
    follow_pointer(point);
  }
  // Runs for each mouse event handled here, even if the colour stayed the same.
  if (c_id_ != invalid_id) post_color_event();
  if (lb_id_ != invalid_id) update_preview();
  return true;
}

void color_picker::follow_pointer(const vector2i& point) {
  const detail::color_picker_layout layout(get_width());
  const double x = point.x();
  // Widths below 42 leave no bar length; 1 avoids dividing by zero.
  const double bar = layout.bar_length > 0 ? layout.bar_length : 1;
  switch (drag_part_) {
    case part_wheel: {
      const double dx = x - layout.radius - 10;
      const double dy = point.y() - layout.radius - 40.0;
      const double s = layout.radius > 0 ? std::min(std::hypot(dx, dy) / layout.radius, 1.0) : 0.0;
      // The wheel sets hue and saturation and keeps the current value.
      set_hsv(wheel_hue(dx, dy), s, hsv_.z());
      break;
    }
    case part_red:
    case part_green:
    case part_blue: {
      color4 rgb = color_;
      rgb[drag_part_ - part_red] = std::clamp((x - 10.0) / bar, 0.0, 1.0);
      set_rgb(rgb.x(), rgb.y(), rgb.z());
      break;
    }
    case part_hue:
    case part_saturation:
    case part_value: {
      color4 hsv = hsv_;
      // The right bars begin at 30 + bar: at a width of 140, x = 105 gives (105 - 80) / 50 = 0.5.
      hsv[drag_part_ - part_hue] = std::clamp((x - 30.0 - bar) / bar, 0.0, 1.0);
      set_hsv(hsv.x(), hsv.y(), hsv.z());
      break;
    }
    default:
      break;
  }
}

void color_picker::toggle_extended() {
  const bool was_extended = is_extended_;
  is_extended_ = !is_extended_;
  size_ = vector2i(picker_width, was_extended ? compact_height : reextended_height);
  // The parent arranges its items by their sizes, so it is told after the new size is set.
  if (parent_) parent_->update_layout();
}

}  // namespace oxel::oglui
