// The views through the editor's cameras, projectors and moving lights: the
// camera view window and the projectors' offscreen previews.
#include "oxel/sg/camera_view.h"

#include <GL/glew.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "oxel/blending/blending_interface.h"
#include "oxel/blending/blending_parameters_data.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/font/font_manager.h"
#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/splines/warp.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projection_shaders.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_animation_key_interface.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

using view_matrix = math::matrix<4, 4, double>;
using view_colour = sg_render_options::color;

// Draws what a selected primitive sees into the current viewport, for the on-screen window and for
// offscreen previews. render_camera_view is the entry: a primitive that is no camera shows its
// texture, while calibration patterns and the blend mask can end the view early. Otherwise a
// linked device picture comes first, then the scene through the device's views. Lens distortion
// and warp follow as passes that copy the finished viewport and redraw it bent, so their order
// decides the result. The tracking overlay goes on top.
constexpr double view_pi = 3.14159265358979323846;
// A tracking camera in this video mode shows no picture of its own.
constexpr int no_picture_video_mode = 7;
// The blending state of the offscreen previews: no mask display.
constexpr int preview_blending_state = 7;
// The lens pass's grid: cells of 0.05 on both axes.
constexpr int lens_cells = 20;

view_colour with_alpha(const math::vector<3, double>& rgb, double alpha) { return {rgb[0], rgb[1], rgb[2], alpha}; }

// Pops both matrices a drawing step pushed.
void pop_view_matrices() {
  // Expects one push on each stack and leaves GL_MODELVIEW as the current matrix mode.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// The viewport's pixels copied into an RGB rectangle texture, the viewport
// then filled black.
gl::texture_rectangle copy_viewport_and_clear() {
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  gl::texture_rectangle copy;
  // A viewport with a zero side still gets a texture of at least one texel, so the allocation has
  // a valid size.
  copy.allocate(std::max(1, viewport[2]), std::max(1, viewport[3]), GL_RGB8);
  copy.bind();
  glCopyTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, viewport[0], viewport[1], viewport[2], viewport[3]);
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  GLfloat clear_colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // The clear colour is global GL state, so it is read here and put back after the black clear;
  // otherwise later clears would turn black as well.
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_colour);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(clear_colour[0], clear_colour[1], clear_colour[2], clear_colour[3]);
  return copy;
}

// Compares the type itself, whereas render_camera_view uses is_type_of to let the derived kinds
// through. This picks out the plain virtual camera among them.
bool is_exact_virtual_camera(const primitive& p) { return p.type() == virtual_camera_type; }

// While the calibration display is on, a projector's preview shows only the
// projector being calibrated; when the display chosen is no projector (none,
// a camera, an LED processor, an id the scene no longer holds), every
// projector whose calibration view is on shows.
bool is_left_out_of_calibration_display(const sg_ui& editor, const primitive& p) {
  // Anything but a projector is never left out. With projector 7 chosen only projector 7 shows;
  // with -1 or the id of a camera chosen, the answer rests on each projector's own calib_view.
  const auto* device = dynamic_cast<const projector*>(&p);
  if (device == nullptr) return false;
  const std::int32_t chosen = editor.selected_calibration_display_id;
  const primitive* display = chosen != -1 && editor.sg_ != nullptr ? editor.sg_->get_primitive(chosen) : nullptr;
  if (display != nullptr && display->type() == projector_type) return display != &p;
  return !device->calib_view;
}

// The ids of the primitives a device's view draws: the key's fixture preset
// list when it has one, else the view's; the scene's objects when empty.
std::vector<primitive*> primitives_seen(scene_graph& scene, projector_animation_key& key, view_control& view,
                                        bool offscreen) {
  const bool preset = key.get_fix_data(key.cur_fd) != nullptr;
  const std::vector<std::int32_t> ids = preset ? key.get_visibility_ids(true) : view.get_visibility_ids(true);
  std::vector<primitive*> seen = ids.empty() ? scene.get_object_primitives() : scene.get_primitives(ids);
  // Offscreen views drop null entries and primitives with a running automation. On screen both
  // stay in the list, which is why switch_blockers tests for null itself.
  if (offscreen) std::erase_if(seen, [](const primitive* p) { return p == nullptr || p->has_active_automation(); });
  return seen;
}

