#include "oxel/io/io_module.h"

#include <array>

namespace oxel::io {

std::string io_module::get_io_module_string_from_type(int type) {
  static constexpr std::array<const char*, 21> names = {
      "Audio Devices", "Morvane",     "Input Devices", nullptr,     "Matrix Switcher", "Projector Devices",
      "SLAC Interface", "Network Switch", "Virtual Board", "VCC",   "Ostrels",         "Light Sensors",
      "Oculus Rift",   "HTC Vive",    "OSC",           "Art-Net",   "Audio Analysis",  "Keyboard",
      "MIDI",          "Network Protocol", "DirectInput"};
  if (type < 0 || type >= static_cast<int>(names.size()) || names[static_cast<std::size_t>(type)] == nullptr)
    return "No Type";
  return names[static_cast<std::size_t>(type)];
}

void io_module::update() {
  std::lock_guard lock(module_mutex_);
  if (ui_update_requested_) {
    ui_update_requested_ = false;
    update_ui();
  }
}

void io_module::reset() { request_ui_update(); }

void io_module::request_ui_update() {
  std::lock_guard lock(module_mutex_);
  ui_update_requested_ = true;
}

bool io_module::is_stop_requested() const {
  std::lock_guard lock(module_mutex_);
  return stop_requested_;
}

void io_module::request_stop() {
  std::lock_guard lock(module_mutex_);
  stop_requested_ = true;
}

}  // namespace oxel::io
