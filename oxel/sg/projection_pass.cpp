// The renderer's frame for the projection and shadows modes: every object
// shaded by the scene's lights, LED surfaces as LED walls, every projection
// surface lit by all projectors in one pass (shadows, blending and the
// illuminance study included), the devices' light beams and the outlines.
#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

#include "oxel/assert.h"
#include "oxel/gl/engine.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/log_stream.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/object.h"
#include "oxel/sg/sg_renderer.h"
#include "oxel/sg/sg_renderer_internal.h"
#include "oxel/sg/view_control.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"

namespace oxel::sg {

namespace {

using matrix4 = math::matrix<4, 4, double>;

// The uniforms of the stage programs, by index.
namespace vertex_uniform {
// The first two are set on the vertex program of the current pass; params is set in this code only
// on shadow_gl_vp, where it carries the inverted-normal flag.
inline constexpr int mvp = 0, object = 1, params = 2;
}
namespace shading_fp {
// Each namespace counts from zero for its own program: index 0 is the camera centre for shading
// but the video texture for LED walls. An index only makes sense with the program it is passed to,
// and the compiler will not notice a mix-up.
inline constexpr int camera_center = 0, ambient_color = 1, diffuse_color = 2, specular_color = 3, light_pos = 4,
                     light_color = 5, light_params = 6, object_params = 7;
}
namespace led_fp {
inline constexpr int video_tex = 0, video_tex_params = 1, processor_param = 2, cam_center = 3;
}
namespace beam_fp {
inline constexpr int eye_center = 0, pj_center = 1, light_params = 2, pj0_mvp = 3, pj0_depth_map = 4,
                     shadow_params = 5, anim_params = 6;
}
namespace single_fp {
inline constexpr int cam_center = 0, pj_depth_map_3d = 1, pj_pov_tex = 2, pj_params_tex = 3, video_tex = 4,
                     video_tex_params = 5, global_params = 6, study_params = 7, ambient_color = 8,
                     diffuse_color = 9, specular_color = 10, blend_params = 11, uv_resize_params = 12;
}

float as_float(double v) { return static_cast<float>(v); }

// The label alone decides, not the type. The search is case-sensitive, so "Key Light 1" is a light
// and "key light 1" is not; renaming a primitive can add it to the scene lighting or take it away.
bool is_light(const primitive* p) { return p != nullptr && p->get_label().find("Light") != std::string::npos; }

// Both the reported type and the class must fit: an object that reports another type gives null,
// as does a null p, so callers test the result before use.
const object* as_plain_object(const primitive* p) {
  return p != nullptr && p->type() == default_object_type ? dynamic_cast<const object*>(p) : nullptr;
}

// Blockers are still shaded by the scene's lights, but render_projection leaves them out of the
// projectors' light and draws their outlines black.
bool is_blocker(const object& o) {
  return o.get_blend_mode() == blending_blocker || o.get_blend_mode() == blending_shadow_blocker;
}

// The video texture of a primitive and its size, or none (size 0).
template <class Program>
void set_video(Program& program, int texture_index, int params_index, const primitive& p) {
  const gl::texture_rectangle& texture = p.get_texture();
  // Without a valid texture the sampler keeps whatever was set before, so the zero size is the
  // only sign that there is no video. A 1920 by 1080 texture gives (1920, 1080, 1).
  if (texture.is_valid()) {
    program.set_texture_parameter(texture_index, texture.get_id());
    program.set_parameter_3f(params_index, as_float(texture.get_width()), as_float(texture.get_height()), 1.0f);
  } else {
    program.set_parameter_3f(params_index, 0.0f, 0.0f, 0.0f);
  }
}

// The material colours of a primitive (grey without one).
template <class Program>
void set_material(Program& program, int ambient, int diffuse, int specular, const primitive* p) {
  if (p == nullptr) {
    program.set_parameter_3f(ambient, 0.2f, 0.2f, 0.2f);
    program.set_parameter_3f(diffuse, 0.2f, 0.2f, 0.2f);
    program.set_parameter_4f(specular, 0.2f, 0.2f, 0.2f, 1.0f);
    return;
  }
  program.set_parameter_3f(ambient, as_float(p->ambiant_c.x()), as_float(p->ambiant_c.y()),
                           as_float(p->ambiant_c.z()));
  program.set_parameter_3f(diffuse, as_float(p->diffuse_c.x()), as_float(p->diffuse_c.y()),
                           as_float(p->diffuse_c.z()));
  // The fourth component is not an alpha: it carries the specular decay, which is 1 when there is
  // no primitive.
  program.set_parameter_4f(specular, as_float(p->specular_c.x()), as_float(p->specular_c.y()),
                           as_float(p->specular_c.z()), as_float(p->specular_decay));
}

render_options in_colour(const std::array<double, 4>& colour) {
  render_options options;
  options.color = colour;
  return options;
}

// The textures bound on the first units and the active unit: the stage
// programs bind their samplers' textures (depth set, tables, videos) on
// units of their own, and the depth maps bind the depth set; the drawing
// after the frame finds its units as it left them.
class texture_unit_bindings {
 public:
  texture_unit_bindings() {
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active_);
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    // A driver with fewer units than the array holds is asked only about the units it has;
    // selecting a unit beyond its limit would raise a GL error.
    units_ = std::clamp(units, 0, max_units);
    for (int unit = 0; unit < units_; ++unit) {
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
      for (std::size_t k = 0; k < targets.size(); ++k)
        glGetIntegerv(bindings[k], &bound_[static_cast<std::size_t>(unit)][k]);
    }
    // Reading the bindings meant selecting each unit in turn, so the caller's unit is selected
    // again before anything else reads or changes per-unit state.
    glActiveTexture(static_cast<GLenum>(active_));
  }
  ~texture_unit_bindings() {
    for (int unit = 0; unit < units_; ++unit) {
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
      for (std::size_t k = 0; k < targets.size(); ++k)
        glBindTexture(targets[k], static_cast<GLuint>(bound_[static_cast<std::size_t>(unit)][k]));
    }
    // This comes last because the loop above leaves the highest saved unit active.
    glActiveTexture(static_cast<GLenum>(active_));
  }
  texture_unit_bindings(const texture_unit_bindings&) = delete;
  texture_unit_bindings& operator=(const texture_unit_bindings&) = delete;