// Switches the objects that the fixture data lists as blockers to blend
// mode 3 and remembers every object's own mode.
std::map<object*, std::uint32_t> switch_blockers(const std::vector<primitive*>& seen, const fix_data& in_use) {
  // The modes are changed on the scene's own objects, not on copies, so the caller must write the
  // returned map back after drawing. Objects that aren't blockers are kept too, and get the same
  // value back.
  std::map<object*, std::uint32_t> kept;
  for (primitive* p : seen) {
    auto* o = p != nullptr && p->type() == default_object_type ? dynamic_cast<object*>(p) : nullptr;
    if (o == nullptr) continue;
    kept[o] = o->blend_mode;
    for (const visibility_entry& entry : in_use.visibility_list)
      if (entry.id == o->get_id() && entry.blocker) o->blend_mode = blending_blocker;
  }
  return kept;
}

// The common starting values for both scene paths. Each caller overwrites what differs, such as
// size, aspect ratio, background and, in calibration or previews, the colours, so a value changed
// here may not reach every view.
sg_render_options camera_view_options(const sg_ui& editor, double alpha) {
  sg_render_options o;
  o.task_mode = editor.task_mode;
  o.rendering_mode = editor.rendering_mode;
  o.manipulator_mode = editor.sg_tm;
  o.transformation_reference = editor.transformation_reference;
  o.study_mode = 1;
  o.lux_min = 10;
  o.lux_max = 500;
  o.view_flip = 0;
  o.view_rotation = 0;
  o.point_size_3d = 5.0;
  o.point_size_2d = 5.0;
  o.line_width = 1.0;
  o.view_scale = 1.0;
  o.opacity = alpha;
  o.background_color = {0.2, 0.2, 0.2, 1.0};
  o.highlight_color = {0.7, 0.7, 0.7, 1.0};
  o.selected_color = {0.5, 0.5, 0.5, 1.0};
  o.default_color = {0.35, 0.35, 0.35, 1.0};
  o.reference_color = {0.5, 0.5, 0.0, 1.0};
  o.visible_color = {0.0, 0.0, 1.0, 1.0};
  o.tool_color = {0.0, 1.0, 0.0, 1.0};
  o.tool_highlight_color = {1.0, 1.0, 1.0, 1.0};
  return o;
}

void draw_quad_outline(double x0, double y0, double x1, double y1) {
  glBegin(GL_LINE_LOOP);
  glVertex2d(x0, y0);
  glVertex2d(x1, y0);
  glVertex2d(x1, y1);
  glVertex2d(x0, y1);
  glEnd();
}

// The auto-calibration's displays; true when the view stops there.
bool draw_auto_calibration(primitive& p) {
  auto& service = *singleton<calibration::structured_light_auto_calibration>::get_instance();
  if (p.type() == camera_type) {
    // A camera knows just this one display: when it is off, the function returns at once and the
    // pattern branches below are not reached.
    if (!service.is_camera_display_on()) return false;
    service.draw_camera_display();
    return true;
  }
  const auto* device = dynamic_cast<const virtual_camera*>(&p);
  // A primitive that is no virtual camera passes a resolution of 0 by 0.
  const std::pair<int, int> resolution = device != nullptr ? device->get_projector_resolution() : std::pair{0, 0};
  const bool busy = service.is_busy();
  if (busy || service.get_pattern_state() || service.is_show_focus_grid()) {
    service.draw_pattern(p.get_id(), resolution.first, resolution.second);
    // A pattern state alone draws the pattern and returns false, so the view carries on after it.
    // A busy service or the focus grid makes this the whole picture.
    return busy || service.is_show_focus_grid();
  }
  if (!service.is_pattern_preview_on()) return false;
  service.draw_pattern_preview(resolution.first, resolution.second);
  return true;
}

// A projector's blend mask as grey; true when drawn.
bool draw_blend_mask(sg_ui& editor, primitive& p) {
  if (p.type() != projector_type || editor.sg_ == nullptr) return false;
  auto& device = static_cast<projector&>(p);
  const blending::blending_interface& blending = editor.sg_->get_scene_presets().get_blending();
  // The mask shows only with blending on, a valid mask texture, the debug display on and a
  // blending type other than the preview one. If one of these fails, the function returns before
  // drawing and the normal view follows.
  if (!blending.options.enable_blending || !device.mask_texture.is_valid() ||
      blending.options.blending_type == preview_blending_state || !blending.options.show_blending_debug)
    return false;
  glClear(GL_DEPTH_BUFFER_BIT);
  glColor4d(1.0, 1.0, 1.0, 1.0);
  gl::cg::fragment_program& grey = display_float_tex_program();
  grey.bind();
  grey.set_texture_parameter(0, device.mask_texture.get_id());
  device.mask_texture.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
  grey.unbind();
  return true;
}

