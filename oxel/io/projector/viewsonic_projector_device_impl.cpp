#include "oxel/io/projector/viewsonic_projector_device.h"

#include "oxel/timing/clock.h"

namespace oxel::io::projector {

void viewsonic_projector_device::request_status(int kind) {
  if (kind == 9) {
    projector_device::request_status(kind);
    return;
  }
  if (!is_connected()) return;
  const std::int64_t now = static_cast<std::int64_t>(timing::get_system_time_ms_64());
  if (now - last_query_time <= 200 || kind == last_query_kind) return;
  // The last byte is the sum of the bytes after the first, modulo 256.
  static const char power_status[] = {0x07, 0x14, 0x00, 0x05, 0x00, 0x34, 0x00, 0x00, 0x11, 0x00, 0x5E};
  static const char lamp_hours[] = {0x07, 0x14, 0x00, 0x05, 0x00, 0x34, 0x00, 0x00, 0x15, 0x01, 0x63};
  if (kind == 0) {
    client_->queue_line(std::string(power_status, sizeof power_status));
  } else if (kind == 2) {
    client_->queue_line(std::string(lamp_hours, sizeof lamp_hours));
  } else {
    return;
  }
  last_query_time = now;
  last_query_kind = kind;
}

}  // namespace oxel::io::projector
