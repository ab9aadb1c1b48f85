// The keyframe curve editor's pointer gestures and drawing.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <typeinfo>
#include <utility>

#include "oxel/gl/engine.h"
#include "oxel/gl/ui/oglui/container_drawing_internal.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/item_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

// Compared with `mouse.state`. A state without a constant here, such as 2, is refused by
// `on_mouse` for each of the three buttons.
constexpr int curve_press = 0;
constexpr int curve_release = 1;
constexpr int curve_drag = 3;
constexpr int curve_double_click = 4;
constexpr int curve_wheel_forward = 5;
constexpr int curve_wheel_backward = 6;
// Compared with `mouse.button`. The numbers overlap those of the states, so the two sets must not
// be mixed.
constexpr int curve_left = 0;
constexpr int curve_middle = 1;
constexpr int curve_right = 2;
// A right drag up to this far (squared pixels) is a click that opens the menu.
constexpr double curve_menu_reach = 100.0;
// How close (pixels) a dragged key must come to the play head to snap onto it.
constexpr double curve_snap_pixels = 20.0;

}  // namespace

// One state shared by all editors, not one per widget. A press therefore has to reset what an
// earlier drag, perhaps in another editor, left behind.
keyframe_editor_widget::drag_state& keyframe_editor_widget::gesture() {
  static drag_state state;
  return state;
}

// The limit itself still counts as a click: an offset of (6, 8) gives 100 and is one, (6, 9) gives
// 117 and is not.
bool keyframe_editor_widget::is_right_click(const vector2i& offset) const {
  const double dx = offset.x();
  const double dy = offset.y();
  return dx * dx + dy * dy <= curve_menu_reach;
}

// Measures the present distance from the press, not the longest one reached, so a pointer brought
// back near its start turns the zoom into a click again. `on_mouse` and `draw` both ask here,
// which keeps the rectangle shown and the event posted in agreement.
bool keyframe_editor_widget::right_zooming() const {
  if (!right_pressed || !right_dragged) return false;
  const double dx = right_current_position.x() - right_press_position.x();
  const double dy = right_current_position.y() - right_press_position.y();
  return dx * dx + dy * dy > curve_menu_reach;
}

// Kept in `menu_` as well, because a zooming right drag takes the menu off the item and `on_mouse`
// must be able to put it back.
void keyframe_editor_widget::set_menu(std::shared_ptr<contextual_menu> menu) {
  menu_ = std::move(menu);
  set_contextual_menu(menu_);
}

// Frames from the widget's left edge, not from the clip's start: at width 400 and a span of 200
// frames, x = 100 gives 50. Positions outside the widget are not clamped.
double keyframe_editor_widget::frames_at(double x) const {
  const int w = get_width();
  return w > 0 ? x / w * span_frames() : 0.0;
}

// Pixels grow downwards and values upwards, hence the subtraction: at height 200, y = 50 gives
// 0.75.
double keyframe_editor_widget::value_fraction_at(double y) const {
  const int h = get_height();
  return h > 0 ? 1.0 - y / h : 0.0;
}

// Works on a copy because placing turns the points into pixel positions, while `keyframes` must
// keep its times in frames, which `drag_step` relies on. Key times count from the clip's start, so
// that start is also the offset of the view.
keyframe_curves keyframe_editor_widget::placed_curves() const {
  keyframe_curves placed = keyframes;
  keyframe_view_geometry view;
  view.width = get_width();
  view.height = get_height();
  view.span_frames = span_frames();
  view.frame_offset = static_cast<double>(clip_start);
  view.first_frame = static_cast<double>(clip_start);
  view.last_frame = static_cast<double>(clip_end);
  place_keyframe_points(placed, view);
  return placed;
}

// Stamps the sender on the event; callers fill in only the kind of event and its values.
void keyframe_editor_widget::post_curve_event(event e) {
  e.type = get_type();
  e.id = get_id();
  e.string_id = get_string_id();
  post_event(std::move(e));
}

