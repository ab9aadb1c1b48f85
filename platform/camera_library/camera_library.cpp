#include "platform/camera_library/camera_library.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform::camera_library {

camera::camera(camera_description description) : description_(description) {}

void camera::record(std::string name, std::vector<double> values) {
  const std::lock_guard lock(mutex_);
  calls_.push_back(camera_call{std::move(name), std::move(values)});
}

void camera::start() {
  record("start", {});
  const std::lock_guard lock(mutex_);
  started_ = true;
}
void camera::release() {
  record("release", {});
  const std::lock_guard lock(mutex_);
  started_ = false;
  modules_.clear();
}
bool camera::is_started() const {
  const std::lock_guard lock(mutex_);
  return started_;
}
void camera::set_video_type(int type) {
  record("video_type", {double(type)});
  const std::lock_guard lock(mutex_);
  video_type_ = type;
}
void camera::set_ir_filter(bool on) { record("ir_filter", {double(on)}); }
void camera::set_intensity(int value) { record("intensity", {double(value)}); }
void camera::set_continuous_ir(bool on) { record("continuous_ir", {double(on)}); }
void camera::set_high_power_mode(bool on) { record("high_power", {double(on)}); }
void camera::set_exposure(int value) { record("exposure", {double(value)}); }
void camera::set_threshold(int value) { record("threshold", {double(value)}); }
void camera::set_imager_gain(int value) { record("imager_gain", {double(value)}); }
void camera::set_frame_rate(int value) {
  record("frame_rate", {double(value)});
  const std::lock_guard lock(mutex_);
  frame_rate_ = value;
}
void camera::set_aec(bool on) { record("aec", {double(on)}); }
void camera::set_agc(bool on) { record("agc", {double(on)}); }
void camera::set_mjpeg_quality(int value) {
  record("mjpeg_quality", {double(value)});
  const std::lock_guard lock(mutex_);
  mjpeg_quality_ = value;
}
void camera::set_late_decompression(bool on) { record("late_decompression", {double(on)}); }
void camera::set_text_overlay(bool on) { record("text_overlay", {double(on)}); }
void camera::set_numeric(bool on, int value) { record("numeric", {double(on), double(value)}); }
void camera::set_object_color(int rgb) { record("object_color", {double(rgb)}); }

void camera::attach_module(camera_module* module) {
  record("attach_module", {});
  const std::lock_guard lock(mutex_);
  if (module != nullptr && std::find(modules_.begin(), modules_.end(), module) == modules_.end())
    modules_.push_back(module);
}
void camera::remove_module(camera_module* module) {
  record("remove_module", {});
  const std::lock_guard lock(mutex_);
  modules_.erase(std::remove(modules_.begin(), modules_.end(), module), modules_.end());
}

int camera::video_type() const {
  const std::lock_guard lock(mutex_);
  return video_type_;
}
int camera::mjpeg_quality() const {
  const std::lock_guard lock(mutex_);
  return mjpeg_quality_;
}
int camera::frame_rate() const {
  const std::lock_guard lock(mutex_);
  return frame_rate_;
}
bool camera::is_disconnected() const {
  const std::lock_guard lock(mutex_);
  return disconnected_;
}
void camera::set_disconnected() {
  const std::lock_guard lock(mutex_);
  disconnected_ = true;
}
std::vector<camera_module*> camera::modules() const {
  const std::lock_guard lock(mutex_);
  return modules_;
}
std::vector<camera_call> camera::calls() const {
  const std::lock_guard lock(mutex_);
  return calls_;
}
void camera::clear_calls() {
  const std::lock_guard lock(mutex_);
  calls_.clear();
}