 private:
  // Units 0 to 15 are covered. A stage program that binds a sampler on a higher unit needs this
  // limit raised for the caller to get that binding back.
  static constexpr int max_units = 16;
  // Entry k here is the bind target for the query at entry k of bindings; the two lists must keep
  // the same order, and bound_ holds one slot per entry.
  static constexpr std::array<GLenum, 3> targets{GL_TEXTURE_2D, GL_TEXTURE_RECTANGLE, GL_TEXTURE_3D};
  static constexpr std::array<GLenum, 3> bindings{GL_TEXTURE_BINDING_2D, GL_TEXTURE_BINDING_RECTANGLE,
                                                  GL_TEXTURE_BINDING_3D};
  GLint active_ = GL_TEXTURE0;
  int units_ = 0;
  std::array<std::array<GLint, 3>, max_units> bound_{};
};

// The frame's states the pass changes besides the common ones. The depth
// function and mask matter to a frame drawn inside the toolkit's (a
// Projector View): the toolkit draws its texts over their panels at equal
// depth and needs its own function back.
class projection_pass_states {
 private:
  // Members are destroyed in reverse order, so the texture bindings and the active unit are
  // restored after all the other states. Keep this member first.
  texture_unit_bindings textures_;
  detail::frame_states frame_;
  gl::state_keeper depth_test_{gl::graphic_state::depth_test};
  gl::value_keeper depth_func_{GL_DEPTH_FUNC};
  gl::value_keeper depth_mask_{GL_DEPTH_WRITEMASK};
  gl::state_keeper texture_2d_{gl::graphic_state::texture_2d};
  gl::state_keeper polygon_mode_{gl::graphic_state::polygon_mode};
  gl::state_keeper polygon_offset_line_{gl::graphic_state::polygon_offset_line};
  gl::state_keeper blend_src_{gl::graphic_state::blend_src};
  gl::state_keeper blend_dst_{gl::graphic_state::blend_dst};
};

}  // namespace

