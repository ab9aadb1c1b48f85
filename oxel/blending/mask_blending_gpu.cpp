// The GPU passes of the mask blending: coverage (modes 30, 31), depth, edge
// and finalisation (mode 32) and the per-surface weighting (modes 33, 34).
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "oxel/assert.h"
#include "oxel/blending/blending_tools.h"
#include "oxel/blending/mask_blending.h"
#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/config_singleton.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/log_stream.h"
#include "oxel/sg/mask_blending_shaders.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"

namespace oxel::blending {

namespace {

using matrix4 = math::matrix<4, 4, double>;
using calibration::calibration_3d_interface;

// The uniforms of the programs, by index.
namespace mask_vp_uniform {
// The depth, coverage and weighting passes share this vertex program, so a change to its
// parameters touches all three.
inline constexpr int camera_center = 0, camera_direction = 1, params = 2, pov_mvp = 3, coverage_mvp = 4;
}
namespace mask_fp_uniform {
inline constexpr int params = 1, tex_min = 2, tex_max = 3, edge_texture = 5, edge_texture_size = 6, mvp = 7,
                     cov_center = 8;
}
namespace mask_33_uniform {
// cov_center and povs are arrays with one entry per covering view, filled in the same order.
inline constexpr int params = 0, params_2 = 1, params_3 = 2, object_transform = 3, cov_center = 4, povs = 5;
}
namespace mask_depth_uniform {
inline constexpr int params = 0, camera_pos = 1;
}
namespace texture_pass_uniform {
// The blur and the finalisation share these indices; the blur sets params with four floats, the
// finalisation with three.
inline constexpr int texture = 0, texture_size = 1, params = 2;
}

float as_float(double v) { return static_cast<float>(v); }

// The downcast rests on the test before it, which accepts object primitives only. Any other
// primitive gives null, which the callers take as "skip this id".
sg::object* blending_surface(sg::scene_graph& scene, std::int32_t id) {
  sg::primitive* p = scene.get_primitive(id);
  return mask_blending::is_blending_surface(p) ? static_cast<sg::object*>(p) : nullptr;
}

// The GL states a driver changes and gives back.
struct kept_pass_states {
  // The viewport and the depth function are not among the kept states, so a driver leaves those
  // two changed.
  gl::state_keeper blend{gl::graphic_state::blend};
  gl::state_keeper cull_face{gl::graphic_state::cull_face};
  gl::state_keeper blend_src{gl::graphic_state::blend_src};
  gl::state_keeper blend_dst{gl::graphic_state::blend_dst};
  gl::state_keeper depth_test{gl::graphic_state::depth_test};
};

// A projector's pass starts on a cleared target, adding up what it draws.
void begin_projector_pass(int width, int height) {
  glViewport(0, 0, width, height);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_BLEND);
  // Source and destination both count in full, so draws over the same pixel sum up: three draws of
  // 1 leave 3. The float target holds such sums without clamping them to 1.
  glBlendFunc(GL_ONE, GL_ONE);
}

// A calibrated view's matrix: its projection at the configured depth range
// times its modelview, as the projector output draws it.
matrix4 calibrated_view_matrix(const calibration_3d_interface& view) {
  const config_singleton* config = singleton<config_singleton>::get_instance();
  // The modelview applies first, then the projection. Callers multiply the object's world matrix
  // on the right, so a vertex goes from object to world to eye to clip space.
  return view.get_depth_ranged_projection(config->get_gl_near_plane(), config->get_gl_far_plane()) *
         view.gl_modelview_matrix;
}

// The device's viewing axis (the third row of its pose).
math::vector<3, double> calibrated_direction(const calibration_3d_interface& view) {
  const auto& pose = view.device_model.get_rotation();
  return {pose(2, 0), pose(2, 1), pose(2, 2)};
}

void draw_white(sg::object& object) {
  sg::render_options white;
  white.use_display_list = false;
  object.render(white);
}

// The rectangle texture over the whole viewport, texel for texel.
void draw_over_viewport(int width, int height) {
  // Rectangle textures are addressed in texels, not from 0 to 1. On a target 640 wide the
  // coordinate runs from 0 to 640, so the first pixel's centre samples at 0.5, the centre of the
  // first texel. Both matrices are put back, but the matrix mode is left at modelview whatever it
  // was before.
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

// A calibrated view of the key (enough active points) with the blending
// objects it sees.
template <class Visit>
void for_each_calibrated_view(sg::scene_graph& scene, sg::projector_animation_key& key, Visit visit) {
  // The visitor is called once per pair of view and surface, so a surface seen by two views of the
  // key comes twice. Views without enough active points are left out here, which lets the visitors
  // use the calibration without testing it again.
  for (sg::view_control& view : key.get_views()) {
    if (!view.get_calib_interface().has_enough_active_points()) continue;
    for (const std::int32_t id : mask_visible_ids(key, view))
      if (sg::object* o = blending_surface(scene, id)) visit(view, *o);
  }
}

}  // namespace

bool mask_blending::load_programs() {
  // programs_mode_ starts at -1, which no mode uses, so the first call takes this branch. Later
  // calls come here only after a change of size or mode, or when the texture is no longer valid.
  if (mask_texture_.get_width() != mask_width_ || mask_texture_.get_height() != mask_height_ ||
      !mask_texture_.is_valid() || programs_mode_ != blending_mode_) {
    programs_mode_ = blending_mode_;
    mask_texture_.reallocate(mask_width_, mask_height_, GL_RGBA32F);
    mask_framebuffer_.bind();
    mask_framebuffer_.attach_texture(mask_texture_, 0);
    mask_framebuffer_.attach_depth_buffer();
    mask_framebuffer_.unbind();
  }
  // The vertex program stands for all seven: once it is initialized none is loaded again. A
  // further program therefore has to be loaded inside this block and added to programs_valid().
  if (!mask_vp.is_initialized()) {
    const std::string& source = sg::mask_blending_shader_source;
    mask_vp.load(source, "mask_projection_gl_vp");
    mask_fp.load(source, "mask_projection_fp");
    mask_depth_fp.load(source, "mask_depth_fp");
    mask_finalize_fp.load(source, "mask_finalize_fp");
    mask_33_fp.load(source, "mask_33_fp");
    mask_blur_fp.load(source, "mask_blur_fp");
    mask_reduction_fp.load(source, "mask_reduction_fp");
    OXEL_ASSERT(mask_vp.is_loaded(), "mask_vp.is_valid()");
    OXEL_ASSERT(mask_fp.is_loaded(), "mask_fp.is_valid()");
    OXEL_ASSERT(mask_depth_fp.is_loaded(), "mask_depth_fp.is_valid()");
    OXEL_ASSERT(mask_blur_fp.is_loaded(), "mask_blur_fp.is_valid()");
    OXEL_ASSERT(mask_reduction_fp.is_loaded(), "mask_reduction_fp.is_valid()");
    OXEL_ASSERT(mask_finalize_fp.is_loaded(), "mask_finalize_fp.is_valid()");
    OXEL_ASSERT(mask_33_fp.is_loaded(), "mask_33_fp.is_valid()");
  }
  return programs_valid();
}

bool mask_blending::programs_valid() const {
  return mask_vp.is_loaded() && mask_fp.is_loaded() && mask_depth_fp.is_loaded() && mask_finalize_fp.is_loaded() &&
         mask_33_fp.is_loaded() && mask_blur_fp.is_loaded() && mask_reduction_fp.is_loaded();
}

// ---- Modes 30, 31 and 32 ----

void mask_blending::compute_masks_gpu(sg::scene_graph& scene, sg::scene_state_key* preset) {
  if (preset == nullptr) return;
  // Has to come before the bind below, since it may bind the framebuffer itself to attach a new
  // target and leaves it unbound afterwards.
  load_programs();
  mask_framebuffer_.bind();
  // A named local, so that the states are kept until the function returns; a temporary would give
  // them back at once.
  const kept_pass_states kept;
  glEnable(GL_DEPTH_TEST);
  // A projector's position in this list is its slot index in everything below: the depth pass, the
  // covering index and the finished mask.
  const std::vector<sg::primitive*> projectors = get_blending_projectors(scene, preset);
  update_mask_data(projectors);

  if (blending_mode_ == blending_mode_3_2) {
    // All the depth passes have to be through before the first coverage draw, because a coverage
    // draw reads the edge texture of the covering projector, which may come later in the list than
    // the one being drawn. A projector without a key still passes through store_depth_pass(),
    // which replaces the edge points of an earlier computation.
    for (std::size_t i = 0; i < projectors.size(); ++i) {
      begin_depth_pass();
      if (sg::projector_animation_key* key = projectors[i]->get_current_projector_key())
        for_each_calibrated_view(scene, *key, [&](sg::view_control& view, sg::object& o) {
          render_depth_object(static_cast<int>(i), &o, view.get_calib_interface());
        });
      store_depth_pass(static_cast<int>(i));
    }
  }

  // Which calibrated views of which projectors see each surface.
  struct covering_view {
    // The id tells whether the covering view belongs to the projector being drawn, and the index
    // finds its edge texture. The calibration is borrowed from the key's view, so the views must
    // stay in place until the last coverage draw.
    std::int32_t projector_id;
    int index;
    const calibration_3d_interface* calibration;
  };
  std::map<std::int32_t, std::vector<covering_view>> coverage;
  for (std::size_t n = 0; n < projectors.size(); ++n)
    if (sg::projector_animation_key* key = projectors[n]->get_current_projector_key())
      for_each_calibrated_view(scene, *key, [&](sg::view_control& view, sg::object& o) {
        // A projector with two calibrated views of a surface gets two entries here, and so two
        // coverage draws.
        coverage[o.get_id()].push_back({projectors[n]->get_id(), static_cast<int>(n), &view.get_calib_interface()});
      });

  // Each finished mask goes to its own projector's slot, whatever the
  // projectors before it drew.
  for (std::size_t n = 0; n < projectors.size(); ++n) {
    sg::primitive* p = projectors[n];
    const int slot = static_cast<int>(n);
    begin_projector_pass(mask_width_, mask_height_);
    sg::projector_animation_key* key = p->get_current_projector_key();
    bool drawn = false;
    if (key != nullptr) {
      // The nearest surfaces first, then every covering view adds its share there.
      glDepthFunc(GL_LESS);
      // This first round only lays down the depth of the nearest surfaces; its colours are cleared
      // below. The view stands in as its own covering view, and the index -1 keeps any edge
      // texture out of the draw.
      for_each_calibrated_view(scene, *key, [&](sg::view_control& view, sg::object& o) {
        render_coverage_object(slot, &o, view.get_calib_interface(), view.get_calib_interface(), false, -1);
      });
      // Only fragments at exactly the stored depth pass now, so hidden surfaces add nothing, while
      // each covering view's draw still lands on the visible one and is summed by the blending.
      // With three covering views a visible pixel receives three draws. This needs depths
      // identical to the first round's: both rounds have to use the same vertex program, the same
      // drawing matrix and the same geometry.
      glDepthFunc(GL_EQUAL);
      // Only the colour is cleared; the depth just laid down is what the equal test compares with.
      glClear(GL_COLOR_BUFFER_BIT);
      for_each_calibrated_view(scene, *key, [&](sg::view_control& view, sg::object& o) {
        const auto list = coverage.find(o.get_id());
        if (list == coverage.end()) return;
        for (const covering_view& c : list->second) {
          render_coverage_object(slot, &o, view.get_calib_interface(), *c.calibration, c.projector_id == p->get_id(),
                                 c.index);
          drawn = true;
        }
      });
      glDepthFunc(GL_LESS);
    }
    if (drawn) {
      finish_projector_mask(slot);
      std::printf("Proj mask done : %d\n", slot + 1);
      std::fflush(stdout);
    } else {
      // Nothing was drawn, so only the blending and the depth function are reset and no pixels are
      // read into the slot.
      finish_projector_mask(-1);
    }
  }
  // Comes after the last slot is filled, as the worker reads the slots without a lock. In mode 32
  // this starts no worker, the masks having been read back finished.
  start_cpu_compute();
  mask_framebuffer_.unbind();
}

void mask_blending::begin_depth_pass() {
  OXEL_ASSERT(blending_mode_ == blending_mode_3_2 || blending_mode_ == blending_mode_3_3 ||
                  blending_mode_ == blending_mode_3_4,
              "blending_mode_ == blending_mode_3_2 || blending_mode_ == blending_mode_3_3 || blending_mode_ == "
              "blending_mode_3_4");
  glViewport(0, 0, mask_width_, mask_height_);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Distances must replace each other, not add up: with blending off and the depth test at less,
  // the nearest surface's value remains.
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  // The two programs stay bound until store_depth_pass() unbinds them, so render_depth_object()
  // has to be called between the two. The coverage and weighting draws, in contrast, bind and
  // unbind their programs themselves.
  mask_vp.bind();
  mask_depth_fp.bind();
}

void mask_blending::render_depth_object(int mask_index, sg::object* object, const calibration_3d_interface& view) {
  OXEL_ASSERT(mask_index < num_projector_, "projector_id < num_projector_");
  if (object == nullptr) return;
  const matrix4 mvp = calibrated_view_matrix(view) * object->get_world_matrix(true);
  const math::vector<3, double> eye = view.get_position(false);
  const math::vector<3, double> direction = calibrated_direction(view);
  mask_vp.set_parameter_3f(mask_vp_uniform::camera_center, as_float(eye.x()), as_float(eye.y()), as_float(eye.z()));
  mask_vp.set_parameter_3f(mask_vp_uniform::camera_direction, as_float(direction.x()), as_float(direction.y()),
                           as_float(direction.z()));
  mask_vp.set_parameter_2f(mask_vp_uniform::params, 0.0f, 0.0f);
  mask_vp.set_matrix_parameter(mask_vp_uniform::pov_mvp, mvp.data());
  // No second view takes part in this pass, so both matrices are the drawing view's.
  mask_vp.set_matrix_parameter(mask_vp_uniform::coverage_mvp, mvp.data());
  mask_depth_fp.set_parameter_3f(mask_depth_uniform::camera_pos, as_float(eye.x()), as_float(eye.y()),
                                 as_float(eye.z()));
  draw_white(*object);
}

void mask_blending::store_depth_pass(int mask_index) {
  OXEL_ASSERT(blending_mode_ == blending_mode_3_2 || blending_mode_ == blending_mode_3_3 ||
                  blending_mode_ == blending_mode_3_4,
              "blending_mode_ == blending_mode_3_2 || blending_mode_ == blending_mode_3_3 || blending_mode_ == "
              "blending_mode_3_4");
  mask_depth_fp.unbind();
  mask_vp.unbind();
  if (mask_index < 0) return;
  while (static_cast<int>(mask_data_.size()) <= mask_index) mask_data_.emplace_back();
  mask_data& slot = mask_data_[static_cast<std::size_t>(mask_index)];
  const int w = mask_width_;
  const int h = mask_height_;
  // Four floats per pixel: the first three become the edge point, the fourth is the distance.
  std::vector<float> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, rgba.data());
  slot.edge_points.clear();
  std::vector<float> edge_texels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Only the outermost ring of pixels is sampled. In a picture of 4 x 3 that is 10 of the 12
      // pixels; at 640 x 480 it gives at most 2236 points.
      if (x != 0 && y != 0 && x != w - 1 && y != h - 1) continue;
      const float* px = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      // A fourth channel near zero counts as a pixel where no surface was drawn, so it yields no
      // edge point.
      if (std::fabs(px[3]) <= 0.001f) continue;
      slot.edge_points.push_back({px[0], px[1], px[2]});
      edge_texels.insert(edge_texels.end(), {px[0], px[1], px[2]});
    }
  std::printf("Computed edges for projector : %d Num : %zu\n", mask_index, slot.edge_points.size());
  std::fflush(stdout);
  // Dropped first, so that a projector without border samples ends with an invalid texture instead
  // of the earlier one. render_coverage_object() tests for that and then leaves the edge size at
  // 0.
  slot.edge_texture.reset();
  if (!slot.edge_points.empty())
    slot.edge_texture.create(static_cast<int>(slot.edge_points.size()), 1, edge_texels.data(), GL_RGB, GL_RGB32F,
                             GL_FLOAT, false);
  if (!debug_) return;
  // The coverage picture is free to hold the distances, since mode 32 reads its result into the
  // mask instead. The slot already exists at this point, so the call cannot move it and the
  // reference above stays good.
  resize_projector_masks(mask_index, w, h);
  // The distance (fourth channel) in all three channels, from 0 nearest to 1 farthest.
  float_picture<3>& depth = slot.projector_masks_;
  slot.min_depth = 10000.0;
  slot.max_depth = -10000.0;
  for (int i = 0; i < w * h; ++i) {
    const double d = rgba[static_cast<std::size_t>(i) * 4 + 3];
    // Undrawn pixels hold 0 and are left out, or they would always be the minimum.
    if (d > 1e-6) slot.min_depth = std::min(slot.min_depth, d);
    slot.max_depth = std::max(slot.max_depth, d);
  }
  for (int i = 0; i < w * h; ++i) {
    double d = rgba[static_cast<std::size_t>(i) * 4 + 3];
    // With distances from 2 to 6, a distance of 3 becomes 0.25. When the minimum is not below the
    // maximum the values stay unscaled, which avoids a division by zero.
    if (slot.min_depth < slot.max_depth) d = (d - slot.min_depth) / (slot.max_depth - slot.min_depth);
    for (int c = 0; c < 3; ++c) depth.data()[static_cast<std::size_t>(i) * 3 + c] = static_cast<float>(d);
  }
  std::printf("Min depth Val : %g\nMax depth Val : %g\n", slot.min_depth, slot.max_depth);
  std::fflush(stdout);
  save_float_picture_ppm("config/mask_depth_" + std::to_string(mask_index) + ".ppm", depth);
}

