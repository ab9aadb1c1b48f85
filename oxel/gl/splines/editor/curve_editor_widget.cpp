/*
 * Lets the user edit one curve inside a toolkit item: mouse input picks a point or handle, changes
 * the widget's own copy of the curve, and posts the result as an event. Picking sets the current
 * index, the current part and the drag start, and dragging works from these three, so a press has
 * to come before its drags. Point edits end by recomputing the handles, whose pixel positions the
 * next pick compares with the pointer. Drawing records the origin and size those pixel positions
 * depend on and refreshes them when either changes. Zoom and pan are not applied here but posted
 * for the owner.
 */
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

#include "oxel/gl/engine.h"
#include "oxel/gl/splines/editor/curve_editor_widget_impl.h"
#include "oxel/gl/ui/oglui/base_element.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"

namespace oxel::gl::splines {
namespace {

constexpr const char* widget_source = "oxel/gl/splines/curve_editor_widget_impl";
// Squared distance in item-relative units within which a point or handle is picked.
constexpr double pick_distance = 0.0005;

void warn(const char* text) { log_warning.begin_message("gl.splines") << text << log_end; }

// A vertical pair gives 0 instead of a division by zero, so a handle lying on its point counts as
// horizontal.
double slope(const vector2d& from, const vector2d& to) {
  const double dx = to.x() - from.x();
  return dx == 0.0 ? 0.0 : (to.y() - from.y()) / dx;
}

// Where a handle is drawn: 50 pixels from its point, along the handle.
vector2d drawn_handle(const vector2d& point, const vector2d& handle, const oglui::vector2i& origin,
                      const oglui::vector2i& size, const vector2d& fallback) {
  // The difference runs from handle to point, hence the minus in x; y has the opposite sign
  // because pixel y grows downward. With origin 0, size 500, point (0.5, 0.5) and handle (0.2,
  // 0.5), the drawn handle is at (200, 250).
  const double dx = point.x() - handle.x(), dy = point.y() - handle.y();
  const double length = std::sqrt(dx * dx + dy * dy);
  // A handle on its point has no direction. update_handles passes the previous drawn position
  // here, which then stays in place.
  if (length == 0.0) return fallback;
  return vector2d(origin.x() + size.x() * point.x() - 50.0 * dx / length,
                  origin.y() + size.y() * (1.0 - point.y()) + 50.0 * dy / length);
}

}  // namespace

curve_editor_widget::curve_editor_widget(const std::string& name, int id) : oglui::item(name, id) {
  set_min_size(256, 256);
}

int curve_editor_widget::get_type() const { return oglui::type_color_curves_editor; }

void curve_editor_widget::set_grid_divisions(int divisions) {
  if (divisions <= 0) {
    warn("curve_editor_widget::set_grid_divisions : invalid division");
    return;
  }
  grid_divisions_ = divisions;
}

// The offset is added to drag_start_, not to the present position, so a drag can pass its total
// distance on each event without the steps adding up.
void curve_editor_widget::move_current_control_point(double dx, double dy) {
  if (!valid_index(current_index_)) {
    warn("curve_editor_widget::move_current_control_point : invalid control point");
    return;
  }
  auto& points = curve_.curve.control_points;
  const int count = static_cast<int>(points.size());
  control_point& p = points[current_index_];
  // Both slopes have to be read before the position changes, because the handles are rebuilt from
  // them around the new position.
  const double slope_in = slope(p.ease_in, p.position);
  const double slope_out = slope(p.position, p.ease_out);
  const bool first = current_index_ == 0, last = current_index_ == count - 1;

  // An interior point is held between 0.000001 and 0.999999, so it cannot reach the x of end
  // points lying at 0 and 1.
  double x = p.position.x();
  // The ends keep their x.
  if (!first && !last) x = std::clamp(drag_start_.position.x() + dx, 0.000001, 0.999999);
  double y = drag_start_.position.y() + dy;
  x = std::clamp(x, 0.0, 1.0);
  y = std::clamp(y, 0.0, 1.0);
  p.position = vector2d(x, y);
  if (!first) {
    // The offset is negative, towards the previous point. With x = 0.5, the previous point at 0.2
    // and a slope of 2, t is -0.1 and the handle lies at 0.4, lower than the point by 0.2.
    const double t = (points[current_index_ - 1].position.x() - x) / 3.0;
    p.ease_in = vector2d(x + t, y + t * slope_in);
  }
  if (!last) {
    const double t = (points[current_index_ + 1].position.x() - x) / 3.0;
    p.ease_out = vector2d(x + t, y + t * slope_out);
  }
  // Interior points stay in x order; the first and last slots never move.
  while (current_index_ > 1 && points[current_index_ - 1].position.x() > points[current_index_].position.x()) {
    // Whole points change slots and the index follows the moved one. The reference p names a slot,
    // not the point, so it must not be used after a swap.
    std::swap(points[current_index_ - 1], points[current_index_]);
    --current_index_;
  }
  while (current_index_ < count - 2 &&
         points[current_index_ + 1].position.x() < points[current_index_].position.x()) {
    std::swap(points[current_index_ + 1], points[current_index_]);
    ++current_index_;
  }
  // A swap may have given the points new neighbours, so the handle distances are worked out again.
  update_handles();
}

// Turns the target into an offset, as the move expects: from (0.2, 0.3) to (0.5, 0.4) it passes
// (0.3, 0.1). This lands on p for an interior point when current_point and current_index_ name the
// same one. A target outside the unit square is refused and nothing changes.
void curve_editor_widget::set_current_point_position(const vector2d& p) {
  const bool inside = p.x() >= 0.0 && p.x() <= 1.0 && p.y() >= 0.0 && p.y() <= 1.0;
  const int current = curve_.curve.current_point;
  if (!valid_index(current) || !inside || !valid_index(current_index_)) {
    warn("curve_editor_widget::set_current_point_position : invalid position");
    return;
  }
  // The move counts from drag_start_, which may still hold the place of an earlier drag.
  drag_start_ = curve_.curve.control_points[current_index_];
  const vector2d from = curve_.curve.control_points[current].position;
  move_current_control_point(p.x() - from.x(), p.y() - from.y());
}

void curve_editor_widget::select_point(int index) {
  if (!valid_index(index)) return;
  current_index_ = index;
  drag_start_ = curve_.curve.control_points[index];
  update_handles();
}

void curve_editor_widget::store_drag_start() {
  if (valid_index(current_index_)) drag_start_ = curve_.curve.control_points[current_index_];
}

void curve_editor_widget::update_handles() {
  auto& points = curve_.curve.control_points;
  const int count = static_cast<int>(points.size());
  for (int i = 0; i < count; ++i) {
    control_point& p = points[i];
    if (p.interpolation == 0) continue;
    // At either end of the curve the point stands in for its missing neighbour, so the comparisons
    // below find them equal and leave the outward handle alone.
    const control_point previous = i > 0 ? points[i - 1] : p;
    const control_point next = i < count - 1 ? points[i + 1] : p;
    const double x = p.position.x(), y = p.position.y();
    if (previous != p) {
      const double e = (x - previous.position.x()) / 3.0;
      const vector2d old = p.ease_in;
      // The handle moves to a third of the interval and keeps its slope. With the point at x =
      // 0.5, the previous one at 0.2 and the old handle at 0.3 and 0.4 below the point, it goes to
      // 0.4 and 0.2 below. A handle straight above or below its point has no usable slope, so its
      // y stays.
      p.ease_in.x() = x - e;
      if (old.x() != x && e != 0.0) p.ease_in.y() = y - (y - old.y()) / (x - old.x()) * e;
      p.draw_ease_in = drawn_handle(p.position, p.ease_in, draw_origin_, draw_size_, p.draw_ease_in);
    }
    if (next != p) {
      const double g = (next.position.x() - x) / 3.0;
      const vector2d old = p.ease_out;
      p.ease_out.x() = x + g;
      if (old.x() != x && g != 0.0) p.ease_out.y() = y + (y - old.y()) / (x - old.x()) * g;
      p.draw_ease_out = drawn_handle(p.position, p.ease_out, draw_origin_, draw_size_, p.draw_ease_out);
    }
  }
  // The curve holds a current point of its own, which set_current_point_position reads, so it is
  // passed through the curve's pick again after positions or slots may have changed.
  if (valid_index(current_index_))
    curve_.curve.pick(points[current_index_].position, curve_.curve.current_point, curve_.curve.current_part);
}

// Distances are squared fractions of the item's size, so the reach scales with the item: a limit
// of 0.0005 is about 0.022 of the width, or 11 pixels of 500. An inactive curve returns before any
// selection state changes.
void curve_editor_widget::pick(int x, int y) {
  if (!curve_.active) return;
  auto& points = curve_.curve.control_points;
  for (control_point& p : points) p.selected = false;
  const double w = get_width(), h = get_height();
  const oglui::vector2i at = get_absolute_position();
  double best = 999999999.0;
  int best_index = -1;
  const auto consider = [&](double d, int index, int part) {
    // On equal distances the earlier candidate stays. A point is considered before its own
    // handles, so it wins when they are drawn over each other.
    if (d >= best) return;
    best = d;
    best_index = index;
    current_part_ = part;
    drag_start_ = points[index];
  };
  for (int i = 0; i < static_cast<int>(points.size()); ++i) {
    const control_point& p = points[i];
    consider(std::pow(y / h - (1.0 - p.position.y()), 2) + std::pow(x / w - p.position.x(), 2), i, 0);
    if (!ease_points_enabled_) continue;
    // Drawn handles are in surface pixels while the pointer is in item pixels, so the item's
    // absolute position is taken off before dividing by the size.
    consider(std::pow((p.draw_ease_in.x() - x - at.x()) / w, 2) + std::pow((p.draw_ease_in.y() - y - at.y()) / h, 2),
             i, 1);
    consider(std::pow((p.draw_ease_out.x() - x - at.x()) / w, 2) + std::pow((p.draw_ease_out.y() - y - at.y()) / h, 2),
             i, 2);
  }
  // An empty curve ends here too, since best keeps its large start value. The part has to be reset
  // because the nearest candidate has already set it; current_index_ keeps the earlier selection.
  if (best > pick_distance) {
    current_part_ = -1;
    return;
  }
  current_index_ = best_index;
  points[best_index].selected = true;
  curve_.curve.pick(points[best_index].position, curve_.curve.current_point, curve_.curve.current_part);
}

// The whole curve travels as text, with the curve's id beside it, so the receiver can replace its
// copy without knowing which point changed.
void curve_editor_widget::post_curve_changed(bool starting) {
  std::ostringstream text;
  curve_.curve.write_xml(text);
  oglui::event e;
  e.type = get_type();
  e.id = id_;
  e.event_type = oglui::event_type::value_changed;
  e.i_value = curve_.id;
  e.s_value = text.str();
  e.b_value = starting;
  post_event(std::move(e));
}

void curve_editor_widget::add_point_at(double x, double y) {
  auto& points = curve_.curve.control_points;
  control_point point;
  point.position = vector2d(x, y);
  point.interpolation = 1;
  // Evaluated before the point is added, which would change the result. When the curve has a value
  // at x the new point snaps onto it and the clicked y is dropped; a negative coordinate in the
  // result keeps the clicked position.
  const vector2d on_curve = curve_.curve.evaluate(x);
  if (on_curve.x() >= 0.0 && on_curve.y() >= 0.0) point.position = on_curve;
  point.ease_in = point.ease_out = point.position;
  curve_.curve.add_control_point(point);
  current_index_ = static_cast<int>(points.size()) - 1;
  current_part_ = 0;
  // The new point sinks from the end to its place in x order, stopping at slot 1 so that the first
  // point stays first. Adding 0.6 to 0, 0.4, 1 gives 0, 0.4, 0.6, 1 with index 2.
  while (current_index_ > 1 && points[current_index_ - 1].position.x() > points[current_index_].position.x()) {
    std::swap(points[current_index_ - 1], points[current_index_]);
    --current_index_;
  }
  // The new point's handles follow the segment it split.
  control_point& p = points[current_index_];
  const bool has_next = current_index_ < static_cast<int>(points.size()) - 1;
  if (current_index_ > 0) {
    const control_point& previous = points[current_index_ - 1];
    // The handle is first put very close, at a thirtieth of the interval, to catch the direction
    // of the curve at the new point. update_handles then stretches it to a third along that slope:
    // for a point at 0.6 after one at 0.3, from 0.59 to 0.5.
    p.ease_in.x() = p.position.x() - (p.position.x() - previous.position.x()) / 30.0;
    if (has_next) p.ease_in.y() = evaluate_segment(p.ease_in.x(), previous, points[current_index_ + 1]).y();
    if (has_next) {
      const control_point& next = points[current_index_ + 1];
      p.ease_out.x() = p.position.x() + (next.position.x() - p.position.x()) / 30.0;
      p.ease_out.y() = evaluate_segment(p.ease_out.x(), previous, next).y();
    }
  }
  update_handles();
}

// The pointer sets only the slope of the handle; its x distance stays a third of the interval. For
// a point at (0.5, 0.5), the previous one at x = 0.2 and the pointer at (0.45, 0.6), the slope is
// -2 and the handle goes to (0.4, 0.7). A part other than 1 or 2 changes nothing.
void curve_editor_widget::drag_handle(int part, const oglui::vector2i& pointer) {
  auto& points = curve_.curve.control_points;
  const int count = static_cast<int>(points.size());
  control_point& p = points[current_index_];
  const double x = p.position.x(), y = p.position.y();
  const double pointer_x = pointer.x() / static_cast<double>(get_width());
  const double pointer_y = 1.0 - pointer.y() / static_cast<double>(get_height());
  const double s = (pointer_y - y) / (pointer_x - x);
  if (part == 1 && current_index_ > 0) {
    // The limit keeps the incoming handle left of its point even when both points share an x, so
    // its slope can still be read back later.
    const double t = std::min((points[current_index_ - 1].position.x() - x) / 3.0, -0.000002);
    p.ease_in = vector2d(x + t, y + t * s);
    update_handles();
  } else if (part == 2 && current_index_ < count - 1) {
    const double t = std::max((points[current_index_ + 1].position.x() - x) / 3.0, 0.000002);
    p.ease_out = vector2d(x + t, y + t * s);
    update_handles();
  }
}

bool curve_editor_widget::on_mouse(oglui::mouse_state& mouse) {
  const oglui::vector2i at = mouse.pointer_local;
  const double w = get_width(), h = get_height();
  if (mouse.state == oglui::mouse_action::wheel_forward || mouse.state == oglui::mouse_action::wheel_backward) {
    oglui::event e;
    e.type = get_type();
    e.id = id_;
    e.event_type = oglui::event_type::zoom;
    e.i_value = curve_.id;
    e.d_value = mouse.state == oglui::mouse_action::wheel_forward ? -1.0 : 1.0;
    e.a_data = at.x();
    e.b_data = at.y();
    post_event(std::move(e));
    return true;
  }
  if (mouse.button == oglui::mouse_button::left) {
    if (mouse.state == oglui::mouse_action::press) {
      pick(at.x(), at.y());
      // Posted even when the press hit nothing or the curve is inactive.
      post_curve_changed(true);
    } else if (mouse.state == oglui::mouse_action::double_click) {
      pick(at.x(), at.y());
      // A double click on an existing point or handle adds nothing. The active test is needed as
      // well, because pick leaves current_part_ alone for an inactive curve.
      if (curve_.active && current_part_ == -1) {
        add_point_at(at.x() / w, 1.0 - at.y() / h);
        post_curve_changed(false);
      }
    } else if (mouse.state == oglui::mouse_action::release) {
      // The next move counts from where this drag left the point.
      store_drag_start();
      current_part_ = -1;
    } else if (mouse.state == oglui::mouse_action::drag && valid_index(current_index_) && draw_size_.x() != 0 &&
               draw_size_.y() != 0) {
      // This is the distance since the press, matching the drag start stored by pick. Shift holds
      // x and ctrl holds y.
      const oglui::vector2i moved = at - mouse.press_local;
      if (current_part_ == 0)
        move_current_control_point(mouse.shift ? 0.0 : moved.x() / w, mouse.ctrl ? 0.0 : -moved.y() / h);
      else
        drag_handle(current_part_, at);
      post_curve_changed(false);
    }
  } else if (mouse.button == oglui::mouse_button::right) {
    if (mouse.state == oglui::mouse_action::press) {
      pick(at.x(), at.y());
      const int count = static_cast<int>(curve_.curve.control_points.size());
      // The first and last points cannot be removed. A hit on a handle removes the point it
      // belongs to.
      if (current_part_ != -1 && current_index_ > 0 && current_index_ < count - 1) {
        curve_.curve.control_points.erase(curve_.curve.control_points.begin() + current_index_);
        // The removed point was the current one.
        current_index_ = -1;
        current_part_ = -1;
        curve_.curve.current_point = -1;
        post_curve_changed(false);
      }
      update_handles();
    } else if (mouse.state == oglui::mouse_action::release) {
      current_part_ = -1;
    }
  } else if (mouse.button == oglui::mouse_button::middle) {
    if (mouse.state == oglui::mouse_action::press) {
      pan_anchor_ = mouse.pointer;
    } else if (mouse.state == oglui::mouse_action::release) {
      pan_anchor_ = oglui::vector2i(-1, -1);
    } else if (mouse.state == oglui::mouse_action::drag) {
      if (pan_anchor_ != oglui::vector2i(-1, -1)) {
        oglui::event e;
        e.type = get_type();
        e.id = id_;
        e.event_type = oglui::event_type::move;
        e.i_value = curve_.id;
        e.a_data = mouse.pointer.x() - pan_anchor_.x();
        e.b_data = mouse.pointer.y() - pan_anchor_.y();
        post_event(std::move(e));
      }
      // The anchor follows the pointer, so each event carries only the step since the last one:
      // from (100, 100) to (110, 95) it reports 10 and -5. An anchor of (-1, -1) means no pan is
      // under way.
      pan_anchor_ = mouse.pointer;
    }
  }
  return true;
}

void curve_editor_widget::on_mouse_enter(const oglui::vector2i& point) {
  (void)point;
  hovered_ = true;
}

void curve_editor_widget::on_mouse_leave() { hovered_ = false; }

void curve_editor_widget::draw(const oglui::vector2i& origin, float alpha) {
  oglui::oglui_interface* ui = singleton<oglui::oglui_interface>::get_instance();
  engine* gl_engine = singleton<engine>::get_instance();
  const oglui::vector2i size = get_size();
  const auto x = static_cast<float>(origin.x()), y = static_cast<float>(origin.y());
  const auto w = static_cast<float>(size.x()), h = static_cast<float>(size.y());

  ui->set_shader_state(3, alpha, 1.0f, false);
  glColor4f(0.1f, 0.1f, 0.1f, alpha);
  gl_engine->draw_rectangle(x, y, w, h);
  glColor4f(0.3f, 0.3f, 0.3f, alpha);
  std::vector<vertex_2f> grid;
  // Starts at 1 because the borders get no line: 4 divisions give 3 lines in each direction.
  for (int i = 1; i < grid_divisions_; ++i) {
    const float gx = x + static_cast<float>(i) * w / static_cast<float>(grid_divisions_);
    const float gy = y + static_cast<float>(i) * h / static_cast<float>(grid_divisions_);
    grid.push_back({gx, y});
    grid.push_back({gx, y + h});
    grid.push_back({x, gy});
    grid.push_back({x + w, gy});
  }
  gl_engine->draw_float_vertices(grid, GL_LINES);

  // Drawn handle positions are surface pixels, so they are out of date once the item moves or is
  // resized and must be renewed before the curve is drawn.
  if (origin != draw_origin_ || size != draw_size_) {
    draw_origin_ = origin;
    draw_size_ = size;
    update_handles();
  }
  const double dim = curve_.active ? 1.0 : 0.25;
  const color4d curve_color{curve_.color[0] * dim, curve_.color[1] * dim, curve_.color[2] * dim, alpha};
  const color4d point_color{0.0, 0.0, curve_.active ? 0.6 : 0.15, alpha};
  const color4d handle_color{dim, dim, 0.0, alpha};
  curve_.curve.draw(x, y, w, h, curve_color, point_color, ease_points_enabled_, handle_color);
}

void curve_editor_widget::write(std::ostream& out) const {
  oglui::write_base_element(out, *this, "curve_editor_widget");
}

void curve_editor_widget::read(std::istream& in) {
  oglui::read_base_element(in, *this, "curve_editor_widget", widget_source);
}

}  // namespace oxel::gl::splines
