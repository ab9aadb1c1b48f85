#include "oxel/input_device/gpu_direct.h"

#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"

namespace oxel::input_device {

gpu_direct::~gpu_direct() {
  std::lock_guard lock(mutex_);
  if (available) platform::gpu_direct::close_gl_context();
}

void gpu_direct::init() {
  std::lock_guard lock(mutex_);
  if (available) return;
  if (platform::gpu_direct::init_gl_context()) {
    if (platform::gpu_direct::get_required_constants(constants_)) {
      available = true;
      return;
    }
    platform::gpu_direct::close_gl_context();
  }
  singleton<log_manager>::get_instance()->add_message("gpu_direct : initialization failed.", ERROR, "");
}

bool gpu_direct::is_available() const {
  std::lock_guard lock(mutex_);
  return available;
}

}  // namespace oxel::input_device
