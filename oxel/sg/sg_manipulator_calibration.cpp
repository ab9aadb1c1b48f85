// The calibration overlays of the editor's second manipulator: a device's
// calibration points in the scene and its 2D tools over its own view.
#include <GL/glew.h>

#include <vector>

#include "oxel/gl/engine.h"
#include "oxel/gl/gl_vertex.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/rate_limited_assert.h"
#include "oxel/sg/object_manipulator.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

using calibration_point = math::vector<3, double>;

gl::engine& overlay_engine() { return *singleton<gl::engine>::get_instance(); }

// The device's calibration and the reference primitive its current view
// names; null when the device is no camera or the reference is gone.
virtual_camera* overlay_device(primitive* device) {
  if (device == nullptr || !device->is_type_of(virtual_camera_type)) return nullptr;
  return dynamic_cast<virtual_camera*>(device);
}

// Looks up the primitive whose id the device's current view holds. Both overlays draw nothing when
// this gives null.
primitive* overlay_reference(scene_graph* scene, virtual_camera& device) {
  if (scene == nullptr) return nullptr;
  return scene->get_primitive(device.get_current_view_control().get_prim_ref_id());
}

// Draws through a vertex array that lives for this call. The mapped buffer has to be unmapped
// before the draw, and an empty list or a failed allocation or mapping draws nothing.
void draw_point_array(const std::vector<gl::vertex_c4f_v3f>& points) {
  if (points.empty()) return;
  gl::gl_vertex_array<gl::vertex_c4f_v3f> array;
  if (!array.allocate(static_cast<std::uint32_t>(points.size()), GL_DYNAMIC_DRAW)) return;
  gl::vertex_c4f_v3f* out = array.map_buffer();
  if (out == nullptr) return;
  std::copy(points.begin(), points.end(), out);
  array.unmap_buffer();
  array.draw_arrays(GL_POINTS, 0, array.get_size());
}

gl::vertex_c4f_v3f coloured_point(const calibration_point& p, float r, float g, float b) {
  return {r, g, b, 0.7f, static_cast<float>(p.x()), static_cast<float>(p.y()), static_cast<float>(p.z())};
}

}  // namespace

// Draws the points in two passes, first the full list and then the active ones enlarged, and adds
// the reference model's vertices while ctrl and shift are held.
void object_manipulator::draw_3d_calibration_points(primitive* device) {
  virtual_camera* camera = overlay_device(device);
  if (camera == nullptr) return;
  // The matrices and viewport are stored before the reference is looked up, so they are refreshed
  // even when there is no reference to draw for. The gizmo's to_screen projects with these same
  // members.
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  primitive* reference = overlay_reference(scene_, *camera);
  if (reference == nullptr) return;
  gl::engine& engine = overlay_engine();
  // Clearing depth here keeps what was drawn earlier from hiding the points.
  engine.clear_depth();
  const calibration::calibration_3d_interface& calibration = camera->get_current_view_control().get_calib_interface();
  const std::vector<calibration_point> points = calibration.get_points_3d(true);
  const std::vector<bool>& active = calibration.get_is_active();
  const int current = calibration.current_point;
  // The flags may be fewer than the points; a point without a flag counts as inactive.
  const auto is_active = [&](std::size_t i) { return i < active.size() && active[i]; };

  std::vector<gl::vertex_c4f_v3f> all;
  std::vector<gl::vertex_c4f_v3f> active_only;
  for (std::size_t i = 0; i < points.size(); ++i) {
    // White for the current point wins over blue for active and green for the rest. With flags 1,
    // 0, 1 and current 2, the points come out blue, green and white, and the second pass holds the
    // first and the third.
    const bool is_current = static_cast<int>(i) == current;
    if (is_current) all.push_back(coloured_point(points[i], 1.0f, 1.0f, 1.0f));
    else if (is_active(i)) all.push_back(coloured_point(points[i], 0.0f, 0.0f, 1.0f));
    else all.push_back(coloured_point(points[i], 0.0f, 1.0f, 0.0f));
    if (is_active(i))
      active_only.push_back(is_current ? coloured_point(points[i], 1.0f, 1.0f, 1.0f)
                                       : coloured_point(points[i], 0.0f, 0.0f, 1.0f));
  }
  draw_point_array(all);
  {
    // The active points again, larger and through the model.
    const gl::state_keeper point_size(gl::graphic_state::point_size);
    const gl::state_keeper depth(gl::graphic_state::depth_test);
    engine.set_point_size(2.0f * engine.get_point_size());
    // Without the depth test the enlarged points show through whatever lies in front of them.
    engine.enable_depth_test(false);
    draw_point_array(active_only);
  }
  if (is_ctrl_held() && is_shift_held()) {
    // The reference model's vertices over everything.
    const gl::state_keeper blend(gl::graphic_state::blend);
    const gl::state_keeper blend_src(gl::graphic_state::blend_src);
    const gl::state_keeper blend_dst(gl::graphic_state::blend_dst);
    const gl::state_keeper colour(gl::graphic_state::current_color);
    engine.clear_depth();
    engine.enable_blend(true);
    // The factors add the source to what is there: opaque red over a grey of 0.3 gives (1.0, 0.3,
    // 0.3) after clamping, so the model stays visible beneath.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    engine.set_color(1.0f, 0.0f, 0.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Fixed-function matrix calls compose so that the last one acts on the vertices first, which
    // makes the order of these three matter.
    reference->gl_apply_poses();
    reference->gl_apply_freeze();
    reference->gl_apply_scale_freeze();
    reference->draw_model();
    glPopMatrix();
  }
}

