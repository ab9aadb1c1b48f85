/*
 * Controls a projector by queueing JSON-RPC text and reading its replies into current_status.
 * Requests leave through send_command, set_value and request_status, which do nothing while
 * disconnected, apart from status kind 9, which goes to the base class. update has to be called
 * regularly: it parses what arrived, sends a delayed test pattern request when it is due and
 * publishes the status.
 */
#include "oxel/io/projector/barco_json_projector_device.h"

#include "oxel/string_utils.h"
#include "oxel/timing/clock.h"

namespace oxel::io::projector {

std::string barco_json_projector_device::make_command(int kind, double value) {
  std::string method = "property.set";
  std::string key = "property";
  std::string parameter;
  std::string value_text;
  // The cast drops the fraction, so 0.9 and -0.5 count as zero too.
  const bool zero = static_cast<long long>(value) == 0;
  switch (kind) {
    case 0: method = "system.poweron"; break;
    case 1: method = "system.poweroff"; break;
    case 2:
    case 3:
      parameter = "\"optics.shutter.target\"";
      value_text = kind == 2 ? "\"Open\"" : "\"Closed\"";
      break;
    case 8:
      parameter = "\"image.testpattern.selected\"";
      value_text = zero ? "\"internal:Focus Black\"" : "\"internal:Checker Board\"";
      break;
    case 16:
      parameter = "\"image.testpattern.show\"";
      value_text = zero ? "false" : "true";
      break;
    // The limits lie halfway between whole numbers, so 0 to 3 each pick one direction: 2 is above
    // 1.5 but not 2.5 and steps horizontally in reverse.
    case 11:
      method = value > 2.5   ? "optics.lensshift.horizontal.stepforward"
               : value > 1.5 ? "optics.lensshift.horizontal.stepreverse"
               : value > 0.5 ? "optics.lensshift.vertical.stepforward"
                             : "optics.lensshift.vertical.stepreverse";
      key = "steps";
      parameter = "1";
      break;
    case 12:
      method = value > 0 ? "optics.focus.stepforward" : "optics.focus.stepreverse";
      key = "steps";
      parameter = "1";
      break;
    case 13:
      method = value > 0 ? "optics.zoom.stepreverse" : "optics.zoom.stepforward";
      key = "steps";
      parameter = "1";
      break;
    default: break;
  }
  std::string text = "{ \"jsonrpc\": \"2.0\", \"method\":\"" + method + "\"";
  // The power commands have no parameter and leave out params altogether. Kind 2 yields params
  // with property "optics.shutter.target" and value "Open"; the step commands have no value, just
  // "steps": 1.
  if (!parameter.empty()) {
    text += ", \"params\": { \"" + key + "\": " + parameter;
    if (!value_text.empty()) text += ", \"value\": " + value_text;
    text += " }";
  }
  return text + ", \"id\": 111}";
}

// The kind doubles as the request id, which is how parse_chunk knows what a reply answers.
std::string barco_json_projector_device::make_query(int kind) {
  return std::string("{ \"jsonrpc\": \"2.0\", \"method\":\"property.get\", \"params\": { \"property\": \"") +
         (kind == 0 ? "illumination.state" : "optics.shutter.target") + "\" }, \"id\": " + std::to_string(kind) +
         "}";
}

void barco_json_projector_device::update(bool& changed) {
  changed = false;
  current_status.connected = is_connected();
  if (current_status.connected) {
    for (const std::string& chunk : client->take_received_lines(true)) parse_chunk(chunk);
    if (show_pending_ && timing::get_system_time_ms_64() >= show_due_ms_) {
      show_pending_ = false;
      queue(make_command(16, show_value_));
    }
  } else {
    // A pattern request still waiting is dropped with the connection, so it does not go out after
    // a reconnect.
    show_pending_ = false;
    forget_received_bytes();
  }
  publish(changed);
}

void barco_json_projector_device::parse_chunk(const std::string& chunk) {
  for (const std::string& message : take_messages(chunk, "\"jsonrpc\":", "}")) {
    log_feedback(message);
    const std::size_t at = message.find("\"id\":");
    // The searched text is 5 characters long, so the number starts at at + 5. A message that ends
    // there is skipped.
    if (at == std::string::npos || at + 5 >= message.size()) continue;
    const int id = string_utils::from_string<int>(message.substr(at + 5));
    // A reply without "Open" counts as closed, and one without "On" as power off. Other ids, such
    // as 111, change nothing.
    if (id == 1)
      current_status.shutter_closed = message.find("\"Open\"") == std::string::npos;
    else if (id == 0)
      current_status.power = message.find("\"On\"") != std::string::npos ? 1 : 0;
  }
}

void barco_json_projector_device::send_command(int kind) {
  if (!is_connected()) return;
  client->set_line_mode(false);
  if (kind >= 0 && kind <= 3) queue(make_command(kind, 0));
}

void barco_json_projector_device::set_value(int kind, double value) {
  if (!is_connected()) return;
  if (kind >= 11 && kind <= 13) {
    queue(make_command(kind, value));
  } else if (kind == 8) {
    queue(make_command(8, value));
    // Selecting again before the delay ends replaces the value and restarts the wait: calls at
    // 1000 and 1300 ms lead to a single show request, due at 1800 ms.
    show_pending_ = true;
    show_value_ = value;
    show_due_ms_ = timing::get_system_time_ms_64() + show_pattern_delay_ms;
  }
}

void barco_json_projector_device::request_status(int kind) {
  if (kind == 9) {
    projector_device::request_status(kind);
    return;
  }
  if (!is_connected()) return;
  client->set_line_mode(false);
  if (kind == 0 || kind == 1) queue(make_query(kind));
}

// Kinds 0 to 3 go out through send_command, 11 to 13 through set_value because they need a
// direction.
bool barco_json_projector_device::is_command_supported(int kind) const {
  return (kind >= 0 && kind <= 3) || (kind >= 11 && kind <= 13);
}

void barco_json_projector_device::read_xml(std::istream& in) { read_wrapped(in, {"barco_json_projector_device"}); }

void barco_json_projector_device::write_xml(std::ostream& out) const {
  write_wrapped(out, "barco_json_projector_device");
}

}  // namespace oxel::io::projector
