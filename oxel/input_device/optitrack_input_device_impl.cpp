#include "oxel/input_device/optitrack_input_device.h"

namespace oxel::input_device {

optitrack_input_device::~optitrack_input_device() {
  const std::lock_guard<std::mutex> lock(mutex_);
  camera_.reset();
}

void optitrack_input_device::attach_camera(const std::string& camera_name) {
  auto camera = std::make_unique<device::optitrack_camera>(camera_name);
  const std::lock_guard<std::mutex> lock(mutex_);
  // What was set before the camera came goes on; the camera's revision and
  // lens coefficients are its own.
  device::optitrack_settings carried = settings_;
  const device::optitrack_settings started = camera->get_settings();
  carried.revision = started.revision;
  carried.lens_K1 = started.lens_K1;
  carried.lens_K2 = started.lens_K2;
  carried.lens_K3 = started.lens_K3;
  camera->apply_settings(carried, false);
  camera_ = std::move(camera);
}

device::optitrack_camera* optitrack_input_device::get_camera() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return camera_.get();
}

device::optitrack_settings optitrack_input_device::get_camera_settings() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return camera_ ? camera_->get_settings() : settings_;
}

std::vector<math::vector<2, double>> optitrack_input_device::get_marker_positions() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return markers_;
}

double optitrack_input_device::get_marker_radius(std::size_t index) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return index < marker_radii_.size() ? marker_radii_[index] : unmeasured_marker_radius;
}

void optitrack_input_device::set_markers(std::vector<math::vector<2, double>> markers, std::vector<double> radii) {
  const std::lock_guard<std::mutex> lock(mutex_);
  markers_ = std::move(markers);
  marker_radii_ = std::move(radii);
}

void optitrack_input_device::set_camera_settings(const device::optitrack_settings& settings) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (camera_)
    camera_->apply_settings(settings, false);
  else
    settings_ = settings;
}

unsigned optitrack_input_device::copy_buffered_frames(std::vector<device::optitrack_picture>* out) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return camera_ ? camera_->take_buffered_pictures(out) : 0u;
}

int optitrack_input_device::get_width() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return camera_ ? camera_->get_width() : 0;
}

int optitrack_input_device::get_height() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return camera_ ? camera_->get_height() : 0;
}

void optitrack_input_device::set_frame_buffering(unsigned count) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (camera_) camera_->set_frame_buffering(count);
}

void optitrack_input_device::on_frame() {
  if (!camera_) return;
  const int id = camera_->get_last_frame_id();
  if (id == counted_frame_id_) return;
  counted_frame_id_ = id;
  markers_.clear();
  for (const device::optitrack_point& p : camera_->get_newest_points()) markers_.push_back({p[0], p[1]});
  marker_radii_.clear();
}

bool optitrack_input_device::upload(gl::texture_rectangle& texture) {
  if (!camera_ || !camera_->is_picture_mode() || camera_->get_last_frame_id() == uploaded_frame_id_) return false;
  uploaded_frame_id_ = camera_->get_last_frame_id();
  camera_->update_texture(texture);
  return true;
}

optitrack_input_device* as_optitrack_input_device(input_device* device) {
  if (device == nullptr || device->get_kind() != tracking_camera_kind) return nullptr;
  return dynamic_cast<optitrack_input_device*>(device);
}

}  // namespace oxel::input_device