// Gives the seconds since a base time taken on the first call: base 1000 and now 3500 give 2.5.
// The subtraction is unsigned, so a wrap of the 32-bit counter is harmless: base 4294967040 and
// now 256 give 512 ms, or 0.512.
double beam_clock::seconds(std::uint32_t now_ms) {
  // Past restart_ms the count starts again from 0. This keeps the value small for the float
  // uniform it ends in, since a large float loses the fractions of a second that smooth motion
  // needs.
  if (!base_ms || now_ms - *base_ms > restart_ms) base_ms = now_ms;
  return static_cast<double>(now_ms - *base_ms) * 0.001;
}

// All callers share one clock, so the animation of every beam runs on the same time.
beam_clock& sg_renderer::get_beam_clock() {
  static beam_clock clock;
  return clock;
}

// Collects the labelled lights in list order and sends them to the shading program as two flat
// arrays plus a count. It also makes shading the current pass.
void sg_renderer::set_scene_lights(const std::vector<primitive*>& primitives) {
  current_pass_ = pass_shading;
  std::vector<float> positions;
  std::vector<float> colours;
  int count = 0;
  int skipped = 0;
  for (const primitive* p : primitives) {
    if (!is_light(p)) continue;
    // Lights past the limit are counted rather than ending the loop, so that the warning can give
    // the true total.
    if (count == max_lights) {
      ++skipped;
      continue;
    }
    const vector3 at = p->get_translation();
    // Light i takes four floats from positions[4 * i], with its opacity in the fourth, and three
    // from colours[3 * i]. Both arrays must grow together, since the program pairs them by index.
    positions.insert(positions.end(), {as_float(at.x()), as_float(at.y()), as_float(at.z()), as_float(p->get_opacity())});
    colours.insert(colours.end(), {as_float(p->ambiant_c.x()), as_float(p->ambiant_c.y()), as_float(p->ambiant_c.z())});
    ++count;
  }
  // The flag limits the warning to one per renderer; otherwise it would be logged again on each
  // frame.
  if (skipped > 0 && !lights_cut_reported_) {
    lights_cut_reported_ = true;
    log_warning.begin_message("sg") << "sg_renderer : the scene has " << count + skipped
                                    << " lights; the shading takes the first " << max_lights << log_end;
  }
  if (count == 0) return;
  gl::cg::fragment_program& program = shaders_.shading_gl_fp;
  program.set_parameter_array_4f(shading_fp::light_pos, 0, count, positions.data());
  program.set_parameter_array_3f(shading_fp::light_color, 0, count, colours.data());
  program.set_parameter_4f(shading_fp::light_params, 1.0f, 1.0f, 1.0f, static_cast<float>(count));
}

void sg_renderer::set_pass_matrices(const math::matrix<4, 4, double>& view_projection,
                                    const math::matrix<4, 4, double>& object_matrix) {
  gl::cg::vertex_program* program = nullptr;
  if (current_pass_ == pass_shading || current_pass_ == pass_led || current_pass_ == pass_beams)
    program = &shaders_.shading_gl_vp;
  else if (current_pass_ == pass_single)
    program = &shaders_.shadow_gl_vp;
  // A pass without stage programs sets nothing, so the call does no harm there.
  if (program == nullptr) return;
  // The object matrix stands on the right and so applies first: object to world, then world to
  // clip space. The program also gets the object matrix by itself.
  const matrix4 mvp = view_projection * object_matrix;
  program->set_matrix_parameter(vertex_uniform::mvp, mvp.data());
  program->set_matrix_parameter(vertex_uniform::object, object_matrix.data());
}

