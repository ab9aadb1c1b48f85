/*
 * Runs a frame of the scene renderer in a fixed order: shaders, depth maps, then one of two passes
 * chosen by the rendering mode. The depth maps come before the pass so that it works with tables
 * already brought up to date. Between frames, the request methods draw nothing: they record what
 * is stale, as a dirty id or an emptied map, and raise the depth renderer's flag for the next
 * frame to act on.
 */
#include "oxel/sg/sg_renderer.h"

#include "oxel/monitoring/profiler_scope.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/sg_renderer_internal.h"
#include "oxel/sg/view_control.h"

namespace oxel::sg {

gl::texture_rectangle grid_texture;

void sg_renderer::render_primitives(const std::vector<primitive*>& primitives, object_manipulator& manipulator,
                                    object_manipulator& point_manipulator, primitive* selected,
                                    primitive* calibration_display, const math::matrix<4, 4, double>& model_matrix,
                                    view_control& view, const sg_render_options& options,
                                    const gl::texture_rectangle* mask_texture,
                                    const blending::blend_settings* blend_settings,
                                    const blending::blending_cache* blending_cache,
                                    const blending::blending_cache_info* blending_cache_info) {
  const monitoring::profiler_scope section("sg_renderer::render_primitives");
  load_shaders();
  // The one list serves as both projectors and occluders. Redrawing is forced only when shadows
  // mode and all_projectors_ coincide; texture mode with all_projectors_ set passes false.
  update_depth_maps(primitives, primitives, all_projectors_ && options.rendering_mode == sg_render_options::shadows);
  if (options.rendering_mode == sg_render_options::projection || options.rendering_mode == sg_render_options::shadows)
    render_projection(primitives, manipulator, selected, model_matrix, view, options);
  else
    render_primitive_pass(primitives, manipulator, point_manipulator, selected, calibration_display, model_matrix,
                          view, options, mask_texture, blend_settings, blending_cache, blending_cache_info);
}

void sg_renderer::load_shaders() {
  if (shaders_loaded_) return;
  // Set first: a program that fails is not compiled again.
  shaders_loaded_ = true;
  shaders_.load();
}

void sg_renderer::request_depth_map_update(int projector_id) {
  // A set, so repeated requests for one projector before the next frame count once.
  dirty_projector_ids_.insert(projector_id);
  depth_renderer_.request_update();
}

void sg_renderer::invalidate_depth_maps() {
  depth_maps_.clear();
  depth_renderer_.request_update();
}

const gl::texture_rectangle* sg_renderer::get_texture_override(int render_mode) {
  return render_mode == grid_render_mode && grid_texture.is_valid() ? &grid_texture : nullptr;
}

}  // namespace oxel::sg