// Draws in a unit square laid over the view, in layers: the frame, the crosses, the guide lines
// through the current point, then the dots. Points whose flag is false are skipped in the layers
// that draw points.
void object_manipulator::draw_2d_calibration_tools(primitive* device, bool highlight_current, bool display_lines,
                                                   bool display_cross, double cross_size, double line_width,
                                                   double zoom, int view_flip, int view_rotation,
                                                   const std::array<double, 4>& point_colour,
                                                   const std::array<double, 4>& highlight_colour, double alpha) {
  virtual_camera* camera = overlay_device(device);
  if (camera == nullptr || overlay_reference(scene_, *camera) == nullptr) return;
  // A selected device highlights its current point even when the caller did not ask for it.
  const bool highlight = highlight_current || device->sel;
  const calibration::calibration_3d_interface& calibration = camera->get_current_view_control().get_calib_interface();
  const std::vector<calibration_point> pixels = calibration.pixels;
  const std::vector<bool> valid_pixels = calibration.get_is_active();
  const int current = calibration.current_point;
  // The lambdas below index the flags with pixel indices and do no range check, so equal sizes are
  // a precondition for the rest of the method.
  if (pixels.size() != valid_pixels.size()) {
    OXEL_ASSERT_RATE_LIMITED(pixels.size() == valid_pixels.size(),
                             "Calibration points size incoherence. skipping "
                             "object_manipulator::draw_2d_calibration_tools");
    return;
  }

  const gl::state_keeper point_size(gl::graphic_state::point_size);
  const gl::state_keeper line_width_kept(gl::graphic_state::line_width);
  const gl::state_keeper texture_2d(gl::graphic_state::texture_2d);
  const gl::state_keeper line_smooth(gl::graphic_state::line_smooth);
  const gl::state_keeper point_smooth(gl::graphic_state::point_smooth);
  gl::engine& engine = overlay_engine();
  engine.enable_texture_2d(false);
  engine.set_point_size(7.0f);

  // The pops at the end balance this push, so a return added in between would leave the matrix
  // stacks uneven.
  engine.push_ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
  // Moving the centre to the origin and back makes the flip and turn act about (0.5, 0.5). The
  // call nearest the vertices acts first, so the turn precedes the flip: with flip 4 and no turn,
  // (0.2, 0.3) lands at (0.8, 0.3).
  glTranslated(0.5, 0.5, 0.0);
  if (view_flip == 4) glScaled(-1.0, 1.0, 1.0);
  else if (view_flip == 5) glScaled(1.0, -1.0, 1.0);
  // Values 1 to 3 are quarter turns anticlockwise; other values leave the view unturned.
  if (view_rotation >= 1 && view_rotation <= 3) glRotated(90.0 * view_rotation, 0.0, 0.0, 1.0);
  glTranslated(-0.5, -0.5, 0.0);
  // The shift keeps the centre fixed under the zoom: at zoom 2 it is -0.5, and 0.5 * 2 - 0.5 is
  // 0.5 again.
  glTranslated((1.0 - zoom) / 2.0, (1.0 - zoom) / 2.0, 0.0);
  glScaled(zoom, zoom, zoom);

  const auto a = static_cast<float>(alpha);
  engine.set_color(1.0f, 1.0f, 1.0f, a);
  {
    gl::gl_vertex_array<gl::vertex_2f> frame;
    if (frame.allocate(4, GL_DYNAMIC_DRAW)) {
      if (gl::vertex_2f* v = frame.map_buffer()) {
        v[0] = {0.0f, 0.0f};
        v[1] = {0.0f, 1.0f};
        v[2] = {1.0f, 1.0f};
        v[3] = {1.0f, 0.0f};
        frame.unmap_buffer();
        frame.draw_arrays(GL_LINE_LOOP, 0, 4);
      }
    }
  }

  engine.set_color(0.0f, 1.0f, 0.0f, a);
  engine.set_line_width(static_cast<float>(line_width));
  // The layers share the plane z = 0, so depth left by one could reject the next.
  engine.clear_depth();
  const auto is_valid = [&](std::size_t i) { return valid_pixels[i]; };
  // The projection's y runs upwards, so y is mirrored: a pixel at (0.2, 0.25) is drawn at (0.2,
  // 0.75).
  const auto at = [&](std::size_t i) {
    return std::array<float, 2>{static_cast<float>(pixels[i].x()), static_cast<float>(1.0 - pixels[i].y())};
  };
  const auto f = [](double v) { return static_cast<float>(v); };
  // The sign test must come before the casts, since a negative index would become a huge unsigned
  // one.
  const bool current_valid = current >= 0 && static_cast<std::size_t>(current) < pixels.size() &&
                             is_valid(static_cast<std::size_t>(current));

  if (display_cross) {
    // Dividing by the zoom cancels the scale above, so crosses keep their size on screen: size 2
    // at zoom 4 gives 0.005, which is scaled back to 0.02. The zoom must not be zero. The x arm is
    // three quarters of the y arm, which makes them equally long on an unturned 4:3 view.
    const auto hy = static_cast<float>(cross_size * 0.01 / zoom);
    const auto hx = static_cast<float>(cross_size * 0.0075 / zoom);
    std::vector<gl::color_vertex_2f> crosses;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      if (!is_valid(i)) continue;
      const std::array<double, 4>& c =
          highlight && static_cast<int>(i) == current ? highlight_colour : point_colour;
      const auto [u, v] = at(i);
      // GL_LINES takes the vertices in pairs, so the order matters: the first two make the
      // vertical stroke and the last two the horizontal one.
      for (const auto& [x, y] : {std::pair{u, v - hy}, std::pair{u, v + hy}, std::pair{u + hx, v}, std::pair{u - hx, v}})
        crosses.push_back({f(c[0]), f(c[1]), f(c[2]), a, x, y});
    }
    if (!crosses.empty()) {
      gl::gl_vertex_array<gl::color_vertex_2f> array;
      if (array.allocate(static_cast<std::uint32_t>(crosses.size()), GL_DYNAMIC_DRAW)) {
        if (gl::color_vertex_2f* out = array.map_buffer()) {
          std::copy(crosses.begin(), crosses.end(), out);
          array.unmap_buffer();
          array.draw_arrays(GL_LINES, 0, array.get_size());
        }
      }
    }
  }

  if (display_lines) {
    engine.clear_depth();
    engine.set_line_width(1.0f);
    engine.enable_line_smooth(true);
    if (current_valid && highlight) {
      const auto [u, v] = at(static_cast<std::size_t>(current));
      engine.set_color(f(highlight_colour[0]), f(highlight_colour[1]), f(highlight_colour[2]), a);
      engine.draw_float_vertices({{0.0f, v}, {1.0f, v}, {u, 0.0f}, {u, 1.0f}}, GL_LINES);
    }
    engine.enable_line_smooth(false);
  }

  engine.clear_depth();
  engine.set_point_size(2.0f);
  engine.enable_point_smooth(true);
  std::vector<gl::color_vertex_2f> dots;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (!is_valid(i)) continue;
    const auto [u, v] = at(i);
    gl::color_vertex_2f dot{1.0f, 1.0f, 1.0f, a, u, v};
    if (highlight && static_cast<int>(i) == current) {
      // The count goes up by one per draw of a highlighted current point, so the blink follows the
      // frame rate. Counts 10 to 19 give green, 20 to 29 black, and so on in turn.
      ++blink_frames_;
      const bool green = (blink_frames_ / 10) % 2 == 1;
      dot.r = 0.0f;
      dot.g = green ? 1.0f : 0.0f;
      dot.b = 0.0f;
    }
    dots.push_back(dot);
  }
  engine.draw_colored_vertices_2d(dots, GL_POINTS);
  engine.enable_point_smooth(false);
  engine.set_color(1.0f, 1.0f, 1.0f, a);

  engine.pop_projection();
  engine.pop_modelview();
}

}  // namespace oxel::sg