void render_virtual_camera(sg_ui& editor, virtual_camera& camera, bool camera_image, double alpha) {
  scene_graph& scene = *editor.sg_;
  view_control& view = camera.get_current_view_control();
  sg_render_options o = camera_view_options(editor, alpha);
  o.show_grid = editor.show_grid;
  o.show_axis = editor.show_axis;
  o.show_calibration_tools = editor.task_mode == sg_render_options::calibration;
  o.projector_output = view.use_custom_matrix;
  // With a device picture already in the viewport the background must stay off, or it would paint
  // over the picture.
  o.draw_background = !camera_image;
  o.width = editor.width;
  o.height = editor.height;
  o.aspect_ratio = view.view_aspect_ratio;
  // The last four arguments are null here; render_device_views passes the mask, the blending curve
  // and the output cache with its info in their place.
  scene.sg_renderer_.render_primitives(scene.get_primitive_list(), scene.primary_manipulator_,
                                       scene.secondary_manipulator_, &camera, &camera,
                                       camera.get_parent_world_matrix(), view, o, nullptr, nullptr, nullptr, nullptr);
}

// The scene through every view of the device's state key.
void render_device_views(sg_ui& editor, virtual_camera& device, projector_animation_key& key, int width, int height,
                         bool preview, bool show_warp_points, bool camera_image, double alpha, bool offscreen) {
  scene_graph& scene = *editor.sg_;
  const calibration_display_options& cdo = editor.cdo;
  auto* as_projector = dynamic_cast<projector*>(&device);
  const bool is_projector = device.type() == projector_type;
  const blending::blending_interface& blending = scene.get_scene_presets().get_blending();
  const bool blending_on = blending.options.enable_blending;
  const blending::blending_cache_info cache_info = blending.get_output_cache_info();
  // The projector's blending parameters shape its share of the overlap.
  const blending::blending_parameters_data* parameters =
      is_projector ? scene.get_scene_presets().get_blending_parameters(device.get_id()) : nullptr;
  // A device that is no projector, or a projector without stored parameters, gets
  // default-constructed settings, so the renderer receives a valid pointer either way.
  const blending::blend_settings curve = parameters != nullptr ? parameters->output_curve() : blending::blend_settings{};
  const bool warped = key.get_twister().is_active();
  // A preview takes on the calibration look only while the calibration display is enabled; the
  // on-screen view takes it on whenever the editor is in the calibration task.
  const bool in_calibration = editor.task_mode == sg_render_options::calibration && (!preview || cdo.enable);
  for (int v = 0; v < key.get_view_count(); ++v) {
    view_control& view = *key.get_view(v);
    const std::vector<primitive*> seen = primitives_seen(scene, key, view, offscreen);
    const fix_data* preset = key.get_fix_data(key.cur_fd);
    // The blockers come from the same source as the visible ids: the key's preset when it has one,
    // else this view's own fixture data.
    const std::map<object*, std::uint32_t> kept = switch_blockers(seen, preset != nullptr ? *preset : view.get_fix_data());

    sg_render_options o = camera_view_options(editor, alpha);
    const bool calibration_task = editor.task_mode == sg_render_options::calibration;
    o.show_grid = !calibration_task && editor.show_grid;
    o.show_axis = !calibration_task && editor.show_axis;
    o.show_calibration_tools = true;
    o.projector_output = true;
    o.display_lines = calibration_task && cdo.display_calib_line;
    o.display_cross = calibration_task && cdo.display_calib_cross;
    o.silent_calibration = cdo.silent_calibration;
    // Just the first view may paint the background. With two views, a background from the second
    // would cover what the first has drawn.
    o.draw_background = v == 0 && !camera_image;
    o.blending_enabled = is_projector && blending_on;
    o.task_mode = !preview || cdo.enable ? editor.task_mode : 0;
    // A warped device isn't turned here, because the picture still has to pass through the mesh.
    // In the calibration task draw_warp_output applies the flip, rotation and zoom to the mesh
    // instead, and doing it in both places would turn the picture twice.
    if (!preview && !warped && as_projector != nullptr) {
      o.view_flip = as_projector->view_flip;
      o.view_rotation = as_projector->view_rotation;
    }
    o.aspect_ratio = view.view_aspect_ratio;
    o.point_size_3d = cdo.p3d_size;
    o.point_size_2d = cdo.p2d_size;
    o.line_width = cdo.line_width;
    o.width = width;
    o.height = height;
    if (in_calibration) {
      if (!preview && !warped) o.view_scale = cdo.window_zoom;
      o.selected_color = o.reference_color = o.visible_color = with_alpha(cdo.mesh_color, alpha);
      // The calibration background colour appears only together with the warp points and not in
      // silent calibration; otherwise the view stays black around the mesh.
      o.background_color = show_warp_points && !cdo.silent_calibration ? with_alpha(cdo.bg_color, 1.0)
                                                                       : view_colour{0.0, 0.0, 0.0, 1.0};
      o.tool_color = with_alpha(cdo.cross_color, 1.0);
      o.tool_highlight_color = with_alpha(cdo.sel_cross_color, 1.0);
      o.rendering_mode = cdo.display_grid || cdo.silent_calibration ? sg_render_options::texture
                                                                     : sg_render_options::wireframe;
    } else if (preview) {
      // A preview outside the calibration display is plain output: black behind, white as the
      // drawing colour, textures on, and no grid, axis, manipulator or calibration tools.
      o.background_color = {0.0, 0.0, 0.0, 1.0};
      o.selected_color = o.reference_color = o.visible_color = {1.0, 1.0, 1.0, 1.0};
      o.show_grid = o.show_axis = o.show_manipulator = o.show_calibration_tools = false;
      o.rendering_mode = sg_render_options::texture;
    }
    const gl::texture_rectangle* mask =
        as_projector != nullptr && as_projector->mask_texture.is_valid() ? &as_projector->mask_texture : nullptr;
    // The depth maps are the scene's, whichever view comes first after they
    // were asked for: the objects a device sees hold no projector, and taken
    // as the projectors they would leave the maps empty (every view drawn in
    // projection or shadows lit by none).
    if (scene.sg_renderer_.get_depth_renderer().is_update_needed()) {
      const std::vector<primitive*> everything = scene.get_primitive_list();
      scene.sg_renderer_.update_depth_maps(
          everything, everything,
          scene.sg_renderer_.get_all_projectors() && o.rendering_mode == sg_render_options::shadows);
    }
    scene.sg_renderer_.render_primitives(seen, scene.primary_manipulator_, scene.secondary_manipulator_, &device,
                                         &device, device.get_parent_world_matrix(), view, o, mask, &curve,
                                         &blending.get_output_cache(), &cache_info);
    // Has to run before the next pass of the loop. Otherwise switch_blockers would record the
    // blocker mode as an object's own mode, and the object would stay a blocker after the last
    // view.
    for (const auto& [o_p, mode] : kept) o_p->blend_mode = mode;
  }
}

}  // namespace

