#include "oxel/io/projector/barco_projector_device.h"

#include "oxel/log_stream.h"

namespace oxel::io::projector {

namespace {

std::string bytes(std::initializer_list<unsigned char> values) { return std::string(values.begin(), values.end()); }

constexpr char frame_start = static_cast<char>(0xFE);
constexpr char frame_end = static_cast<char>(0xFF);

}  // namespace

std::string barco_projector_device::make_frame(const std::string& payload) {
  unsigned sum = 0;  // the address byte is 0
  for (const char c : payload) sum += static_cast<unsigned char>(c);
  std::string frame;
  frame.reserve(payload.size() + 4);
  frame += frame_start;
  frame += '\0';
  frame += payload;
  frame += static_cast<char>(sum & 0xFF);
  frame += frame_end;
  return frame;
}

void barco_projector_device::send_frame(const std::string& payload) {
  if (!is_connected()) return;
  client->set_socket_mode(0);
  client->set_line_mode(false);
  queue(make_frame(payload));
}

void barco_projector_device::update(bool& changed) {
  changed = false;
  current_status.connected = is_connected();
  if (current_status.connected)
    for (const std::string& chunk : client->take_received_lines(true)) parse_chunk(chunk);
  publish(changed);
}

void barco_projector_device::parse_chunk(const std::string& chunk) {
  std::string rest = chunk;
  for (;;) {
    const std::size_t start = rest.find(frame_start);
    const std::size_t end = rest.find(frame_end);
    if (start == std::string::npos || end == std::string::npos || start >= end) return;
    const std::string frame = rest.substr(start, end + 1 - start);
    rest.erase(start, end + 1 - start);
    if (frame.size() < 5) {
      log_warning.begin_message("") << "barco_projector_device::update : invalid network message" << log_end;
      continue;
    }
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(frame[i]); };
    if (at(2) == 0x21 && at(3) == 0x42)
      current_status.shutter_closed = at(4) != 0x01;
    else if (at(2) == 0x67)
      current_status.power = at(3) & 1;
  }
}

void barco_projector_device::send_command(int kind) {
  switch (kind) {
    case 0: send_frame(bytes({0x76, 0x1A, 0x01})); break;
    case 1: send_frame(bytes({0x76, 0x1A, 0x00})); break;
    case 2: send_frame(bytes({0x22, 0x42, 0x00})); break;
    case 3: send_frame(bytes({0x23, 0x42, 0x00})); break;
    default: send_frame(std::string()); break;
  }
}

void barco_projector_device::send_text_command(int kind, const std::string& text) {
  if (kind == 14)
    send_frame(bytes({0x20, 0x90}) + text);
  else if (kind == 15)
    send_frame(bytes({0x28, 0x90}) + text);
  else
    send_frame(std::string());
}

void barco_projector_device::set_value(int kind, double value) {
  const auto data = static_cast<unsigned char>(static_cast<long long>(value) & 0xFF);
  switch (kind) {
    case 11: send_frame(bytes({0xF4, 0x81, data})); break;
    case 12: send_frame(bytes({0xF4, 0x83, data})); break;
    case 13: send_frame(bytes({0xF4, 0x82, data})); break;
    default: send_frame(std::string()); break;
  }
}

void barco_projector_device::request_status(int kind) {
  if (kind == 9) projector_device::request_status(kind);
  switch (kind) {
    case 0: send_frame(bytes({0x67})); break;
    case 1: send_frame(bytes({0x21, 0x42})); break;
    case 2: send_frame(bytes({0x6C})); break;
    default: send_frame(std::string()); break;
  }
}

bool barco_projector_device::is_command_supported(int kind) const {
  return (kind >= 0 && kind <= 3) || (kind >= 11 && kind <= 14);
}

void barco_projector_device::read_xml(std::istream& in) { read_wrapped(in, {"barco_projector_device"}); }

void barco_projector_device::write_xml(std::ostream& out) const { write_wrapped(out, "barco_projector_device"); }

}  // namespace oxel::io::projector