namespace {

struct library_state {
  std::mutex mutex;
  std::vector<camera_description> script;
  bool active = false;
  std::vector<std::unique_ptr<camera>> cameras;
  std::vector<camera_manager_listener*> listeners;
};

library_state& state() {
  static library_state instance;
  return instance;
}

bool parse_line(const std::string& line, camera_description* out, std::string* error) {
  std::istringstream words(line);
  std::string word;
  words >> word;
  if (word != "camera") {
    *error = "unknown line: " + line;
    return false;
  }
  bool has_serial = false;
  while (words >> word) {
    const std::size_t equals = word.find('=');
    if (equals == std::string::npos) {
      *error = "expected key=value: " + word;
      return false;
    }
    const std::string key = word.substr(0, equals);
    const std::string text = word.substr(equals + 1);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end == nullptr || *end != '\0') {
      *error = "not a number: " + word;
      return false;
    }
    if (key == "serial") {
      out->serial = static_cast<int>(value);
      has_serial = true;
    } else if (key == "revision") {
      out->revision = static_cast<int>(value);
    } else if (key == "color") {
      out->color = value != 0.0;
    } else if (key == "width") {
      out->width = static_cast<int>(value);
    } else if (key == "height") {
      out->height = static_cast<int>(value);
    } else if (key == "gain") {
      out->imager_gain = value != 0.0;
    } else if (key == "cx") {
      out->lens.centre_x = value;
    } else if (key == "cy") {
      out->lens.centre_y = value;
    } else if (key == "k1") {
      out->lens.k1 = value;
    } else if (key == "k2") {
      out->lens.k2 = value;
    } else if (key == "k3") {
      out->lens.k3 = value;
    } else {
      *error = "unknown key: " + key;
      return false;
    }
  }
  if (!has_serial) *error = "a camera needs a serial: " + line;
  return has_serial;
}

}  // namespace

bool load_script(const std::string& text, std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  std::vector<camera_description> cameras;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    camera_description description;
    if (!parse_line(line.substr(first), &description, error)) return false;
    cameras.push_back(description);
  }
  const std::lock_guard lock(state().mutex);
  state().script = std::move(cameras);
  return true;
}

bool load_script_from_environment(std::string* error) {
  const char* path = std::getenv("OXEL_SIMULATED_CAMERAS");
  if (path == nullptr || *path == '\0') return true;
  std::ifstream file(path);
  if (!file) {
    if (error != nullptr) *error = std::string("cannot read ") + path;
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  return load_script(text.str(), error);
}

void clear_script() {
  const std::lock_guard lock(state().mutex);
  state().script.clear();
}

namespace manager {

void start() {
  library_state& s = state();
  const std::lock_guard lock(s.mutex);
  if (s.active) return;
  s.active = true;
  s.cameras.clear();
  for (const camera_description& description : s.script) s.cameras.push_back(std::make_unique<camera>(description));
}

bool is_active() {
  const std::lock_guard lock(state().mutex);
  return state().active;
}

void register_listener(camera_manager_listener* listener) {
  start();
  const std::lock_guard lock(state().mutex);
  state().listeners.push_back(listener);
}

void unregister_listener(camera_manager_listener* listener) {
  library_state& s = state();
  const std::lock_guard lock(s.mutex);
  s.listeners.erase(std::remove(s.listeners.begin(), s.listeners.end(), listener), s.listeners.end());
}

bool are_cameras_initialized() { return is_active(); }
bool wait_for_initialization() { return is_active(); }

std::vector<camera_entry> camera_list() {
  library_state& s = state();
  const std::lock_guard lock(s.mutex);
  std::vector<camera_entry> entries;
  if (!s.active) return entries;
  for (std::size_t i = 0; i < s.cameras.size(); ++i)
    entries.push_back(camera_entry{s.cameras[i]->serial(), static_cast<int>(i) + 1});
  return entries;
}

camera* get_camera(int uid) {
  library_state& s = state();
  const std::lock_guard lock(s.mutex);
  if (!s.active || uid < 1 || uid > static_cast<int>(s.cameras.size())) return nullptr;
  return s.cameras[static_cast<std::size_t>(uid - 1)].get();
}

void shutdown() {
  const std::lock_guard lock(state().mutex);
  for (const auto& c : state().cameras) c->release();
}

void destroy_instance() {
  library_state& s = state();
  const std::lock_guard lock(s.mutex);
  s.active = false;
  s.cameras.clear();
  s.listeners.clear();
}

void unplug(int uid) {
  camera* unplugged = get_camera(uid);
  if (unplugged == nullptr) return;
  unplugged->set_disconnected();
  for (camera_manager_listener* listener : listeners()) listener->on_camera_removed();
}

std::vector<camera_manager_listener*> listeners() {
  const std::lock_guard lock(state().mutex);
  return state().listeners;
}

}  // namespace manager

}  // namespace platform::camera_library
