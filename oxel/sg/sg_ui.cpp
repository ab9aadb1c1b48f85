/*
 * Keeps the editor's selection, active view and inbox of notifications, and builds view and
 * projection matrices. Notification texts are only queued here, under a mutex, and wait for the
 * frame. Selection and view camera are held as ids and looked up in the scene when used, so the
 * lookups cope with a primitive that has gone or with no scene set. The matrix builders are static
 * and use no editor state.
 */
#include "oxel/sg/sg_ui.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/gl/splines/editor/curve_editor_interface_impl.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/log_manager.h"
#include "oxel/notification_center.h"
#include "oxel/picture/picture.h"
#include "oxel/sg/calibration_display_keys.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"

namespace oxel::sg {

sg_ui::sg_ui() : notification_listener("SCENE_GRAPH") {
  // The input device manager sends from its own threads: registered once
  // the editor is whole.
  notification_center::get_instance()->add_listener(this, "INPUT_DEVICE_MANAGER");
  view_control.set_position({2.0, 2.0, 2.0});
  // The logo of the calibration display, when the program folder holds it.
  const std::string& folder = singleton<system::folder_registry>::get_instance()->get_folder(2);
  if (!folder.empty()) {
    const std::string path = folder + "/logo.png";
    std::error_code error;
    // The error_code overload reports failure without throwing, so a failed check counts as no
    // file and logo_picture stays as constructed.
    if (std::filesystem::is_regular_file(path, error)) picture<3>::read_png(path, logo_picture, false);
  }
}

// Deliveries stop before the queue and the members they reach go.
sg_ui::~sg_ui() { unsubscribe(); }

void sg_ui::on_notification(const notifier* /*sender*/, const std::string& text) { on_text_notification(text); }

void sg_ui::on_text_notification(const std::string& text) {
  const std::lock_guard<std::mutex> lock(notification_mutex);
  pending_notifications.push_back(text);
}

namespace {
bool is_calibration_device(const primitive& p) {
  const std::int32_t t = p.type();
  return t == projector_type || t == camera_type || t == moving_light_type || t == led_processor_type;
}
}  // namespace

primitive* sg_ui::get_selected_calibration_display() {
  if (task_mode != 1 || sg_ == nullptr) return nullptr;
  primitive* display = sg_->get_primitive(selected_calibration_display_id);
  if (display == nullptr) return nullptr;
  // A vanished primitive gives a quiet null above; one of the wrong kind is logged, again on each
  // call that finds it.
  if (!is_calibration_device(*display)) {
    singleton<log_manager>::get_instance()->add_message(
        "sg_ui::get_selected_calibration_display() : invalid calibration display", WARNING, "Scene");
    return nullptr;
  }
  return display;
}

void sg_ui::set_selected_calibration_display(std::int32_t id) {
  if (sg_ != nullptr) {
    // The flag lives on the projector family (LED processors carry none).
    if (auto* previous = dynamic_cast<projector*>(sg_->get_primitive(selected_calibration_display_id)))
      previous->selected_for_calibration = false;
    // Set after the previous flag is cleared: choosing the same id again ends with true, where the
    // reverse order would end with false.
    if (auto* chosen = dynamic_cast<projector*>(sg_->get_primitive(id))) chosen->selected_for_calibration = true;
  }
  // Stored even when the id names no projector, so an LED processor can be chosen though it gets
  // no flag.
  selected_calibration_display_id = id;
  singleton<calibration::structured_light_auto_calibration>::get_instance()->select_view_by_input(id);
}

view_control& sg_ui::get_active_view_control() {
  if (view_camera_id != -1 && sg_ != nullptr) {
    primitive* p = sg_->get_primitive(view_camera_id);
    if (p != nullptr && p->is_type_of(virtual_camera_type)) {
      // A projector's current view is the one its current key names.
      if (auto* camera = dynamic_cast<virtual_camera*>(p)) return camera->get_current_view_control();
    }
  }
  // This is the member, not the type of the same name; it also serves when the named camera is
  // gone.
  return view_control;
}

primitive* sg_ui::get_selected_primitive() const {
  return sg_ != nullptr && selected_sg_model != -1 ? sg_->get_primitive(selected_sg_model) : nullptr;
}

void sg_ui::refresh_automation_panel() {
  if (sg_ == nullptr) return;
  const std::string network = sg_->get_automation().get_interface_address();
  automation_panel_interface_ = network.empty() ? "Auto Select" : network;
  ++automation_panel_refreshes_;
  fill_interface_list(nullptr);
}

// The view direction must not be zero or parallel to y, or the cross product gives no side axis.
// From (0, 0, 5) to the origin, f is (0, 0, -1), s (1, 0, 0) and u (0, 1, 0); the last column (0,
// 0, -5, 1) puts the origin 5 in front of the eye.
std::array<double, 16> sg_ui::look_at_matrix(const math::vector<3, double>& eye,
                                             const math::vector<3, double>& target) {
  math::vector<3, double> f = target - eye;
  math::normalize(f);
  math::vector<3, double> s = math::cross(f, math::vector<3, double>{0.0, 1.0, 0.0});
  math::normalize(s);
  const math::vector<3, double> u = math::cross(s, f);
  return {s.x(), u.x(), -f.x(), 0.0, s.y(), u.y(), -f.y(), 0.0, s.z(), u.z(), -f.z(), 0.0,
          -math::dot(s, eye), -math::dot(u, eye), math::dot(f, eye), 1.0};
}

// Degrees times pi / 360 is half the angle in radians: 90 degrees give f = 1. With planes 1 and 3,
// m[10] is -2 and m[14] is -3, so z = -1 maps to -1 and z = -3 to 3 / 3 = 1. The planes must
// differ and the aspect must not be 0.
std::array<double, 16> sg_ui::perspective_matrix(double fov_y_degrees, double aspect, double near_plane,
                                                 double far_plane) {
  const double f = 1.0 / std::tan(fov_y_degrees * 3.14159265358979323846 / 360.0);
  std::array<double, 16> m{};
  m[0] = f / aspect;
  m[5] = f;
  m[10] = (far_plane + near_plane) / (near_plane - far_plane);
  m[11] = -1.0;
  m[14] = 2.0 * far_plane * near_plane / (near_plane - far_plane);
  return m;
}

}  // namespace oxel::sg
