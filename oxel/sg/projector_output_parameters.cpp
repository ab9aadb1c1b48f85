// The parameters of the projector output programs: per frame the mask and
// colour correction and the shadow boxes, per object and projector the
// covering projectors and the view, per object its transform and blending.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "oxel/assert.h"
#include "oxel/config_singleton.h"
#include "oxel/log_stream.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/sg_renderer.h"
#include "oxel/sg/sg_renderer_internal.h"
#include "oxel/sg/view_control.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

namespace vp = detail::projection_vp;
namespace fp = detail::projector_fp;
using output_matrix = math::matrix<4, 4, double>;

float as_float(double v) { return static_cast<float>(v); }
float as_flag(bool v) { return v ? 1.0f : 0.0f; }

// The view hands over its matrices column by column, as GL stores them. The plain copy turns
// columns into rows and the transpose puts them back, so a translation at indices 12 to 14 ends in
// the last column.
output_matrix from_gl_order(const std::array<double, 16>& m) {
  output_matrix r;
  std::copy(m.begin(), m.end(), r.data());
  return r.transpose();
}

// Split mode 2: the object shows a part of its texture (its UV quad).
bool shows_uv_quad(const object& o) { return o.get_ucsx() || o.get_ucsy() || o.texture_quad_differs(); }

// Packs the quad as size in x and y, origin in z and w. Both parameter methods below use it, so
// the layout stays the same whichever runs last.
void set_uv_quad_split(gl::cg::fragment_program& program, const object& o) {
  const math::quad q = o.get_texture_quad();
  const math::vector<2, double> size = q.get_size();
  const math::vector<2, double> origin = q.get_origin();
  program.set_parameter_4f(fp::split_params, as_float(size.x()), as_float(size.y()), as_float(origin.x()),
                           as_float(origin.y()));
}

// The show hands an object content only from an enabled source.
bool has_enabled_source(const object& o) { return o.get_texture().is_valid(); }

}  // namespace

// Returns false when the primitive was reported before. The id alone is remembered, not what was
// cut, so an object already reported for its shadow boxes gives no second message for its covering
// projectors.
bool sg_renderer::report_cut_count(const primitive& p, const char* what, int count, int limit) {
  if (!reported_cuts_.insert(p.get_id()).second) return false;
  log_warning.begin_message("sg") << "sg_renderer : " << what << " of object " << p.get_id() << " \""
                                  << p.get_label() << "\" are " << count << "; the projector output takes the first "
                                  << limit << log_end;
  return true;
}

// Uploads the bounding boxes of the objects with a shadow blend mode as eight corners each.
// Objects beyond max_shadow_boxes are still counted, so the warning can give the full number.
void sg_renderer::set_shader_shadow_boxes(const std::vector<primitive*>& primitives) {
  std::vector<float> corners;
  int boxes = 0;
  int wanted = 0;
  const primitive* first_cut = nullptr;
  for (const primitive* p : primitives) {
    // Written as a negated comparison so that an opacity that is not a number is skipped along
    // with zero.
    if (p == nullptr || !(p->get_opacity() > 0.0) || !p->is_type_of(default_object_type)) continue;
    const auto* o = dynamic_cast<const object*>(p);
    if (o == nullptr) continue;
    if (o->blend_mode != blending_shadow_projection && o->blend_mode != blending_shadow_blocker) continue;
    ++wanted;
    // The first object left out carries the warning, and its id decides whether that warning has
    // been given before.
    if (boxes == max_shadow_boxes) {
      if (first_cut == nullptr) first_cut = p;
      continue;
    }
    const vector3 low = p->get_model_bbox_min(true);
    const vector3 high = p->get_model_bbox_max(true);
    const vector3 centre = (low + high) * 0.5;
    const vector3 half = (high - low) * 0.5;
    // The bits of k choose the side on each axis, bit 0 for x, bit 1 for y and bit 2 for z: k = 5
    // is the corner at +x, -y, +z.
    for (int k = 0; k < 8; ++k) {
      corners.push_back(as_float(centre.x() + ((k & 1) != 0 ? half.x() : -half.x())));
      corners.push_back(as_float(centre.y() + ((k & 2) != 0 ? half.y() : -half.y())));
      corners.push_back(as_float(centre.z() + ((k & 4) != 0 ? half.z() : -half.z())));
      corners.push_back(1.0f);
    }
    ++boxes;
  }
  if (first_cut != nullptr) report_cut_count(*first_cut, "shadow boxes", wanted, max_shadow_boxes);
  gl::cg::fragment_program& program = shaders_.projector_render_fp;
  if (boxes > 0) program.set_parameter_array_4f(fp::bbox_shadows, 0, boxes * 8, corners.data());
  // The count is sent even when it is zero, which replaces the count left from an earlier call;
  // the corner array is then not uploaded.
  program.set_parameter_4f(fp::bbox_shadows_params, static_cast<float>(boxes), 0.0f, 0.0f, 0.0f);
}