void mask_blending::render_coverage_object(int mask_index, sg::object* object, const calibration_3d_interface& view,
                                           const calibration_3d_interface& covering, bool is_self,
                                           int covering_index) {
  OXEL_ASSERT(mask_index < num_projector_, "projector_id < num_projector_");
  // The index -1 passes this check: it is what the depth round uses, and has_slot() turns it down
  // further below.
  OXEL_ASSERT(covering_index < num_projector_, "projector_coverage_id < num_projector_");
  if (object == nullptr) return;
  const matrix4 world = object->get_world_matrix(true);
  // Depends on the drawing view and the object only, never on the covering view. Repeated draws
  // for different covering views thus reach the same depths, which the equal depth test in
  // compute_masks_gpu() relies on.
  const matrix4 pov_mvp = calibrated_view_matrix(view) * world;
  const matrix4 coverage_mvp = calibrated_view_matrix(covering) * world;
  const math::vector<3, double> eye = view.get_position(false);
  const math::vector<3, double> direction = calibrated_direction(view);
  mask_vp.set_parameter_3f(mask_vp_uniform::camera_center, as_float(eye.x()), as_float(eye.y()), as_float(eye.z()));
  mask_vp.set_parameter_3f(mask_vp_uniform::camera_direction, as_float(direction.x()), as_float(direction.y()),
                           as_float(direction.z()));
  mask_vp.set_parameter_2f(mask_vp_uniform::params, 0.0f, 0.0f);
  mask_vp.set_matrix_parameter(mask_vp_uniform::pov_mvp, pov_mvp.data());
  mask_vp.set_matrix_parameter(mask_vp_uniform::coverage_mvp, coverage_mvp.data());
  const float selector = blending_mode_ == blending_mode_3_2 ? 2.0f
                         : blending_mode_ == blending_mode_3_3 || blending_mode_ == blending_mode_3_4 ? 3.0f
                                                                                                       : 0.0f;
  // A convergence of zero or less counts as 1, so the reciprocal handed to the program is always
  // defined: 0.5 gives 2, and 0 gives 1.
  const double convergence = object->convergence > 0.0 ? object->convergence : 1.0;
  mask_fp.set_parameter_4f(mask_fp_uniform::params, selector, as_float(1.0 / convergence), is_self ? 1.0f : 0.0f,
                           0.0f);
  mask_fp.set_parameter_2f(mask_fp_uniform::tex_min, -1.0f, -1.0f);
  mask_fp.set_parameter_2f(mask_fp_uniform::tex_max, 1.0f, 1.0f);
  const math::vector<3, double> at = covering.get_position(false);
  mask_fp.set_parameter_4f(mask_fp_uniform::cov_center, as_float(at.x()), as_float(at.y()), as_float(at.z()),
                           view.has_computed_calibration() ? 1.0f : 0.0f);
  // This uniform carries one of two matrices. It is the object's world matrix here, and in mode 32
  // it is overwritten below with the drawing view's full matrix when the covering index has a
  // slot.
  mask_fp.set_matrix_parameter(mask_fp_uniform::mvp, world.data());
  // Uniforms keep their values between draws. Without this reset, a covering projector that has no
  // edge samples would be drawn with the sample count of the one before it.
  mask_fp.set_parameter_2f(mask_fp_uniform::edge_texture_size, 0.0f, 0.0f);
  if (blending_mode_ == blending_mode_3_2 && has_slot(covering_index)) {
    const gl::texture_rectangle& edges = mask_data_[static_cast<std::size_t>(covering_index)].edge_texture;
    if (edges.is_valid()) {
      mask_fp.set_texture_parameter(mask_fp_uniform::edge_texture, edges.get_id());
      mask_fp.set_parameter_2f(mask_fp_uniform::edge_texture_size, static_cast<float>(edges.get_width()), 1.0f);
    }
    mask_fp.set_matrix_parameter(mask_fp_uniform::mvp, pov_mvp.data());
  }
  mask_vp.bind();
  mask_fp.bind();
  glDisable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  draw_white(*object);
  mask_fp.unbind();
  mask_vp.unbind();
}