math::matrix<4, 4, double>& get_view_orientation_matrix(sg_ui& /*editor*/, math::matrix<4, 4, double>& out,
                                                        int view_flip, int view_rotation, double scale) {
  // The scale touches x and y and leaves depth alone. The result is written to out, and the
  // returned reference is that same matrix.
  view_matrix scaled = view_matrix::identity();
  if (scale != 1.0) scaled = view_matrix::scaling(scale, scale, 1.0);
  view_matrix turn = view_matrix::identity();
  // Rotation counts quarter turns and wins over the flip, which is looked at only when the
  // rotation lies outside 1 to 3. For rotation 1 the angle is 90 degrees and (1,0) becomes (0,1).
  // Flip 4 mirrors x, flip 5 mirrors y, and other values leave the view as it is.
  if (view_rotation >= 1 && view_rotation <= 3) {
    const double a = view_rotation * view_pi / 2.0;
    turn = view_matrix::identity();
    turn(0, 0) = std::cos(a);
    turn(0, 1) = -std::sin(a);
    turn(1, 0) = std::sin(a);
    turn(1, 1) = std::cos(a);
  } else if (view_flip == 4) {
    turn = view_matrix::scaling(-1.0, 1.0, 1.0);
  } else if (view_flip == 5) {
    turn = view_matrix::scaling(1.0, -1.0, 1.0);
  }
  out = turn * scaled;
  return out;
}

