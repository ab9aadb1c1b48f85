#include "oxel/io/projector/pjlink_projector_device.h"

#include <algorithm>
#include <sstream>

#include "oxel/string_utils.h"

namespace oxel::io::projector {

namespace {

// Commands kept while a new connection has not greeted yet.
constexpr std::size_t held_limit = 32;

}  // namespace

void pjlink_projector_device::update(bool& changed) {
  changed = false;
  current_status.connected = is_connected();
  if (!current_status.connected) {
    reset_link();
  } else {
    for (const std::string& chunk : client->take_received_lines(true)) parse_chunk(chunk);
  }
  publish(changed);
}

void pjlink_projector_device::reset_link() {
  greeted_ = false;
  digest_.clear();
  held_.clear();
}

void pjlink_projector_device::parse_chunk(const std::string& chunk) {
  std::string text = chunk;
  // The greeting ("PJLINK 0", "PJLINK 1 <random>") and the refusal of a wrong
  // digest ("PJLINK ERRA") are lines of their own: taken out, so that a reply
  // behind them in the same chunk is read.
  for (;;) {
    const std::size_t at = text.find("PJLINK");
    const std::size_t reply = text.find("%1");
    const std::size_t end = at == std::string::npos ? std::string::npos : text.find('\r', at);
    if (at == std::string::npos || end == std::string::npos || (reply != std::string::npos && reply < at)) break;
    const std::string line = text.substr(at, end - at);
    text.erase(at, end + 1 - at);
    if (line.rfind("PJLINK ERRA", 0) == 0) {
      current_status.login_accepted = false;
    } else if (line.rfind("PJLINK 1 ", 0) == 0) {
      current_status.authentication_required = true;
      digest_ = string_utils::md5_hex(line.substr(9) + current_status.password);
      greeted_ = true;
    } else if (line.rfind("PJLINK 0", 0) == 0) {
      current_status.authentication_required = false;
      digest_.clear();
      greeted_ = true;
    }
  }
  if (greeted_ && !held_.empty()) {
    std::vector<std::string> waiting;
    waiting.swap(held_);
    for (const std::string& command : waiting) send(command);
  }
  for (const std::string& message : split_messages(text, "%1", "\r")) {
    log_feedback(message);
    current_status.login_accepted = true;
    std::size_t p = message.find("AVMT=");
    if (p != std::string::npos) {
      if (p + 7 < message.size()) {
        const std::string value = message.substr(p + 5, 2);
        current_status.shutter_closed = value == "11" || value == "31";
      }
      continue;
    }
    p = message.find("POWR=");
    if (p != std::string::npos) {
      if (p + 6 < message.size()) {
        const char value = message[p + 5];
        current_status.power = value >= '0' && value <= '3' ? value - '0' : 0;
      }
      continue;
    }
    p = message.find("LAMP=");
    if (p != std::string::npos && p + 6 < message.size()) {
      std::istringstream pairs(message.substr(p + 5));
      int hours = 0, on = 0;
      int largest = 0;
      if (pairs >> hours >> on) {
        current_status.lamp1_hours = hours;
        while (pairs >> hours >> on) largest = std::max(largest, hours);
      }
      current_status.lamp2_hours = largest;
    }
  }
}

void pjlink_projector_device::send(const std::string& text) {
  if (!greeted_) {
    if (held_.size() < held_limit) held_.push_back(text);
    return;
  }
  if (client) client->set_line_mode(false);
  // The challenge is answered once per connection.
  queue(digest_ + text);
  digest_.clear();
}

void pjlink_projector_device::request_status(int kind) {
  if (kind == 9) {
    projector_device::request_status(kind);
    return;
  }
  if (!is_connected()) return;
  switch (kind) {
    case 0: send("%1POWR ?\r"); break;
    case 1: send("%1AVMT ?\r"); break;
    case 2: send("%1LAMP ?\r"); break;
    default: break;
  }
}

void pjlink_projector_device::send_command(int kind) {
  if (!is_connected()) return;
  switch (kind) {
    case 0: send("%1POWR 1\r"); break;
    case 1: send("%1POWR 0\r"); break;
    case 2: send("%1AVMT 30\r"); break;
    case 3: send("%1AVMT 31\r"); break;
    default: break;
  }
}

void pjlink_projector_device::send_text_command(int kind, const std::string& text) {
  if (kind == 18) current_status.password = text;
}

bool pjlink_projector_device::is_command_supported(int kind) const { return (kind >= 0 && kind <= 3) || kind == 18; }

void pjlink_projector_device::set_login(const std::string& user_name, const std::string& password) {
  current_status.user_name = user_name;
  current_status.password = password;
}

void pjlink_projector_device::read_xml(std::istream& in) {
  read_wrapped(in, {"pjlink_projector_device", "panasonic_projector_device"});
}

void pjlink_projector_device::write_xml(std::ostream& out) const { write_wrapped(out, "pjlink_projector_device"); }

}  // namespace oxel::io::projector
