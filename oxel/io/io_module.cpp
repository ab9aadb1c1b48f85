#include "oxel/io/io_module.h"

namespace oxel::io {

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
