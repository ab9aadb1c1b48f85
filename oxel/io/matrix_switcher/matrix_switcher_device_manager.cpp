#include "oxel/io/matrix_switcher/matrix_switcher_device_manager.h"

#include "oxel/io/matrix_switcher/matrix_switcher_devices.h"

namespace oxel::io::matrix_switcher {

namespace {

const std::pair<double, double> unset_display_size{-1.0, -1.0};

}  // namespace

matrix_switcher_device_manager::matrix_switcher_device_manager() {
  // The first router scan runs at once.
  refresh_device_list();
}

matrix_switcher_device_manager::~matrix_switcher_device_manager() {
  wait_for_scan();
  std::lock_guard lock(router_mutex_);
  devices_.clear();
}

bool matrix_switcher_device_manager::is_enabled() const {
  std::lock_guard lock(router_mutex_);
  return enabled_;
}

void matrix_switcher_device_manager::set_enabled(bool on) {
  std::lock_guard lock(router_mutex_);
  enabled_ = on;
}

void matrix_switcher_device_manager::update() {
  io_module::update();
  std::lock_guard lock(router_mutex_);
  for (const auto& device : devices_)
    if (device && device->connect != enabled_) {
      if (enabled_)
        device->open_connection();
      else
        device->close_connection();
    }
}

void matrix_switcher_device_manager::insert_slot(int index) {
  if (index < 0) return;
  std::lock_guard lock(router_mutex_);
  const auto at = static_cast<std::size_t>(index);
  if (at < devices_.size()) {
    devices_.insert(devices_.begin() + index, std::make_unique<matrix_switcher_device>());
    display_sizes_.insert(display_sizes_.begin() + index, unset_display_size);
  } else {
    while (devices_.size() < at + 1) devices_.push_back(std::make_unique<matrix_switcher_device>());
    display_sizes_.resize(at + 1, unset_display_size);
  }
  current_slot_ = index;
}

void matrix_switcher_device_manager::set_router_kind(int index, int kind) {
  std::lock_guard lock(router_mutex_);
  if (index < 0) return;
  if (static_cast<std::size_t>(index) < devices_.size()) {
    devices_.erase(devices_.begin() + index);
    display_sizes_.erase(display_sizes_.begin() + index);
  }
  insert_slot(index);
  devices_[static_cast<std::size_t>(index)] = make_router(kind);
}

int matrix_switcher_device_manager::get_slot_count() const {
  std::lock_guard lock(router_mutex_);
  return static_cast<int>(devices_.size());
}

matrix_switcher_device* matrix_switcher_device_manager::get_device(int index) const {
  std::lock_guard lock(router_mutex_);
  return index >= 0 && static_cast<std::size_t>(index) < devices_.size() ? devices_[static_cast<std::size_t>(index)].get()
                                                                          : nullptr;
}

std::pair<double, double> matrix_switcher_device_manager::get_display_size(int index) const {
  std::lock_guard lock(router_mutex_);
  return index >= 0 && static_cast<std::size_t>(index) < display_sizes_.size()
             ? display_sizes_[static_cast<std::size_t>(index)]
             : unset_display_size;
}

int matrix_switcher_device_manager::get_current_slot() const {
  std::lock_guard lock(router_mutex_);
  return current_slot_;
}

}  // namespace oxel::io::matrix_switcher
