#include "oxel/blending/mask_blending.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "oxel/assert.h"
#include "oxel/blending/blending_interface.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/picture/picture.h"
#include "oxel/sg/mask_blending_shaders.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_animation_key_interface.h"

namespace oxel::blending {

namespace {

using matrix4 = math::matrix<4, 4, double>;

// The uniforms of the weighting programs, by index.
namespace mask_vp_uniform {
inline constexpr int camera_center = 0, camera_direction = 1, params = 2, pov_mvp = 3, coverage_mvp = 4;
}
namespace mask_33_uniform {
inline constexpr int params = 0, params_2 = 1, params_3 = 2, object_transform = 3, cov_center = 4, povs = 5;
}
namespace mask_blur_uniform {
inline constexpr int texture = 0, texture_size = 1, params = 2;
}

float as_float(double v) { return static_cast<float>(v); }

matrix4 captured_view_projection(sg::view_control& view, const matrix4& parent) {
  view.capture_gl_matrices(parent);
  matrix4 m;
  std::copy(view.get_view_projection(), view.get_view_projection() + 16, m.data());
  return m;
}

bool is_blending_surface(const sg::primitive* p) {
  if (p == nullptr || p->type() != sg::default_object_type) return false;
  const auto* o = dynamic_cast<const sg::object*>(p);
  if (o == nullptr) return false;
  const std::uint32_t mode = o->get_blend_mode();
  return mode == sg::blending_use_in_blending || mode == sg::blending_blender ||
         mode == sg::blending_shadow_projection;
}

sg::object* blending_surface(sg::scene_graph& scene, std::int32_t id) {
  sg::primitive* p = scene.get_primitive(id);
  return is_blending_surface(p) ? static_cast<sg::object*>(p) : nullptr;
}

// The rectangle texture over the whole viewport, texel for texel.
void draw_over_viewport(int width, int height) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(0.0f, 0.0f);
  glTexCoord2f(static_cast<float>(width), 0.0f);
  glVertex2f(1.0f, 0.0f);
  glTexCoord2f(static_cast<float>(width), static_cast<float>(height));
  glVertex2f(1.0f, 1.0f);
  glTexCoord2f(0.0f, static_cast<float>(height));
  glVertex2f(0.0f, 1.0f);
  glEnd();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

}  // namespace

bool mask_blending::load_programs() {
  if (mask_texture_.get_width() != mask_width_ || mask_texture_.get_height() != mask_height_ ||
      !mask_texture_.is_valid() || programs_mode_ != blending_mode_) {
    programs_mode_ = blending_mode_;
    mask_texture_.reallocate(mask_width_, mask_height_, GL_RGBA32F);
    mask_framebuffer_.bind();
    mask_framebuffer_.attach_texture(mask_texture_, 0);
    mask_framebuffer_.attach_depth_buffer();
    mask_framebuffer_.unbind();
  }
  if (!mask_vp.is_initialized()) {
    const std::string& source = sg::mask_blending_shader_source;
    mask_vp.load(source, "mask_projection_gl_vp");
    mask_fp.load(source, "mask_projection_fp");
    mask_depth_fp.load(source, "mask_depth_fp");
    mask_finalize_fp.load(source, "mask_finalize_fp");
    mask_33_fp.load(source, "mask_33_fp");
    mask_blur_fp.load(source, "mask_blur_fp");
    mask_reduction_fp.load(source, "mask_reduction_fp");
    OXEL_ASSERT(mask_vp.is_loaded());
    OXEL_ASSERT(mask_fp.is_loaded());
    OXEL_ASSERT(mask_depth_fp.is_loaded());
    OXEL_ASSERT(mask_blur_fp.is_loaded());
    OXEL_ASSERT(mask_reduction_fp.is_loaded());
    OXEL_ASSERT(mask_finalize_fp.is_loaded());
    OXEL_ASSERT(mask_33_fp.is_loaded());
  }
  return programs_valid();
}

bool mask_blending::programs_valid() const {
  return mask_vp.is_loaded() && mask_fp.is_loaded() && mask_depth_fp.is_loaded() && mask_finalize_fp.is_loaded() &&
         mask_33_fp.is_loaded() && mask_blur_fp.is_loaded() && mask_reduction_fp.is_loaded();
}

void mask_blending::update_mask_data(const std::vector<sg::primitive*>& projectors) {
  if (mask_data_.size() == projectors.size()) {
    for (std::size_t i = 0; i < projectors.size(); ++i) mask_data_[i].projector_id = projectors[i]->get_id();
  } else {
    mask_data_.clear();
    for (sg::primitive* p : projectors) {
      mask_slot slot;
      slot.projector_id = p->get_id();
      mask_data_.push_back(std::move(slot));
    }
  }
  num_projector_ = static_cast<int>(mask_data_.size());
}

void mask_blending::render_mask_33_object(int slot, sg::object* object, sg::view_control& view,
                                          const std::vector<sg::view_control*>& covering,
                                          const std::map<const sg::view_control*, sg::primitive*>& projector_by_view) {
  if (!OXEL_ASSERT(slot < num_projector_, "projector_id < num_projector_")) return;
  if (!OXEL_ASSERT(object != nullptr, "sg_object != 0") || covering.empty()) return;
  const auto parent_of = [&](const sg::view_control* v) {
    const auto found = projector_by_view.find(v);
    return found != projector_by_view.end() ? found->second->get_parent_world_matrix() : matrix4::identity();
  };
  const matrix4 parent = parent_of(&view);
  const matrix4 world = object->get_world_matrix(true);
  const matrix4 pov_mvp = captured_view_projection(view, parent) * world;
  const int count = std::min(static_cast<int>(covering.size()), max_covering_views);
  std::vector<double> povs;
  std::vector<float> centres;
  for (int i = 0; i < count; ++i) {
    sg::view_control& other = *covering[static_cast<std::size_t>(i)];
    const matrix4 m = captured_view_projection(other, parent_of(&other));
    povs.insert(povs.end(), m.data(), m.data() + 16);
    const sg::vector3 at = parent_of(&other).transform_point(other.get_position());
    centres.insert(centres.end(), {as_float(at.x()), as_float(at.y()), as_float(at.z())});
  }
  const sg::vector3 eye = parent.transform_point(view.get_position());
  const sg::vector3 direction = parent.transform_vector(view.get_view_direction());
  mask_vp.set_parameter_3f(mask_vp_uniform::camera_center, as_float(eye.x()), as_float(eye.y()), as_float(eye.z()));
  mask_vp.set_parameter_3f(mask_vp_uniform::camera_direction, as_float(direction.x()), as_float(direction.y()),
                           as_float(direction.z()));
  mask_vp.set_parameter_2f(mask_vp_uniform::params, 0.0f, 0.0f);
  mask_vp.set_matrix_parameter(mask_vp_uniform::pov_mvp, pov_mvp.data());
  mask_vp.set_matrix_parameter(mask_vp_uniform::coverage_mvp, pov_mvp.data());
  const double convergence = object->convergence > 0.0 ? object->convergence : 1.0;
  const calibration::calibration_3d_interface& calibration = view.get_calib_interface();
  const bool z_test = !(calibration.has_enough_active_points() && !calibration.has_computed_calibration());
  mask_33_fp.set_parameter_4f(mask_33_uniform::params, static_cast<float>(count), as_float(1.0 / convergence),
                              object->normal_based_blending ? 1.0f : 0.0f, 0.0f);
  mask_33_fp.set_parameter_4f(mask_33_uniform::params_2, object->get_normal_culling() ? 1.0f : 0.0f,
                              object->get_normal_invert() ? 1.0f : 0.0f, z_test ? 1.0f : 0.0f, as_float(zone_));
  mask_33_fp.set_parameter_4f(mask_33_uniform::params_3, static_cast<float>(slot), 0.0f, 0.0f, 0.0f);
  mask_33_fp.set_matrix_parameter(mask_33_uniform::object_transform, world.data());
  mask_33_fp.set_parameter_array_3f(mask_33_uniform::cov_center, 0, count, centres.data());
  mask_33_fp.set_matrix_parameter_array(mask_33_uniform::povs, 0, count, povs.data());
  mask_vp.bind();
  mask_33_fp.bind();
  sg::render_options white;
  white.use_display_list = false;
  object->render(white);
  mask_33_fp.unbind();
  mask_vp.unbind();
}

void mask_blending::blur_mask(int k) {
  OXEL_ASSERT(k < static_cast<int>(mask_data_.size()), "projector_id < (int)mask_data_.size()");
  if (!OXEL_ASSERT(k >= 0 && k < static_cast<int>(mask_data_.size()),
                   "projector_id >= 0 && projector_id < (int)mask_data_.size()"))
    return;
  mask_slot& s = mask_data_[static_cast<std::size_t>(k)];
  glDisable(GL_DEPTH_TEST);
  if (blur_ > 0.0) {
    s.mask_texture.copy_from_framebuffer(0, 0, mask_width_, mask_height_, GL_R32F, GL_RED, GL_FLOAT);
    mask_blur_fp.set_texture_parameter(mask_blur_uniform::texture, s.mask_texture.get_id());
    mask_blur_fp.set_parameter_2f(mask_blur_uniform::texture_size, static_cast<float>(mask_width_),
                                  static_cast<float>(mask_height_));
    mask_blur_fp.set_parameter_4f(mask_blur_uniform::params, as_float(blur_), 0.0f, 0.0f, 0.0f);
    mask_blur_fp.bind();
    draw_over_viewport(mask_width_, mask_height_);
    mask_blur_fp.unbind();
    glEnable(GL_DEPTH_TEST);
  }
  s.mask_texture.copy_from_framebuffer(0, 0, mask_width_, mask_height_, GL_R32F, GL_RED, GL_FLOAT);
  glDisable(GL_TEXTURE_RECTANGLE);
}

void mask_blending::finish_projector_mask(int k) {
  glDisable(GL_BLEND);
  glDepthFunc(GL_LESS);
  blur_mask(k);
  if (!OXEL_ASSERT(k >= 0 && k < static_cast<int>(mask_data_.size()),
                   "projector_id >= 0 && projector_id < (int)mask_data_.size()"))
    return;
  mask_slot& s = mask_data_[static_cast<std::size_t>(k)];
  s.width = mask_width_;
  s.height = mask_height_;
  s.values.assign(static_cast<std::size_t>(mask_width_ * mask_height_), 0.0f);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, mask_width_, mask_height_, GL_RED, GL_FLOAT, s.values.data());
  s.stored = true;
  if (!save_masks_) return;
  // The picture's first row is the mask's top one.
  picture<3> shown(mask_width_, mask_height_);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(mask_width_ * mask_height_ * 3));
  for (int y = 0; y < mask_height_; ++y)
    for (int x = 0; x < mask_width_; ++x) {
      const float v = std::clamp(s.values[static_cast<std::size_t>(y * mask_width_ + x)], 0.0f, 1.0f);
      const auto level = static_cast<std::uint8_t>(std::lround(v * 255.0f));
      std::uint8_t* out = &bytes[static_cast<std::size_t>(((mask_height_ - 1 - y) * mask_width_ + x) * 3)];
      out[0] = out[1] = out[2] = level;
    }
  shown.swap_bytes(bytes);
  picture<3>::save_ppm("config/mask_" + std::to_string(k) + ".ppm", shown);
}

