#include "oxel/io/dmx/artnet_fixture_manager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "oxel/gl/ui/oglui/event.h"

namespace oxel::io::dmx {

namespace {
constexpr std::int32_t pan_control = 3;
constexpr std::int32_t tilt_control = 4;

const artnet_fixture_control* find_control(const artnet_fixture& f, std::int32_t type) {
  for (const artnet_fixture_control& c : f.controls)
    if (c.type == type) return &c;
  return nullptr;
}

artnet_fixture_control* find_control(artnet_fixture& f, std::int32_t type) {
  for (artnet_fixture_control& c : f.controls)
    if (c.type == type) return &c;
  return nullptr;
}

// Writes a normalised value into the control's channels in its DMX range;
// the control keeps the DMX value as its current one.
void write_control(artnet_fixture& f, artnet_fixture_control& c, double value) {
  const double clamped = std::clamp(value, 0.0, 1.0);
  const auto dmx = static_cast<std::int32_t>(std::lround(c.dmx_min + clamped * (c.dmx_max - c.dmx_min)));
  c.value = dmx;
  const auto at = [&f](int channel) -> std::uint8_t* {
    return channel >= 0 && channel < static_cast<int>(f.dmx_output.size()) ? &f.dmx_output[static_cast<std::size_t>(channel)]
                                                                            : nullptr;
  };
  if (c.dmx_max > 255) {
    if (std::uint8_t* coarse = at(c.channel)) *coarse = static_cast<std::uint8_t>((dmx >> 8) & 0xff);
    if (std::uint8_t* fine = at(c.channel + 1)) *fine = static_cast<std::uint8_t>(dmx & 0xff);
  } else if (std::uint8_t* single = at(c.channel)) {
    *single = static_cast<std::uint8_t>(std::clamp(dmx, 0, 255));
  }
}
}  // namespace

void artnet_fixture_manager::add_fixture(const artnet_fixture& fixture) {
  const std::lock_guard<std::mutex> lock(mutex_);
  fixtures_.push_back(fixture);
  update_output(fixtures_.back());
}

void artnet_fixture_manager::clear() {
  const std::lock_guard<std::mutex> lock(mutex_);
  fixtures_.clear();
}

std::size_t artnet_fixture_manager::get_fixture_count() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return fixtures_.size();
}

std::vector<std::string> artnet_fixture_manager::get_fixture_names() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> names;
  for (const artnet_fixture& f : fixtures_) names.push_back(f.name);
  return names;
}

std::vector<std::int32_t> artnet_fixture_manager::get_fixture_ids() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::int32_t> ids;
  for (const artnet_fixture& f : fixtures_) ids.push_back(f.id);
  return ids;
}

bool artnet_fixture_manager::get_fixture(std::int32_t id, artnet_fixture& out) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const artnet_fixture* f = find(id);
  if (f == nullptr) return false;
  out = *f;
  return true;
}

std::int32_t artnet_fixture_manager::get_fixture_number(std::int32_t id) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const artnet_fixture* f = find(id);
  return f != nullptr ? f->number : -1;
}

double artnet_fixture_manager::get_fixture_limits_a(std::int32_t id) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const artnet_fixture* f = find(id);
  return f != nullptr ? f->pan : 0.0;
}

double artnet_fixture_manager::get_fixture_limits_b(std::int32_t id) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const artnet_fixture* f = find(id);
  return f != nullptr ? f->tilt : 0.0;
}

void artnet_fixture_manager::set_fixture_pan(std::int32_t id, double value) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (artnet_fixture* f = find(id)) {
    f->pan = value;
    update_output(*f);
  }
}

void artnet_fixture_manager::set_fixture_tilt(std::int32_t id, double value) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (artnet_fixture* f = find(id)) {
    f->tilt = value;
    update_output(*f);
  }
}

void artnet_fixture_manager::put_fixture(const artnet_fixture& fixture) {
  const std::lock_guard<std::mutex> lock(mutex_);
  artnet_fixture* f = find(fixture.id);
  if (f == nullptr) return;
  *f = fixture;
  update_output(*f);
}

bool artnet_fixture_manager::get_fixture_control(std::int32_t id, std::int32_t kind, double& level) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const artnet_fixture* f = find(id);
  const artnet_fixture_control* c = f != nullptr ? find_control(*f, kind) : nullptr;
  if (c == nullptr) return false;
  level = c->level;
  return true;
}