bool draw_linked_camera_image(sg_ui& editor, primitive* p) {
  if (p == nullptr) return false;
  const std::int32_t kind = p->type();
  if (kind != virtual_camera_type && kind != camera_type && kind != moving_light_type) return false;
  auto* camera = dynamic_cast<virtual_camera*>(p);
  // An id of -1 means that no device is linked. Each false from this function comes before
  // anything is drawn, and the caller then lets the scene paint its own background.
  if (camera == nullptr || camera->linked_camera_data_id == -1) return false;
  input_device::input_device_manager& devices = input_device::input_device_manager::instance();
  const std::shared_ptr<input_device::input_device> device = devices.get_input_device(camera->linked_camera_data_id);
  gl::texture_rectangle image = devices.get_input_texture(camera->linked_camera_data_id);
  if (!image.is_valid()) return false;
  if (input_device::optitrack_input_device* tracker = input_device::as_optitrack_input_device(device.get());
      tracker != nullptr && tracker->get_camera_settings().mode == no_picture_video_mode)
    return false;

  const bool calibration_task = editor.task_mode == sg_render_options::calibration;
  const double s = calibration_task ? editor.cdo.window_zoom : 1.0;
  // Centres the zoomed picture: a zoom of 0.8 gives an offset of 0.1, so it spans 0.1 to 0.9 on
  // both axes.
  const double offset = calibration_task ? (1.0 - s) / 2.0 : 0.0;
  const gl::state_keeper colour(gl::graphic_state::current_color);
  glColor4d(1.0, 1.0, 1.0, 1.0);
  image.draw(static_cast<float>(offset), static_cast<float>(offset), static_cast<float>(s), static_cast<float>(s),
             true, false, false);
  // Resets depth after the picture so that it acts as a backdrop and can't hide the scene drawn
  // next.
  glClear(GL_DEPTH_BUFFER_BIT);

  if (editor.cdo.display_zoom) {
    // The calibration's current pixel, else a moving light's centre.
    math::vector<3, double> pixel{-1.0, -1.0, 1.0};
    bool found = false;
    projector_animation_key* key = p->get_current_projector_key();
    // A calibration pixel takes precedence, even for a moving light; the centre is used only when
    // the current view has no pixels or there is no view.
    if (view_control* view = key != nullptr ? key->get_current_view() : nullptr;
        view != nullptr && !view->get_calib_interface().pixels.empty()) {
      pixel = view->get_calib_interface().get_current_pixel();
      found = true;
    } else if (kind == moving_light_type) {
      pixel = {0.5, 0.5, 1.0};
      found = true;
    }
    const bool inside = pixel.x() > 0.0 && pixel.x() < 1.0 && pixel.y() > 0.0 && pixel.y() < 1.0;
    // A calibration pixel on or beyond the border gets no magnifier, except for a moving light,
    // where it is drawn regardless.
    if (found && (kind == moving_light_type || inside)) {
      // Pixel y counts from the top while the view's y counts upwards, hence the subtraction. A
      // pixel y of 0.25 with no offset gives a qy of 0.75.
      const double qx = pixel.x() + offset, qy = 1.0 - (pixel.y() + offset);
      const double w = image.get_width(), h = image.get_height();
      const bool flipped = image.get_flip();
      const double t = flipped ? 1.0 - qy : qy;
      const double sx = qx * w, sy = t * h;
      // The patch reaches 2% of the picture to each side and is shown 10% to each side, so it
      // appears five times larger at zoom 1. Rectangle textures take texel coordinates: a width of
      // 640 gives a dx of 12.8. The sign of dy follows the picture's row order, so a flipped
      // picture isn't shown upside down.
      const double dx = 0.02 * w, dy = (flipped ? -0.02 : 0.02) * h;
      const gl::unit_view unit;
      glEnable(GL_TEXTURE_RECTANGLE);
      image.bind();
      glBegin(GL_TRIANGLE_STRIP);
      glTexCoord2d(sx - dx, sy - dy);
      glVertex2d(qx - 0.1, qy - 0.1);
      glTexCoord2d(sx + dx, sy - dy);
      glVertex2d(qx + 0.1, qy - 0.1);
      glTexCoord2d(sx - dx, sy + dy);
      glVertex2d(qx - 0.1, qy + 0.1);
      glTexCoord2d(sx + dx, sy + dy);
      glVertex2d(qx + 0.1, qy + 0.1);
      glEnd();
      glBindTexture(GL_TEXTURE_RECTANGLE, 0);
      glDisable(GL_TEXTURE_RECTANGLE);
      glColor4d(1.0, 0.0, 0.0, 1.0);
      draw_quad_outline(qx - 0.1, qy - 0.1, qx + 0.1, qy + 0.1);
    }
  }
  // A moving light gets a green cross through the middle of the view, whether or not the magnifier
  // is on.
  if (kind == moving_light_type) {
    const gl::unit_view unit;
    glColor4d(0.0, 1.0, 0.0, 1.0);
    glBegin(GL_LINES);
    glVertex2d(0.0, 0.5);
    glVertex2d(1.0, 0.5);
    glVertex2d(0.5, 0.0);
    glVertex2d(0.5, 1.0);
    glEnd();
  }
  return true;
}

