// The mask blending's view of the scene: which projectors blend, the slots
// that follow them and the real-time cache of the views covering each surface.
#include <algorithm>

#include "oxel/blending/mask_blending.h"
#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/config_singleton.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"
#include "platform/window/window.h"

namespace oxel::blending {

// Null is accepted, so callers can pass the result of a scene lookup straight in. The type test
// comes before the cast, and only three blend modes count as a surface.
bool mask_blending::is_blending_surface(const sg::primitive* p) {
  if (p == nullptr || p->type() != sg::default_object_type) return false;
  const auto* o = dynamic_cast<const sg::object*>(p);
  if (o == nullptr) return false;
  const std::uint32_t mode = o->get_blend_mode();
  return mode == sg::blending_use_in_blending || mode == sg::blending_blender ||
         mode == sg::blending_shadow_projection;
}

// Slots follow list position: slot i takes the id of projectors[i]. While the count is unchanged
// the slots stay in place and only their ids are rewritten, so ids 7, 9 becoming 7, 12 leave slot
// 1 with its texture under id 12. A different count drops the textures and starts with fresh
// slots. The list must hold no null.
void mask_blending::update_mask_data(const std::vector<sg::primitive*>& projectors) {
  if (mask_data_.size() == projectors.size()) {
    for (std::size_t i = 0; i < projectors.size(); ++i) mask_data_[i].projector_id = projectors[i]->get_id();
  } else {
    for (mask_data& slot : mask_data_) slot.mask_texture.reset();
    mask_data_.clear();
    for (sg::primitive* p : projectors) {
      mask_data slot;
      slot.projector_id = p->get_id();
      mask_data_.push_back(std::move(slot));
    }
  }
  num_projector_ = static_cast<int>(mask_data_.size());
}

// Rebuilds the cache from nothing. Clearing comes before the context test, so a call without a
// current GL context leaves the cache empty instead of stale. A null preset has the same effect,
// because the projector list is then empty.
void mask_blending::prepare_gpu_cache(sg::scene_graph& scene, sg::scene_state_key* preset) {
  const monitoring::profiler_scope section("mask_blending::prepare_gpu_cache()");
  const std::vector<sg::primitive*> projectors = get_blending_projectors(scene, preset);
  blending_cache_.clear();
  // The views' matrices are captured from GL.
  if (platform::window::get_current_context() == nullptr) return;
  for (std::size_t n = 0; n < projectors.size(); ++n) {
    sg::primitive* p = projectors[n];
    sg::projector_animation_key* key = p->get_current_projector_key();
    if (key == nullptr) continue;
    const auto* device = dynamic_cast<const sg::projector*>(p);
    // A primitive that is not an sg::projector still takes part, on channel 0 and with contrast
    // 1.0.
    const int channel = device != nullptr ? static_cast<int>(device->blend_channel) : 0;
    const sg::matrix4 parent = p->get_parent_world_matrix();
    for (sg::view_control& view : key->get_views()) {
      // With cur_fd at 0 or above, the fix data's list replaces the view's own, so all views of
      // this key go through the same surfaces, each with its own matrix.
      const sg::fix_data* fixture = key->cur_fd >= 0 ? key->get_current_fix_data() : nullptr;
      const std::vector<sg::visibility_entry>& seen =
          fixture != nullptr ? fixture->visibility_list : view.get_visibility_list();
      for (const sg::visibility_entry& entry : seen) {
        if (entry.blocker || !is_blending_surface(scene.get_primitive(entry.id))) continue;
        blending_cache_entry e;
        e.projector_id = p->get_id();
        e.projector_index = static_cast<int>(n);
        e.contrast = device != nullptr ? device->contrast : 1.0;
        const calibration::calibration_3d_interface& calibration = view.get_calib_interface();
        // The negation and the "or" bind before the conditional: the result is 0 only for a view
        // that has enough active points but no computed calibration yet.
        e.z_check = !calibration.has_enough_active_points() || calibration.has_computed_calibration() ? 1 : 0;
        e.view_projection = output_view_projection(view, parent);
        e.centre = output_view_position(view, parent);
        // Grouped by channel, then by surface id. A surface covered by two views gets two entries,
        // in projector order and then view order.
        blending_cache_[channel][entry.id].push_back(e);
      }
    }
  }
}

std::vector<sg::primitive*> mask_blending::get_blending_projectors(sg::scene_graph& scene,
                                                                   sg::scene_state_key* preset) {
  std::vector<sg::primitive*> out;
  // The preset only acts as a switch here; its contents are not read.
  if (preset == nullptr) return out;
  for (sg::primitive* p : scene.get_primitive_list())
    if (p != nullptr && p->type() == sg::projector_type && has_blending_surface(scene, *p)) out.push_back(p);
  return out;
}

// Picks between fix data and views as prepare_gpu_cache does, so a projector listed here has a key
// and at least one surface to cache. Blockers don't count.
bool mask_blending::has_blending_surface(sg::scene_graph& scene, sg::primitive& projector) {
  sg::projector_animation_key* key = projector.get_current_projector_key();
  if (key == nullptr) return false;
  std::vector<std::int32_t> seen;
  const sg::fix_data* preset = key->cur_fd >= 0 ? key->get_current_fix_data() : nullptr;
  if (preset != nullptr) {
    for (const sg::visibility_entry& v : preset->visibility_list)
      if (!v.blocker) seen.push_back(v.id);
  } else {
    for (const sg::view_control& view : key->get_views())
      for (const sg::visibility_entry& v : view.get_visibility_list())
        if (!v.blocker) seen.push_back(v.id);
  }
  for (const std::int32_t id : seen)
    if (is_blending_surface(scene.get_primitive(id))) return true;
  return false;
}

// Without enough active points this reads matrices from GL, so a context must be current, and the
// capture changes the view.
math::matrix<4, 4, double> output_view_projection(sg::view_control& view, const math::matrix<4, 4, double>& parent) {
  const calibration::calibration_3d_interface& calibration = view.get_calib_interface();
  if (calibration.has_enough_active_points()) {
    const config_singleton* config = singleton<config_singleton>::get_instance();
    // Projection times modelview: a point goes through the modelview first.
    return calibration.get_depth_ranged_projection(config->get_gl_near_plane(), config->get_gl_far_plane()) *
           calibration.gl_modelview_matrix;
  }
  view.capture_gl_matrices(parent);
  math::matrix<4, 4, double> m;
  std::copy(view.get_view_projection(), view.get_view_projection() + 16, m.data());
  return m;
}

// Makes the same test as output_view_projection, so centre and matrix come from the same source.
// An uncalibrated position is relative to the parent and has to be moved into world space.
math::vector<3, double> output_view_position(const sg::view_control& view, const math::matrix<4, 4, double>& parent) {
  const calibration::calibration_3d_interface& calibration = view.get_calib_interface();
  if (calibration.has_enough_active_points()) return calibration.get_position(false);
  return parent.transform_point(view.get_position());
}

std::vector<std::int32_t> mask_visible_ids(sg::projector_animation_key& key, const sg::view_control& view) {
  return key.cur_fd >= 0 ? key.get_visibility_ids(true) : view.get_visibility_ids(true);
}

// The result holds bare pointers to the views and projectors, so it must not outlive them.
mask_views gather_mask_views(sg::scene_graph& scene, const std::vector<sg::primitive*>& projectors) {
  mask_views seen;
  for (sg::primitive* p : projectors) {
    sg::projector_animation_key* key = p->get_current_projector_key();
    if (key == nullptr) continue;
    for (sg::view_control& v : key->get_views()) {
      seen.projector_by_view[&v] = p;
      for (const std::int32_t id : mask_visible_ids(*key, v)) {
        if (!mask_blending::is_blending_surface(scene.get_primitive(id))) continue;
        std::vector<sg::view_control*>& list = seen.views_by_object[id];
        // The size before the push is the index the view is about to get: if projectors 10 and 12
        // each see surface 5 through one view, their slots are 0 and 1.
        seen.view_slot_by_object[id][p->get_id()] = static_cast<int>(list.size());
        list.push_back(&v);
      }
    }
  }
  return seen;
}

}  // namespace oxel::blending
