#include "oxel/input_device/input_device.h"

#include <cmath>

#include <GL/glew.h>

#include <cstring>

#include <string>

#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/notification_center.h"
#include "oxel/singleton.h"
#include "oxel/vision/light_tracker_video_decoder.h"

namespace oxel::input_device {

input_device::input_device(int id, int kind)
    : id_(id), kind_(kind), decoder_(std::make_unique<vision::light_tracker_video_decoder>()) {}

input_device::~input_device() = default;

std::int64_t input_device::get_frame_counter() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frame_counter_;
}

bool input_device::is_light_tracking() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return light_tracking_;
}

void input_device::set_light_tracking(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  light_tracking_ = on;
}

int input_device::get_width() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pending_width_;
}

int input_device::get_height() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pending_height_;
}

void input_device::set_light_threshold(double threshold) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A threshold that is not a number keeps the current one.
  if (std::isnan(threshold)) return;
  decoder_->threshold = threshold < 0.0 ? 0.0 : (threshold > 1.0 ? 1.0 : threshold);
}

double input_device::get_light_threshold() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return decoder_->threshold;
}

std::vector<vision::light_tracker> input_device::get_lights() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return decoder_->get_lights();
}

void input_device::update_light_tracking() {
  bool tracking = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    update();
    tracking = light_tracking_;
  }
  if (!tracking) return;
  gl::texture_rectangle* picture = nullptr;
  {
    const monitoring::profiler_scope section("analyze LT - capture");
    picture = &get_texture();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (frame_counter_ >= 0 && frame_counter_ == analysed_frame_) return;
  analysed_frame_ = frame_counter_;
  decoder_->analyze(*picture);
}

void input_device::set_frame(int width, int height, const std::uint8_t* bgra) {
  if (width <= 0 || height <= 0 || bgra == nullptr) {
    singleton<log_manager>::get_instance()->add_message(
        "input_device: frame of " + std::to_string(width) + " x " + std::to_string(height) + " ignored", WARNING, "");
    return;
  }
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.assign(bgra, bgra + bytes);
  pending_width_ = width;
  pending_height_ = height;
  has_pending_ = true;
  ++frame_counter_;
}

bool input_device::is_image_flipped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return image_flipped_;
}

void input_device::set_image_flipped(bool flipped) {
  std::lock_guard<std::mutex> lock(mutex_);
  image_flipped_ = flipped;
}

std::vector<detected_blob> input_device::get_blobs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return blobs_;
}

void input_device::set_blobs(std::vector<detected_blob> blobs) {
  std::lock_guard<std::mutex> lock(mutex_);
  blobs_ = std::move(blobs);
}

gl::texture_rectangle& input_device::get_texture() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (has_pending_frame()) upload_pending_frame(texture_);
  return texture_;
}

bool input_device::has_pending_frame() const { return has_pending_; }

void input_device::upload_pending_frame(gl::texture_rectangle& texture) {
  texture.create(pending_width_, pending_height_, pending_.data(), GL_BGRA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  has_pending_ = false;
}

void input_device::count_frame() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++frame_counter_;
}

void input_device_manager::update() {
  const gl::enable_state_keeper depth(GL_DEPTH_TEST);
  glDisable(GL_DEPTH_TEST);
  io::io_module::update();
  // The devices step outside the manager's lock: their steps may ask it for devices.
  for (const auto& [id, device] : get_input_devices()) device->update_light_tracking();
}

input_device_manager& input_device_manager::instance() {
  return *singleton<input_device_manager>::get_instance();
}

std::shared_ptr<input_device> input_device_manager::get_input_device(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = devices_.find(id);
  return found != devices_.end() ? found->second : nullptr;
}

gl::texture_rectangle input_device_manager::get_input_texture(int id) {
  const std::shared_ptr<input_device> device = get_input_device(id);
  if (!device) return gl::texture_rectangle();
  return device->get_texture();
}

std::map<int, std::shared_ptr<input_device>> input_device_manager::get_input_devices() {
  std::lock_guard<std::mutex> lock(mutex_);
  return devices_;
}

std::string input_device::get_name() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return name_;
}

void input_device::set_name(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  name_ = name;
}

int input_device::get_kind() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return kind_;
}

bool input_device::is_capturing() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return kind_ == tracking_camera_kind && capturing_;
}

void input_device::set_capturing(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  capturing_ = on;
}

int input_device_manager::get_device_position(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  int position = 0;
  for (const auto& entry : devices_) {
    if (entry.first == id) return position;
    ++position;
  }
  return -1;
}

std::shared_ptr<input_device> input_device_manager::add_input_device(int id, const std::string& name, int kind) {
  std::shared_ptr<input_device> device = kind == tracking_camera_kind
                                             ? std::make_shared<optitrack_input_device>(id)
                                             : std::make_shared<input_device>(id, kind);
  device->set_name(name);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    devices_[id] = device;
  }
  send_notification_text(this, refresh_notification);
  return device;
}

int input_device_manager::add_tracking_cameras() {
  const std::vector<std::string> names = singleton<device::optitrack>::get_instance()->get_camera_names();
  int next_id = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!devices_.empty()) next_id = devices_.rbegin()->first + 1;
  }
  for (const std::string& name : names) {
    auto device = std::make_shared<optitrack_input_device>(next_id++);
    device->set_name(name);
    device->attach_camera(name);
    add_device(device);
  }
  return static_cast<int>(names.size());
}

void input_device_manager::add_device(std::shared_ptr<input_device> device) {
  if (!device) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    devices_[device->get_id()] = device;
  }
  send_notification_text(this, refresh_notification);
}

void input_device_manager::remove_input_device(int id) {
  bool removed = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    removed = devices_.erase(id) > 0;
  }
  if (removed) send_notification_text(this, refresh_notification);
}

void input_device_manager::refresh() { send_notification_text(this, refresh_notification); }

void input_device_manager::clear() {
  bool had_devices = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    had_devices = !devices_.empty();
    devices_.clear();
  }
  if (had_devices) send_notification_text(this, refresh_notification);
}

}  // namespace oxel::input_device