// Picks the programs from current_pass_, which must therefore be set before the call. A new pass
// needs a case here, in unbind_pass_programs and in set_pass_matrices.
void sg_renderer::bind_pass_programs() {
  switch (current_pass_) {
    case pass_shading:
      shaders_.shading_gl_vp.bind();
      shaders_.shading_gl_fp.bind();
      break;
    case pass_led:
      shaders_.shading_gl_vp.bind();
      shaders_.led_gl_fp.bind();
      break;
    case pass_single:
      shaders_.shadow_gl_vp.bind();
      shaders_.single_pass_fp.bind();
      break;
    case pass_beams:
      shaders_.shading_gl_vp.bind();
      shaders_.light_beam_fp.bind();
      break;
    default:
      break;
  }
}

// Reads current_pass_ again, so it has to run before the next pass is selected; otherwise it would
// unbind the wrong pair and leave the old one bound.
void sg_renderer::unbind_pass_programs() {
  switch (current_pass_) {
    case pass_shading:
      shaders_.shading_gl_fp.unbind();
      shaders_.shading_gl_vp.unbind();
      break;
    case pass_led:
      shaders_.led_gl_fp.unbind();
      shaders_.shading_gl_vp.unbind();
      break;
    case pass_single:
      shaders_.single_pass_fp.unbind();
      shaders_.shadow_gl_vp.unbind();
      break;
    case pass_beams:
      shaders_.light_beam_fp.unbind();
      shaders_.shading_gl_vp.unbind();
      break;
    default:
      break;
  }
}

// Fills the fragment program of the current pass for one primitive. Beams and LED walls return
// early with their own sets; any other pass ends in the shading set, which accepts a null p and
// then uses grey.
void sg_renderer::set_pass_primitive_parameters(const vector3& camera_centre, primitive* p) {
  if (current_pass_ == pass_beams) {
    if (!OXEL_ASSERT(p != nullptr && (p->type() == projector_type || p->type() == moving_light_type),
                     "p->type() == ::oxel::sg::projector_type || p->type() == ::oxel::sg::moving_light_type"))
      return;
    auto* device = dynamic_cast<virtual_camera*>(p);
    if (device == nullptr) return;
    gl::cg::fragment_program& program = shaders_.light_beam_fp;
    const view_control& view = device->get_current_view_control();
    const vector3 at = p->get_translation();
    program.set_parameter_3f(beam_fp::eye_center, as_float(camera_centre.x()), as_float(camera_centre.y()),
                             as_float(camera_centre.z()));
    program.set_parameter_4f(beam_fp::pj_center, as_float(at.x()), as_float(at.y()), as_float(at.z()),
                             as_float(device->beam_noise_scale));
    // The field of view goes from degrees to radians here: 45 becomes about 0.785. The beam's
    // strength is the product of the primitive's opacity and the device's beam opacity.
    program.set_parameter_4f(beam_fp::light_params, as_float(device->projector_power * 1000.0),
                             as_float(view.view_fovy * std::numbers::pi / 180.0), as_float(view.view_aspect_ratio),
                             as_float(p->get_opacity() * device->beam_opacity));
    // The device's own layer is looked up by primitive id. A device without a depth map gets
    // all-zero shadow parameters below, and its matrix and depth sampler keep their earlier
    // values.
    const auto entry = depth_maps_.find(p->get_id());
    gl::texture_3d& depth = depth_renderer_.get_depth_tex();
    if (entry != depth_maps_.end() && depth.is_valid()) {
      const auto* owner = dynamic_cast<const virtual_camera*>(entry->second.projector);
      const double offset = owner != nullptr ? owner->shadow_map_z_offset : 0.0;
      program.set_matrix_parameter(beam_fp::pj0_mvp, entry->second.pov_matrix.data());
      program.set_texture_parameter(beam_fp::pj0_depth_map, depth.get_id());
      // The half moves the coordinate to the middle of the layer: layer 2 of 8 gives 2.5 / 8 =
      // 0.3125. On the boundary, at 0.25, filtering could mix in the neighbouring projector's
      // depths.
      program.set_parameter_4f(beam_fp::shadow_params, as_float(depth.get_width()), as_float(depth.get_height()),
                               as_float(offset), as_float((entry->second.layer + 0.5) / depth.get_depth()));
    } else {
      program.set_parameter_4f(beam_fp::shadow_params, 0.0f, 0.0f, 0.0f, 0.0f);
    }
    program.set_parameter_4f(beam_fp::anim_params, as_float(get_beam_clock().seconds(timing::get_system_time_ms())),
                             0.0f, 0.0f, 0.0f);
    return;
  }
  if (current_pass_ == pass_led) {
    if (!OXEL_ASSERT(p != nullptr && p->type() == default_object_type, "p->type() == ::oxel::sg::default_object_type"))
      return;
    gl::cg::fragment_program& program = shaders_.led_gl_fp;
    set_video(program, led_fp::video_tex, led_fp::video_tex_params, *p);
    const double w = p->get_pix_res_x();
    const double h = p->get_pix_res_y();
    const double diagonal = std::sqrt(w * w + h * h);
    // The pitch is the world size of one pixel, taken along the diagonal: 300 by 400 pixels have a
    // diagonal of 500, so a wall with an extent of 5 gives 0.01. Without a resolution the fallback
    // avoids a division by zero.
    const double pitch = diagonal > 0.0 ? get_model_extent(p, true) / diagonal : 0.1;
    program.set_parameter_4f(led_fp::processor_param, as_float(w), as_float(h), as_float(pitch), 0.0f);
    program.set_parameter_3f(led_fp::cam_center, as_float(camera_centre.x()), as_float(camera_centre.y()),
                             as_float(camera_centre.z()));
    return;
  }
  gl::cg::fragment_program& program = shaders_.shading_gl_fp;
  program.set_parameter_3f(shading_fp::camera_center, as_float(camera_centre.x()), as_float(camera_centre.y()),
                           as_float(camera_centre.z()));
  set_material(program, shading_fp::ambient_color, shading_fp::diffuse_color, shading_fp::specular_color, p);
  const object* o = as_plain_object(p);
  program.set_parameter_4f(shading_fp::object_params, o != nullptr && o->get_normal_invert() ? 1.0f : 0.0f, 0.0f,
                           0.0f, 0.0f);
}