// Keys, selection and visible range are not changed here; gestures are reported as events for the
// receiver to act on. The wheel is handled before the buttons, whatever button the state names. A
// left gesture runs from the press, which picks a key or arms the rubber band, through the drags
// to the release, which reports and resets. The result tells whether the message was used.
bool keyframe_editor_widget::on_mouse(mouse_state& mouse) {
  const vector2i at = mouse.pointer_local;
  const double w = get_width();
  const double h = get_height();
  drag_state& g = gesture();
  if (mouse.state == curve_wheel_forward || mouse.state == curve_wheel_backward) {
    event e;
    e.event_type = event_type::zoom;
    e.value_type = value_type::real;
    // True marks a wheel step, with its direction in `d_value`; the rectangle zoom of a right drag
    // posts false.
    e.b_value = true;
    e.d_value = mouse.state == curve_wheel_backward ? 1.0 : -1.0;
    const double x_fraction = w > 0 ? at.x() / w : 0.0;
    // The fraction under the pointer is the centre for an axis that zooms, and -1 marks one that
    // does not: time alone without Shift, values alone with Shift, both with Shift and Ctrl.
    if (!mouse.shift) {
      e.a_data = x_fraction;
      e.b_data = -1.0;
    } else {
      e.b_data = h > 0 ? at.y() / h : 0.0;
      e.a_data = mouse.ctrl ? x_fraction : -1.0;
    }
    post_curve_event(e);
    return true;
  }
  if (mouse.button == curve_middle) {
    // The press is accepted and the release is not; panning needs no state kept between them.
    if (mouse.state != curve_drag) return mouse.state == curve_press;
    const mouse_state previous = singleton<oglui_interface>::get_instance()->get_previous_mouse_state();
    event e;
    e.event_type = event_type::move;
    // Previous minus current, so dragging the content to the left gives a positive shift: from 100
    // to 80 at width 400 is 0.05 of the width.
    e.a_data = w > 0 ? (previous.pointer.x() - mouse.pointer.x()) / w : 0.0;
    e.b_data = h > 0 ? (previous.pointer.y() - mouse.pointer.y()) / h : 0.0;
    post_curve_event(e);
    return true;
  }
  if (mouse.button == curve_right) {
    switch (mouse.state) {
      case curve_press:
        right_pressed = true;
        right_dragged = false;
        right_press_position = vector2d(at.x(), at.y());
        right_current_position = right_press_position;
        // An earlier zoom may have taken the menu off; each press starts out as a possible click.
        set_contextual_menu(menu_);
        return true;
      case curve_drag: {
        // A drag whose press did not arrive here has no starting corner.
        if (!right_pressed) return false;
        right_dragged = true;
        right_current_position = vector2d(at.x(), at.y());
        // Decided anew at each step, so the menu returns when the pointer comes back within reach
        // of the press.
        if (right_zooming())
          reset_contextual_menu();
        else
          set_contextual_menu(menu_);
        return true;
      }
      case curve_release: {
        // Has to be asked before the flags are cleared below, since it depends on both.
        if (right_zooming()) {
          // The pointer may leave the widget during the drag, so the corners are held within 0 to
          // 1.
          const auto fraction = [](double v, double size) { return size > 0 ? std::clamp(v / size, 0.0, 1.0) : 0.0; };
          const double x0 = std::min(right_press_position.x(), right_current_position.x());
          const double x1 = std::max(right_press_position.x(), right_current_position.x());
          const double y0 = std::min(right_press_position.y(), right_current_position.y());
          const double y1 = std::max(right_press_position.y(), right_current_position.y());
          event e;
          e.event_type = event_type::zoom;
          e.b_value = false;
          // The corners are sorted, so the drag may go in any direction: from x = 300 to 100 at
          // width 400 gives 0.25 and 0.75. The vertical fractions count from the top.
          e.a_data = fraction(x0, w);
          e.c_data = fraction(x1, w);
          e.b_data = fraction(y0, h);
          e.d_data = fraction(y1, h);
          post_curve_event(e);
        }
        right_pressed = false;
        right_dragged = false;
        return true;
      }
      default:
        return false;
    }
  }
  if (mouse.button != curve_left) return false;
  switch (mouse.state) {
    case curve_press:
    case curve_double_click: {
      const bool double_click = mouse.state == curve_double_click;
      // A double click passes through here too and starts a gesture like a press. Everything is
      // reset first, so that a drag whose release was missed cannot continue.
      rubber_band_armed = false;
      rubber_band_active = false;
      keyframe_grabbed = false;
      keyframe_moved = false;
      g.frame_remainder = 0.0;
      // Motion held back by a snap that a release ended is not carried into this drag.
      g.snapped_pixels = 0.0;
      g.previous = at;
      keyframe_pick hit;
      // Picks among points placed in pixels, the same positions `draw` uses, so what is hit is
      // what is seen.
      if (!pick_keyframe_point(placed_curves(), at.x(), at.y(), hit)) {
        // Returns before the band is armed and before a selection event, so this gesture leaves
        // the selection alone.
        if (double_click && mouse.ctrl) {
          event e;
          e.event_type = event_type::mouse_double_click;
          e.a_data = frames_at(at.x());
          e.b_value = true;
          post_curve_event(e);
          return true;
        }
        event e;
        e.event_type = event_type::selection_changed;
        // No key was hit: -1 stands where a hit reports its key index. The place of the click goes
        // along as time and value.
        e.a_data = -1.0;
        e.c_data = frames_at(at.x());
        e.d_data = value_fraction_at(at.y());
        e.b_value = mouse.ctrl;
        post_curve_event(e);
        rubber_band_start = at;
        rubber_band_end = at;
        // Armed, not yet active: the first drag activates the band, so a plain click on empty
        // ground draws none and posts nothing more on release.
        rubber_band_armed = true;
        return true;
      }
      // Kept as it was at the press, including whether the key was selected; the drag and the
      // release decide by it.
      g.hit = hit;
      const auto post_hit = [&](int type) {
        event e;
        e.event_type = type;
        e.s_value = std::to_string(hit.parameter_id);
        e.a_data = hit.key_index;
        e.b_data = hit.part;
        e.b_value = mouse.ctrl;
        post_curve_event(e);
      };
      if (double_click) post_hit(event_type::mouse_double_click);
      // A press on a key already selected is not reported yet. Reporting it could reduce a group
      // to this key just before the user drags the group; the release reports it if no drag
      // followed.
      if (hit.part != 0 || !hit.selected) post_hit(event_type::selection_changed);
      keyframe_grabbed = true;
      return true;
    }
    case curve_drag:
      if (!keyframe_grabbed) {
        if (rubber_band_armed) {
          rubber_band_active = true;
          rubber_band_end = at;
        }
        return true;
      }
      drag_step(mouse, at);
      return true;
    case curve_release: {
      if (!keyframe_grabbed) {
        if (rubber_band_armed && rubber_band_active) {
          // The band ends at the release position, not at the last drag. The bottom edge gives the
          // lower value: from y = 50 to 150 at height 200, `c_data` is 0.25 and `d_data` 0.75.
          const double left = std::min(rubber_band_start.x(), at.x());
          const double right = std::max(rubber_band_start.x(), at.x());
          const double top = std::min(rubber_band_start.y(), at.y());
          const double bottom = std::max(rubber_band_start.y(), at.y());
          event e;
          e.event_type = event_type::multiple_selection;
          e.a_data = frames_at(left);
          e.b_data = frames_at(right);
          e.c_data = value_fraction_at(bottom);
          e.d_data = value_fraction_at(top);
          e.b_value = mouse.ctrl;
          post_curve_event(e);
        }
      } else {
        // A drag ends with `mouse_up`. Without one, only the selection change held back at the
        // press is still due; other hits were reported then.
        const bool post = keyframe_moved || (g.hit.part == 0 && g.hit.selected);
        if (post) {
          event e;
          e.event_type = keyframe_moved ? event_type::mouse_up : event_type::selection_changed;
          e.s_value = std::to_string(g.hit.parameter_id);
          e.a_data = g.hit.key_index;
          e.b_data = keyframe_moved ? 0.0 : g.hit.part;
          e.b_value = mouse.ctrl;
          post_curve_event(e);
        }
      }
      rubber_band_armed = false;
      rubber_band_active = false;
      keyframe_grabbed = false;
      keyframe_moved = false;
      // -1 means that no key is held at the play head, so the next drag must approach it before it
      // can snap.
      g.snap_parameter = -1;
      g.snap_index = -1;
      g.snapped_time = 0;
      cursor_ = cursor_arrow;
      detail::install_cursor(cursor_arrow);
      return true;
    }
    default:
      return false;
  }
}

