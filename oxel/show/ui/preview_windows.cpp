// The preview windows' settings, toolbar and view transform.
#include <GL/glew.h>

#include <cmath>

#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"

namespace oxel::show {
namespace {

// Items of a preview window, by offset from the manager's id base.
constexpr int container_offset = 37;
constexpr int canvas_offset = 127;
constexpr int view_combo_offset = 50643030;
constexpr int toolbar_item_offset = 50643032;
constexpr int tool_combo_offset = 50643033;
constexpr int opacity_slider_offset = 50643035;
constexpr int checker_toggle_offset = 50643089;
constexpr int uv_toggle_offset = 50643090;
constexpr int blend_slider_offset = 50643091;

// Null when no interface exists. Callers store the setting first and then skip the widgets, so a
// value set without a user interface is still kept.
oglui::oglui_interface* preview_ui() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

}  // namespace

// An index outside the list answers 0 by 0, so a caller that divides by the size has to check for
// it.
std::pair<double, double> preview_window_manager::get_window_size(int index) const {
  if (index < 0 || index >= static_cast<int>(preview_windows.size())) return {0.0, 0.0};
  const preview_window& w = preview_windows[static_cast<std::size_t>(index)];
  return {w.width, w.height};
}

void preview_window_manager::set_window_size(const std::pair<double, double>& size, int index) {
  preview_window* w = get_window(index);
  if (w == nullptr) return;
  w->width = size.first;
  w->height = size.second;
  oglui::oglui_interface* ui = preview_ui();
  if (ui == nullptr) return;
  // The canvas id is the same in each window, because no index is added to it; base_container_id
  // decides whose canvas is found. The canvas gets whole pixels while the window keeps the
  // fraction: 640.9 is stored, 640 is set.
  if (oglui::item* canvas = ui->get_item_in_container(w->base_container_id, ui_id_base + canvas_offset, 0))
    canvas->set_size(static_cast<int>(size.first), static_cast<int>(size.second));
}

void preview_window_manager::set_view_zoom(double zoom, int index) {
  if (preview_window* w = get_window(index)) w->zoom = zoom;
}

void preview_window_manager::set_view_pan(const std::pair<double, double>& pan, int index) {
  if (preview_window* w = get_window(index)) {
    w->pan_x = pan.first;
    w->pan_y = pan.second;
  }
}

void preview_window_manager::set_path_opacity(double opacity, int index) {
  if (preview_window* w = get_window(index)) w->path_opacity = opacity;
}

void preview_window_manager::set_canvas_manipulation_tool(int tool, int index) {
  if (preview_window* w = get_window(index)) w->canvas_manipulation_tool = tool;
}

void preview_window_manager::set_view_type(int view_type, int index) {
  if (preview_window* w = get_window(index)) w->view_type = view_type;
}

void preview_window_manager::set_base_container_id(int id, int index) {
  if (preview_window* w = get_window(index)) w->base_container_id = id;
}

// Stores the mode, then brings the window's items in line with it. set_canvas_manipulation_tool
// only stores its value, so the opacity slider and the canvas menu take up a new tool when this
// runs.
void preview_window_manager::set_preview_mode(int mode, int index) {
  preview_window* w = get_window(index);
  if (w == nullptr) return;
  w->preview_mode = mode;
  oglui::oglui_interface* ui = preview_ui();
  if (ui == nullptr) return;
  // The index goes into the container's id alone. For index 2 the holder is ui_id_base + 39, and
  // inside it the tool combo still has ui_id_base + 50643033, as in the other windows.
  const int holder = ui_id_base + container_offset + index;
  const auto find = [&](int offset) { return ui->get_item_in_container(holder, ui_id_base + offset, 0); };
  if (ui->get_item(holder, oglui::type_widget) == nullptr) return;
  const bool canvas_tools = mode == 0 && w->canvas_manipulation_tool == 1;
  if (oglui::item* it = find(tool_combo_offset)) it->set_enabled(mode == 0);
  if (oglui::item* it = find(checker_toggle_offset)) it->set_visible(mode == 1);
  // Stays false when the toggle is missing or of another type, which hides the blend slider. The
  // toggle has to be read before the slider is set.
  bool uv_on = false;
  if (oglui::item* it = find(uv_toggle_offset)) {
    it->set_visible(mode == 0);
    if (const auto* uv = dynamic_cast<const oglui::toggle*>(it)) uv_on = uv->get_value();
  }
  if (oglui::item* it = find(blend_slider_offset)) it->set_visible(uv_on && mode == 0);
  if (oglui::item* it = find(toolbar_item_offset)) it->set_visible(mode < 2);
  if (oglui::item* it = find(opacity_slider_offset)) it->set_enabled(canvas_tools);
  if (oglui::item* it = find(view_combo_offset)) it->set_visible(mode == 0);
  // The menu belongs to mode 0 with tool 1. In other cases it is reset, or the one from an earlier
  // mode would remain on the canvas.
  if (oglui::item* canvas = find(canvas_offset)) {
    if (canvas_tools)
      canvas->set_contextual_menu(canvas_menu);
    else
      canvas->reset_contextual_menu();
  }
}

// A valid index addresses one window; an index out of range, such as -1, addresses them all.
void preview_window_manager::show_windows(bool visible, int index) {
  oglui::oglui_interface* ui = preview_ui();
  if (ui == nullptr) return;
  if (index >= 0 && index < static_cast<int>(preview_windows.size())) {
    if (oglui::item* it = ui->get_item(ui_id_base + container_offset + index, oglui::type_widget))
      it->set_visible(visible);
    return;
  }
  for (std::size_t i = 0; i < preview_windows.size(); ++i) {
    oglui::item* it = ui->get_item(ui_id_base + container_offset + static_cast<int>(i), oglui::type_widget);
    // Containers are expected without gaps, so the first one missing ends the loop.
    if (it == nullptr) break;
    it->set_visible(visible);
  }
}

// Multiplies fit, zoom, pan and, in transform mode, the clip's rotation onto the current OpenGL
// matrix. Nothing is pushed or popped here, so a caller that needs the old matrix has to save it.
// OpenGL applies the last call to the vertices first, so the steps read backwards.
void preview_window_manager::apply_view_transform(const gl::texture& texture, double a, double b, bool transform_mode,
                                                  bool use_pivot, int index) {
  preview_window* w = get_window(index);
  if (w == nullptr || a <= 0.0) return;
  w->aspect = b / a;
  // Without a picture the canvas takes the view's own shape.
  const double g =
      texture.get_width() > 0 ? static_cast<double>(texture.get_height()) / texture.get_width() : w->aspect;
  double sx = 1.0;
  double sy = 1.0;
  // The picture is shrunk along one axis to fit the view. A 100 by 100 view has aspect 1; a 1920
  // by 1080 picture has g = 0.5625, so sy becomes 0.5625 and sx stays 1. With g = 2, sx becomes
  // 0.5.
  if (w->aspect > g)
    sy = g / w->aspect;
  else
    sx = w->aspect / g;
  w->fit_x = sx;
  w->fit_y = sy;
  glScaled(sx, sy, 1.0);
  const double z = w->zoom;
  const double t = (1.0 - z) * 0.5;
  // These offsets are scaled by sx and sy, hence the division by them. With sx = 0.5, a = 100,
  // zoom 1 and no pan, x moves by 50, which is 25 on the view, and the 50 wide picture is centred.
  // The term t keeps the middle fixed under zoom: at z = 2 it is -0.5.
  glTranslated((t + (1.0 - sx) * 0.5 / sx + z * w->pan_x * 0.5) * a, (t + (1.0 - sy) * 0.5 / sy + z * w->pan_y * 0.5) * b,
               0.0);
  if (!transform_mode) {
    glScaled(z, z, 1.0);
    glScaled(a, b, 1.0);
    return;
  }
  // Takes the fit out again so that rotations work in equal units on both axes and don't skew the
  // picture. The fit returns through mx and my in the last scale, so without a clip transform the
  // result equals the plain branch.
  glScaled(z / sx, z / sy, 1.0);
  const double mx = sx * a;
  const double my = sy * b;
  clip_transform clip;
  if (get_current_clip_transform(clip)) {
    if (use_pivot) {
      // Moving to the point, rotating and moving back keeps that point in place. Here the z angle
      // comes from the window's pivot_angle, not from the clip.
      const double px = (clip.center[0] + w->pivot_x) * mx;
      const double py = (clip.center[1] + w->pivot_y) * my;
      glTranslated(px, py, 0.0);
      glRotated(clip.rotation[0], 1.0, 0.0, 0.0);
      glRotated(clip.rotation[1], 0.0, 1.0, 0.0);
      glRotated(w->pivot_angle, 0.0, 0.0, 1.0);
      glTranslated(-px, -py, 0.0);
    } else {
      // Without the pivot the clip turns about its centre shifted by its position, including the
      // depth, and with all three of its own angles.
      const double px = (clip.position[0] + clip.center[0]) * mx;
      const double py = (clip.position[1] + clip.center[1]) * my;
      const double pz = clip.position[2];
      glTranslated(px, py, pz);
      glRotated(clip.rotation[0], 1.0, 0.0, 0.0);
      glRotated(clip.rotation[1], 0.0, 1.0, 0.0);
      glRotated(clip.rotation[2], 0.0, 0.0, 1.0);
      glTranslated(-px, -py, -pz);
    }
  }
  glScaled(mx, my, 1.0);
}

}  // namespace oxel::show
