#include "oxel/io/projector/christie_projector_device.h"

#include <mutex>

#include "oxel/log_stream.h"
#include "oxel/string_utils.h"

namespace oxel::io::projector {

namespace {

// The text between the first '!' and the first ')'; empty when misplaced.
std::string reply_value(const std::string& message) {
  const std::size_t bang = message.find('!');
  const std::size_t close = message.find(')');
  if (bang == std::string::npos || close == std::string::npos || bang >= close) return std::string();
  return message.substr(bang + 1, close - bang - 1);
}

}  // namespace

christie_projector_device::christie_projector_device(int device_id, io_device_info info)
    : projector_device(device_id, std::move(info)) {
  std::lock_guard lock(device_mutex_);
  const bool h = get_device_info().type == h_series;
  projector_status& s = current_status;
  s.lens_shift_h_min = h ? -480 : -2050;
  s.lens_shift_h_max = h ? 480 : 2050;
  s.lens_shift_v_min = h ? -720 : -2050;
  s.lens_shift_v_max = h ? 720 : 2050;
  s.focus_min = s.zoom_min = -1200;
  s.focus_max = s.zoom_max = 1200;
  if (h) {
    s.test_patterns = {{0, "Off"},   {1, "Grid"},     {2, "White"}, {3, "Black"},    {4, "Checker board"},
                       {5, "Color bar"}, {6, "Red"},  {7, "Green"}, {8, "Blue"},     {9, "Yellow"},
                       {10, "Magenta"}, {11, "Cyan"}, {12, "Boresight"}};
  } else {
    s.test_patterns = {{0, "Off"},        {1, "Grid"},          {2, "Grey Scale 16"}, {3, "White"},
                       {4, "Flat Grey"},  {5, "Black"},         {6, "Checker"},       {7, "13 Point"},
                       {8, "Color Bars"}, {11, "Aspect Ratio"}, {12, "Edge Blend"},   {14, "Boresight"}};
  }
}

void christie_projector_device::update(bool& changed) {
  changed = false;
  current_status.connected = is_connected();
  if (current_status.connected)
    for (const std::string& chunk : client->take_received_lines(true)) parse_chunk(chunk);
  else
    forget_received_bytes();
  publish(changed);
}

void christie_projector_device::parse_chunk(const std::string& chunk) {
  for (const std::string& message : take_messages(chunk, "(", ")")) {
    log_feedback(message);
    interpret(message);
  }
}

void christie_projector_device::interpret(const std::string& message) {
  projector_status& s = current_status;
  const std::string value = reply_value(message);
  std::size_t p = message.find("SHU!");
  if (p != std::string::npos) {
    if (p + 6 < message.size()) s.shutter_closed = message[p + 6] != '0';
    return;
  }
  p = message.find("PWR!");
  if (p != std::string::npos) {
    if (p + 7 < message.size()) {
      const std::string code = message.substr(p + 4, 3);
      s.power = code == "001" ? 1 : code == "010" ? 2 : code == "011" ? 3 : 0;
    }
    return;
  }
  for (const auto& [marker, hours] : {std::pair{"HIS+LMP1!000 001", &s.lamp1_hours},
                                      std::pair{"HIS+LMP2!000 002", &s.lamp2_hours}}) {
    p = message.find(marker);
    if (p == std::string::npos) continue;
    // The hours stand between the last double quote and the last ':' before the closing parenthesis.
    const std::size_t close = message.find(')', p);
    const std::size_t colon = close == std::string::npos ? std::string::npos : message.rfind(':', close);
    const std::size_t quote = colon == std::string::npos || colon == 0 ? std::string::npos
                                                                       : message.rfind('"', colon - 1);
    if (quote != std::string::npos && colon > quote + 1)
      *hours = string_utils::from_string<int>(message.substr(quote + 1, colon - quote - 1));
    return;
  }
  if (message.find("LIF+LP1H!") != std::string::npos) {
    s.lamp1_hours = string_utils::from_string<int>(value);
    return;
  }
  if (message.find("LIF+LP2H!") != std::string::npos) {
    s.lamp2_hours = string_utils::from_string<int>(value);
    return;
  }
  for (const auto& [marker, target] : {std::pair{"LHO!", &s.lens_shift_h}, std::pair{"LVO!", &s.lens_shift_v},
                                       std::pair{"FCS!", &s.focus}, std::pair{"ZOM!", &s.zoom}}) {
    if (message.find(marker) == std::string::npos) continue;
    if (!value.empty()) *target = string_utils::from_string<double>(value);
    return;
  }
  if (message.find("ITP!") != std::string::npos) {
    if (!value.empty()) s.test_pattern.id = string_utils::from_string<int>(value);
    return;
  }
  if (message.find("SIN!") != std::string::npos) {
    if (!value.empty()) s.input = string_utils::from_string<int>(value);
    return;
  }
  p = message.find("ERR0");
  if (p != std::string::npos)
    log_error.begin_message("io.projector_device")
        << "Christie Error for " << tcp_address << " : " << message.substr(p) << log_end;
}

void christie_projector_device::send_command(int kind) {
  if (!is_connected()) return;
  switch (kind) {
    case 0: queue("(PWR1)"); break;
    case 1: queue("(PWR0)"); break;
    case 2: queue("(SHU0)"); break;
    case 3: queue("(SHU1)"); break;
    default: break;
  }
}

void christie_projector_device::set_value(int kind, double value) {
  if (!is_connected()) return;
  const bool h = get_type_id() == h_series;
  const char* command = nullptr;
  switch (kind) {
    case 4: command = "LHO"; break;
    case 5: command = "LVO"; break;
    case 6: command = h ? nullptr : "FCS"; break;
    case 7: command = h ? nullptr : "ZOM"; break;
    case 8: command = "ITP"; break;
    case 10: command = "SIN"; break;
    default: break;
  }
  if (command == nullptr) return;
  queue("(" + std::string(command) + " " + std::to_string(static_cast<long long>(value)) + ")");
}

void christie_projector_device::request_status(int kind) {
  if (kind == 9) {
    projector_device::request_status(kind);
    return;
  }
  if (!is_connected()) return;
  const int type = get_type_id();
  // The S series answers only power and lamp queries while it is off.
  const bool powered_only = type == s_series && current_status.power != 1;
  switch (kind) {
    case 0: queue("(PWR?)"); return;
    case 2:
      if (type == h_series) {
        queue("LIF+LP1H?");
        queue("LIF+LP2H?");
      } else {
        queue("(HIS+LMP1?)");
        if (type == m_series) queue("(HIS+LMP2?)");
      }
      return;
    default: break;
  }
  if (powered_only) return;
  switch (kind) {
    case 1: queue("(SHU?)"); break;
    case 3: queue("(LHO?)"); break;
    case 4: queue("(LVO?)"); break;
    case 5: queue("(FCS?)"); break;
    case 6: queue("(ZOM?)"); break;
    case 7: queue("(ITP?)"); break;
    case 8: queue("(SIN?)"); break;
    default: break;
  }
}

bool christie_projector_device::is_command_supported(int kind) const { return (kind >= 0 && kind <= 8) || kind == 10; }

void christie_projector_device::read_xml(std::istream& in) { read_wrapped(in, {"christie_projector_device"}); }

void christie_projector_device::write_xml(std::ostream& out) const {
  write_wrapped(out, "christie_projector_device");
}

}  // namespace oxel::io::projector