// Sets what holds for the whole projector pass: camera, depth set, projector tables and display
// options. Values that differ by surface come from set_single_pass_object_parameters, called
// before each draw.
void sg_renderer::set_single_pass_parameters(view_control& view, const sg_render_options& options) {
  load_shaders();
  gl::cg::fragment_program& program = shaders_.single_pass_fp;
  const int n = static_cast<int>(depth_maps_.size());
  const vector3 centre = view.get_position();
  program.set_parameter_3f(single_fp::cam_center, as_float(centre.x()), as_float(centre.y()), as_float(centre.z()));
  if (n > 0) {
    gl::texture_3d& depth = depth_renderer_.get_depth_tex();
    if (OXEL_ASSERT(depth.is_valid(), "depth_renderer_.get_depth_tex().is_valid()"))
      program.set_texture_parameter(single_fp::pj_depth_map_3d, depth.get_id());
    float_table& povs = depth_renderer_.get_pov_table();
    float_table& params = depth_renderer_.get_params_table();
    // Both tables get exactly one row per depth map, matching the count n sent in global_params.
    povs.resize(1, n);
    params.resize(params.width, n);
    gl::texture_rectangle& pov_texture = depth_renderer_.get_pov_texture();
    gl::texture_rectangle& params_texture = depth_renderer_.get_params_texture();
    // Four RGBA texels a row give sixteen floats, the size of one 4 by 4 matrix, so row i belongs
    // to projector i. The 32-bit float format keeps the values from being clamped to 0..1.
    pov_texture.create(4, n, povs.values.data(), GL_RGBA, GL_RGBA32F, GL_FLOAT, false);
    params_texture.create(params.width, params.height, params.values.data(), GL_RGBA, GL_RGBA32F, GL_FLOAT, false);
    // The tables are read texel by texel.
    pov_texture.set_filters({GL_NEAREST, GL_NEAREST});
    params_texture.set_filters({GL_NEAREST, GL_NEAREST});
    glDisable(GL_TEXTURE_RECTANGLE);
    program.set_texture_parameter(single_fp::pj_pov_tex, pov_texture.get_id());
    program.set_texture_parameter(single_fp::pj_params_tex, params_texture.get_id());
  }
  // The study is left out of a projector's own output even in study mode, so its value is sent as
  // 0 there.
  const bool study = options.task_mode == sg_render_options::projection_study && !options.projector_output;
  program.set_parameter_4f(single_fp::global_params, static_cast<float>(n), study ? as_float(options.study_mode) : 0.0f,
                           options.rendering_mode == sg_render_options::shadows ? 1.0f : 0.0f,
                           options.blending_enabled ? 1.0f : 0.0f);
  program.set_parameter_4f(single_fp::study_params, as_float(options.lux_min), as_float(options.lux_max), 0.0f, 0.0f);
}