void mask_blending::compute_gpu_masks(sg::scene_graph& scene, sg::scene_state_key* preset) {
  load_programs();
  mask_framebuffer_.bind();
  const gl::state_keeper blend(gl::graphic_state::blend);
  const gl::state_keeper cull_face(gl::graphic_state::cull_face);
  const gl::state_keeper blend_src(gl::graphic_state::blend_src);
  const gl::state_keeper blend_dst(gl::graphic_state::blend_dst);
  const gl::state_keeper depth_test(gl::graphic_state::depth_test);
  glEnable(GL_DEPTH_TEST);
  const std::vector<sg::primitive*> projectors = get_blending_projectors(scene, preset);
  update_mask_data(projectors);

  const mask_views seen = gather_mask_views(scene, projectors);
  int k = 0;
  for (sg::primitive* p : projectors) {
    glViewport(0, 0, mask_width_, mask_height_);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    sg::projector_animation_key* key = p->get_current_projector_key();
    bool drawn = false;
    if (key != nullptr) {
      glDepthFunc(GL_LESS);
      glDisable(GL_BLEND);
      for (sg::view_control& v : key->get_views()) {
        for (const std::int32_t id : mask_visible_ids(*key, v)) {
          sg::object* o = blending_surface(scene, id);
          if (o == nullptr) continue;
          drawn = true;
          const auto list = seen.views_by_object.find(id);
          if (list == seen.views_by_object.end()) continue;
          int slot = 0;
          if (const auto slots = seen.view_slot_by_object.find(id); slots != seen.view_slot_by_object.end())
            if (const auto own = slots->second.find(p->get_id()); own != slots->second.end()) slot = own->second;
          render_mask_33_object(slot, o, v, list->second, seen.projector_by_view);
        }
        glDepthFunc(GL_LESS);
      }
    }
    if (drawn) finish_projector_mask(k);
    ++k;
  }
  glCullFace(GL_FRONT);
  glDisable(GL_CULL_FACE);
  mask_framebuffer_.unbind();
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
        if (blending_surface(scene, id) == nullptr) continue;
        std::vector<sg::view_control*>& list = seen.views_by_object[id];
        seen.view_slot_by_object[id][p->get_id()] = static_cast<int>(list.size());
        list.push_back(&v);
      }
    }
  }
  return seen;
}

std::vector<sg::primitive*> get_blending_projectors(sg::scene_graph& scene, sg::scene_state_key* preset) {
  std::vector<sg::primitive*> out;
  if (preset == nullptr) return out;
  for (sg::primitive* p : scene.get_primitive_list())
    if (p != nullptr && p->type() == sg::projector_type && is_projector_blended(scene, *p)) out.push_back(p);
  return out;
}

}  // namespace oxel::blending
