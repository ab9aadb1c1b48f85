// The node's fixture services: the scene's only way to its fixtures. Each
// holds one of the node's locks for its whole run, so the worker thread,
// which sends the fixtures under the fixture lock, never sees a fixture
// half changed or removed while a service works on it.
#include <string>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/artnet.h"

namespace oxel::io {

namespace {

using hold = std::lock_guard<std::recursive_mutex>;

}  // namespace

std::uint8_t artnet::get_dmx_fill() const {
  const hold lock(node_mutex_);
  return dmx_fill_;
}

// Queries.

std::size_t artnet::get_fixture_count() const {
  const hold lock(fixture_mutex_);
  return fixture_manager_.fixtures.size();
}

std::vector<std::int32_t> artnet::get_fixture_ids() const {
  const hold lock(fixture_mutex_);
  std::vector<std::int32_t> ids;
  for (const auto& f : fixture_manager_.fixtures)
    if (f != nullptr) ids.push_back(f->id);
  return ids;
}

std::vector<std::string> artnet::get_fixture_names() const {
  const hold lock(fixture_mutex_);
  std::vector<std::string> names;
  for (const auto& f : fixture_manager_.fixtures)
    if (f != nullptr) names.push_back(f->name);
  return names;
}

std::int32_t artnet::get_fixture_fix_id(std::int32_t fixture_id) const {
  const hold lock(fixture_mutex_);
  const artnet_fixture* f = fixture_manager_.find_fixture(fixture_id);
  return f != nullptr ? f->fix_id : -1;
}

bool artnet::get_fixture_clockwise_panning(std::int32_t fixture_id) const {
  const hold lock(fixture_mutex_);
  const artnet_fixture* f = fixture_manager_.find_fixture(fixture_id);
  return f != nullptr && f->get_clockwise_panning();
}

bool artnet::is_fixture_pan_inverted(std::int32_t fixture_id) const {
  const hold lock(fixture_mutex_);
  const artnet_fixture* f = fixture_manager_.find_fixture(fixture_id);
  return f != nullptr && f->is_pan_inverted();
}

bool artnet::is_fixture_tilt_inverted(std::int32_t fixture_id) const {
  const hold lock(fixture_mutex_);
  const artnet_fixture* f = fixture_manager_.find_fixture(fixture_id);
  return f != nullptr && f->is_tilt_inverted();
}

double artnet::get_fixture_pan(std::int32_t fixture_id) const {
  const hold lock(fixture_mutex_);
  const artnet_fixture* f = fixture_manager_.find_fixture(fixture_id);
  return f != nullptr ? f->get_pan() : 0.0;
}

double artnet::get_fixture_tilt(std::int32_t fixture_id) const {
  const hold lock(fixture_mutex_);
  const artnet_fixture* f = fixture_manager_.find_fixture(fixture_id);
  return f != nullptr ? f->get_tilt() : 0.0;
}

void artnet::get_fixture_pan_tilt_dmx_range(std::int32_t fixture_id, double& pan_min, double& pan_max,
                                            double& tilt_min, double& tilt_max) const {
  const hold lock(fixture_mutex_);
  if (const artnet_fixture* f = fixture_manager_.find_fixture(fixture_id))
    f->get_pan_tilt_range(pan_min, pan_max, tilt_min, tilt_max);
}

dmx::fixture_control artnet::get_fixture_control(std::int32_t fixture_id, std::int32_t control_type) const {
  const hold lock(fixture_mutex_);
  const artnet_fixture* f = fixture_manager_.find_fixture(fixture_id);
  const dmx::fixture_control* c = f != nullptr ? f->find_control_by_type(control_type) : nullptr;
  return c != nullptr ? *c : dmx::fixture_control{};
}

int artnet::get_fixture_io_mode(std::int32_t fixture_id, int break_number) {
  const hold lock(fixture_mutex_);
  artnet_fixture* f = fixture_manager_.find_fixture(fixture_id);
  return f != nullptr ? f->get_io_mode(break_number) : 0;
}

std::shared_ptr<dmx::artnet_fixture> artnet::get_fixture_clone(std::int32_t fixture_id) const {
  const hold lock(fixture_mutex_);
  const artnet_fixture* f = fixture_manager_.find_fixture(fixture_id);
  return f != nullptr ? f->clone() : nullptr;
}

// Changes.

void artnet::set_fixture_fix_id(std::int32_t fixture_id, std::int32_t value) {
  const hold lock(fixture_mutex_);
  if (artnet_fixture* f = fixture_manager_.find_fixture(fixture_id)) f->fix_id = value;
}

void artnet::set_fixture_universe(std::int32_t fixture_id, int value, int break_number) {
  const hold lock(fixture_mutex_);
  if (artnet_fixture* f = fixture_manager_.find_fixture(fixture_id)) f->set_universe(value, break_number);
}

void artnet::set_fixture_dmx_channel_offset(std::int32_t fixture_id, int value, int break_number) {
  const hold lock(fixture_mutex_);
  if (artnet_fixture* f = fixture_manager_.find_fixture(fixture_id)) f->set_dmx_channel_offset(value, break_number);
}

void artnet::set_fixture_pan(std::int32_t fixture_id, double degrees) {
  const hold lock(fixture_mutex_);
  if (artnet_fixture* f = fixture_manager_.find_fixture(fixture_id)) {
    f->set_pan(degrees);
    f->update_oglui(nullptr);
  }
}

void artnet::set_fixture_tilt(std::int32_t fixture_id, double degrees) {
  const hold lock(fixture_mutex_);
  if (artnet_fixture* f = fixture_manager_.find_fixture(fixture_id)) {
    f->set_tilt(degrees);
    f->update_oglui(nullptr);
  }
}

void artnet::add_fixture_pan_tilt(std::int32_t fixture_id, double pan_delta, double tilt_delta) {
  const hold lock(fixture_mutex_);
  if (artnet_fixture* f = fixture_manager_.find_fixture(fixture_id)) {
    f->add_pan(pan_delta);
    f->add_tilt(tilt_delta);
    f->update_oglui(nullptr);
  }
}

bool artnet::copy_fixture_from(std::int32_t fixture_id, const artnet_fixture* source) {
  const hold lock(fixture_mutex_);
  artnet_fixture* f = fixture_manager_.find_fixture(fixture_id);
  return f != nullptr && source != nullptr && f->copy_from(source);
}

void artnet::apply_dmx_fill_to_fixture(std::int32_t fixture_id) {
  const hold node(node_mutex_);
  const hold lock(fixture_mutex_);
  if (artnet_fixture* f = fixture_manager_.find_fixture(fixture_id)) f->apply_dmx_fill(dmx_fill_);
}

void artnet::remove_fixture(std::int32_t fixture_id) {
  const hold lock(fixture_mutex_);
  fixture_manager_.remove_fixture(fixture_id);
}

void artnet::apply_save_mode() {
  const hold lock(fixture_mutex_);
  fixture_manager_.apply_save_mode();
}

void artnet::save_current_preset() {
  const hold lock(fixture_mutex_);
  fixture_manager_.save_current_preset();
  fixture_manager_.update_oglui();
}

void artnet::update_oglui() {
  const hold lock(fixture_mutex_);
  fixture_manager_.update_oglui();
}

// Creation and the type lists.

std::int32_t artnet::create_fixture_by_code(std::int32_t code, const std::string& fixture_name, bool refresh) {
  const hold lock(node_mutex_);
  return fixture_manager_.create_fixture_by_code(code, fixture_name, refresh);
}

std::int32_t artnet::create_fixture_by_type_name(const std::string& type_name, const std::string& fixture_name,
                                                 bool refresh) {
  const hold lock(node_mutex_);
  return fixture_manager_.create_fixture_by_type_name(type_name, fixture_name, refresh);
}

std::vector<std::int32_t> artnet::get_fixture_type_codes() const {
  const hold lock(node_mutex_);
  return fixture_manager_.get_fixture_type_codes();
}

std::vector<std::string> artnet::get_fixture_type_names() const {
  const hold lock(node_mutex_);
  return fixture_manager_.get_fixture_type_names();
}

// One fixture's panel.

void artnet::build_fixture_oglui(std::int32_t fixture_id, oglui::container* panel) {
  const hold lock(node_mutex_);
  artnet_fixture* f = fixture_manager_.find_fixture(fixture_id);
  if (panel == nullptr || f == nullptr) return;
  // The base id is shared by every fixture's panel: the manager's own list
  // keeps its value.
  const int base = artnet_fixture::oglui_base_id_;
  f->build_oglui(panel);
  const std::string text = std::to_string(fixture_id);
  panel->set_string_id(text);
  panel->set_string_id_recursive(text, true, false);
  artnet_fixture::oglui_base_id_ = base;
}

void artnet::update_fixture_oglui(std::int32_t fixture_id, oglui::widget* panel) {
  const hold lock(node_mutex_);
  artnet_fixture* f = fixture_manager_.find_fixture(fixture_id);
  if (panel == nullptr || f == nullptr) return;
  // The panel's controls are numbered from its own id while it is refreshed.
  const int base = artnet_fixture::oglui_base_id_;
  artnet_fixture::oglui_base_id_ = panel->get_id();
  f->update_oglui(panel);
  artnet_fixture::oglui_base_id_ = base;
}

bool artnet::on_fixture_oglui_event(std::int32_t fixture_id, int panel_base_id, const oglui::event& e,
                                    bool auto_save) {
  const hold lock(node_mutex_);
  artnet_fixture* f = fixture_manager_.find_fixture(fixture_id);
  if (f == nullptr) return false;
  const int base = artnet_fixture::oglui_base_id_;
  artnet_fixture::oglui_base_id_ = panel_base_id;
  const bool handled = f->on_oglui_event(e);
  artnet_fixture::oglui_base_id_ = base;
  f->update_oglui(nullptr);
  if (handled && auto_save) fixture_manager_.apply_save_mode();
  return handled;
}

}  // namespace oxel::io
