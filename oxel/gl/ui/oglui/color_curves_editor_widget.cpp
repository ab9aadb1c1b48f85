/*
 * Edits four tone curves with the mouse and turns them into text and back. `curves_` holds the
 * points as fractions of the plot with y growing upwards, while `screen_points_` mirrors them in
 * surface pixels with y growing downwards. Picking searches the pixel copy, edits go to `curves_`,
 * and the copy must be rebuilt after each edit before anything picks or draws again. The plot area
 * comes from drawing, so a drag does nothing until the plot has a size. User edits post all
 * curves; `set_curves` posts nothing.
 */
#include "oxel/gl/ui/oglui/color_curves_editor_widget.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "oxel/gl/ui/oglui/event.h"

namespace oxel::oglui {
namespace {

constexpr int minimum_side = 256;


bool valid_curve(int curve) { return curve >= 0 && curve < color_curves::count; }

// Text such as "nan" could not be relied on to read back as a number. The stream's default
// precision applies, so a third is written as 0.333333.
void write_number(std::ostream& out, double value) { out << (std::isfinite(value) ? value : 0.0) << ' '; }

}  // namespace

namespace detail {

// A curve through (0, 0) and (1, 1) becomes "2 0 0 1 1 "; an empty curve becomes "0 ".
std::string color_curves_text(const color_curves& curves) {
  std::ostringstream out;
  for (const auto& curve : curves.curves) {
    out << curve.size() << ' ';
    for (const auto& p : curve) {
      write_number(out, p.x());
      write_number(out, p.y());
    }
  }
  return out.str();
}

bool read_color_curves_text(const std::string& text, std::array<color_curves::curve, color_curves::count>& curves) {
  std::array<color_curves::curve, color_curves::count> read;
  std::istringstream in(text);
  for (color_curves::curve& curve : read) {
    long long count = 0;
    // The signed type lets a negative count show itself, and the check comes before `reserve`, so
    // a huge count cannot request memory.
    if (!(in >> count) || count < 0 || count > color_curves::max_points) return false;
    curve.reserve(static_cast<std::size_t>(count));
    for (long long i = 0; i < count; ++i) {
      double x = 0.0;
      double y = 0.0;
      if (!(in >> x >> y)) return false;
      curve.emplace_back(x, y);
    }
  }
  // Assigned only once all four curves are read, so a failure halfway leaves the caller's curves
  // whole. Text after the fourth curve is ignored.
  curves = std::move(read);
  return true;
}

}  // namespace detail

color_curves_editor_widget::color_curves_editor_widget(const std::string& label, int id)
    : item(label, id) {
  // The owner sizes the plot; the label must not shrink it to a line of text.
  auto_size_ = false;
  set_min_size(minimum_side, minimum_side);
}

int color_curves_editor_widget::get_type() const { return type_color_curves_editor; }

void color_curves_editor_widget::init_geometry() {}

void color_curves_editor_widget::build_geometry() {}

void color_curves_editor_widget::set_curves(const color_curves& curves) {
  curves_ = curves;
  // The selected indices refer to the old points and may not exist in the new curves.
  clear_selection();
  update_screen_points();
}

void color_curves_editor_widget::update_plot_area(const vector2i& position, const vector2i& size) {
  // Lets drawing call this each time at little cost. It looks only at the area, so a change to the
  // curves needs its own call to `update_screen_points`.
  if (position == plot_position_ && size == plot_size_) return;
  plot_position_ = position;
  plot_size_ = size;
  update_screen_points();
}

void color_curves_editor_widget::update_screen_points() {
  const double x0 = plot_position_.x();
  const double y0 = plot_position_.y();
  const double w = plot_size_.x();
  const double h = plot_size_.y();
  const auto to_screen = [&](const gl::splines::vector2d& p) {
    // Flips y: in a plot at y = 50, 256 high, a value of 0.25 lands at 50 + 0.75 * 256 = 242.
    return gl::splines::vector2d(x0 + w * p.x(), y0 + (1.0 - p.y()) * h);
  };
  for (int c = 0; c < curve_count; ++c) {
    auto& records = screen_points_[c];
    records = gl::splines::make_point_records(curves_.curves[c]);
    for (auto& r : records) {
      r.position = to_screen(r.position);
      r.ease_in = to_screen(r.ease_in);
      r.ease_out = to_screen(r.ease_out);
    }
  }
}

void color_curves_editor_widget::select_points_at(const vector2i& point) {
  for (int c = 0; c < curve_count; ++c) {
    selected_point_[c] = -1;
    if (!curve_active_[c]) continue;
    const auto& records = screen_points_[c];
    for (std::size_t i = 0; i < records.size(); ++i) {
      const auto& p = records[i].position;
      // Both distances must be below 15: a point 14 pixels off is picked, one 15 off is not. Each
      // active curve picks for itself, so one press can hold a point in several curves.
      if (std::abs(p.x() - point.x()) < pick_distance && std::abs(p.y() - point.y()) < pick_distance) {
        selected_point_[c] = static_cast<int>(i);
        // The copy stays fixed during a drag, which measures its movement from here.
        grabbed_points_[c] = records[i];
        break;
      }
    }
  }
}

void color_curves_editor_widget::clear_selection() { selected_point_.fill(-1); }

// Additions, removals and a single press that adds nothing pass true; drags and a double click
// that adds nothing pass false.
void color_curves_editor_widget::post_curves_event(bool b_value) {
  event e;
  e.type = type_color_curves_editor;
  e.id = id_;
  e.string_id = str_id_;
  e.event_type = event_type::value_changed;
  e.b_value = b_value;
  e.s_value = detail::color_curves_text(curves_);
  post_event(std::move(e));
}

void color_curves_editor_widget::set_curve_active(int curve, bool active) {
  if (valid_curve(curve)) curve_active_[curve] = active;
}

bool color_curves_editor_widget::is_curve_active(int curve) const {
  return valid_curve(curve) && curve_active_[curve];
}

int color_curves_editor_widget::get_selected_point(int curve) const {
  return valid_curve(curve) ? selected_point_[curve] : -1;
}

const std::vector<gl::splines::control_point>& color_curves_editor_widget::get_screen_points(
    int curve) const {
  // Static because a reference to it is returned and must outlive the call.
  static const std::vector<gl::splines::control_point> none;
  return valid_curve(curve) ? screen_points_[curve] : none;
}

void color_curves_editor_widget::on_mouse_enter(const vector2i& point) {
  item::on_mouse_enter(point);
  // The pointer arrives relative to the item, while the screen points are in surface pixels.
  select_points_at(get_absolute_position() + point);
}

void color_curves_editor_widget::on_mouse_leave() {
  item::on_mouse_leave();
  clear_selection();
}

// Expects the other points to be in x order already. With x values 0, 1 and a new 0.4 at the end,
// one swap gives 0, 0.4, 1 and the result 1. The first loop stops at index 1 and the second before
// the last point, so neither end is displaced by a point moving towards it. Equal x values are not
// swapped.
int color_curves_editor_widget::reorder_point(int c, int index) {
  auto& points = curves_.curves[c];
  const int last = static_cast<int>(points.size()) - 1;
  while (index > 1 && points[index - 1].x() > points[index].x()) {
    std::swap(points[index - 1], points[index]);
    --index;
  }
  while (index >= 1 && index + 1 < last && points[index + 1].x() < points[index].x()) {
    std::swap(points[index + 1], points[index]);
    ++index;
  }
  return index;
}

bool color_curves_editor_widget::on_mouse(mouse_state& mouse) {
  if (mouse.button == mouse_button::left) return left_button(mouse);
  if (mouse.button == mouse_button::middle) return true;
  // Takes whatever is neither left nor middle, not just the right button.
  return right_button(mouse);
}

bool color_curves_editor_widget::left_button(const mouse_state& mouse) {
  switch (mouse.state) {
    case mouse_action::press:
    case mouse_action::double_click: {
      select_points_at(mouse.pointer);
      std::array<bool, curve_count> added{};
      bool any_added = false;
      for (int c = 0; c < curve_count; ++c) {
        if (!curve_active_[c] || selected_point_[c] >= 0) continue;
        const double w = get_width() > 0 ? get_width() : 1;
        const double h = get_height() > 0 ? get_height() : 1;
        // A click at (64, 64) in a 256 by 256 plot adds the point (0.25, 0.75).
        curves_.curves[c].push_back(
            color_curves::point(mouse.pointer_local.x() / w, 1.0 - mouse.pointer_local.y() / h));
        added[c] = any_added = true;
      }
      if (any_added) {
        // Picking reads the screen points, so they are rebuilt first; the second pick then selects
        // the new point and stores its grabbed copy, letting the same press go on as a drag.
        // Reordering changes the indices, hence another rebuild below.
        update_screen_points();
        select_points_at(mouse.pointer);
        for (int c = 0; c < curve_count; ++c) {
          if (!added[c]) continue;
          // The new point is the last one until it finds its place.
          const int index = reorder_point(c, static_cast<int>(curves_.curves[c].size()) - 1);
          if (selected_point_[c] >= 0) selected_point_[c] = index;
        }
        update_screen_points();
        post_curves_event(true);
      } else {
        post_curves_event(mouse.state == mouse_action::press);
      }
      return true;
    }
    case mouse_action::release:
      clear_selection();
      return true;
    case mouse_action::drag:
      drag_selection(mouse);
      return true;
    case mouse_action::wheel_forward:
    case mouse_action::wheel_backward:
      return true;
    default:
      return false;
  }
}

bool color_curves_editor_widget::drag_selection(const mouse_state& mouse) {
  if (plot_size_.x() == 0 || plot_size_.y() == 0) return false;
  const double w = plot_size_.x();
  const double h = plot_size_.y();
  const vector2i delta = mouse.pointer - mouse.press;
  bool moved = false;
  for (int c = 0; c < curve_count; ++c) {
    auto& points = curves_.curves[c];
    const int index = selected_point_[c];
    if (index < 0 || index >= static_cast<int>(points.size())) continue;
    const auto& grabbed = grabbed_points_[c].position;
    color_curves::point p = points[index];
    const bool end_point = index == 0 || index + 1 == static_cast<int>(points.size());
    // Uses the whole movement since the press, so clamping at an edge adds no drift when the
    // pointer returns. With the plot at x = 100, 256 wide, a point grabbed at 164 and moved by 64
    // gets 128 / 256 = 0.5. End points keep their x and move only in height.
    if (!end_point) p.x() = std::clamp((delta.x() + grabbed.x() - plot_position_.x()) / w, 0.0, 1.0);
    p.y() = std::clamp(1.0 - (delta.y() + grabbed.y() - plot_position_.y()) / h, 0.0, 1.0);
    if (p == points[index]) continue;
    points[index] = p;
    // The index follows the point past its neighbours; the grabbed copy is kept per curve and
    // needs no change.
    selected_point_[c] = reorder_point(c, index);
    moved = true;
  }
  if (moved) {
    update_screen_points();
    post_curves_event(false);
  }
  return moved;
}

bool color_curves_editor_widget::right_button(const mouse_state& mouse) {
  switch (mouse.state) {
    case mouse_action::press: {
      select_points_at(mouse.pointer);
      bool removed = false;
      for (int c = 0; c < curve_count; ++c) {
        auto& points = curves_.curves[c];
        const int index = selected_point_[c];
        // Skips curves without a hit and keeps both end points, so a curve of two points loses
        // none.
        if (index <= 0 || index + 1 >= static_cast<int>(points.size())) continue;
        points.erase(points.begin() + index);
        selected_point_[c] = -1;
        removed = true;
      }
      if (removed) {
        update_screen_points();
        post_curves_event(true);
      }
      return true;
    }
    case mouse_action::release:
      clear_selection();
      return true;
    case mouse_action::drag:
    case mouse_action::wheel_forward:
    case mouse_action::wheel_backward:
      return true;
    default:
      return false;
  }
}

}  // namespace oxel::oglui
