#include "oxel/sg/sg_ui.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_manager.h"
#include "oxel/notification_center.h"
#include "oxel/picture/picture.h"
#include "oxel/sg/calibration_display_keys.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_xml.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/undo_action.h"
#include "oxel/xml_stream.h"
#include "oxel/xml_utils.h"

namespace oxel::sg {

namespace {
math::vector<3, double> rgb(const oglui::color4& c) { return {c[0], c[1], c[2]}; }
}  // namespace

sg_ui::sg_ui() : notification_listener("SCENE_GRAPH") {
  // The input device manager sends from its own threads: registered once
  // the editor is whole.
  notification_center::get_instance()->add_listener(this, "INPUT_DEVICE_MANAGER");
  view_control.set_position({2.0, 2.0, 2.0});
  // The toolkit's colours; a toolkit not built yet would give the same
  // values, and the scene does not build it.
  if (singleton<oglui::oglui_interface>::exists()) {
    const oglui::oglui_interface* toolkit = singleton<oglui::oglui_interface>::get_instance();
    cdo.solid_color = rgb(toolkit->get_secondary_color());
    cdo.gradient_src_color = cdo.solid_color;
    cdo.gradient_dst_color = rgb(toolkit->get_tertiary_color());
  }
  // The logo of the calibration display, when the program folder holds it.
  const std::string& folder = singleton<system::folder_registry>::get_instance()->get_folder(2);
  if (!folder.empty()) {
    const std::string path = folder + "/logo.png";
    std::error_code error;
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
constexpr const char* undo_text_tag = "undo_text";
constexpr const char* preset_undo_name = "scene_preset_undo";
constexpr const char* primitive_undo_name = "primitive_undo_action";
constexpr const char* save_source = "oxel/sg/sg_ui";

// The ids a <primitive_save> block names (its <ps_ids> list).
std::vector<std::int32_t> saved_primitive_ids(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::int32_t> ids;
  std::string token;
  if (!xml_utils::read_open_tag(in, "primitive_save") || !xml_utils::read_open_tag(in, "ps_ids")) return ids;
  while (in >> token && token != "</ps_ids>") ids.push_back(std::atoi(token.c_str()));
  return ids;
}
}  // namespace

std::unique_ptr<undo_action> make_primitive_undo_action(undoable_object* owner, const std::string& text) {
  return make_undo_action(owner, text, primitive_undo_name);
}

void sg_ui::save_primitives(const std::vector<primitive*>& primitives, std::ostream& out) const {
  sg_animation_key_interface* presets = sg_ != nullptr ? &sg_->get_scene_presets() : nullptr;
  const std::int32_t preset_id = presets != nullptr ? presets->cur : -1;
  out << "<primitive_save>\n<ps_ids>\n";
  for (const primitive* p : primitives) out << p->get_id() << "\n";
  out << "</ps_ids>\n<ps_preset>\n" << preset_id << "\n</ps_preset>\n";
  for (const primitive* p : primitives) {
    out << "<ps_iter>\n<id>\n" << p->get_id() << "\n</id>\n<data>\n";
    p->save(out);
    out << "\n</data>\n";
    if (presets != nullptr)
      if (scene_state_key* preset = presets->find_scene_preset(preset_id))
        if (const scene_animation_key_data* entry = preset->find_entry(p->get_id())) {
          out << "<ps_entry>\n";
          entry->write_xml(out);
          out << "</ps_entry>\n";
        }
    out << "</ps_iter>\n";
  }
  out << "</primitive_save>\n";
}

std::string sg_ui::save_primitives(const std::vector<primitive*>& primitives) const {
  std::ostringstream out;
  save_primitives(primitives, out);
  return out.str();
}

std::vector<std::int32_t> sg_ui::restore_primitives(std::istream& in) {
  std::vector<std::int32_t> ids;
  if (sg_ == nullptr || !xml_utils::read_open_tag(in, "primitive_save")) return ids;
  sg_animation_key_interface& presets = sg_->get_scene_presets();
  scene_state_key* preset = nullptr;
  std::string token;
  while (in >> token && token != "</primitive_save>") {
    if (token == "<ps_ids>") {
      while (in >> token && token != "</ps_ids>") ids.push_back(std::atoi(token.c_str()));
    } else if (token == "<ps_preset>") {
      std::int32_t preset_id = -1;
      in >> preset_id;
      xml::expect_close(in, "</ps_preset>", save_source);
      preset = presets.find_scene_preset(preset_id);
    } else if (token == "<ps_iter>") {
      std::int32_t id = -1;
      bool had_entry = false;
      primitive* p = nullptr;
      while (in >> token && token != "</ps_iter>") {
        if (token == "<id>") {
          in >> id;
          xml::expect_close(in, "</id>", save_source);
          p = sg_->get_primitive(id);
        } else if (token == "<data>") {
          if (p != nullptr) {
            p->restore(in);
          } else {
            // A primitive removed since: its block is passed.
            int depth = 1;
            while (depth > 0 && in >> token) {
              if (token == "<data>") ++depth;
              else if (token == "</data>") --depth;
            }
            continue;
          }
          xml::expect_close(in, "</data>", save_source);
        } else if (token == "<ps_entry>") {
          scene_animation_key_data saved(-1, -1, -1);
          saved.read_xml(in);
          xml::expect_close(in, "</ps_entry>", save_source);
          had_entry = true;
          if (preset == nullptr || p == nullptr) continue;
          if (scene_animation_key_data* entry = preset->find_entry(id)) {
            // The run-time mask stays with the entry.
            gl::texture_rectangle mask = std::move(entry->mask);
            *entry = saved;
            entry->mask = std::move(mask);
          } else {
            preset->add_entry(saved);
          }
        }
      }
      if (!had_entry && preset != nullptr && p != nullptr) preset->remove_entry(id);
    }
  }
  return ids;
}

std::unique_ptr<undo_action> make_undo_action(undoable_object* owner, const std::string& text,
                                              const std::string& name) {
  if (owner == nullptr || !owner->is_undo_enabled()) return nullptr;
  auto action = std::make_unique<undo_action>(owner, name);
  // The saved block travels as one encoded value, so that it reads back byte for byte.
  action->set_undo_data(xml_stream::make_shared_element(undo_text_tag, xml_stream::encode_text(text)));
  return action;
}

std::string get_undo_text(const undo_action& action, bool redo) {
  const xml_stream_ptr data = redo ? action.get_redo_data() : action.get_undo_data();
  return data != nullptr && data->get_tag() == undo_text_tag ? xml_stream::decode_text(data->get_value_text()) : "";
}

std::unique_ptr<undo_action> sg_ui::make_inverse_action(const undo_action& action) {
  if (sg_ == nullptr) return nullptr;
  if (action.get_name() == primitive_undo_name) {
    // The same primitives as they are now.
    std::vector<primitive*> now;
    for (const std::int32_t id : saved_primitive_ids(get_undo_text(action)))
      if (primitive* p = sg_->get_primitive(id)) now.push_back(p);
    auto inverse = std::make_unique<undo_action>(this, primitive_undo_name);
    inverse->set_undo_data(
        xml_stream::make_shared_element(undo_text_tag, xml_stream::encode_text(save_primitives(now))));
    return inverse;
  }
  if (action.get_name() != preset_undo_name) return nullptr;
  std::ostringstream now;
  sg_->get_scene_presets().write_xml(now);
  auto inverse = std::make_unique<undo_action>(this, preset_undo_name);
  inverse->set_undo_data(xml_stream::make_shared_element(undo_text_tag, xml_stream::encode_text(now.str())));
  return inverse;
}

void sg_ui::apply_action(const undo_action& action) {
  if (sg_ == nullptr) return;
  sg_animation_key_interface& presets = sg_->get_scene_presets();
  if (action.get_name() == primitive_undo_name) {
    std::istringstream in(get_undo_text(action));
    // Cameras and devices show the view of their restored key.
    for (const std::int32_t id : restore_primitives(in))
      if (primitive* p = sg_->get_primitive(id); p != nullptr && p->is_type_of(virtual_camera_type))
        if (auto* camera = dynamic_cast<virtual_camera*>(p)) camera->refresh();
    presets.update_ui();
    return;
  }
  if (action.get_name() != preset_undo_name) return;
  const std::int32_t before = presets.cur;
  std::istringstream in(get_undo_text(action));
  presets.read_xml(in);
  if (presets.cur != before) presets.apply_scene_preset(presets.cur);
  presets.update_ui();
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
    if (auto* chosen = dynamic_cast<projector*>(sg_->get_primitive(id))) chosen->selected_for_calibration = true;
  }
  selected_calibration_display_id = id;
  singleton<calibration::structured_light_auto_calibration>::get_instance()->select_device(id);
}

view_control& sg_ui::get_active_view_control() {
  if (view_camera_id != -1 && sg_ != nullptr) {
    primitive* p = sg_->get_primitive(view_camera_id);
    if (p != nullptr && p->is_type_of(virtual_camera_type)) {
      // A projector's current view is the one its current key names.
      if (auto* camera = dynamic_cast<virtual_camera*>(p)) return camera->get_current_view_control();
    }
  }
  return view_control;
}

primitive* sg_ui::get_selected_primitive() const {
  return sg_ != nullptr && selected_sg_model != -1 ? sg_->get_primitive(selected_sg_model) : nullptr;
}

void sg_ui::add_primitives() {
  const std::vector<std::string> names = std::move(pending_names_);
  pending_names_.clear();
  if (sg_ == nullptr) return;
  for (const std::string& name : names) {
    if (name == "Automation" && sg_->get_automation_primitive() != nullptr) {
      singleton<log_manager>::get_instance()->add_message("You can only have one instance of an Automation object.",
                                                          WARNING, "");
      continue;
    }
    if (primitive* added = sg_->add_primitive(name, nullptr)) selected_sg_model = added->get_id();
  }
}

void sg_ui::refresh_automation_panel() {
  if (sg_ == nullptr) return;
  const std::string network = sg_->get_automation().get_interface_address();
  automation_panel_interface_ = network.empty() ? "Auto Select" : network;
  ++automation_panel_refreshes_;
}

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

void sg_ui::render_outputs(const std::vector<output_viewport>& outputs, gl::texture_rectangle* picture) {
  drawn_outputs_ = 0;
  if (picture == nullptr || !picture->is_valid()) return;
  for (const output_viewport& o : outputs) {
    glViewport(o.x, o.y, o.width, o.height);
    glClear(GL_DEPTH_BUFFER_BIT);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    picture->draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
    glDisable(GL_TEXTURE_RECTANGLE);
    ++drawn_outputs_;
  }
}

void sg_ui::on_mouse_event(const oglui::mouse_event& e) {
  if (mouse_handler_) mouse_handler_(e);
}

}  // namespace oxel::sg