// ---- Modes 33 and 34 ----

void mask_blending::compute_gpu_masks(sg::scene_graph& scene, sg::scene_state_key* preset) {
  if (preset == nullptr) return;
  load_programs();
  mask_framebuffer_.bind();
  const kept_pass_states kept;
  glEnable(GL_DEPTH_TEST);
  const std::vector<sg::primitive*> projectors = get_blending_projectors(scene, preset);
  update_mask_data(projectors);

  // Gathered for all projectors before the first draw, because each surface is weighed against the
  // views of projectors that come later too. Unlike the coverage modes, views without enough
  // active points take part here as well.
  const mask_views seen = gather_mask_views(scene, projectors);
  covering_warning_logged_ = false;
  for (std::size_t n = 0; n < projectors.size(); ++n) {
    sg::primitive* p = projectors[n];
    begin_projector_pass(mask_width_, mask_height_);
    sg::projector_animation_key* key = p->get_current_projector_key();
    bool drawn = false;
    if (key != nullptr) {
      glDepthFunc(GL_LESS);
      // Undoes the additive blending the pass began with. One draw already weighs its surface
      // against the whole list of covering views, so the nearest surface's value has to replace
      // what lies behind it and not be added to it.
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
    // The views of one projector share the target, so it is finished once, after the last of them.
    if (drawn) finish_projector_mask(static_cast<int>(n));
  }
  glCullFace(GL_FRONT);
  glDisable(GL_CULL_FACE);
  mask_framebuffer_.unbind();
}

void mask_blending::render_mask_33_object(int slot, sg::object* object, sg::view_control& view,
                                          const std::vector<sg::view_control*>& covering,
                                          const std::map<const sg::view_control*, sg::primitive*>& projector_by_view) {
  // The local index is the drawing view's place among the covering views
  // (a projector may have several), not a projector's.
  if (!OXEL_ASSERT(slot < static_cast<int>(covering.size()), "local index < covering views")) return;
  if (!OXEL_ASSERT(object != nullptr, "sg_object != 0") || covering.empty()) return;
  // A view that is missing from the map is taken to have no parent transform, so its own frame is
  // used as it is.
  const auto parent_of = [&](const sg::view_control* v) {
    const auto found = projector_by_view.find(v);
    return found != projector_by_view.end() ? found->second->get_parent_world_matrix() : matrix4::identity();
  };
  const matrix4 parent = parent_of(&view);
  const matrix4 world = object->get_world_matrix(true);
  const matrix4 pov_mvp = output_view_projection(view, parent) * world;
  if (static_cast<int>(covering.size()) > max_covering_views && !covering_warning_logged_) {
    covering_warning_logged_ = true;
    log_warning.begin_message("blending") << "mask_blending : " << covering.size()
                                          << " views cover one object; the first " << max_covering_views
                                          << " are weighed" << log_end;
  }
  // With 130 covering views the count is 100, and the last 30 in the list are left out of both
  // arrays below.
  const int count = std::min(static_cast<int>(covering.size()), max_covering_views);
  std::vector<double> povs;
  std::vector<float> centres;
  for (int i = 0; i < count; ++i) {
    sg::view_control& other = *covering[static_cast<std::size_t>(i)];
    const matrix4 m = output_view_projection(other, parent_of(&other));
    // Both arrays are flat: view i has its matrix from element 16 * i and its centre from element
    // 3 * i. They have to be filled in step, as the program gets them with one common count.
    povs.insert(povs.end(), m.data(), m.data() + 16);
    const math::vector<3, double> at = output_view_position(other, parent_of(&other));
    centres.insert(centres.end(), {as_float(at.x()), as_float(at.y()), as_float(at.z())});
  }
  const calibration_3d_interface& calibration = view.get_calib_interface();
  const math::vector<3, double> eye = output_view_position(view, parent);
  // A view with enough active points takes its axis from the calibrated pose; any other view's
  // direction is turned into world space by the projector's parent matrix.
  const math::vector<3, double> direction = calibration.has_enough_active_points()
                                                ? calibrated_direction(calibration)
                                                : parent.transform_vector(view.get_view_direction());
  mask_vp.set_parameter_3f(mask_vp_uniform::camera_center, as_float(eye.x()), as_float(eye.y()), as_float(eye.z()));
  mask_vp.set_parameter_3f(mask_vp_uniform::camera_direction, as_float(direction.x()), as_float(direction.y()),
                           as_float(direction.z()));
  mask_vp.set_parameter_2f(mask_vp_uniform::params, 0.0f, 0.0f);
  mask_vp.set_matrix_parameter(mask_vp_uniform::pov_mvp, pov_mvp.data());
  // The covering views' matrices travel in the povs array, so the single coverage matrix just
  // repeats the drawing view's.
  mask_vp.set_matrix_parameter(mask_vp_uniform::coverage_mvp, pov_mvp.data());
  const double convergence = object->convergence > 0.0 ? object->convergence : 1.0;
  // False in one case only: the view has enough active points but its calibration has not been
  // computed. A view with too few points gets true, and so does one with a computed calibration.
  const bool z_test = !(calibration.has_enough_active_points() && !calibration.has_computed_calibration());
  mask_33_fp.set_parameter_4f(mask_33_uniform::params, static_cast<float>(count), as_float(1.0 / convergence),
                              object->normal_based_blending ? 1.0f : 0.0f, 0.0f);
  mask_33_fp.set_parameter_4f(mask_33_uniform::params_2, object->get_normal_culling() ? 1.0f : 0.0f,
                              object->get_normal_invert() ? 1.0f : 0.0f, z_test ? 1.0f : 0.0f,
                              as_float(blending_zone_));
  mask_33_fp.set_parameter_4f(mask_33_uniform::params_3, static_cast<float>(slot), 0.0f, 0.0f, 0.0f);
  mask_33_fp.set_matrix_parameter(mask_33_uniform::object_transform, world.data());
  mask_33_fp.set_parameter_array_3f(mask_33_uniform::cov_center, 0, count, centres.data());
  mask_33_fp.set_matrix_parameter_array(mask_33_uniform::povs, 0, count, povs.data());
  mask_vp.bind();
  mask_33_fp.bind();
  draw_white(*object);
  mask_33_fp.unbind();
  mask_vp.unbind();
}

// ---- Finishing ----

void mask_blending::blur_mask(int k) {
  OXEL_ASSERT(k < static_cast<int>(mask_data_.size()), "projector_id < (int)mask_data_.size()");
  if (!OXEL_ASSERT(has_slot(k), "projector_id >= 0 && projector_id < (int)mask_data_.size()")) return;
  mask_data& s = mask_data_[static_cast<std::size_t>(k)];
  // The target's depth buffer still holds the surfaces, and the depth test could reject parts of
  // the quad drawn over them.
  glDisable(GL_DEPTH_TEST);
  if (blur_radius_ > 0) {
    // The program cannot sample the target it draws into, so the mask is first copied to the
    // slot's texture, then drawn back blurred. The copy further down replaces the texture's
    // content with the blurred mask. With a radius of 0 that later copy is the only one.
    s.mask_texture.copy_from_framebuffer(0, 0, mask_width_, mask_height_, GL_R32F, GL_RED, GL_FLOAT);
    mask_blur_fp.set_texture_parameter(texture_pass_uniform::texture, s.mask_texture.get_id());
    mask_blur_fp.set_parameter_2f(texture_pass_uniform::texture_size, static_cast<float>(mask_width_),
                                  static_cast<float>(mask_height_));
    mask_blur_fp.set_parameter_4f(texture_pass_uniform::params, static_cast<float>(blur_radius_), 0.0f, 0.0f, 0.0f);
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
  if (k < 0) return;
  const bool weighting = blending_mode_ == blending_mode_3_3 || blending_mode_ == blending_mode_3_4;
  // Comes before the read-back at the end, so that the slot's mask in memory and its texture both
  // hold the blurred result.
  if (weighting) blur_mask(k);
  if (blending_mode_ == blending_mode_3_2 && has_slot(k)) {
    mask_data& s = mask_data_[static_cast<std::size_t>(k)];
    // Copied for the same reason as in blur_mask(): the finalisation reads this texture while it
    // draws over the target. It gets three channels here, where the blur takes one.
    s.mask_texture.copy_from_framebuffer(0, 0, mask_width_, mask_height_, GL_RGB32F, GL_RGB, GL_FLOAT);
    mask_finalize_fp.set_texture_parameter(texture_pass_uniform::texture, s.mask_texture.get_id());
    mask_finalize_fp.set_parameter_2f(texture_pass_uniform::texture_size, static_cast<float>(mask_width_),
                                      static_cast<float>(mask_height_));
    // A zone of zero or less is replaced by 1; a zone of 0.25 goes through unchanged.
    mask_finalize_fp.set_parameter_3f(texture_pass_uniform::params,
                                      as_float(blending_zone_ > 0.0 ? blending_zone_ : 1.0), 0.0f, 0.0f);
    glDisable(GL_DEPTH_TEST);
    mask_finalize_fp.bind();
    draw_over_viewport(mask_width_, mask_height_);
    mask_finalize_fp.unbind();
    glDisable(GL_TEXTURE_RECTANGLE);
    glEnable(GL_DEPTH_TEST);
    // The second copy puts the finalised mask in place of the raw values the program has just
    // read.
    s.mask_texture.copy_from_framebuffer(0, 0, mask_width_, mask_height_, GL_RGB32F, GL_RGB, GL_FLOAT);
  }
  // Has to come before the reads, which write straight into the pictures' memory and need them at
  // the full mask size. It may also add slots, so the reference is taken only afterwards.
  resize_projector_masks(k, mask_width_, mask_height_);
  if (!OXEL_ASSERT(has_slot(k), "projector_id >= 0 && projector_id < (int)mask_data_.size()")) return;
  mask_data& s = mask_data_[static_cast<std::size_t>(k)];
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The finished mask of the modes 32 to 34 (32's too, so that its
  // projectors receive it), the coverage picture of 30 and 31.
  if (blending_mode_ >= blending_mode_3_2)
    glReadPixels(0, 0, mask_width_, mask_height_, GL_RED, GL_FLOAT, s.mask.data());
  else
    glReadPixels(0, 0, mask_width_, mask_height_, GL_RGB, GL_FLOAT, s.projector_masks_.data());
  // The target is still bound and unchanged here, so the debug picture shows the same pixels that
  // were just read.
  if (debug_) save_debug_picture(k);
}

void mask_blending::save_debug_picture(int k) {
  // The index is not tested here; the caller has already made sure that the slot exists.
  mask_data& s = mask_data_[static_cast<std::size_t>(k)];
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(mask_width_) * static_cast<std::size_t>(mask_height_) * 3);
  // Rows of three-byte pixels need not end on a multiple of four. At a width of 641 a row has 1923
  // bytes, which the default alignment would pad to 1924, more than the buffer has room for.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Reading as bytes clamps to the range from 0 to 1, so a coverage count of 3 shows as 255, just
  // like a count of 1.
  glReadPixels(0, 0, mask_width_, mask_height_, GL_RGB, GL_UNSIGNED_BYTE, bytes.data());
  s.debug_picture = picture<3>(mask_width_, mask_height_, std::move(bytes));
  // The file's first row is the mask's top one.
  s.debug_picture.flip_vertical();
  picture<3>::save_ppm("config/mask_" + std::to_string(k) + ".ppm", s.debug_picture);
}

}  // namespace oxel::blending