void draw_camera_tracking_overlay(sg_ui& /*editor*/, primitive* camera, int width, int height, double alpha) {
  auto* linked = camera != nullptr && camera->type() == camera_type ? dynamic_cast<virtual_camera*>(camera) : nullptr;
  if (linked == nullptr) return;
  const std::shared_ptr<input_device::input_device> device =
      input_device::input_device_manager::instance().get_input_device(linked->linked_camera_data_id);
  // The returns up to here come before the matrices are pushed, so pop_view_matrices at the end
  // always meets its two pushes.
  if (device == nullptr) return;
  input_device::optitrack_input_device* tracker = input_device::as_optitrack_input_device(device.get());
  const gl::state_keeper depth(gl::graphic_state::depth_test);
  const gl::state_keeper point_size(gl::graphic_state::point_size);
  const gl::state_keeper colour(gl::graphic_state::current_color);
  glDisable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Puts the origin at the top left with y growing downwards, one unit per pixel of the given
  // width and height.
  glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  const bool flipped = device->is_image_flipped();
  const auto to_pixels = [&](double x, double y) {
    // Positions are fractions of the picture. With a height of 400, a y of 0.25 lands at 300, or
    // at 100 when the device's picture is flipped.
    return std::array<double, 2>{x * width, (flipped ? y : 1.0 - y) * height};
  };
  glPointSize(4.0f);
  if (tracker != nullptr) {
    glColor4d(0.0, 1.0, 0.0, alpha);
    glBegin(GL_POINTS);
    for (const math::vector<2, double>& m : tracker->get_marker_positions()) {
      const std::array<double, 2> at = to_pixels(m.x(), m.y());
      glVertex2d(at[0], at[1]);
    }
    glEnd();
  }
  // A tracking camera's blobs are the lights its tracker identified.
  std::vector<input_device::detected_blob> blobs;
  if (tracker != nullptr) {
    // The tracker's lights are copied into the blob form, so the drawing below serves both kinds
    // of device. A device that is no tracker supplies its blobs directly.
    for (const vision::light_tracker& light : tracker->get_tracked_objects(false))
      blobs.push_back({light.pos[0], light.pos[1], light.val, light.id});
  } else {
    blobs = device->get_blobs();
  }
  glColor4d(1.0, 0.0, 0.0, alpha);
  glBegin(GL_POINTS);
  for (const input_device::detected_blob& b : blobs) {
    const std::array<double, 2> at = to_pixels(b.x, b.y);
    glVertex2d(at[0], at[1]);
  }
  glEnd();
  font_manager& fonts = *singleton<font_manager>::get_instance();
  for (std::size_t i = 0; i < blobs.size(); ++i) {
    const input_device::detected_blob& b = blobs[i];
    const std::array<double, 2> at = to_pixels(b.x, b.y);
    const double x = at[0], y = at[1];
    glColor4d(0.0, 0.0, 1.0, alpha);
    draw_quad_outline(x + 5.0, y - 15.0, x + 45.0, y - 9.0);
    glColor4d(0.0, 1.0, 0.0, alpha);
    // The level bar sits one pixel inside its 40 by 6 outline. Level 1 fills 38 pixels, from x + 6
    // to x + 44, and level 0.5 fills 18.
    glRectd(x + 6.0, y - 14.0, x + 6.0 + (40.0 * b.level - 2.0), y - 10.0);
    if (tracker != nullptr) {
      // The circle's radius is the light level as a share of the view width: 0.1 in a view 640
      // wide gives 64 pixels. Twenty points, 18 degrees apart, close the loop.
      const double radius = tracker->get_light_level(b.id) * width;
      glColor4d(0.0, 0.0, 1.0, alpha);
      glBegin(GL_LINE_LOOP);
      for (int k = 0; k < 20; ++k) {
        const double a = k * 2.0 * view_pi / 20.0;
        glVertex2d(x + radius * std::cos(a), y + radius * std::sin(a));
      }
      glEnd();
    }
    glColor4d(1.0, 1.0, 1.0, alpha);
    fonts.create_text(std::to_string(b.id), static_cast<float>(x + 10.0), static_cast<float>(y + 14.0),
                      gl::font_style("tahoma", 18), 6);
  }
  pop_view_matrices();
}

