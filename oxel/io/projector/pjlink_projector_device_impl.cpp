#include "oxel/io/projector/pjlink_projector_device.h"

#include <algorithm>
#include <sstream>

#include "oxel/log_stream.h"
#include "oxel/string_utils.h"
#include "oxel/timing/clock.h"

namespace oxel::io::projector {

namespace {

// Commands kept while a new connection has not greeted yet.
constexpr std::size_t held_limit = 32;
// The most of an unknown reply a log line shows.
constexpr std::size_t shown_reply_limit = 64;

bool is_digits(const std::string& text, std::size_t most) {
  return !text.empty() && text.size() <= most &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether a value is one the protocol gives in a reply to the command (an
// error code aside): POWR one of 0 to 3; AVMT a mute and its state (10, 11,
// 20, 21, 30, 31); LAMP each lamp's hours (up to five digits) and whether it
// is on (0 or 1), for one to eight lamps, blank-separated. The values of
// other commands are not read, and are taken as they come.
bool is_protocol_value(const std::string& command, const std::string& value) {
  if (command == "POWR") return value.size() == 1 && value[0] >= '0' && value[0] <= '3';
  if (command == "AVMT")
    return value == "10" || value == "11" || value == "20" || value == "21" || value == "30" || value == "31";
  if (command != "LAMP") return true;
  const std::vector<std::string> fields = string_utils::split(value, ' ', false);
  if (fields.empty() || fields.size() % 2 != 0 || fields.size() > 16) return false;
  for (std::size_t i = 0; i < fields.size(); i += 2)
    if (!is_digits(fields[i], 5) || (fields[i + 1] != "0" && fields[i + 1] != "1")) return false;
  return true;
}

// The reply as a log line shows it: unprintable bytes as \xHH, cut short.
std::string shown_reply(const std::string& reply) {
  std::string shown;
  for (const char c : reply.substr(0, shown_reply_limit)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown.push_back(c);
      continue;
    }
    static constexpr char hex[] = "0123456789ABCDEF";
    shown += "\\x";
    shown.push_back(hex[byte >> 4]);
    shown.push_back(hex[byte & 0x0F]);
  }
  if (reply.size() > shown_reply_limit) shown += "...";
  return shown;
}

}  // namespace

void pjlink_projector_device::update(bool& changed) {
  changed = false;
  if (login_retry_ms_ != 0 && active && timing::get_system_time_ms_64() >= login_retry_ms_) {
    login_retry_ms_ = 0;
    connect();
  }
  // What came before a link ended is read too: a projector refuses a password and hangs up.
  if (client) {
    const bool up = is_connected();
    // A projector greets every connection first: its greeting is awaited like a reply.
    if (up && !greeted_ && !greeting_awaited_) {
      greeting_awaited_ = true;
      await_reply();
    }
    for (const std::string& chunk : client->take_received_lines(true)) {
      parse_chunk(chunk);
      if (!client) break;  // the password was refused: the rest came on a closed link
    }
    if (!up) {
      reset_link();
    } else if (client && reconnect_when_overdue()) {
      reset_link();
    }
  } else {
    reset_link();
  }
  current_status.connected = is_connected();
  publish(changed);
}

void pjlink_projector_device::reset_link() {
  greeted_ = false;
  greeting_awaited_ = false;
  unknown_reply_reported_ = false;
  digest_.clear();
  held_.clear();
  pending_.clear();
  forget_awaited_replies();
}

void pjlink_projector_device::parse_chunk(const std::string& chunk) {
  pending_ += chunk;
  std::size_t start = 0;
  for (std::size_t end = pending_.find('\r'); end != std::string::npos; end = pending_.find('\r', start)) {
    const std::string line = pending_.substr(start, end - start);
    start = end + 1;
    if (!parse_line(line)) {
      pending_.clear();
      return;
    }
  }
  pending_.erase(0, start);
  if (pending_.size() > reply_limit) {
    log_warning.begin_message("io.projector_device")
        << "Projector " << tcp_address << " sent " << pending_.size()
        << " bytes without a carriage return: dropped" << log_end;
    pending_.clear();
  }
}

bool pjlink_projector_device::parse_line(const std::string& line) {
  const std::size_t reply = line.find("%1");
  const std::size_t greeting = line.find("PJLINK");
  if (greeting != std::string::npos && (reply == std::string::npos || greeting < reply)) {
    const std::string text = line.substr(greeting);
    if (text.rfind("PJLINK ERRA", 0) == 0) {
      refuse_login();
      return false;
    }
    if (text.rfind("PJLINK 1 ", 0) == 0) {
      current_status.authentication_required = true;
      digest_ = string_utils::md5_hex(text.substr(9) + current_status.password);
    } else if (text.rfind("PJLINK 0", 0) == 0) {
      current_status.authentication_required = false;
      digest_.clear();
    } else {
      return true;
    }
    greeted_ = true;
    reply_received(false);
    std::vector<std::string> waiting;
    waiting.swap(held_);
    for (const std::string& command : waiting) send(command);
    return true;
  }
  if (reply == std::string::npos) return true;
  const std::string message = line.substr(reply);
  log_feedback(message);
  if (message.size() < 7 || message[6] != '=') return true;
  reply_received();
  current_status.login_accepted = true;
  refusals_ = 0;
  parse_value(message.substr(2, 4), message.substr(7), message);
  return true;
}

void pjlink_projector_device::parse_value(const std::string& command, const std::string& value,
                                          const std::string& message) {
  static const char* const error_meanings[] = {"undefined command", "out of parameter", "unavailable time",
                                               "projector failure"};
  if (value.size() == 4 && value.rfind("ERR", 0) == 0 && value[3] >= '1' && value[3] <= '4') {
    const std::string error = command + " " + value + " (" + error_meanings[value[3] - '1'] + ")";
    error_command_ = command;
    // Once per change: a projector that answers every poll with its error does not flood the log.
    if (error != current_status.error)
      log_warning.begin_message("io.projector_device") << "Projector " << tcp_address << " reports " << error << log_end;
    current_status.error = error;
    return;
  }
  if (value != "OK" && !is_protocol_value(command, value)) {
    // A garbled reply says nothing of the projector: a value that no state
    // has (such as "%1POWR=Z") is not a projector switched off.
    if (!unknown_reply_reported_)
      log_warning.begin_message("io.projector_device")
          << "Projector " << tcp_address << " sent the reply \"" << shown_reply(message)
          << "\", which the protocol does not give: its state stays as it was" << log_end;
    unknown_reply_reported_ = true;
    return;
  }
  if (command == error_command_) {
    current_status.error.clear();
    error_command_.clear();
  }
  if (value == "OK") return;  // an acknowledgement: the state is read by the next query
  if (command == "AVMT") {
    current_status.shutter_closed = value == "11" || value == "31";
  } else if (command == "POWR") {
    current_status.power = value[0] - '0';
  } else if (command == "LAMP") {
    std::istringstream pairs(value);
    int hours = 0, on = 0;
    int largest = 0;
    if (pairs >> hours >> on) {
      current_status.lamp1_hours = hours;
      while (pairs >> hours >> on) largest = std::max(largest, hours);
    }
    current_status.lamp2_hours = largest;
  }
}

void pjlink_projector_device::refuse_login() {
  current_status.login_accepted = false;
  const int doublings = std::min(refusals_, 4);
  ++refusals_;
  const std::int64_t pause = first_login_pause_ms_ << doublings;
  login_retry_ms_ = timing::get_system_time_ms_64() + pause;
  log_warning.begin_message("io.projector_device")
      << "Projector " << tcp_address << " refused the password: trying again in " << pause << " ms" << log_end;
  reset_link();
  disconnect();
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
  await_reply();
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
  if (kind == 18) set_login(current_status.user_name, text);
}

bool pjlink_projector_device::is_command_supported(int kind) const { return (kind >= 0 && kind <= 3) || kind == 18; }

void pjlink_projector_device::set_login(const std::string& user_name, const std::string& password) {
  const bool new_password = password != current_status.password;
  current_status.user_name = user_name;
  current_status.password = password;
  // A refused projector waiting for its pause is tried at once with a new password.
  if (new_password && login_retry_ms_ != 0) {
    refusals_ = 0;
    login_retry_ms_ = timing::get_system_time_ms_64();
  }
}

void pjlink_projector_device::read_xml(std::istream& in) {
  read_wrapped(in, {"pjlink_projector_device", "panasonic_projector_device"});
}

void pjlink_projector_device::write_xml(std::ostream& out) const { write_wrapped(out, "pjlink_projector_device"); }

}  // namespace oxel::io::projector