// Brightness and contrast come from the device only when its type is projector; cameras, moving
// lights and null take the neutral 0 and 1. The type test is also what permits the static_cast.
void sg_renderer::set_shader_output_parameters(const gl::texture_rectangle* mask_texture,
                                               const blending::blend_settings* settings, double opacity,
                                               const primitive* projector_p) {
  double b = 0.0;
  double c = 1.0;
  if (projector_p != nullptr && projector_p->type() == projector_type) {
    const auto& device = static_cast<const projector&>(*projector_p);
    b = device.brightness;
    c = device.contrast;
  }
  gl::cg::fragment_program& program = shaders_.projector_render_fp;
  // Without a valid mask the mask texture and its size keep the values set before.
  if (mask_texture != nullptr && mask_texture->is_valid()) {
    program.set_texture_parameter(fp::alpha_texture, mask_texture->get_id());
    program.set_parameter_2f(fp::alpha_tex_ratio, static_cast<float>(mask_texture->get_width()),
                             static_cast<float>(mask_texture->get_height()));
  }
  // Null settings stand for default blend_settings. The gamma goes out inverted, so 2.0 is sent as
  // 0.5.
  const blending::blend_settings s = settings != nullptr ? *settings : blending::blend_settings{};
  program.set_parameter_4f(fp::mask_color_correction, as_float(s.curve_exponent), as_float(s.gain),
                           as_float(1.0 / s.gamma), as_float(s.black_level));
  // Opacity scales both terms, so the whole picture fades evenly: brightness 0.1 and contrast 1.2
  // at opacity 0.5 are sent as 0.05 and 0.6.
  program.set_parameter_4f(fp::video_color_correction, as_float(b * opacity), as_float(c * opacity), 1.0f,
                           static_cast<float>(std::trunc(s.black_level_projector_count)));
}

// Sets what depends on the object itself. It can lower use_blend but never raise it, so the caller
// settles first whether the mask blends at all.
void sg_renderer::set_shader_object_parameters(const object* o, bool use_blend, const output_matrix& object_matrix) {
  if (o == nullptr) return;
  const monitoring::profiler_scope section("sg_renderer::set_shader_object_parameters()");
  // The vertex and fragment programs get the same product, so both place the object alike.
  const output_matrix m = o->get_world_matrix(true) * object_matrix;
  shaders_.projection_gl_vp.set_matrix_parameter(vp::obj_transform, m.data());
  gl::cg::fragment_program& program = shaders_.projector_render_fp;
  program.set_matrix_parameter(fp::object_transform, m.data());
  const auto opacity = as_float(o->get_opacity());
  // Blending is switched on here but not off again, so an opaque object drawn next keeps the state
  // it finds.
  if ((opacity > 0.0f && opacity < 1.0f) || o->use_alpha) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  program.set_parameter_4f(fp::blend_params, opacity, as_float(o->convergence), as_flag(o->normal_based_blending),
                           as_float(o->blending_threshold));
  program.set_parameter_4f(fp::blend_params_2, as_flag(o->normal_culling), as_flag(o->normal_invert),
                           as_flag(o->use_alpha), 0.0f);
  const std::uint32_t mode = o->blend_mode;
  // Mask blending survives only for these three modes, and ignore_blending overrides even them.
  if (!((mode == blending_use_in_blending || mode == blending_blender || mode == blending_shadow_projection) &&
        !o->ignore_blending))
    use_blend = false;
  // The UV quad is tested first and wins over object splitting. Mode 1 needs both the object's
  // flag and the menu state, and relies on the split values that set_shader_reference_parameters
  // wrote from the coverage box.
  int split_mode = 0;
  if (shows_uv_quad(*o)) {
    split_mode = 2;
    set_uv_quad_split(program, *o);
  } else if (o->splitting && config_singleton::get_static_menu_state(detail::menu_object_splitting)) {
    split_mode = 1;
  }
  program.set_parameter_4f(fp::projection_params, as_flag(use_blend), as_flag(mode == blending_blocker),
                           as_flag(o->tex_repeat), static_cast<float>(split_mode));
}