void draw_lens_distortion(sg_ui& /*editor*/, view_control& view) {
  const calibration::calibration_3d_interface& calibration = view.get_calib_interface();
  const gl::state_keeper depth(gl::graphic_state::depth_test);
  const gl::state_keeper colour(gl::graphic_state::current_color);
  glDisable(GL_DEPTH_TEST);
  // The pixels must be taken before anything is redrawn, since the grid below is filled from this
  // copy and covers the same viewport.
  gl::texture_rectangle copy = copy_viewport_and_clear();
  const double w = copy.get_width(), h = copy.get_height();
  const gl::unit_view unit;
  glColor4d(1.0, 1.0, 1.0, 1.0);
  glEnable(GL_TEXTURE_RECTANGLE);
  copy.bind();
  const double step = 1.0 / lens_cells;
  for (int j = 0; j < lens_cells; ++j) {
    glBegin(GL_TRIANGLE_STRIP);
    // Running to lens_cells inclusive gives 21 columns of points for 20 cells; stopping one short
    // would leave the right-hand cells undrawn.
    for (int i = 0; i <= lens_cells; ++i)
      for (const int row : {j + 1, j}) {
        const double x = i * step, y = row * step;
        // The grid stays regular and the lookup bends: each point asks where in the undistorted
        // copy its colour lies. Between grid points the lookup is interpolated, so more cells
        // follow a strong distortion more closely.
        const math::vector<2, double> d = calibration.distort_pixel({x, y});
        // The calibration counts y from the top, but the copied rows start at the bottom, so both
        // the lookup and the vertex turn y over. A row at y = 0.25 is drawn at 0.75; if its
        // distorted y is 0.26, it samples at 0.74 of the height.
        glTexCoord2d(d.x() * w, (1.0 - d.y()) * h);
        glVertex2d(x, 1.0 - y);
      }
    glEnd();
  }
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  glDisable(GL_TEXTURE_RECTANGLE);
}

void draw_warp_output(sg_ui& editor, gl::splines::warp& warp, bool show_points, const math::matrix<4, 4, double>& orientation) {
  const gl::state_keeper point_size(gl::graphic_state::point_size);
  const gl::state_keeper colour(gl::graphic_state::current_color);
  gl::texture_rectangle copy = copy_viewport_and_clear();
  glPointSize(static_cast<float>(2.0 * editor.cdo.p2d_size));
  // Point smoothing is remembered by hand and switched off at the end only if it was off on entry.
  const GLboolean smooth = glIsEnabled(GL_POINT_SMOOTH);
  glEnable(GL_POINT_SMOOTH);
  // OpenGL loads matrices by column, so the row-major orientation is transposed once and used for
  // both the mesh and its points.
  const view_matrix columns = orientation.transpose();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  // The mesh brings its own map of 0..1 onto the view.
  glLoadMatrixd(columns.data());
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glColor4d(1.0, 1.0, 1.0, 1.0);
  copy.set_texture_matrix(true);
  copy.enable();
  copy.bind();
  warp.draw_mesh(1.0f);
  copy.disable();
  copy.reset_texture_matrix();
  pop_view_matrices();
  if (show_points) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, 1.0, 0.0, 1.0, 0.0, 1.0);
    // The points live in 0..1, so they are moved to the origin, turned and moved back; read the
    // calls from the bottom up. A quarter turn takes (1,0.5) to (0.5,1). Without the two moves the
    // points would swing around the lower left corner and leave the mesh.
    glTranslated(0.5, 0.5, 0.0);
    glMultMatrixd(columns.data());
    glTranslated(-0.5, -0.5, 0.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    warp.draw(1.0f, false);
    pop_view_matrices();
  }
  if (smooth == GL_FALSE) glDisable(GL_POINT_SMOOTH);
}

