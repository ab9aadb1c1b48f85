// The keyframe editor's curves of the selected clip, and picking on them.
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/ui/show_panels.h"

namespace oxel::show {

keyframe_editor::curves keyframe_editor::build_curves() const {
  curves result;
  if (get_show_data() == nullptr) return result;
  const auto clip = get_show_data()->sequence_iface.get_selected_container(true);
  if (!clip) return result;
  for (const std::int64_t id : clip->get_enabled_keyframe_parameters()) {
    if (parameter_filter != -1 && id != parameter_filter) continue;
    const parameter_entry* state = clip->find_parameter_state(id);
    if (state == nullptr || !state->keyframes_visible) continue;
    const double range = state->value_max - state->value_min;
    // A parameter without a range (no table row) keeps its values unscaled.
    const auto scale = [&](double value) { return range != 0.0 ? (value - state->value_min) / range : value; };
    auto& points = result[id];
    for (const container_keyframe* key : clip->get_keyframes(id)) {
      curve_point p;
      p.x = static_cast<double>(key->time.to_frames());
      p.y = scale(key->d_value);
      p.in_raw_x = p.x + key->ease_in.first;
      p.in_raw_y = key->d_value + key->ease_in.second;
      p.out_raw_x = p.x + key->ease_out.first;
      p.out_raw_y = key->d_value + key->ease_out.second;
      p.selected = key->selected;
      p.interpolation_type = key->interpolation_type;
      p.has_handles = key->interpolation_type != 0;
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

bool keyframe_editor::pick_curve_point(const curves& placed, int x, int y, curve_pick& out) {
  double best = 50.0;
  bool taken = false;
  const auto test = [&](double px, double py, std::int64_t id, int index, int part, bool selected) {
    const double dx = px - x;
    const double dy = py - y;
    const double d = dx * dx + dy * dy;
    if (d >= best) return;
    best = d;
    taken = true;
    out = {id, index, part, selected};
  };
  for (const auto& [id, points] : placed)
    for (std::size_t j = 0; j < points.size(); ++j) {
      const curve_point& p = points[j];
      const int index = static_cast<int>(j);
      if (p.selected && p.has_handles) {
        if (j > 0) test(p.in_raw_x, p.in_raw_y, id, index, 1, p.selected);
        if (j + 1 < points.size()) test(p.out_raw_x, p.out_raw_y, id, index, 2, p.selected);
      }
      test(p.x, p.y, id, index, 0, p.selected);
    }
  return taken;
}

}  // namespace oxel::show