void artnet_fixture_manager::reset_outputs(artnet_fixture& fixture, std::uint8_t master) {
  for (artnet_fixture_control& c : fixture.controls) {
    if (c.direction != artnet_fixture_control::output && c.direction != artnet_fixture_control::both) continue;
    const int m = c.is_inverted ? 255 - master : master;
    c.level = c.dmx_min + (c.dmx_max - c.dmx_min) * m / 255.0;
  }
}

void artnet_fixture_manager::reset_fixture_outputs(std::int32_t id) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (artnet_fixture* f = find(id)) reset_outputs(*f, master_level_);
}

void artnet_fixture_manager::move_fixture_pan_tilt(std::int32_t id, double pan_amount, double tilt_amount) {
  const std::lock_guard<std::mutex> lock(mutex_);
  artnet_fixture* f = find(id);
  if (f == nullptr) return;
  // Pan and tilt are held in DMX units of their controls.
  const auto moved = [f](std::int32_t type, double value, double amount) {
    const artnet_fixture_control* c = find_control(*f, type);
    return std::clamp(value + amount, c != nullptr ? c->dmx_min : 0.0, c != nullptr ? c->dmx_max : 65535.0);
  };
  f->pan = moved(pan_control, f->pan, pan_amount);
  f->tilt = moved(tilt_control, f->tilt, tilt_amount);
  update_output(*f);
}

void artnet_fixture_manager::get_fixture_pan_tilt_dmx_range(std::int32_t id, std::int32_t& pan_min,
                                                            std::int32_t& pan_max, std::int32_t& tilt_min,
                                                            std::int32_t& tilt_max) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const artnet_fixture* f = find(id);
  if (f == nullptr) return;
  const artnet_fixture_control* pan = find_control(*f, pan_control);
  const artnet_fixture_control* tilt = find_control(*f, tilt_control);
  pan_min = pan != nullptr ? pan->dmx_min : 0;
  pan_max = pan != nullptr ? pan->dmx_max : 65535;
  tilt_min = tilt != nullptr ? tilt->dmx_min : 0;
  tilt_max = tilt != nullptr ? tilt->dmx_max : 65535;
}

bool artnet_fixture_manager::get_fixture_pan_direction_flag(std::int32_t id) const {
  return flag_of(id, &artnet_fixture::pan_reversed);
}

bool artnet_fixture_manager::get_fixture_invert_pan(std::int32_t id) const {
  return flag_of(id, &artnet_fixture::pan_inverted);
}

bool artnet_fixture_manager::get_fixture_invert_tilt(std::int32_t id) const {
  return flag_of(id, &artnet_fixture::tilt_inverted);
}

bool artnet_fixture_manager::flag_of(std::int32_t id, bool artnet_fixture::*flag) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const artnet_fixture* f = find(id);
  return f != nullptr && f->*flag;
}

bool artnet_fixture_manager::group_takes_input(std::int32_t id, int group) const {
  std::lock_guard lock(mutex_);
  const artnet_fixture* fixture = find(id);
  if (fixture == nullptr) return false;
  const auto mode = fixture->io_modes.find(group);
  return mode != fixture->io_modes.end() && (mode->second == io_mode_input || mode->second == io_mode_input_output);
}

artnet_fixture* artnet_fixture_manager::find(std::int32_t id) {
  for (artnet_fixture& f : fixtures_)
    if (f.id == id) return &f;
  return nullptr;
}

const artnet_fixture* artnet_fixture_manager::find(std::int32_t id) const {
  for (const artnet_fixture& f : fixtures_)
    if (f.id == id) return &f;
  return nullptr;
}

void artnet_fixture_manager::update_output(artnet_fixture& fixture) {
  if (artnet_fixture_control* pan = find_control(fixture, pan_control))
    write_control(fixture, *pan, fixture.pan_inverted ? 1.0 - fixture.pan : fixture.pan);
  if (artnet_fixture_control* tilt = find_control(fixture, tilt_control))
    write_control(fixture, *tilt, fixture.tilt_inverted ? 1.0 - fixture.tilt : fixture.tilt);
}

bool artnet_fixture_manager::remove_fixture(std::int32_t id) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = std::find_if(fixtures_.begin(), fixtures_.end(), [id](const artnet_fixture& f) { return f.id == id; });
  if (found == fixtures_.end()) return false;
  fixtures_.erase(found);
  return true;
}

