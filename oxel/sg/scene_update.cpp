// The per-frame step of the scene.
#include <cmath>

#include "oxel/monitoring/profiler_scope.h"
#include "oxel/notification_center.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/timing/clock.h"

namespace oxel::sg {

namespace {

// Steps the fades of the primitive and of everything below it; true when
// any of them was fading this frame.
bool update_fades(primitive& p, std::int64_t now_ms) {
  // Read before step_fade, so the frame in which a fade finishes still counts as fading and the
  // depth maps are renewed for its final state.
  bool fading = p.is_fading();
  p.step_fade(now_ms);
  p.update_frame();
  // The recursive call stands left of the || on purpose: the other way round, one fading primitive
  // would short-circuit it and the remaining children would not be stepped.
  for (primitive* child : p.get_children()) fading = update_fades(*child, now_ms) || fading;
  return fading;
}

// Degrees to radians with the 3.1416 constant the automation always used, so
// recorded shows keep their motion.
constexpr double automation_degrees_to_radians = 0.017453333333333335;

}  // namespace

// Records are applied in order, and each reads the transform the one before it left, so several
// axes can drive one primitive. Where two write the same component, the later wins.
void scene_graph::apply_automation(primitive& p, const std::map<std::int32_t, automation_axis>& axes,
                                   int extrapolation, double latency_ms) {
  for (int i = 0; i < p.get_automation_data_count(); ++i) {
    automation_data* record = p.get_automation_data(i);
    // Inactive records and negative ids are skipped; a record whose axis was not reported keeps
    // its last value and transform.
    if (record == nullptr || !record->active || record->id < 0) continue;
    const auto axis = axes.find(record->id);
    if (axis == axes.end()) continue;
    // A copy, so extrapolating for one primitive leaves the shared axis state unchanged for the
    // next.
    automation_axis state = axis->second;
    record->value = state.get_extrapolated_position(extrapolation, latency_ms);
    const double g = record->get_value();
    const double h = g * automation_degrees_to_radians;
    vector3 t = p.get_translation();
    vector3 r = p.get_rotation();
    double a = p.get_axis_rotation_angle();
    const vector3 d = p.get_model_center(false) - p.get_tco();
    const double c = std::cos(h);
    const double s = std::sin(h);
    switch (record->axis) {
      case 0: t[0] = g; break;
      case 1: t[1] = g; break;
      case 2: t[2] = g; break;
      case 3: a = g; break;
      case 4: r[0] = g; break;
      case 5: r[1] = g; break;
      case 6: r[2] = g; break;
      // Cases 7 to 9 carry the model centre round the pivot on a circle by translation alone, as
      // rotated d minus d. In case 8, d = (2, 0, 0) at 90 degrees gives t[0] = -2 and t[2] = 2,
      // and at 0 degrees no shift. The component along the axis is kept.
      case 7:
        t[1] = c * d[1] - s * d[2] - d[1];
        t[2] = s * d[1] + c * d[2] - d[2];
        break;
      case 8:
        t[0] = c * d[0] - s * d[2] - d[0];
        t[2] = s * d[0] + c * d[2] - d[2];
        break;
      case 9:
        t[0] = c * d[0] - s * d[1] - d[0];
        t[1] = s * d[0] + c * d[1] - d[1];
        break;
      // This continues the record loop, so an unknown axis skips the three setters below.
      default: continue;
    }
    p.set_translation(t, false);
    p.set_rotation(r, false);
    p.set_axis_rotation_angle(a, false);
  }
}

void scene_graph::update() {
  // Cleared first, so a request raised during this step survives to the next frame.
  update_needed_ = false;
  {
    const monitoring::profiler_scope section("scene_graph::update() - sg_animation_key_interface_.update()");
    sg_animation_key_interface_.update_transitions();
  }
  {
    const monitoring::profiler_scope section("scene_graph::update() - update primitives");
    // One time is read for the whole tree, so fades started together stay together.
    const std::int64_t now = timing::get_system_time_ms_64();
    bool fading = false;
    for (primitive* child : root_primitive_.get_children()) fading = update_fades(*child, now) || fading;
    if (fading) sg_renderer_.get_depth_renderer().request_update();
    rebase_moved_view_references();
  }
  {
    const monitoring::profiler_scope section("scene_graph::update() - update_automation");
    if (automation_.is_active()) {
      // One snapshot serves all primitives, so they move by the same axis readings within a frame.
      const std::map<std::int32_t, automation_axis> axes = automation_.get_axes();
      const int mode = automation_.get_extrapolation();
      const double latency = automation_.get_latency();
      for (primitive* p : get_primitive_list()) apply_automation(*p, axes, mode, latency);
    }
  }
  if (root_primitive_.is_dirty()) {
    send_notification_text(this, "DIRTY_NOTIFICATION_MESSAGE");
    coverage_dirty_ = true;
  }
  // Masks a computation left (the worker's, once it is done) are handed out,
  // and a loaded project's computed, at the next update even when nothing
  // else changed.
  const blending::blending_interface& blending = sg_animation_key_interface_.get_blending();
  // With coverage_dirty_ set, the block below calls update_blending itself; the test avoids a
  // second run in the same frame.
  if (!coverage_dirty_ && (blending.is_computed() || blending.is_compute_requested()))
    sg_animation_key_interface_.update_blending();
  if (coverage_dirty_) {
    sg_animation_key_interface_.update_blending();
    const monitoring::profiler_scope section("scene_graph::update() - coverage_bbox");
    std::vector<primitive*> kept;
    for (primitive* p : get_projection_primitives(true, true))
      if (active_projectors_.count(p->get_id()) != 0) kept.push_back(p);
    sg_renderer_.compute_coverage_bboxes(kept, get_object_primitives());
    coverage_dirty_ = false;
  }
  // Comes last because the dirty test above would find nothing after it.
  root_primitive_.clear_dirty();
}

}  // namespace oxel::sg
