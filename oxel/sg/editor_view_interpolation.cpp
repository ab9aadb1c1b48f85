// The editor's view framing: "Frame Object", "Frame All" and "Reset View"
// compute a view, and the active view moves there over 1500 ms; with them
// the selected model and the editor's windows and their sizes.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/running_toolkit.h"
#include "oxel/gl/ui/oglui/widget_gl.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"

namespace oxel::sg {

namespace {

using vector3 = math::vector<3, double>;

double now_ms() { return static_cast<double>(timing::get_system_time_ms()); }

using oglui::toolkit;

view_control* current_view_of(primitive* p) {
  auto* camera = dynamic_cast<virtual_camera*>(p);
  return camera != nullptr ? &camera->get_current_view_control() : nullptr;
}

}  // namespace

// Only records the move; interpolate_view_control carries it out step by step. The target is kept
// as a bare pointer, so that view must outlive the transition.
void sg_ui::start_view_transition(const sg::view_control& view) {
  sg::view_control& active = get_active_view_control();
  if (view == active) return;
  sg::view_control* vc = &active;
  OXEL_ASSERT(vc != 0, "vc != 0");
  const double now = now_ms();
  view_interpolation.target = vc;
  // A copy of the view as it stands now, so a transition begun during another one starts half-way
  // without a jump. The steps blend the two copies, so rounding does not add up.
  view_interpolation.start_view = *vc;
  view_interpolation.end_view = view;
  view_interpolation.start_time = now;
  view_interpolation.current_time = now;
  view_interpolation.end_time = now + view_transition_ms;
  view_interpolation.active = true;
}

bool sg_ui::interpolate_view_control() {
  view_interpolation_record& t = view_interpolation;
  const double now = now_ms();
  t.current_time = now;
  if (!t.active || t.target == nullptr) return t.active;
  // Past the end the whole end view is copied, which lands exactly and also brings over the fields
  // that the steps below do not blend.
  if (now > t.end_time) {
    *t.target = t.end_view;
    t.active = false;
    t.end_time = t.start_time = -1.0;
    t.current_time = 0.0;
    return false;
  }
  // s is the elapsed share and e a cubic Hermite curve from 0 to 1 with the two tangents as end
  // slopes. With both tangents 0, 375 ms of a 1500 ms move give s = 0.25 and e = 2.5 * 0.0625 =
  // 0.156. The clamp keeps steep tangents from carrying the view past either end.
  const double s = (now - t.start_time) / (t.end_time - t.start_time);
  const double e = std::clamp((s * s * s - 2.0 * s * s + s) * t.start_tangent + (3.0 - 2.0 * s) * s * s +
                                  (s * s * s - s * s) * t.end_tangent,
                              0.0, 1.0);
  const double f = 1.0 - e;
  sg::view_control& v = *t.target;
  // The frame is blended element by element, which for two rotations does not in general give a
  // rotation; the view is then aimed at the blended look-at point.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) v.frame(r, c) = f * t.start_view.frame(r, c) + e * t.end_view.frame(r, c);
  v.aim_at(t.start_view.get_look_at_point() * f + t.end_view.get_look_at_point() * e);
  v.view_fovy = f * t.start_view.view_fovy + e * t.end_view.view_fovy;
  v.view_aspect_ratio = f * t.start_view.view_aspect_ratio + e * t.end_view.view_aspect_ratio;
  v.c_offset = t.start_view.c_offset * f + t.end_view.c_offset * e;
  v.ortho_width = f * t.start_view.ortho_width + e * t.end_view.ortho_width;
  v.ortho_height = f * t.start_view.ortho_height + e * t.end_view.ortho_height;
  v.pyramid_length = f * t.start_view.pyramid_length + e * t.end_view.pyramid_length;
  return true;
}

void sg_ui::reset_view() { start_view_transition(sg::view_control()); }

// Aims at the middle of the box around the models' centres, from 5 units along +Z. Centres (2, 0,
// 0) and (6, 4, 0) give the target (4, 2, 0) and the eye (4, 2, 5); without geometry the target is
// the origin.
void sg_ui::frame_all() {
  vector3 lo{0.0, 0.0, 0.0}, hi{0.0, 0.0, 0.0};
  bool any = false;
  if (sg_ != nullptr) {
    for (const int id : sg_->get_geometry_primitive_ids()) {
      primitive* p = sg_->get_primitive(id);
      if (p == nullptr) continue;
      const vector3 c = p->get_model_center(true);
      for (int k = 0; k < 3; ++k) {
        // The first centre replaces the zero box; otherwise the origin would count as a point.
        lo[k] = any ? std::min(lo[k], c[k]) : c[k];
        hi[k] = any ? std::max(hi[k], c[k]) : c[k];
      }
      any = true;
    }
  }
  const vector3 centre = (lo + hi) * 0.5;
  sg::view_control view;
  view.set_position(centre + vector3{0.0, 0.0, 5.0});
  view.aim_at(centre);
  start_view_transition(view);
}

void sg_ui::frame_selected_primitive() {
  if (sg_ == nullptr) return;
  std::vector<primitive*> framed;
  if (task_mode == 1) {
    primitive* display = get_selected_calibration_display();
    if (display != nullptr && (display->type() == projector_type || display->type() == camera_type)) {
      sg::view_control* current = current_view_of(display);
      if (current != nullptr)
        if (primitive* reference = sg_->get_primitive(current->get_prim_ref_id())) framed.push_back(reference);
    }
  } else {
    framed = sg_->get_selected_primitives();
    // A single primitive without mesh elements has no extent to frame, so its flattened primitives
    // replace it; an empty list ends at the check below.
    if (framed.size() == 1 && !framed[0]->is_type_of(virtual_camera_type)) {
      const mesh_model* model = framed[0]->get_model();
      if (model == nullptr || model->get_element_count() == 0) {
        std::vector<primitive*> below = framed[0]->get_flattened();
        framed = below;
      }
    }
  }
  if (framed.empty()) return;
  // A lone camera whose calibration lacks enough active points shows its own view; with enough
  // points it is framed like other objects.
  if (framed.size() == 1 && framed[0]->is_type_of(virtual_camera_type)) {
    sg::view_control* own = current_view_of(framed[0]);
    if (own != nullptr && !own->get_calib_interface().has_enough_active_points()) {
      start_view_transition(*own);
      return;
    }
  }
  const sg::view_control& active = get_active_view_control();
  sg::view_control view = active;
  vector3 centre{0.0, 0.0, 0.0};
  vector3 lo{0.0, 0.0, 0.0}, hi{0.0, 0.0, 0.0};
  for (std::size_t i = 0; i < framed.size(); ++i) {
    // The target is the mean of the model centres; the box serves only for the size. Its corners
    // are sorted per axis, so swapped coordinates still widen it correctly.
    centre = centre + framed[i]->get_model_center(true);
    const vector3 a = framed[i]->get_model_bbox_min(true);
    const vector3 b = framed[i]->get_model_bbox_max(true);
    for (int k = 0; k < 3; ++k) {
      const double low = std::min(a[k], b[k]);
      const double high = std::max(a[k], b[k]);
      lo[k] = i == 0 ? low : std::min(lo[k], low);
      hi[k] = i == 0 ? high : std::max(hi[k], high);
    }
  }
  centre = centre * (1.0 / static_cast<double>(framed.size()));
  const double size = math::length(hi - lo);
  // A box without extent counts as 1, so that the eye does not fall onto the target.
  const double s = size > 0.0 ? size : 1.0;
  vector3 dir = active.get_view_direction();
  const double dir_length = math::length(dir);
  dir = dir_length > 0.0 ? dir * (1.0 / dir_length) : vector3{0.0, 0.0, 1.0};
  vector3 eye, target;
  if (active.view_fovy != 0.0) {
    // Degrees to radians and halved in one step. A fovy of 60 and a diagonal of 2 put the eye
    // 1.732 + 0.577 = 2.309 from the centre.
    const double half_fov = active.view_fovy * std::numbers::pi / 360.0;
    eye = centre - dir * (s / (2.0 * std::tan(half_fov)) + s * 0.2886751345948129);
    target = centre;
  } else {
    // The eye stands half the diagonal back from the centre, so that the
    // view keeps looking the way it did.
    eye = centre - dir * (s / 2.0);
    target = centre;
    // The shorter side takes half the diagonal and the longer one follows from the aspect ratio: a
    // diagonal of 4 gives 4 by 2 at ratio 2, and 2 by 4 at 0.5.
    const double half = s / 2.0;
    const double a = active.view_aspect_ratio > 0.0 ? active.view_aspect_ratio : 1.0;
    view.ortho_width = a >= 1.0 ? half * a : half;
    view.ortho_height = a >= 1.0 ? half : half / a;
  }
  view.set_position(eye);
  view.set_frame_rotation(math::matrix<3, 3, double>::identity());
  view.aim_at(target);
  start_view_transition(view);
}

// An id the scene does not know becomes -1, which frames everything. Otherwise the framing goes by
// what frame_selected_primitive finds selected, not by this id.
void sg_ui::select_model(std::int32_t id, bool frame) {
  selected_sg_model = sg_ != nullptr && sg_->get_primitive(id) != nullptr ? id : -1;
  if (frame) {
    if (selected_sg_model == -1)
      frame_all();
    else
      frame_selected_primitive();
    list_selection_flag = false;
  }
  update_oglui();
  layout_view_panel();
}

void sg_ui::fit_view_widget_to_aspect(double aspect) {
  // Written so that NaN is turned away along with zero and negative ratios.
  if (!(aspect > 0.0)) return;
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  oglui::item* widget =
      ui->get_item_in_container(ui_container_id, ui_id_base + view_widget_offset, oglui::type_view_control);
  if (widget == nullptr) return;
  const int W = width, H = height;
  int x = 0, y = 0, w = W, h = H;
  // A square area is fitted like a wider one.
  if (W >= H) {
    // Full width is tried first; if the height then overflows, full height is used and the width
    // derived. In a 1920 by 1080 window a ratio of 2 gives 1920 by 960 at y = 60, and a ratio of 1
    // gives 1080 by 1080 at x = 420.
    h = static_cast<int>(W / aspect);
    if (h > H) {
      h = std::max(H, 16);
      w = std::max(static_cast<int>(h * aspect), 16);
      x = (W - w) / 2;
    }
    y = (H - h) / 2;
  } else {
    w = static_cast<int>(H * aspect);
    if (w > W) {
      w = std::max(W, 16);
      h = std::max(static_cast<int>(w / aspect), 16);
      y = (H - h) / 2;
    }
    x = (W - w) / 2;
  }
  widget->set_position(x, y);
  widget->set_size(w, h);
}

void sg_ui::request_snapshot(const std::string& path) {
  snapshot_path = path;
  if (path.empty()) return;
  if (path.find(".png") == std::string::npos) snapshot_path += ".png";
  snapshot_requested = true;
}

void sg_ui::set_fvs(const std::array<std::int32_t, 2>& size) {
  fvs = size;
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  if (oglui::item* view = ui->get_item_in_container(ui_container_id, ui_id_base + floating_view_item, oglui::type_widget))
    view->set_size(size[0], size[1]);
}

void sg_ui::show_container(bool show) {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  if (oglui::item* window = ui->get_item(ui_container_id, oglui::type_widget)) window->set_visible(show);
}

oglui::widget_gl* sg_ui::find_view_widget() const {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return nullptr;
  oglui::item* found = ui->get_item_in_container(ui_container_id, ui_id_base + view_widget_item, oglui::type_widget_gl);
  // The type is checked before the static_cast, which would itself accept any item.
  return found != nullptr && found->get_type() == oglui::type_widget_gl ? static_cast<oglui::widget_gl*>(found)
                                                                         : nullptr;
}

bool sg_ui::is_window_visible() const {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return false;
  oglui::item* window = ui->get_item(ui_container_id, oglui::type_widget);
  return window != nullptr && window->is_visible();
}

bool sg_ui::is_window_on_top() const {
  oglui::oglui_interface* ui = toolkit();
  // Without a toolkit the window counts as on top, although is_window_visible says false then.
  if (ui == nullptr) return true;
  const oglui::container* top = ui->get_top_container();
  const oglui::container* window = dynamic_cast<oglui::container*>(ui->get_item(ui_container_id, oglui::type_widget));
  return top == window;
}

}  // namespace oxel::sg