bool artnet_fixture_manager::process_fixture_panel_event(std::int32_t id, const oglui::event& e, int first_id) {
  const std::lock_guard<std::mutex> lock(mutex_);
  artnet_fixture* f = find(id);
  const int index = e.id - first_id;
  if (f == nullptr || index < 0 || index >= static_cast<int>(f->controls.size())) return false;
  artnet_fixture_control& c = f->controls[static_cast<std::size_t>(index)];
  const double range = c.dmx_max - c.dmx_min;
  write_control(*f, c, range > 0.0 ? (e.d_value - c.dmx_min) / range : 0.0);
  return true;
}

void artnet_fixture_manager::update_fixture_list() {
  const std::lock_guard<std::mutex> lock(mutex_);
  ++fixture_list_updates_;
}

int artnet_fixture_manager::get_fixture_list_updates() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return fixture_list_updates_;
}

namespace {

// The kinds a device can be given: a dimmer (intensity) and a moving head
// (16-bit pan and tilt, then intensity).
struct fixture_kind {
  std::int32_t id;
  const char* name;
  std::vector<artnet_fixture_control> controls;
};

const std::vector<fixture_kind>& fixture_kinds() {
  static const std::vector<fixture_kind> kinds = {
      {0, "Dimmer", {{1, 0, 0, 255}}},
      {1, "Moving Head", {{3, 0, 0, 65535}, {4, 2, 0, 65535}, {1, 4, 0, 255}}},
  };
  return kinds;
}

}  // namespace

std::vector<std::int32_t> artnet_fixture_manager::get_fixture_type_ids() {
  std::vector<std::int32_t> ids;
  for (const fixture_kind& k : fixture_kinds()) ids.push_back(k.id);
  return ids;
}

std::vector<std::string> artnet_fixture_manager::get_fixture_type_names() {
  std::vector<std::string> names;
  for (const fixture_kind& k : fixture_kinds()) names.emplace_back(k.name);
  return names;
}

std::int32_t artnet_fixture_manager::create_fixture(std::int32_t type, const std::string& name) {
  const fixture_kind* kind = nullptr;
  for (const fixture_kind& k : fixture_kinds())
    if (k.id == type) kind = &k;
  if (kind == nullptr) return -1;
  artnet_fixture fixture;
  fixture.name = name;
  fixture.controls = kind->controls;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    fixture.id = 0;
    for (const artnet_fixture& f : fixtures_) fixture.id = std::max(fixture.id, f.id + 1);
  }
  add_fixture(fixture);
  return fixture.id;
}

std::int32_t artnet_fixture_manager::add_fixture(const std::string& type_name, const std::string& label,
                                                bool refresh) {
  for (const fixture_kind& k : fixture_kinds())
    if (type_name == k.name) {
      const std::int32_t id = create_fixture(k.id, label);
      if (refresh) update_fixture_list();
      return id;
    }
  return -1;
}

void artnet_fixture_manager::set_fixture_patch_universe(std::int32_t id, int universe, int patch_number) {
  const std::lock_guard<std::mutex> lock(mutex_);
  artnet_fixture* f = find(id);
  if (f == nullptr || patch_number < 1) return;
  if (f->patches.size() < static_cast<std::size_t>(patch_number)) f->patches.resize(static_cast<std::size_t>(patch_number));
  f->patches[static_cast<std::size_t>(patch_number - 1)].universe = universe;
}

void artnet_fixture_manager::set_fixture_patch_address(std::int32_t id, int address, int patch_number) {
  const std::lock_guard<std::mutex> lock(mutex_);
  artnet_fixture* f = find(id);
  if (f == nullptr || patch_number < 1) return;
  if (f->patches.size() < static_cast<std::size_t>(patch_number)) f->patches.resize(static_cast<std::size_t>(patch_number));
  f->patches[static_cast<std::size_t>(patch_number - 1)].address = address;
}

void artnet_fixture_manager::set_fixture_number(std::int32_t id, std::int32_t number) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (artnet_fixture* f = find(id)) f->number = number;
}

void artnet_fixture_manager::store_fixtures_in_current_preset() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    current_preset_ = fixtures_;
  }
  update_fixture_list();
}

std::vector<artnet_fixture> artnet_fixture_manager::get_current_preset_fixtures() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return current_preset_;
}

void artnet_fixture_manager::commit_fixture_changes() {
  const std::lock_guard<std::mutex> lock(mutex_);
  ++fixture_commits_;
}

int artnet_fixture_manager::get_fixture_commits() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return fixture_commits_;
}

}  // namespace oxel::io::dmx