// Sets everything that depends on the pair of object and projector, then passes on to
// set_shader_object_parameters. The covering projectors come first because they decide use_blend,
// which that last call needs.
void sg_renderer::set_shader_reference_parameters(const object* o, view_control& view, bool use_blend,
                                                  const output_matrix& adjust_matrix,
                                                  const gl::texture_rectangle* texture,
                                                  const blending::blending_cache* blending_cache,
                                                  const blending::blending_cache_info* blending_cache_info,
                                                  const primitive* projector_p) {
  if (o == nullptr) return;
  if (!OXEL_ASSERT(blending_cache != nullptr, "blending_cache != 0")) return;
  if (!OXEL_ASSERT(projector_p != nullptr, "projector_p != 0")) return;
  const monitoring::profiler_scope section("sg_renderer::set_shader_reference_parameters()");
  gl::cg::fragment_program& program = shaders_.projector_render_fp;
  // Cleared first so that an object without covering projectors doesn't inherit the count and
  // index of the object before it.
  program.set_parameter_4f(fp::blend_params_3, 0.0f, 0.0f, 0.0f, 0.0f);

  // The projectors covering the object on the projector's channel. An
  // object without any blends from the mask, like one missing from the
  // cache, and still gets its view, texture and own parameters.
  const auto* device = dynamic_cast<const virtual_camera*>(projector_p);
  const std::vector<blending::blending_cache_entry>* povs = nullptr;
  if (device != nullptr && blending_cache_info != nullptr) {
    // The cache is keyed by blend channel and then by object id, so projectors on different
    // channels don't blend with each other.
    const auto channel = blending_cache->find(static_cast<int>(device->blend_channel));
    if (channel != blending_cache->end()) {
      const auto entry = channel->second.find(o->get_id());
      // Kind 7 takes the entry even when the object has no valid texture. If no entry is taken,
      // use_blend keeps the caller's value.
      if (entry != channel->second.end() && (blending_cache_info->kind == 7 || has_enabled_source(*o))) {
        use_blend = blending_cache_info->blending;
        povs = &entry->second;
      }
    }
  }
  if (povs != nullptr && !povs->empty()) {
    int n = static_cast<int>(povs->size());
    if (n > max_povs) {
      report_cut_count(*o, "covering projectors", n, max_povs);
      n = max_povs;
    }
    bool z_check = true;
    int local_index = 0;
    std::vector<float> centres;
    std::vector<double> matrices;
    for (int i = 0; i < n; ++i) {
      const blending::blending_cache_entry& e = (*povs)[static_cast<std::size_t>(i)];
      // A single entry without the depth check turns depth testing off for the whole object.
      z_check = z_check && e.z_check != 0;
      if (e.projector_id == projector_p->get_id()) local_index = i;
      // Each entry adds four floats, the centre with the contrast in the fourth place, and sixteen
      // matrix values, which is what the uploads of n vectors and n matrices below count on.
      for (const double v : {e.centre.x(), e.centre.y(), e.centre.z(), e.contrast}) centres.push_back(as_float(v));
      matrices.insert(matrices.end(), e.view_projection.data(), e.view_projection.data() + 16);
    }
    if (z_check) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    // For the second of three projectors with the depth check on this sends 1, 1, 3, 1.
    program.set_parameter_4f(fp::blend_params_3, static_cast<float>(local_index), 1.0f, static_cast<float>(n),
                             as_flag(z_check));
    program.set_parameter_array_4f(fp::pov_center, 0, n, centres.data());
    program.set_matrix_parameter_array(fp::povs, 0, n, matrices.data());
  }

  const calibration::calibration_3d_interface& calibration = view.get_calib_interface();
  output_matrix modelview;
  output_matrix projection;
  // A calibration with enough points supplies its own matrices, with the depth range of the
  // configured near and far planes. They are used as they are, while the view's arrays below need
  // reordering.
  if (calibration.has_enough_active_points()) {
    const config_singleton* config = singleton<config_singleton>::get_instance();
    modelview = calibration.gl_modelview_matrix;
    projection = calibration.get_depth_ranged_projection(config->get_gl_near_plane(), config->get_gl_far_plane());
  } else {
    modelview = from_gl_order(view.get_gl_modelview());
    projection = from_gl_order(view.get_gl_projection());
  }
  // The adjustment acts after the projection and is applied before the combined matrix is formed,
  // so the vertex and fragment programs see the same adjusted projection.
  projection = adjust_matrix * projection;
  shaders_.projection_gl_vp.set_matrix_parameter(vp::projection, projection.data());
  shaders_.projection_gl_vp.set_matrix_parameter(vp::modelview, modelview.data());
  const output_matrix mvp = projection * modelview;
  program.set_matrix_parameter(fp::mvp, mvp.data());

  // Particle systems bind no video texture, and a size of zero replaces the one left by the last
  // object.
  if (o->is_type_of(particle_system_type)) {
    program.set_parameter_2f(fp::video_tex_ratio, 0.0f, 0.0f);
  } else if (texture != nullptr && texture->is_valid()) {
    const auto width = static_cast<double>(texture->get_width());
    const auto height = static_cast<double>(texture->get_height());
    program.set_texture_parameter(fp::video_texture, texture->get_id());
    program.set_parameter_2f(fp::video_tex_ratio, as_float(width), as_float(height));
    const math::quad& box = o->coverage_bbox;
    const math::vector<2, double> box_size = box.get_size();
    if (shows_uv_quad(*o)) {
      set_uv_quad_split(program, *o);
    } else if (o->splitting && box.is_valid() && box_size.x() > 0.0 && box_size.y() > 0.0) {
      // How many box widths the texture holds, and where the box starts in them.
      const double fx = std::trunc(width / box_size.x());
      const double fy = std::trunc(height / box_size.y());
      const math::vector<2, double> origin = box.get_origin();
      // The origin is turned into whole box steps. A 1920 by 1080 texture with a 640 by 540 box
      // gives 3 and 2; an origin of (0.5, 0.5) then gives 1 and 1, because 1.5 is cut to 1.
      program.set_parameter_4f(fp::split_params, as_float(fx), as_float(fy), as_float(std::trunc(fx * origin.x())),
                               as_float(std::trunc(fy * origin.y())));
    }
  }

  // Only a lighting surface gets an extra transform: the view's 3 by 4 matrix, completed with the
  // row 0, 0, 0, 1, ties the object to the view.
  output_matrix object_matrix = output_matrix::identity();
  if (o->get_display_mode() == display_lighting_surface)
    object_matrix = output_matrix::from_3x4(view.get_view_matrix(), {0.0, 0.0, 0.0, 1.0});
  set_shader_object_parameters(o, use_blend, object_matrix);
}

}  // namespace oxel::sg
