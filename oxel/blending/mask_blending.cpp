#include "oxel/blending/mask_blending.h"

#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "oxel/assert.h"
#include "oxel/blending/blending_tools.h"
#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "platform/window/window.h"

namespace oxel::blending {

bool mask_blending::is_blending_surface(const sg::primitive* p) {
  if (p == nullptr || p->type() != sg::default_object_type) return false;
  const auto* o = dynamic_cast<const sg::object*>(p);
  if (o == nullptr) return false;
  const std::uint32_t mode = o->get_blend_mode();
  return mode == sg::blending_use_in_blending || mode == sg::blending_blender ||
         mode == sg::blending_shadow_projection;
}

mask_blending::mask_blending() : threading::thread("mask_blending_v4") {}

mask_blending::~mask_blending() {
  reset_masks();
  // The worker may still be printing its last line: it leaves before the
  // members it locked go.
  wait_until_finished();
}

void mask_blending::set_mask_size(int width, int height) {
  reset_masks();
  if (width != mask_width_ || height != mask_height_ || mask_width_ <= 0 || mask_height_ <= 0) {
    mask_width_ = width;
    mask_height_ = height;
  }
}

void mask_blending::reset_masks() {
  stop_compute();
  for (mask_data& slot : mask_data_) slot.mask_texture.reset();
  mask_data_.clear();
  num_projector_ = 0;
}

bool mask_blending::is_running() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return running_;
}

void mask_blending::stop_compute() {
  {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!running_) return;
    cancel_ = true;
  }
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!running_ || !cancel_) return;
  }
}

void mask_blending::start_cpu_compute() {
  if (mask_data_.empty()) return;
  stop_compute();
  if (blending_mode_ >= blending_mode_3_2) return;
  {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    running_ = true;
    cancel_ = false;
  }
  start(nullptr);
}

void mask_blending::run(void*) {
  bool cancelled = false;
  {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    running_ = true;
    // A stop asked for before the worker began ends it at once.
    cancelled = cancel_;
  }
  const auto cancel_requested = [this] {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    return cancel_;
  };
  if (!cancelled) {
    const int num_masks = static_cast<int>(mask_data_.size());
    OXEL_ASSERT(num_masks > 0, "num_masks > 0");
    for (int i = 0; i < num_masks && !cancelled; ++i) {
      if ((cancelled = cancel_requested())) break;
      mask_data& slot = mask_data_[static_cast<std::size_t>(i)];
      if (slot.projector_masks_.empty()) continue;  // its projector drew nothing
      if (blending_mode_ == blending_mode_3_1)
        compute_mask_v3_1(slot.projector_masks_, slot.mask);
      else
        compute_mask_v3(slot.projector_masks_, slot.mask, i);
    }
    if (!cancelled && debug_) {
      for (int i = 0; i < num_masks; ++i) {
        if ((cancelled = cancel_requested())) break;
        save_float_picture_ppm("config/mask_blend_" + std::to_string(i) + ".ppm",
                               mask_data_[static_cast<std::size_t>(i)].projector_masks_);
      }
    }
  }
  {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    running_ = false;
    cancel_ = false;
  }
  std::cout << "Blending Compute Completed" << std::endl;
}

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

void mask_blending::resize_projector_masks(int index, int width, int height) {
  if (index < 0) return;
  while (static_cast<int>(mask_data_.size()) <= index) mask_data_.emplace_back();
  mask_data& slot = mask_data_[static_cast<std::size_t>(index)];
  if (slot.projector_masks_.width() != width || slot.projector_masks_.height() != height)
    slot.projector_masks_.resize(width, height);
  if (slot.mask.width() != width || slot.mask.height() != height) slot.mask.resize(width, height);
}

float_picture<1> mask_blending::get_mask(std::int32_t projector_id) const {
  for (const mask_data& slot : mask_data_)
    if (slot.projector_id == projector_id && !slot.mask.empty()) return slot.mask;
  float_picture<1> unit(1, 1);
  unit.at(0, 0) = 1.0f;
  return unit;
}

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
    const int channel = device != nullptr ? static_cast<int>(device->blend_channel) : 0;
    const sg::matrix4 parent = p->get_parent_world_matrix();
    for (sg::view_control& view : key->get_views()) {
      const sg::fix_data* fixture = key->cur_fd >= 0 ? key->get_current_fix_data() : nullptr;
      const std::vector<sg::visibility_entry>& seen =
          fixture != nullptr ? fixture->visibility_list : view.get_visibility_list();
      for (const sg::visibility_entry& entry : seen) {
        if (entry.blocker || !is_blending_surface(scene.get_primitive(entry.id))) continue;
        view.capture_gl_matrices(parent);
        blending_cache_entry e;
        e.projector_id = p->get_id();
        e.projector_index = static_cast<int>(n);
        e.contrast = device != nullptr ? device->contrast : 1.0;
        const calibration::calibration_3d_interface& calibration = view.get_calib_interface();
        e.z_check = !calibration.has_enough_active_points() || calibration.has_computed_calibration() ? 1 : 0;
        std::copy(view.get_view_projection(), view.get_view_projection() + 16, e.view_projection.data());
        e.centre = parent.transform_point(view.get_position());
        blending_cache_[channel][entry.id].push_back(e);
      }
    }
  }
}

std::vector<sg::primitive*> mask_blending::get_blending_projectors(sg::scene_graph& scene,
                                                                   sg::scene_state_key* preset) {
  std::vector<sg::primitive*> out;
  if (preset == nullptr) return out;
  for (sg::primitive* p : scene.get_primitive_list())
    if (p != nullptr && p->type() == sg::projector_type && has_blending_surface(scene, *p)) out.push_back(p);
  return out;
}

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

std::vector<std::int32_t> mask_visible_ids(sg::projector_animation_key& key, const sg::view_control& view) {
  return key.cur_fd >= 0 ? key.get_visibility_ids(true) : view.get_visibility_ids(true);
}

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
        seen.view_slot_by_object[id][p->get_id()] = static_cast<int>(list.size());
        list.push_back(&v);
      }
    }
  }
  return seen;
}

}  // namespace oxel::blending
