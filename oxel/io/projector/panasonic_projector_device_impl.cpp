#include "oxel/io/projector/panasonic_projector_device.h"

#include "oxel/timing/clock.h"

namespace oxel::io::projector {

void panasonic_projector_device::on_greeting() {
  greeted_ = true;
  greeting_ms_ = timing::get_system_time_ms();
}

bool panasonic_projector_device::is_connected() const {
  if (greeted_ && timing::get_system_time_ms() - greeting_ms_ <= greeting_lasts_ms) return true;
  return projector_device::is_connected();
}

}  // namespace oxel::io::projector