// Posts one step of a drag. For part 0 the event holds the motion since the last step, in whole
// frames and as a fraction of the height; for other parts it holds the pointer's absolute place.
// `b_value` is false on the first step, because `keyframe_moved` is set only after posting.
void keyframe_editor_widget::drag_step(const mouse_state& mouse, const vector2i& at) {
  drag_state& g = gesture();
  const double w = get_width();
  const double h = get_height();
  const double span_f = span_frames();
  event e;
  e.event_type = event_type::selection_moved;
  e.value_type = value_type::integer;
  e.i_value = g.hit.part;
  e.b_value = keyframe_moved;
  e.c_data = mouse.ctrl ? 1.0 : 0.0;
  e.d_data = mouse.shift ? 1.0 : 0.0;
  if (g.hit.part != 0) {
    // The clip's start is taken off because key times are relative to it.
    e.a_data = frames_at(at.x()) - static_cast<double>(clip_start);
    e.b_data = value_fraction_at(at.y());
  } else {
    cursor_ = mouse.ctrl ? cursor_size_we : cursor_size_ns;
    // Installed at once as well as stored, so the shape changes during the drag when Ctrl is
    // pressed or let go.
    detail::install_cursor(cursor_);
    double frames = w > 0 ? (at.x() - g.previous.x()) / w * span_f : 0.0;
    // The negative height turns upward motion into a positive change: 20 pixels up at height 200
    // is 0.1.
    e.b_data = h > 0 ? (at.y() - g.previous.y()) / -h : 0.0;
    bool snapped = false;
    if (mouse.shift && w > 0) {
      // The snap distance in whole frames: 1000 frames over 500 pixels give 40. Zoomed in to 20
      // frames it truncates to 0, and nothing snaps.
      const double reach = std::trunc(span_f / w * curve_snap_pixels);
      // Adds back the motion absorbed while a key sat on the play head, so that the key can get
      // away: at 2 frames a pixel, 12 pixels held and 10 new make 44 frames, past a reach of 40.
      frames += g.snapped_pixels / w * span_f;
      const double now = static_cast<double>(current_time.to_frames());
      const double start = static_cast<double>(clip_start);
      double best = reach;
      std::int64_t best_parameter = -1;
      int best_index = -1;
      double best_frames = frames;
      std::int64_t best_time = 0;
      // Searches `keyframes` and not the placed copy, because `x` must be a time in frames here.
      for (const auto& [id, points] : keyframes)
        for (std::size_t j = 0; j < points.size(); ++j) {
          if (!points[j].selected) continue;
          const double kt = points[j].x;
          // How far from the play head the key lands with this step.
          const double d = std::trunc(std::fabs(now - kt - start - frames));
          const bool same = id == g.snap_parameter && static_cast<int>(j) == g.snap_index;
          // A new key must be moving towards the play head, or a key leaving it would be caught at
          // once. The key already held is exempt, so small motions either way keep it there.
          const bool toward = (frames > 0.0 && start + kt < now) || (frames < 0.0 && now < start + kt);
          if (d < reach && d < best && (same || toward)) {
            best = d;
            best_parameter = id;
            best_index = static_cast<int>(j);
            // The step that lands this key exactly on the play head: head at 100, clip start 10
            // and key at 85 give 5. It replaces the step of the whole event, not of this key
            // alone.
            best_frames = now - kt - start;
            best_time = static_cast<std::int64_t>(kt);
          }
        }
      if (best_index >= 0) {
        snapped = true;
        frames = best_frames;
        g.snapped_time = best_time;
        // While the same key stays held the pixels add up; a newly caught key starts from zero.
        if (best_parameter == g.snap_parameter && best_index == g.snap_index)
          g.snapped_pixels += at.x() - g.previous.x();
        else
          g.snapped_pixels = 0.0;
        g.snap_parameter = best_parameter;
        g.snap_index = best_index;
      }
    }
    // Steps without Shift come here too, so letting Shift go drops the held motion along with the
    // key.
    if (!snapped) {
      g.snap_parameter = -1;
      g.snap_index = -1;
      g.snapped_pixels = 0.0;
    }
    // Whole frames: the fractions wait in the remainder.
    const double sign = frames < 0.0 ? -1.0 : 1.0;
    // Split by magnitude so that truncation works alike in both directions. Two steps of 1.6
    // frames send 1 and then 2: the fractions add up to 1.2, of which 1 is carried and 0.2 waits.
    const double magnitude = std::fabs(frames);
    double whole = std::trunc(magnitude);
    g.frame_remainder += magnitude - whole;
    // The small addition absorbs rounding: ten fractions of 0.1 sum to slightly less than 1 and
    // must still carry a frame.
    const double carried = std::trunc(g.frame_remainder + 1e-9);
    g.frame_remainder -= carried;
    whole += carried;
    e.a_data = sign * whole;
  }
  post_curve_event(e);
  keyframe_moved = true;
  // The next step measures from here, even when a snap sent a different distance.
  g.previous = at;
}

