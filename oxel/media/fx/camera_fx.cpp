/*
 * Draws the scene graph, seen through the editor's view or one of the scene's virtual cameras,
 * into an off-screen texture and then draws that texture to the effect's own target. render
 * collects the view, modes and aspect in a scene_view, readies the framebuffer and hands both to
 * draw_scene. A lens with distortion or shift adds a second pass, from the first texture into a
 * second one with its own framebuffer. The parameters hold ids and mode numbers, and
 * refresh_parameter_choices fills the lists they are picked from.
 */
#include "oxel/media/fx/camera_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <vector>

#include "oxel/gl/gl_drawing.h"
#include "oxel/log_stream.h"
#include "oxel/media/fx/scene_fx_support.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_renderer.h"
#include "oxel/sg/view_control.h"
#include "oxel/sg/virtual_camera.h"

namespace oxel::media::fx {

namespace {

// Uniforms of the lens program, in declaration order.
constexpr int u_texture = 0;
constexpr int u_tex_ratio = 1;
constexpr int u_pixel_size = 2;
constexpr int u_radial_params = 3;



// Returns the entry itself, not a copy, so that its combo items can be edited in place. The
// pointer is good only until the list is resized.
fx_parameter* parameter_of(std::vector<fx_parameter>& list, int id) {
  for (fx_parameter& p : list)
    if (p.id == id) return &p;
  return nullptr;
}

// A unit quad over the bound target with texture coordinates in pixels.
void draw_pixel_quad(int width, int height) {
  const auto w = static_cast<float>(width);
  const auto h = static_cast<float>(height);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Makes the unit square fill the viewport whatever its size; the pixel size goes into the
  // texture coordinates alone.
  glOrtho(0, 1, 0, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  gl::draw_unit_quad_in_texels(w, h);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  // The matrix mode is not among the attributes draw_undistorted saves, so it is put back to
  // modelview by hand.
  glMatrixMode(GL_MODELVIEW);
}

}  // namespace

camera_fx::camera_fx() : light_fx(get_display_name(), "camera_fx", 0) {
  using T = fx_parameter;
  // The argument on serves as both the starting value and the default.
  const auto toggle = [this](const char* name, int id, double on) {
    add_parameter(T(name, id, fx_parameter_type::toggle, on, 0, 1, on, ""));
  };
  add_parameter(T("virtual camera", virtual_camera_id_parameter, fx_parameter_type::combo, -1, -1, 100, -1, ""));
  add_parameter(T("root primitive", root_primitive_parameter, fx_parameter_type::combo, -1, 0, 1000, -1, ""));
  add_parameter(T("quality", quality_parameter, fx_parameter_type::combo, 4, 0, 16, 4, ""));
  add_parameter(T("render mode", render_mode_parameter, fx_parameter_type::combo, 1, 0, 3, 1, ""));
  add_parameter(T("task mode", task_mode_parameter, fx_parameter_type::combo, 0, 0, 3, 0, ""));
  toggle("show grid", show_grid_parameter, 0);
  toggle("show blending", show_blending_parameter, 0);
  toggle("render camera/projectors", render_devices_parameter, 0);
  toggle("use camera aspect", camera_aspect_parameter, 1);
  toggle("use camera resolution", camera_resolution_parameter, 1);
  toggle("use lens distortion", lens_distortion_parameter, 1);
  toggle("alpha", alpha_parameter, 0);
}

camera_fx::~camera_fx() {
  undistort_target.reset();
  target.reset();
}

// The size is that of the last target allocated by render. It is 0 before the first one, after
// free_gl, or when the camera resolution is switched off.
int camera_fx::get_output_width() const {
  return get_parameter(camera_resolution_parameter).value > 0.5 && target.is_valid() ? target.get_width() : 0;
}

int camera_fx::get_output_height() const {
  return get_parameter(camera_resolution_parameter).value > 0.5 && target.is_valid() ? target.get_height() : 0;
}

void camera_fx::free_gl() {
  target.reset();
  undistort_target.reset();
  undistort_framebuffer.reset();
  framebuffer.reset();
}

// Needs a current GL context for the query. With a limit of 8 and a wanted 16 it returns 8 and
// logs once; later calls with 16 stay silent, even after a lower quality was used in between,
// because reported_samples_ changes only when a request is over the limit.
int camera_fx::get_sample_count() {
  const int wanted = std::max(0, detail::to_int(get_parameter(quality_parameter).value));
  GLint most = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  if (wanted <= most) return wanted;
  if (reported_samples_ != wanted)
    log_warning.begin_message("fx") << "camera_fx : quality of " << wanted << " samples is more than the " << most
                                    << " this GL offers; drawing with " << most << log_end;
  reported_samples_ = wanted;
  return most;
}

// Leaves fb bound whether or not it was rebuilt, so the caller has to unbind it. A change of
// sample count or size replaces the framebuffer and reallocates the texture; otherwise both are
// reused from frame to frame.
void camera_fx::ensure_framebuffer(int width, int height, std::unique_ptr<gl::framebuffer>& fb,
                                   gl::texture_rectangle& texture) {
  const int samples = get_sample_count();
  if (!fb || fb->get_samples() != samples || !texture.is_valid() || texture.get_width() != width ||
      texture.get_height() != height) {
    fb = std::make_unique<gl::framebuffer>(samples);
    texture.allocate(width, height, get_parameter(alpha_parameter).value > 0.5 ? GL_RGBA8 : GL_RGB8);
    fb->bind();
    fb->attach_texture(texture, 0);
    fb->attach_depth_buffer();
    fb->unbind();
  }
  fb->bind();
}

// Expects the framebuffer bound and its viewport set. The attribute push covers the clear colour,
// the depth test and the multisample switch changed here.
void camera_fx::draw_scene(sg::scene_graph& scene, const scene_view& seen, int width, int height) {
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  if (framebuffer->get_samples() > 0) glEnable(GL_MULTISAMPLE);

  const sg::sg_render_options options = make_render_options(seen, width, height);

  // Every primitive, or the descendants of the chosen one (none when it is gone).
  const int root = detail::to_int(get_parameter(root_primitive_parameter).value);
  std::vector<sg::primitive*> list;
  if (root < 0) {
    list = scene.get_primitive_list();
  } else if (sg::primitive* subtree = scene.get_primitive(root)) {
    list = subtree->get_flattened();
  }
  for (sg::primitive* p : list) scene.mark_primitive(p->get_id());
  const bool devices = get_parameter(render_devices_parameter).value > 0.5;
  std::vector<sg::primitive*> geometry;
  // Cameras are left out of the drawing list alone. Projectors are looked up in the full list
  // below, so hiding the devices does not stop their depth maps from being refreshed.
  for (sg::primitive* p : list)
    if (devices || !p->is_type_of(sg::virtual_camera_type)) geometry.push_back(p);

  // The projection modes refresh the depth maps of the projectors drawn.
  if (seen.rendering_mode == sg::sg_render_options::projection ||
      seen.rendering_mode == sg::sg_render_options::shadows) {
    std::vector<sg::primitive*> projectors;
    for (sg::primitive* p : list)
      if (p->is_type_of(sg::projector_type)) {
        projectors.push_back(p);
        scene.sg_renderer_.request_depth_map_update(p->get_id());
      }
    // The full list goes along with the projectors, and the last argument is true in the shadows
    // mode alone.
    scene.sg_renderer_.update_depth_maps(projectors, list, seen.rendering_mode == sg::sg_render_options::shadows);
  }
  scene.sg_renderer_.render_primitives(geometry, scene.primary_manipulator_, scene.secondary_manipulator_,
                                       scene.sg_ui_.get_selected_primitive(), seen.viewing, seen.parent, *seen.view,
                                       options, nullptr, nullptr, nullptr, nullptr);
  glPopAttrib();
}

sg::sg_render_options camera_fx::make_render_options(const scene_view& seen, int width, int height) const {
  sg::sg_render_options options = detail::scene_effect_render_options(width, height, seen.aspect);
  const bool grid = get_parameter(show_grid_parameter).value > 0.5;
  // One toggle drives both the grid and the axis.
  options.show_grid = grid;
  options.show_axis = grid;
  // With alpha on the background is left out, so that the transparent black from the clear remains
  // where no geometry is drawn.
  options.draw_background = !(get_parameter(alpha_parameter).value > 0.5);
  options.blending_enabled = get_parameter(show_blending_parameter).value > 0.5;
  // Modes come from the scene_view rather than the parameters, because for the editor's own view
  // render has taken them from the editor.
  options.task_mode = seen.task_mode;
  options.rendering_mode = seen.rendering_mode;
  options.view_flip = seen.view_flip;
  options.view_rotation = seen.view_rotation;
  return options;
}

void camera_fx::draw_undistorted(const gl::texture_rectangle& source, const sg::view_control& view) {
  gl::cg::fragment_program* program = effect_fragment_program(get_display_name(), "radial_distortion_fp");
  if (program == nullptr || !program->is_loaded()) return;
  const calibration::calibration_3d_interface& lens = view.get_calib_interface();
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
  // The framebuffer has a depth buffer that this pass does not clear, so a depth test would
  // compare the quad with leftover values.
  glDisable(GL_DEPTH_TEST);
  glClearColor(0, 0, 0, 1);  // where the bent picture leaves the frame
  glClear(GL_COLOR_BUFFER_BIT);
  glColor4f(1, 1, 1, 1);
  const double f = lens.get_focal_length();
  program->bind();
  program->set_texture_parameter(u_texture, source.get_id());
  program->set_parameter_2f(u_tex_ratio, static_cast<float>(source.get_width()),
                            static_cast<float>(source.get_height()));
  // The vertical value is the focal length divided by the view's aspect ratio: 1.6 at 16:9 gives
  // 1.6 and 0.9.
  program->set_parameter_2f(u_pixel_size, static_cast<float>(f), static_cast<float>(f / view.view_aspect_ratio));
  // One vector carries the shift in its first two components and the two distortion coefficients
  // in the last two.
  program->set_parameter_4f(u_radial_params, static_cast<float>(lens.lens_shift[0]),
                            static_cast<float>(lens.lens_shift[1]), static_cast<float>(lens.get_distortion_k1()),
                            static_cast<float>(lens.get_distortion_k2()));
  draw_pixel_quad(source.get_width(), source.get_height());
  program->unbind();
  glPopAttrib();
}

void camera_fx::render(int width, int height) {
  sg::scene_graph* scene = detail::factory_scene();
  if (scene == nullptr || width < 1 || height < 1) return;
  virtual_camera_id = detail::to_int(get_parameter(virtual_camera_id_parameter).value);
  scene_view seen;
  int w = width;
  int h = height;
  if (virtual_camera_id == -1) {
    // The editor's own view, in the editor's own modes.
    seen.view = &scene->sg_ui_.get_active_view_control();
    seen.task_mode = scene->sg_ui_.task_mode;
    seen.rendering_mode = scene->sg_ui_.rendering_mode;
  } else {
    sg::primitive* p = scene->get_primitive(virtual_camera_id);
    auto* camera = p != nullptr && p->is_type_of(sg::virtual_camera_type) ? dynamic_cast<sg::virtual_camera*>(p)
                                                                           : nullptr;
    // Leaves before any framebuffer is bound, so nothing is drawn and the earlier target stays as
    // it was.
    if (camera == nullptr) return;  // no such primitive, or one without a view
    seen.view = &camera->get_current_view_control();
    seen.viewing = camera;
    seen.parent = camera->get_parent_world_matrix();
    seen.task_mode = detail::to_int(get_parameter(task_mode_parameter).value);
    seen.rendering_mode = detail::to_int(get_parameter(render_mode_parameter).value);
    if (get_parameter(camera_resolution_parameter).value > 0.5) {
      const auto [cw, ch] = camera->get_projector_resolution();
      // The camera's size is used only when both sides are positive; otherwise the size passed to
      // render stands.
      if (cw > 0 && ch > 0) {
        w = cw;
        h = ch;
      }
    }
    if (auto* device = dynamic_cast<sg::projector*>(camera)) {
      seen.view_flip = device->view_flip;
      seen.view_rotation = device->view_rotation;
    }
  }
  // The cast keeps the division out of integers: 1920 / 1080 would otherwise give 1 instead of
  // 1.78.
  seen.aspect = static_cast<double>(w) / h;
  if (get_parameter(camera_aspect_parameter).value > 0.5) seen.aspect = seen.view->view_aspect_ratio;
  // This writes to the scene's own view, so the new height outlasts the frame. A width of 10 at
  // aspect 2 gives a height of 5; an aspect of 0 or less leaves the height alone.
  if (seen.aspect > 0.0) seen.view->ortho_height_ref() = seen.view->ortho_width_ref() / seen.aspect;

  ensure_framebuffer(w, h, framebuffer, target);
  framebuffer->push_viewport(0, 0, w, h);
  draw_scene(*scene, seen, w, h);
  framebuffer->pop_viewport();
  // The target is resolved and unbound before the lens pass or the final draw samples it, since a
  // texture must not be read while it is being drawn to.
  framebuffer->resolve();
  framebuffer->unbind();

  gl::texture_rectangle* shown = &target;
  const calibration::calibration_3d_interface& lens = seen.view->get_calib_interface();
  // Without distortion or shift the second pass would change nothing, so it and its framebuffer
  // are skipped.
  lens_pass_ = get_parameter(lens_distortion_parameter).value > 0.5 &&
               (lens.has_lens_distortion() || lens.lens_shift[0] != 0.0 || lens.lens_shift[1] != 0.0);
  if (lens_pass_) {
    ensure_framebuffer(w, h, undistort_framebuffer, undistort_target);
    undistort_framebuffer->push_viewport(0, 0, w, h);
    draw_undistorted(target, *seen.view);
    undistort_framebuffer->pop_viewport();
    undistort_framebuffer->resolve();
    undistort_framebuffer->unbind();
    shown = &undistort_target;
  }
  // draw_scene does not save the current colour, so white is set again to keep the scene's last
  // colour from tinting the picture.
  glColor4f(1, 1, 1, 1);
  detail::draw_full(*shown);
  glDisable(GL_TEXTURE_RECTANGLE);
}

void camera_fx::refresh_parameter_choices() {
  std::vector<fx_parameter>& list = *get_parameters();
  if (fx_parameter* quality = parameter_of(list, quality_parameter)) {
    // Each list is cleared before it is filled, so repeated calls do not pile up duplicates.
    quality->combo_items.clear();
    // The item ids are the sample counts that get_sample_count reads back.
    for (const auto& [name, id] : {std::pair<const char*, int>{"Low - no AA", 0}, {"Ok - AA 2x", 2},
                                   {"Good - AA 4x", 4}, {"High - AA 8x", 8}, {"Ultra - AA 16x", 16}})
      quality->add_item(name, id);
  }
  if (fx_parameter* mode = parameter_of(list, render_mode_parameter)) {
    mode->combo_items.clear();
    // The ids are the stored mode numbers and do not follow the order shown: texture comes second
    // in the list but is 3.
    for (const auto& [name, id] : {std::pair<const char*, int>{"wireframe", 0}, {"texture", 3}, {"shaded", 1},
                                   {"shaded + shadows", 2}})
      mode->add_item(name, id);
  }
  if (fx_parameter* task = parameter_of(list, task_mode_parameter)) {
    task->combo_items.clear();
    for (const auto& [name, id] : {std::pair<const char*, int>{"modeling", 0}, {"projection study", 2},
                                   {"operation", 3}, {"calibration", 1}})
      task->add_item(name, id);
  }
  sg::scene_graph* scene = detail::factory_scene();
  // Without a scene the three fixed lists above are already filled, while the camera and root
  // lists keep their earlier items.
  if (scene == nullptr) return;
  if (fx_parameter* cameras = parameter_of(list, virtual_camera_id_parameter)) {
    cameras->combo_items.clear();
    cameras->add_item("sg camera", -1);
    const std::vector<int> ids = scene->get_virtual_camera_ids();
    const std::vector<std::string> labels = scene->get_virtual_camera_labels();
    // Ids and labels come from separate calls, so the loop stops at the shorter list.
    for (std::size_t i = 0; i < ids.size() && i < labels.size(); ++i) cameras->add_item(labels[i], ids[i]);
  }
  if (fx_parameter* root = parameter_of(list, root_primitive_parameter)) {
    root->combo_items.clear();
    root->add_item("RENDER ALL", -1);
    // Offers the root's direct children only, though draw_scene takes the id of any primitive the
    // scene can find.
    for (sg::primitive* p : scene->get_root_children()) root->add_item(p->get_label(), p->get_id());
  }
}

}  // namespace oxel::media::fx
