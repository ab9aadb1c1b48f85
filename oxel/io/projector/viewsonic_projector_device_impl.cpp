#include "oxel/io/projector/viewsonic_projector_device.h"

#include "oxel/log_stream.h"
#include "oxel/timing/clock.h"

namespace oxel::io::projector {

namespace {

std::string bytes(std::initializer_list<unsigned char> values) { return std::string(values.begin(), values.end()); }

}  // namespace

viewsonic_projector_device::viewsonic_projector_device(int device_id, io_device_info info)
    : projector_device(device_id, std::move(info)) {
  // This type has no shutter.
  current_status.shutter_closed = false;
}

void viewsonic_projector_device::update(bool& changed) {
  changed = false;
  const bool connected = is_connected();
  if (connected != current_status.connected && client) {
    // The byte strings go out as they are: blocking socket, no line feed.
    client->set_socket_mode(0);
    client->set_line_mode(false);
  }
  current_status.connected = connected;
  if (connected)
    for (const std::string& chunk : client->take_received_lines(true)) parse_chunk(chunk);
  publish(changed);
}

void viewsonic_projector_device::parse_chunk(const std::string& chunk) {
  static const std::string power_reply = bytes({0x05, 0x14, 0x00, 0x03, 0x00, 0x00, 0x00});
  static const std::string lamp_reply = bytes({0x05, 0x14, 0x00, 0x06, 0x00, 0x00, 0x00});
  if (chunk.size() >= 8 && chunk.compare(0, power_reply.size(), power_reply) == 0) {
    current_status.power = chunk[7] != 0 ? 1 : 0;
  } else if (chunk.size() >= 9 && chunk.compare(0, lamp_reply.size(), lamp_reply) == 0) {
    current_status.lamp1_hours =
        static_cast<unsigned char>(chunk[7]) | (static_cast<unsigned char>(chunk[8]) << 8);
  } else {
    log_debug.begin_message("") << "Viewsonic projector received unknow status : " << chunk << log_end;
  }
}

void viewsonic_projector_device::send_command(int kind) {
  if (!is_connected()) return;
  if (kind == 0)
    queue(bytes({0x06, 0x14, 0x00, 0x04, 0x00, 0x34, 0x11, 0x00, 0x00, 0x5D}));
  else if (kind == 1)
    queue(bytes({0x06, 0x14, 0x00, 0x04, 0x00, 0x34, 0x11, 0x01, 0x00, 0x5E}));
}

void viewsonic_projector_device::set_value(int, double) { (void)is_connected(); }

void viewsonic_projector_device::request_status(int kind) {
  if (kind == 9) {
    projector_device::request_status(kind);
    return;
  }
  if (!is_connected()) return;
  const std::int64_t now = timing::get_system_time_ms_64();
  if (now - last_query_time <= 200 || kind == last_query_kind) return;
  if (kind == 0) {
    queue(bytes({0x07, 0x14, 0x00, 0x05, 0x00, 0x34, 0x00, 0x00, 0x11, 0x00, 0x5E}));
  } else if (kind == 2) {
    queue(bytes({0x07, 0x14, 0x00, 0x05, 0x00, 0x34, 0x00, 0x00, 0x15, 0x01, 0x63}));
  } else {
    return;
  }
  last_query_time = now;
  last_query_kind = kind;
}

bool viewsonic_projector_device::is_command_supported(int kind) const { return kind == 0 || kind == 1; }

void viewsonic_projector_device::read_xml(std::istream& in) { read_wrapped(in, {"viewsonic_projector_device"}); }

void viewsonic_projector_device::write_xml(std::ostream& out) const {
  write_wrapped(out, "viewsonic_projector_device");
}

}  // namespace oxel::io::projector