void keyframe_editor_widget::add_opaque_cover(const vector2i& origin, float alpha, const std::array<int, 4>& bounds,
                                              std::vector<std::array<int, 4>>& out) const {
  // `draw` first fills the whole widget with a flat colour of alpha `alpha`
  // (a class drawn otherwise would have to say so itself).
  if (typeid(*this) != typeid(keyframe_editor_widget) || alpha < 1.0f || get_width() <= 0 || get_height() <= 0) return;
  const oglui_interface& ui = *singleton<oglui_interface>::get_instance();
  // Only the part inside `bounds` is reported, and nothing when they do not meet.
  const std::array<int, 4> filled = detail::intersect(
      detail::surface_rectangle(ui, zoomable_, origin, origin + vector2i(get_width(), get_height())), bounds);
  if (!detail::is_empty(filled)) out.push_back(filled);
}

// Draws from back to front: background, grids, labels, curves, the band and last the play head, so
// the order of the blocks decides what covers what. An empty widget returns early, as the width
// and height are divisors further on.
void keyframe_editor_widget::draw(const vector2i& origin, float alpha) {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  gl::engine* gfx = singleton<gl::engine>::get_instance();
  const float x = static_cast<float>(origin.x());
  const float y = static_cast<float>(origin.y());
  const float w = static_cast<float>(get_width());
  const float h = static_cast<float>(get_height());
  if (w <= 0.0f || h <= 0.0f) return;
  const float o = alpha;
  // Sets the colour for the drawing calls that follow it, so it has to come before them.
  const auto flat = [&](const color4& c, float a) { ui->set_shader_state_color(c, 4, a, 1.0f, false); };
  const color4 grid(0.8, 0.8, 0.8, 1.0);
  // Background and the clip's range.
  flat(color4(0.2, 0.2, 0.2, 1.0), o);
  ui->draw_flat([&] { gfx->draw_rectangle(x, y, w, h); });
  const double span_f = span_frames();
  if (span_f > 0.0) {
    float left = x + static_cast<float>(static_cast<double>(clip_start) / span_f * w);
    float right = x + static_cast<float>(static_cast<double>(clip_end) / span_f * w);
    // When both ends fall into the same pixel column the range is drawn up to the right edge
    // instead of vanishing.
    if (std::floor(left) == std::floor(right)) right = x + w;
    flat(color4(0.1, 0.1, 0.1, 1.0), o);
    ui->draw_flat([&] { gfx->draw_rectangle(left, y, right - left, h); });
  }
  // Value grid.
  const int n = std::max(grid_subdivisions, 0);
  flat(grid, 0.2f * o);
  for (int i = 1; i <= n; ++i) {
    // The lines divide the height into n + 1 equal bands: 3 lines at height 200 lie at 50, 100 and
    // 150.
    const float gy = y + static_cast<float>(i) / static_cast<float>(n + 1) * h;
    gfx->draw_line(x, gy, x + w, gy);
  }
  // Time grid: a round time step about 160 pixels wide.
  if (span_f > 0.0) {
    const double frames_per_pixel = span_f / w;
    const std::int64_t shown = static_cast<std::int64_t>(160.0 * frames_per_pixel);
    // Frames in a second, at least 1 because the units below are divisors.
    const std::int64_t rate = std::max<std::int64_t>(timing::time(1000000.0).to_frames(), 1);
    const std::int64_t units[] = {3600 * rate, 60 * rate, rate, 1};
    std::int64_t step_frames = 1;
    // Takes the largest unit that fits at least once and rounds its count down to a multiple of
    // 15, 5 or 2; hours stay as they are. At 25 frames a second, 1000 frames hold no hour or
    // minute but 40 seconds, rounded to 30, a step of 750 frames.
    for (std::size_t u = 0; u < 4; ++u) {
      const std::int64_t c = shown / units[u];
      if (c <= 0) continue;
      std::int64_t rounded = c;
      if (u > 0) rounded = c >= 30 ? c / 15 * 15 : c >= 10 ? c / 5 * 5 : c >= 2 ? c / 2 * 2 : c;
      step_frames = rounded * units[u];
      break;
    }
    double p = step_frames / frames_per_pixel;
    if (p < 80.0) p *= 2.0;
    // A step of at least 4 pixels limits how many lines the loop can draw.
    p = std::max(p, 4.0);
    const int sx = get_position().x();
    const int parent_width = get_parent() != nullptr ? get_parent()->get_width() : get_width();
    // The widget may be wider than its parent and scrolled by a negative position. Lines start
    // about 100 pixels left of the visible edge and stop past the parent's right side: at position
    // -1000 and a step of 120, `k` starts at 7.
    for (int k = std::max(0, static_cast<int>(std::trunc((-sx - 100) / p))); sx + k * p - 160 < parent_width; ++k)
      for (const double quarter : {0.0, 0.25, 0.5, 0.75}) {
        const float gx = x + 1.0f + static_cast<float>((k + quarter) * p);
        gfx->draw_line(gx, y, gx, y + h);
      }
  }
  // Value labels at the visible left edge.
  const double range = value_max - value_min;
  // Follows the scrolling: at position -300 the labels stand 300 pixels into the widget, at the
  // parent's left edge.
  const float label_x = x + static_cast<float>(std::max(0, -get_position().x()));
  const auto label = [&](double value, float at_y) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    ui->draw_text(label_cache_, static_cast<int>(label_x) + 2, static_cast<int>(at_y), text, o, font_);
  };
  // The height shows 1.1 times the value range, a margin of 5 percent at either end: values 0 to
  // 100 run from 105 at the top to -5 at the bottom.
  label(value_max + 0.05 * range, y + static_cast<float>(font_.size));
  label(value_min - 0.05 * range, y + h - 2.0f);
  // Labels the grid lines drawn above, so both loops must divide the height alike. With one line
  // and values 0 to 100 the middle reads 105 - 55 = 50.
  for (int i = 1; i <= n; ++i)
    label(value_max + 0.05 * range - static_cast<double>(i) / (n + 1) * 1.1 * range,
          y + static_cast<float>(i) / static_cast<float>(n + 1) * h);
  // Curves: the others first, the current parameter last in yellow.
  const keyframe_curves placed = placed_curves();
  const auto draw_curve = [&](const std::vector<keyframe_point>& points, const color4& c) {
    if (points.empty()) return;
    flat(c, o);
    // Outside its keys a curve holds the first and last value, drawn level to the widget's edges.
    gfx->draw_line(x, y + static_cast<float>(points.front().y), x + static_cast<float>(points.front().x),
                   y + static_cast<float>(points.front().y));
    gfx->draw_line(x + static_cast<float>(points.back().x), y + static_cast<float>(points.back().y), x + w,
                   y + static_cast<float>(points.back().y));
    for (std::size_t j = 0; j + 1 < points.size(); ++j) {
      const keyframe_point& a = points[j];
      const keyframe_point& b = points[j + 1];
      // Handles on either end make the segment a cubic Bézier curve, drawn as 24 short lines;
      // without them a single straight line is enough.
      const bool eased = a.has_handles || b.has_handles;
      const int steps = eased ? 24 : 1;
      double px = a.x;
      double py = a.y;
      for (int s = 1; s <= steps; ++s) {
        const double t = static_cast<double>(s) / steps;
        const double u = 1.0 - t;
        // The control points are the outgoing handle of `a` and the incoming one of `b`. At t = 1
        // the formula yields `b` itself, so neighbouring segments meet.
        const double cx = eased ? u * u * u * a.x + 3 * u * u * t * a.out_x + 3 * u * t * t * b.in_x + t * t * t * b.x
                                : b.x;
        const double cy = eased ? u * u * u * a.y + 3 * u * u * t * a.out_y + 3 * u * t * t * b.in_y + t * t * t * b.y
                                : b.y;
        gfx->draw_line(x + static_cast<float>(px), y + static_cast<float>(py), x + static_cast<float>(cx),
                       y + static_cast<float>(cy));
        px = cx;
        py = cy;
      }
    }
    gfx->enable_point_smooth(true);
    gfx->set_point_size(6.0f);
    for (std::size_t j = 0; j < points.size(); ++j) {
      const keyframe_point& p = points[j];
      // Set for each point, since a selected key before it may have changed the colour to white.
      // The handles below inherit that white.
      flat(p.selected ? color4(1.0, 1.0, 1.0, 1.0) : c, o);
      gfx->draw_point(x + static_cast<float>(p.x), y + static_cast<float>(p.y));
      // Handles show on selected keys only. The first key gets no incoming and the last no
      // outgoing one, as there is no segment on that side.
      if (!p.selected || !p.has_handles) continue;
      if (j > 0) {
        gfx->draw_line(x + static_cast<float>(p.x), y + static_cast<float>(p.y), x + static_cast<float>(p.in_raw_x),
                       y + static_cast<float>(p.in_raw_y));
        gfx->draw_point(x + static_cast<float>(p.in_raw_x), y + static_cast<float>(p.in_raw_y));
      }
      if (j + 1 < points.size()) {
        gfx->draw_line(x + static_cast<float>(p.x), y + static_cast<float>(p.y), x + static_cast<float>(p.out_raw_x),
                       y + static_cast<float>(p.out_raw_y));
        gfx->draw_point(x + static_cast<float>(p.out_raw_x), y + static_cast<float>(p.out_raw_y));
      }
    }
    // Point state outlives this function, so it is put back for whatever draws next.
    gfx->enable_point_smooth(false);
    gfx->set_point_size(1.0f);
  };
  for (const auto& [id, points] : placed)
    if (id != current_parameter) draw_curve(points, color4(2.0, 2.0, 2.0, 1.0));
  if (const auto current = placed.find(current_parameter); current != placed.end())
    draw_curve(current->second, color4(1.0, 1.0, 0.0, 1.0));
  // Rubber band, or the zoom rectangle of a right drag.
  const auto band = [&](double x0, double y0, double x1, double y1) {
    ui->set_shader_state_color(ui->get_default_item_color(), 3, 0.5f * o, 0.4f, false);
    gfx->draw_rectangle(x + static_cast<float>(std::min(x0, x1)), y + static_cast<float>(std::min(y0, y1)),
                        static_cast<float>(std::fabs(x1 - x0)), static_cast<float>(std::fabs(y1 - y0)));
  };
  if (right_zooming())
    band(right_press_position.x(), right_press_position.y(), right_current_position.x(), right_current_position.y());
  else if (rubber_band_active)
    band(rubber_band_start.x(), rubber_band_start.y(), rubber_band_end.x(), rubber_band_end.y());
  // Play head.
  if (span_f > 0.0) {
    flat(color4(1.0, 0.0, 0.0, 1.0), 0.8f * o);
    // The current time counts from the same origin as `clip_start`, so unlike the key times it
    // needs no offset: frame 50 of a span of 200 stands at a quarter of the width.
    gfx->draw_rectangle(x + static_cast<float>(current_time.to_frames() / span_f * w), y, 1.0f, h);
  }
}

}  // namespace oxel::oglui