// Sets both programs of the projector pass for one surface. The values stay until they are set
// again, so skipping this call would draw a surface with the previous one's video and material.
void sg_renderer::set_single_pass_object_parameters(const object* o) {
  if (!OXEL_ASSERT(o != nullptr, "o != 0")) return;
  shaders_.shadow_gl_vp.set_parameter_4f(vertex_uniform::params, o->get_normal_invert() ? 1.0f : 0.0f, 0.0f, 0.0f,
                                         0.0f);
  gl::cg::fragment_program& program = shaders_.single_pass_fp;
  set_video(program, single_fp::video_tex, single_fp::video_tex_params, *o);
  // The part of the video the surface shows is sent as size in x and y and origin in z and w.
  const math::quad q = o->get_texture_quad();
  const math::vector<2, double> size = q.get_size();
  const math::vector<2, double> origin = q.get_origin();
  program.set_parameter_4f(single_fp::uv_resize_params, as_float(size.x()), as_float(size.y()), as_float(origin.x()),
                           as_float(origin.y()));
  set_material(program, single_fp::ambient_color, single_fp::diffuse_color, single_fp::specular_color, o);
  const std::uint32_t mode = o->get_blend_mode();
  // An object takes part in blending only in one of these three modes, and ignore_blending
  // overrides them all. The threshold and convergence are sent either way.
  const bool blends = (mode == blending_use_in_blending || mode == blending_blender ||
                       mode == blending_shadow_projection) &&
                      !o->ignore_blending;
  program.set_parameter_4f(single_fp::blend_params, blends ? 1.0f : 0.0f, as_float(o->blending_threshold),
                           o->normal_based_blending ? 1.0f : 0.0f, as_float(o->convergence));
}

// Gives the diagonal of the model's bounding box, in model or world units. A null primitive, an
// unknown model and a box of no size all give 1, so the result is never zero and can be used as a
// divisor.
double sg_renderer::get_model_extent(const primitive* p, bool world) {
  if (p == nullptr) return 1.0;
  mesh_model* model = singleton<model_library>::get_instance()->find_model(p->get_model_name());
  if (model == nullptr) return 1.0;
  vector3 low{model->get_bbox_min()[0], model->get_bbox_min()[1], model->get_bbox_min()[2]};
  vector3 high{model->get_bbox_max()[0], model->get_bbox_max()[1], model->get_bbox_max()[2]};
  if (world) {
    // Measuring after the transform makes scale count while rotation and translation do not: a box
    // from (0,0,0) to (3,4,0) measures 5, or 10 under a scale of 2.
    const matrix4 m = p->get_world_matrix(true);
    low = m.transform_point(low);
    high = m.transform_point(high);
  }
  const double length = math::length(high - low);
  return length > 0.0 ? length : 1.0;
}

