// The keyframe editor's curves of the selected clip, and picking on them.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/ui/show_panels.h"

namespace oxel::show {

// Builds one list of points per shown parameter, in the order get_keyframes returns. A point's
// index is therefore its keyframe's index, the kind of index operation::hit looks keyframes up by.
keyframe_editor::curves keyframe_editor::build_curves() const {
  curves result;
  if (get_show_data() == nullptr) return result;
  const auto clip = get_show_data()->sequence_iface.get_selected_container(true);
  if (!clip) return result;
  for (const std::int64_t id : clip->get_enabled_keyframe_parameters()) {
    // A solo_parameter of -1 means no solo. Solo does not override the visibility test below, so a
    // hidden parameter stays out even when it is the solo one.
    if (solo_parameter != -1 && id != solo_parameter) continue;
    const parameter_entry* state = clip->find_parameter_state(id);
    if (state == nullptr || !state->keyframes_visible) continue;
    // Values are mapped to 0..1 over the parameter's range: with limits -100 and 300, a value of
    // 100 becomes 0.5.
    const double range = state->value_max - state->value_min;
    // A parameter without a range (no table row) keeps its values unscaled.
    const auto scale = [&](double value) { return range != 0.0 ? (value - state->value_min) / range : value; };
    auto& points = result[id];
    for (const container_keyframe* key : clip->get_keyframes(id)) {
      curve_point p;
      p.x = static_cast<double>(key->time.to_frames());
      p.y = scale(key->d_value);
      // Ease handles are stored as offsets from their keyframe, in frames and parameter units. The
      // raw fields hold the absolute position unscaled; the plain ones get the 0..1 height.
      p.in_raw_x = p.x + key->ease_in.first;
      p.in_raw_y = key->d_value + key->ease_in.second;
      p.out_raw_x = p.x + key->ease_out.first;
      p.out_raw_y = key->d_value + key->ease_out.second;
      p.selected = key->selected;
      p.interpolation_type = key->interpolation_type;
      p.has_handles = key->interpolation_type != 0;
      // Interpolation type 0 has no handles, so both are laid on the point itself, while the raw
      // fields still carry the stored offsets.
      if (p.has_handles) {
        p.in_x = p.in_raw_x;
        p.in_y = scale(p.in_raw_y);
        p.out_x = p.out_raw_x;
        p.out_y = scale(p.out_raw_y);
      } else {
        p.in_x = p.out_x = p.x;
        p.in_y = p.out_y = p.y;
      }
      points.push_back(p);
    }
  }
  return result;
}

// Without a show or a current sequence the widget keeps what it had; without a clip it gets the
// new span but loses its curves.
void keyframe_editor::refresh_graph(oglui::keyframe_editor_widget& graph, std::int64_t current) const {
  if (get_show_data() == nullptr) return;
  const sequence* s = get_show_data()->sequence_iface.get_current_sequence(true);
  if (s == nullptr) return;
  graph.span = s->duration;
  const auto clip = get_show_data()->sequence_iface.get_selected_container(true);
  if (!clip) {
    graph.clear_curves();
    return;
  }
  graph.clip_start = clip->start.to_frames();
  // A clip with no length of its own is taken to be as long as the sequence: start 100 and
  // sequence 500 give an end of 600.
  graph.clip_end = graph.clip_start + (clip->duration.to_frames() > 0 ? clip->duration : s->duration).to_frames();
  graph.value_min = 0.0;
  graph.value_max = 1.0;
  // An unknown parameter or one with an empty range keeps the 0..1 axis set above. Otherwise the
  // limits are shown as (value + offset) * scale, which the value entry's handler (id 30131)
  // inverts.
  if (const parameter_entry* state = clip->find_parameter_state(current);
      state != nullptr && state->value_max != state->value_min) {
    graph.value_min = (state->value_min + state->display_offset) * state->display_scale;
    graph.value_max = (state->value_max + state->display_offset) * state->display_scale;
  }
  graph.keyframes = build_curves();
  graph.current_parameter = current;
}

bool keyframe_editor::pick_curve_point(const curves& placed, int x, int y, curve_pick& out) {
  return oglui::pick_keyframe_point(placed, x, y, out);
}

void keyframe_editor::place_points(curves& all, const curve_view_geometry& view) {
  oglui::place_keyframe_points(all, view);
}

curve_view_rect keyframe_editor::reset_view(const curve_view_geometry& view) {
  const double span = view.span_frames != 0.0 ? view.span_frames : 1.0;
  // The frame range is turned into pixels: width 1000, span 500 and frames 100 to 300 give 200 to
  // 600, and the margin of a tenth widens that to 160 and 640. An empty frame range runs to the
  // full width.
  curve_view_rect r;
  r.x0 = view.width * view.first_frame / span;
  r.y0 = view.height;
  r.x1 = view.first_frame < view.last_frame ? view.width * view.last_frame / span : view.width;
  r.y1 = 0.0;
  const double m = std::max(0.1 * (r.x1 - r.x0), 0.01);
  r.x0 -= m;
  r.x1 += m;
  return r;
}

curve_view_rect keyframe_editor::snap_view_to_selected(const curves& all, const curve_view_geometry& view) {
  // place_points changes the points in place, so it works on a copy and the caller's curves stay
  // as they were.
  curves placed = all;
  place_points(placed, view);
  // The rectangle starts inside out so that the first selected point sets all four edges. With
  // nothing selected it stays inverted, and get_view_fractions swaps it into nearly the whole
  // view.
  curve_view_rect r{view.width, view.height, 0.0, 0.0};
  for (const auto& [id, points] : placed)
    for (const curve_point& p : points) {
      if (!p.selected) continue;
      r.x0 = std::min(r.x0, p.x);
      r.y0 = std::min(r.y0, p.y);
      r.x1 = std::max(r.x1, p.x);
      r.y1 = std::max(r.y1, p.y);
    }
  // A single selected point has no extent; the lower bounds on the margins keep the rectangle from
  // collapsing to zero size.
  const double mx = std::max(0.1 * (r.x1 - r.x0), 0.01);
  const double my = std::max(0.1 * (r.y1 - r.y0), 0.0001);
  r.x0 -= mx;
  r.x1 += mx;
  r.y0 -= my;
  r.y1 += my;
  return r;
}

std::array<double, 4> keyframe_editor::get_view_fractions(const curve_view_rect& r, const curve_view_geometry& view) {
  const double w = view.width != 0.0 ? view.width : 1.0;
  const double h = view.height != 0.0 ? view.height : 1.0;
  double a = std::max(r.x0 / w, 0.0);
  double b = std::max(r.y0 / h, 0.0);
  double c = std::max(r.x1 / w, 0.0);
  double d = std::max(r.y1 / h, 0.0);
  // Edges may arrive in reverse, as reset_view's do with y0 at the full height and y1 at 0;
  // swapping turns those into 0 and 1.
  if (a > c) std::swap(a, c);
  if (d < b) std::swap(b, d);
  return {a, b, std::min(c, 1.0), std::min(d, 1.0)};
}

}  // namespace oxel::show
