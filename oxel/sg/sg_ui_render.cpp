// The editor's drawing: the renderer's option record and the scene through
// the active view, the texture view of the selected primitive, the pick
// under the pointer and the PNG exports of the 3D view and of a texture
// layout.
#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture_readback.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget_gl.h"
#include "oxel/picture/picture.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

using matrix4 = math::matrix<4, 4, double>;
using color = sg_render_options::color;

color opaque(const math::vector<3, double>& rgb) { return {rgb[0], rgb[1], rgb[2], 1.0}; }

// A projector, camera or moving light: the devices with an image of their own.
projector* as_device(primitive* p) {
  // The test is on the exact type value, and the cast then confirms the class. Null in, another
  // type or a failed cast all give null, which the caller treats as "no device".
  if (p == nullptr) return nullptr;
  const std::int32_t t = p->type();
  if (t != projector_type && t != camera_type && t != moving_light_type) return nullptr;
  return dynamic_cast<projector*>(p);
}

oglui::oglui_interface* render_toolkit() {
  // Asking whether the instance exists first keeps this function from being what creates the
  // toolkit; callers must handle null.
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

// The unit square seen orthographically, widened so that a texture space of
// that width-to-height ratio keeps its shape in the current viewport.
void push_unit_square(double aspect) {
  // The square is fitted to the viewport set at the time of the call, so set the viewport before
  // calling this.
  GLint viewport[4] = {0, 0, 1, 1};
  glGetIntegerv(GL_VIEWPORT, viewport);
  double x0 = 0.0, x1 = 1.0, y0 = 0.0, y1 = 1.0;
  // An aspect of 0 switches the fitting off, and the unit square then fills the whole viewport.
  // The height test guards the division below.
  if (aspect > 0.0 && viewport[3] > 0) {
    const double view = static_cast<double>(viewport[2]) / viewport[3];
    if (view > aspect) {
      // The viewport is wider than the texture, so the x range grows. With 1600 by 800 pixels and
      // an aspect of 1, view is 2 and half is 1: x runs from -0.5 to 1.5, and the square covers
      // the middle 800 pixels.
      const double half = 0.5 * view / aspect;
      x0 = 0.5 - half;
      x1 = 0.5 + half;
    } else {
      // Otherwise the y range grows. With 800 by 800 pixels and an aspect of 2, half is 1 and y
      // runs from -0.5 to 1.5, so the square is drawn 800 wide and 400 high.
      const double half = 0.5 * aspect / view;
      y0 = 0.5 - half;
      y1 = 0.5 + half;
    }
  }
  // One matrix is pushed on each of the two stacks, so each call needs one pop_unit_square.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(x0, x1, y0, y1, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

// The matrix mode is left at modelview, whatever it was before the square was pushed.
void pop_unit_square() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

}  // namespace

// Collects the editor's settings into one record for the renderer. General values are set first
// and the task mode then replaces some of them, so the order of the assignments matters.
sg_render_options sg_ui::make_render_options(int width, int height, bool editor_view, int mode) {
  // A mode of -1 means the editor's current task mode; another value draws as that mode without
  // changing the editor's.
  const int t = mode == -1 ? task_mode : mode;
  sg_render_options o;
  o.show_grid = show_grid;
  o.show_axis = show_axis;
  o.show_manipulator = editor_view;
  o.show_calibration_tools = false;
  o.calibration_mode = t == sg_render_options::calibration;
  o.projector_output = false;
  o.display_lines = cdo.display_calib_line;
  // Null when no calibration display is selected or when it is not a device. Silent calibration is
  // then off, and flip and rotation stay 0.
  projector* device = as_device(get_selected_calibration_display());
  o.silent_calibration = device != nullptr && cdo.enable && cdo.silent_calibration;
  o.display_cross = cdo.display_calib_cross;
  o.draw_background = true;
  o.blending_enabled = sg_ != nullptr && sg_->get_scene_presets().get_blending().options.enable_blending;
  o.task_mode = t;
  o.rendering_mode = rendering_mode;
  // Calibration overrides the rendering mode chosen in the editor: textured for the grid or for
  // silent calibration, wireframe otherwise. This must follow both the general assignment and the
  // silent calibration flag it reads.
  if (t == sg_render_options::calibration)
    o.rendering_mode = cdo.display_grid || o.silent_calibration ? sg_render_options::texture
                                                                : sg_render_options::wireframe;
  // These values hold outside the projection study, whose own settings replace them just below.
  o.study_mode = 1;
  o.lux_min = 10;
  o.lux_max = 500;
  if (t == sg_render_options::projection_study) {
    o.study_mode = pss.mode;
    o.lux_min = pss.lmin;
    o.lux_max = pss.lmax;
  }
  o.manipulator_mode = sg_tm;
  o.transformation_reference = transformation_reference;
  o.width = width;
  o.height = height;
  o.view_flip = device != nullptr ? device->view_flip : 0;
  o.view_rotation = device != nullptr ? device->view_rotation : 0;
  o.aspect_ratio = height > 0 ? static_cast<double>(width) / height : 1.0;
  o.point_size_3d = cdo.p3d_size;
  o.point_size_2d = cdo.p2d_size;
  o.line_width = cdo.line_width;
  o.view_scale = 1.0;
  o.opacity = 1.0;
  const color white{1.0, 1.0, 1.0, 1.0};
  o.highlight_color = white;
  o.selected_color = white;
  o.default_color = white;
  // White is the starting value for three of the colours, and each mode changes only what differs.
  // Calibration, for one, keeps white for highlighted and selected items. The background has no
  // earlier value, so each case must set it.
  switch (t) {
    case sg_render_options::calibration:
      o.background_color = {0.31, 0.033, 0.05, 1.0};
      o.default_color = {0.21, 0.022, 0.03, 1.0};
      break;
    case sg_render_options::projection_study:
      o.background_color = opaque(ps_bg);
      o.highlight_color = {0.0, 0.0, 0.0, 1.0};
      o.selected_color = {0.2, 0.2, 0.2, 1.0};
      o.default_color = {0.4, 0.4, 0.4, 1.0};
      break;
    case sg_render_options::operation: o.background_color = opaque(o_bg); break;
    default: o.background_color = opaque(m_bg); break;
  }
  o.reference_color = {0.5, 0.5, 0.0, 1.0};
  o.visible_color = {0.0, 0.0, 1.0, 1.0};
  o.tool_color = {0.0, 1.0, 0.0, 1.0};
  o.tool_highlight_color = white;
  return o;
}

void sg_ui::render_scene(int width, int height, bool editor_view, int mode) {
  // The size test also protects the two divisions below.
  if (sg_ == nullptr || width < 1 || height < 1) return;
  sg::view_control& view = get_active_view_control();
  // The active view is held by reference, so its new proportions last beyond this drawing. At 1600
  // by 800 pixels the ratio is 2, and an ortho width of 10 gives an ortho height of 5.
  view.view_aspect_ratio = static_cast<double>(width) / height;
  view.ortho_height = view.ortho_width / view.view_aspect_ratio;
  const sg_render_options options = make_render_options(width, height, editor_view, mode);
  primitive* selected = get_selected_primitive();
  primitive* display = get_selected_calibration_display();
  // Without a calibration display the selected primitive takes its place as well, so the renderer
  // gets the same pointer twice; both can be null.
  sg_->sg_renderer_.render_primitives(sg_->get_primitive_list(), sg_->primary_manipulator_,
                                      sg_->secondary_manipulator_, selected, display != nullptr ? display : selected,
                                      matrix4::identity(), view, options, nullptr, nullptr, nullptr, nullptr);
}

void sg_ui::render_texture_view(double opacity) {
  primitive* selected = get_selected_primitive();
  if (sg_ == nullptr || selected == nullptr) return;
  // The cast keeps the fraction of the ratio. A resolution without height gives 0, which makes
  // push_unit_square fill the viewport.
  const double aspect =
      selected->get_pix_res_y() > 0 ? static_cast<double>(selected->get_pix_res_x()) / selected->get_pix_res_y() : 0.0;
  push_unit_square(aspect);
  sg_->sg_renderer_.render_texture_space(selected, opacity, false, nullptr);
  pop_unit_square();
}

// Finds the primitive under the pointer by drawing each one in a colour that encodes its list
// position, then reading back a single pixel. The result goes out as an event and is not applied
// here.
void sg_ui::pick_at_pointer() {
  if (sg_ == nullptr || last_mouse_event.output_view) return;
  oglui::oglui_interface* ui = render_toolkit();
  oglui::widget_gl* view = find_view_widget();
  if (ui == nullptr || view == nullptr) return;
  // Brought up to date first, because the pointer scaling and the clamping of the pixel both rest
  // on this size.
  view->update_content_size();
  const int width = view->get_content_size().x();
  const int height = view->get_content_size().y();
  const oglui::mouse_event& m = last_mouse_event;
  // The pointer is scaled from the size its event was measured in to the size of the drawing. At x
  // 200 of 800 and a drawing 1600 wide this gives 400; the division is done in double so it does
  // not truncate to 0.
  const int x = m.width > 0 ? static_cast<int>(width * (static_cast<double>(m.x) / m.width)) : 0;
  const int y = m.height > 0 ? static_cast<int>(height * (static_cast<double>(m.y) / m.height)) : 0;
  // From here on the widget's drawing is open, so a new early return must not skip
  // end_gl_widget_draw or the matrix and attribute pops.
  if (!ui->begin_gl_widget_draw(ui_container_id, ui_id_base + view_widget_item)) return;
  const std::vector<primitive*> list = sg_->get_primitive_list();
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  // The colours carry numbers, so nothing may mix or shade them: an averaged edge pixel or a lit
  // surface would decode to a different position.
  glDisable(GL_MULTISAMPLE);
  glDisable(GL_BLEND);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_RECTANGLE);
  get_active_view_control().push_gl_matrices(matrix4::identity(), view_aspect, matrix4::identity());
  // Each primitive in the colour of its 1-based position in the list.
  for (std::size_t i = 0; i < list.size(); ++i) {
    primitive* p = list[i];
    // Fully transparent primitives cannot be picked. Skipping them leaves the numbering alone,
    // because it follows the list and not what is drawn.
    if (p == nullptr || !(p->get_opacity() > 0.0)) continue;
    // Counting from 1 leaves black for "nothing here". Position 299 has n = 300, which becomes red
    // 44 and green 1, and is read back as 44 + 256 - 1 = 299. Three bytes hold numbers up to
    // 16777215.
    const std::size_t n = i + 1;
    render_options id_colour;
    id_colour.transparency = false;
    id_colour.id_colour = true;
    id_colour.color = {static_cast<double>(n & 255) / 255.0, static_cast<double>((n >> 8) & 255) / 255.0,
                       static_cast<double>((n >> 16) & 255) / 255.0, 1.0};
    p->render(id_colour);
  }
  // Takes both matrices of the view off their stacks again before the saved attributes return.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
  ui->end_gl_widget_draw(ui_container_id, ui_id_base + view_widget_item);
  // The pixel from the view's texture.
  gl::texture_rectangle drawn = view->get_render_texture();
  // Starts as black, so a read that delivers nothing counts as no hit.
  std::uint8_t rgb[3] = {0, 0, 0};
  gl::framebuffer reader;
  reader.bind();
  reader.attach_texture(drawn, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The pointer's y counts from the top, GL's rows from the bottom. With a height of 600, y 0
  // gives 600 and is clamped to 599, the top row.
  glReadPixels(std::clamp(x, 0, std::max(0, width - 1)), std::clamp(height - y, 0, std::max(0, height - 1)), 1, 1,
               GL_RGB, GL_UNSIGNED_BYTE, rgb);
  reader.unbind();
  reader.destroy();
  // Black gives -1 and fails the range test below. The index belongs to the local list that was
  // drawn, so both steps must use that same list.
  const long index = static_cast<long>(rgb[0]) + 256L * rgb[1] + 65536L * rgb[2] - 1;
  if (index >= 0 && index < static_cast<long>(list.size()) && list[static_cast<std::size_t>(index)] != nullptr &&
      list[static_cast<std::size_t>(index)]->get_id() != -1) {
    oglui::event pick(custom_item_type, ui_id_base + pick_command);
    pick.event_type = oglui::event_type::selection_changed;
    pick.i_value = list[static_cast<std::size_t>(index)]->get_id();
    pick.b_value = pick_modifier != 0;
    // A camera being aimed takes the pick as its target; otherwise it
    // selects, adding to the selection when asked.
    primitive* selected = get_selected_primitive();
    // Aiming and adding exclude each other: while a camera is being aimed, a request to add to the
    // selection is ignored.
    const bool aim = selected != nullptr && selected->is_type_of(virtual_camera_type) && sg_tm != 3;
    pick.a_data = aim ? 1.0 : -1.0;
    pick.b_data = !aim && pick_add_requested ? 1.0 : -1.0;
    ui->dispatch_event(pick);
  }
  update_oglui();
}

void sg_ui::write_snapshot() {
  oglui::widget_gl* view = find_view_widget();
  if (view == nullptr || snapshot_path.empty()) return;
  // Takes the picture the view already holds; the scene is not drawn again for the export. Without
  // a valid texture no file is written.
  gl::texture_rectangle shown = view->get_render_texture();
  if (!shown.is_valid()) return;
  gl::framebuffer reader;
  reader.bind();
  reader.attach_texture(shown, 0);
  picture<3> pixels;
  gl::read_pixels_to_picture(0, 0, shown.get_width(), shown.get_height(), pixels, GL_RGB);
  reader.unbind();
  reader.destroy();
  picture<3>::write_png(snapshot_path, pixels);
}

// Draws the selected primitive's texture layout into an offscreen target of its own pixel
// resolution and writes it as a PNG. The GL state, the viewport and the matrices changed for it
// are put back before the file is written.
void sg_ui::write_uv_export() {
  primitive* selected = get_selected_primitive();
  if (sg_ == nullptr || selected == nullptr || uv_export_path.empty()) return;
  const int w = selected->get_pix_res_x();
  const int h = selected->get_pix_res_y();
  if (w < 1 || h < 1) return;
  gl::texture_rectangle layout;
  layout.allocate(w, h, GL_RGBA);
  gl::framebuffer target;
  target.bind();
  target.attach_texture(layout, 0);
  target.attach_depth_buffer();
  // The viewport must be in place before push_unit_square, which reads it.
  target.push_viewport(0, 0, w, h);
  // The colour buffer group includes the clear colour, so the one set below does not leak into
  // later drawing.
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_BLEND);
  glColor4d(1.0, 1.0, 1.0, 1.0);
  // An aspect of 0 stretches the unit square over the whole target, so texture coordinates 0 to 1
  // span exactly w by h pixels without a margin.
  push_unit_square(0.0);
  sg_->sg_renderer_.render_texture_space(selected, 1.0, false, nullptr);
  pop_unit_square();
  glPopAttrib();
  picture<3> pixels;
  // Read while the target is still bound. Only the three colour channels are taken, so the
  // layout's alpha does not reach the file.
  gl::read_pixels_to_picture(0, 0, w, h, pixels, GL_RGB);
  target.pop_viewport();
  target.unbind();
  target.destroy();
  picture<3>::write_png(uv_export_path, pixels);
}

}  // namespace oxel::sg