// Draws one frame in layers that build on each other: the shading fills the depth buffer, LED
// walls and projector light are added on the same surfaces, then come particles, beams and
// outlines. The matrices pushed near the top are popped on the last line, so an early return in
// between would leave the GL stacks unbalanced.
void sg_renderer::render_projection(const std::vector<primitive*>& primitives, object_manipulator& manipulator,
                                    primitive* selected, const math::matrix<4, 4, double>& model_matrix,
                                    view_control& view, const sg_render_options& options) {
  const monitoring::profiler_scope section("sg_renderer::render_projection()");
  const projection_pass_states kept;
  gl::engine& engine = *singleton<gl::engine>::get_instance();
  glDisable(GL_TEXTURE_2D);
  engine.set_point_size(5.0f);
  const int selected_id = selected != nullptr ? selected->get_id() : -1;
  engine.set_line_width(1.0f);

  // Held in an optional so the section can end at the reset below without a scope around the code
  // whose variables later steps need.
  std::optional<monitoring::profiler_scope> shading_section(std::in_place, "render_projection() - shading");
  set_scene_lights(primitives);
  glEnable(GL_DEPTH_TEST);
  view.push_gl_matrices(model_matrix, options.aspect_ratio, matrix4::identity());
  view.capture_gl_matrices(model_matrix);
  // The matrices the frame draws with, which the programs must match.
  std::array<double, 16> gl_projection{}, gl_modelview{};
  glGetDoublev(GL_PROJECTION_MATRIX, gl_projection.data());
  glGetDoublev(GL_MODELVIEW_MATRIX, gl_modelview.data());
  matrix4 projection_m, modelview_m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      // GL returns matrices column by column and data() is filled row by row, so the indices swap:
      // the x translation at GL index 12 lands at row 0, column 3, index 3.
      projection_m.data()[r * 4 + c] = gl_projection[static_cast<std::size_t>(c * 4 + r)];
      modelview_m.data()[r * 4 + c] = gl_modelview[static_cast<std::size_t>(c * 4 + r)];
    }
  const matrix4 view_projection = projection_m * modelview_m;

  if (options.draw_background) detail::draw_background(options);
  if (options.show_grid) draw_grid(options.opacity);
  if (options.show_axis) draw_world_axes(options.opacity);

  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_TEXTURE_2D);
  const std::array<double, 4> white{1.0, 1.0, 1.0, options.opacity};
  const vector3 camera_centre = view.get_position();

  // Every object shaded by the lights; LED and projection surfaces noted.
  load_shaders();
  current_pass_ = pass_shading;
  bind_pass_programs();
  std::vector<primitive*> led_surfaces;
  std::vector<primitive*> projection_surfaces;
  std::vector<primitive*> particle_systems;
  for (primitive* p : primitives) {
    // The negated comparison also skips an opacity that is not a number. The same test guards the
    // beams and the outlines.
    if (p == nullptr || !(p->get_opacity() > 0.0)) continue;
    if (p->type() == particle_system_type) particle_systems.push_back(p);
    if (p->type() != default_object_type) continue;
    const auto* o = dynamic_cast<const object*>(p);
    // Lighting surfaces are drawn neither here nor as outlines. LED and projection surfaces are
    // noted and still shaded now, because the later passes add light to what this one leaves.
    if (o == nullptr || o->get_display_mode() == display_lighting_surface) continue;
    if (o->get_display_mode() == display_led_surface) led_surfaces.push_back(p);
    if (o->get_display_mode() == display_projection_surface) projection_surfaces.push_back(p);
    set_pass_primitive_parameters(camera_centre, p);
    // The program uses these matrices, not the GL stack, so they must be set again before each
    // object is rendered.
    set_pass_matrices(view_projection, p->get_world_matrix(true));
    p->render(in_colour(white));
  }
  unbind_pass_programs();

  // LED walls, added over the shading.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_TEXTURE_2D);
  glDepthMask(GL_FALSE);
  // These surfaces are already in the depth buffer from the shading, so their second drawing
  // arrives at equal depth, which GL_LESS would reject. Depth writes are off since the values are
  // already there.
  glDepthFunc(GL_LEQUAL);
  current_pass_ = pass_led;
  bind_pass_programs();
  for (primitive* p : led_surfaces) {
    set_pass_primitive_parameters(camera_centre, p);
    set_pass_matrices(view_projection, p->get_world_matrix(true));
    p->render(in_colour(white));
  }
  unbind_pass_programs();

  // The projectors' light on every projection surface but the blockers.
  current_pass_ = pass_single;
  bind_pass_programs();
  // The shared parameters are set once before the loop. The additive blending and depth state of
  // the LED pass stay in force here, so the projectors' light adds to the shaded colour.
  set_single_pass_parameters(view, options);
  for (primitive* p : projection_surfaces) {
    // The static cast holds because only primitives that passed the dynamic cast in the shading
    // loop enter this list.
    const auto* o = static_cast<const object*>(p);
    if (is_blocker(*o)) continue;
    set_pass_matrices(view_projection, p->get_world_matrix(true));
    set_single_pass_object_parameters(o);
    p->render(in_colour(white));
  }
  unbind_pass_programs();
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_TEXTURE_2D);
  // Particles are light of their own: their renderers draw them with their
  // own programs and blending over the lit stage, depth-tested against it.
  if (!particle_systems.empty()) {
    // The particle renderers may change enables, blending, depth state, point size and current
    // colour; the pushed groups bring them all back for the beams.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    for (primitive* p : particle_systems) p->render(in_colour(white));
    glPopAttrib();
  }
  shading_section.reset();

  {
    const monitoring::profiler_scope beams_section("render_projection() - pj beams");
    current_pass_ = pass_beams;
    bind_pass_programs();
    // Beams are tested against the stage but write no depth, so overlapping beams add up and none
    // hides another or a later outline.
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    for (primitive* p : primitives) {
      if (p == nullptr || !(p->get_opacity() > 0.0)) continue;
      if (p->type() != projector_type && p->type() != moving_light_type) continue;
      auto* device = dynamic_cast<virtual_camera*>(p);
      if (device == nullptr) continue;
      set_pass_primitive_parameters(camera_centre, p);
      // The identity object matrix means the program takes the beam's vertices as world positions.
      set_pass_matrices(view_projection, matrix4::identity());
      if (p->type() == projector_type) device->draw_projector_beam();
      else device->draw_moving_light_beam();
    }
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    unbind_pass_programs();
  }

  {
    const monitoring::profiler_scope silhouette_section("render_projection() - silhouette");
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glPolygonOffset(0.0f, 4.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    for (primitive* p : primitives) {
      if (p == nullptr || !(p->get_opacity() > 0.0)) continue;
      const bool marked = p->sel || p->get_id() == selected_id;
      // A marked primitive gets an outline even with a silhouette opacity of 0; others need one
      // above 0.
      if (!(p->get_silhouette_opacity() > 0.0) && !marked) continue;
      const object* o = as_plain_object(p);
      if (o != nullptr && o->get_display_mode() == display_lighting_surface) continue;
      std::array<double, 4> colour = options.default_color;
      // The primitive passed as selected takes the highlight colour ahead of the selection colour.
      // The blocker test that follows overrides both with black.
      if (marked) colour = p->get_id() == selected_id ? options.highlight_color : options.selected_color;
      if (o != nullptr && is_blocker(*o)) colour = {0.0, 0.0, 0.0, 1.0};
      const double size = p->get_silhouette_pj_size();
      // The primitive's own size wins when it is above 0; otherwise the line is 2 wide for a
      // marked primitive and 1 for the rest.
      engine.set_line_width(static_cast<float>(size > 0.0 ? size : marked ? 2.0 : 1.0));
      // A positive offset pushes the lines away from the viewer, more so on steep faces. Lines
      // lying on a filled surface then fail the depth test, and mainly those at its outer edge
      // stay visible.
      glPolygonOffset(5.0f, 4.0f);
      // This replaces the alpha of whichever colour was chosen. With a frame opacity of 0.5 and a
      // silhouette opacity of 0.4 it is 0.2, or 0.5 when marked.
      colour[3] = options.opacity * (marked ? 1.0 : p->get_silhouette_opacity());
      p->render(in_colour(colour));
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    engine.set_line_width(1.0f);
    glPolygonOffset(0.0f, 0.0f);
    glDisable(GL_POLYGON_OFFSET_LINE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  if (selected != nullptr && options.show_manipulator)
    manipulator.draw(selected, options.manipulator_mode, options.transformation_reference, options.task_mode);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_DEPTH_TEST);
  // Matches push_gl_matrices above; the saved states come back after it, when kept goes out of
  // scope.
  detail::pop_gl_matrices();
}

}  // namespace oxel::sg