void render_camera_view(sg_ui& editor, primitive* p, int width, int height, bool preview, bool show_warp_points,
                        double alpha, bool offscreen) {
  if (p == nullptr || editor.sg_ == nullptr) return;
  const calibration_display_options& cdo = editor.cdo;
  const bool calibration_task = editor.task_mode == sg_render_options::calibration;
  // Only previews shown during the calibration display are held back; the on-screen view of the
  // same projector still draws.
  if (preview && calibration_task && cdo.enable && is_left_out_of_calibration_display(editor, *p)) return;
  const gl::state_keeper colour(gl::graphic_state::current_color);
  if (!p->is_type_of(virtual_camera_type)) {
    glColor4d(1.0, 1.0, 1.0, alpha);
    if (editor.preview_mode != 0) return;
    const gl::texture_rectangle& texture = p->get_texture();
    // The editor takes over the proportions of an object's texture. The height test avoids a
    // division by zero and leaves the former ratio in place.
    if (p->type() == default_object_type && texture.get_height() != 0)
      editor.view_aspect = static_cast<double>(texture.get_width()) / texture.get_height();
    glClear(GL_DEPTH_BUFFER_BIT);
    if (texture.is_valid()) const_cast<gl::texture_rectangle&>(texture).draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
    return;
  }
  auto* camera = dynamic_cast<virtual_camera*>(p);
  if (camera == nullptr) return;
  if (!preview) {
    const view_control& current = camera->get_current_view_control();
    double a = current.view_aspect_ratio;
    // A portrait view swaps its sides: 16:9, about 1.78, becomes 0.5625. A zero ratio isn't
    // inverted, and the test below then ignores it.
    if (current.portrait_mode && a != 0.0) a = 1.0 / a;
    const double editor_ratio = editor.height < 1 ? 0.0 : static_cast<double>(editor.width) / editor.height;
    if (a > 0.0 && a != editor_ratio) editor.view_aspect = a;
  }
  // Offscreen previews skip the auto-calibration displays, so patterns appear only in on-screen
  // views.
  if (!offscreen && draw_auto_calibration(*p)) return;
  if (draw_blend_mask(editor, *p)) return;
  const bool camera_image = draw_linked_camera_image(editor, p);
  // A plain virtual camera is finished after its scene; the lens, warp and tracking steps below
  // apply to the derived kinds alone.
  if (is_exact_virtual_camera(*p)) {
    render_virtual_camera(editor, *camera, camera_image, alpha);
    return;
  }
  const std::int32_t kind = p->type();
  // A camera draws the scene only with camera_projection_display on. Otherwise it shows the device
  // picture, if there is one, with the tracking overlay.
  const bool draws_views =
      kind == projector_type || kind == moving_light_type || (kind == camera_type && editor.camera_projection_display);
  projector_animation_key* key = p->get_current_projector_key();
  if (draws_views && key != nullptr)
    render_device_views(editor, *camera, *key, width, height, preview, show_warp_points, camera_image, alpha,
                        offscreen);
  view_control& current = camera->get_current_view_control();
  // Distortion comes before the warp because draw_warp_output copies the viewport as it finds it;
  // swapped, the lens would bend the warped mesh instead of the picture on it.
  if (current.get_calib_interface().has_lens_distortion()) draw_lens_distortion(editor, current);
  if (key != nullptr && key->get_twister().is_active()) {
    view_matrix orientation = view_matrix::identity();
    auto* device = dynamic_cast<projector*>(p);
    // Only a projector's on-screen view in the calibration task is turned and zoomed here,
    // matching the values that render_device_views withholds from warped views. In the remaining
    // cases the identity leaves the mesh in place.
    if (calibration_task && !preview && device != nullptr)
      get_view_orientation_matrix(editor, orientation, device->view_flip, device->view_rotation, cdo.window_zoom);
    const bool points = show_warp_points && (cdo.enable || (calibration_task && !preview));
    draw_warp_output(editor, key->get_twister(), points, orientation);
  }
  // Comes last, so that neither pass copies and bends the markers and labels.
  if (kind == camera_type) draw_camera_tracking_overlay(editor, p, width, height, alpha);
}

}  // namespace oxel::sg
