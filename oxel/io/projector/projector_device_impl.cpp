/*
 * Holds what the projector protocols share: one replaceable TCP client, the timing of replies, the
 * split of received bytes into messages, and the saved record. A protocol writes what it learns
 * into current_status, and publish() copies that to published_status once the two differ. Requests
 * go out through queue() and are paired by count with await_reply() and reply_received(), so a
 * projector that goes silent shows up as an overdue reply and gets a fresh client. Connecting
 * depends on `active`: connect() does nothing without it, including at the end of read_xml().
 */
#include "oxel/io/projector/projector_device.h"

#include <algorithm>

#include "oxel/log_stream.h"
#include "oxel/socket/tcp_client_garbage_collector.h"
#include "oxel/timing/clock.h"
#include "oxel/xml_utils.h"

namespace oxel::io::projector {

// Decides whether publish() does anything, so a status field missing from this list never gets
// published by its own change; it only travels along when a compared field changes too.
bool operator==(const projector_status& a, const projector_status& b) {
  // The light output value and the input name are left out on purpose.
  return a.connected == b.connected && a.power == b.power && a.shutter_closed == b.shutter_closed &&
         a.lamp1_hours == b.lamp1_hours && a.lamp2_hours == b.lamp2_hours && a.input == b.input &&
         a.lens_shift_h_min == b.lens_shift_h_min && a.lens_shift_h_max == b.lens_shift_h_max &&
         a.lens_shift_h == b.lens_shift_h && a.lens_shift_v_min == b.lens_shift_v_min &&
         a.lens_shift_v_max == b.lens_shift_v_max && a.lens_shift_v == b.lens_shift_v &&
         a.focus_min == b.focus_min && a.focus_max == b.focus_max && a.focus == b.focus &&
         a.zoom_min == b.zoom_min && a.zoom_max == b.zoom_max && a.zoom == b.zoom &&
         a.light_output_min == b.light_output_min && a.light_output_max == b.light_output_max &&
         a.test_patterns == b.test_patterns && a.test_pattern == b.test_pattern && a.macros == b.macros &&
         a.authentication_required == b.authentication_required && a.login_accepted == b.login_accepted &&
         a.user_name == b.user_name && a.password == b.password && a.inputs == b.inputs && a.error == b.error &&
         a.answering == b.answering;
}

// Any value outside 1 to 3, negative ones included, reads as "Off".
const char* power_text(int power) {
  switch (power) {
    case 1: return "On";
    case 2: return "Cool";
    case 3: return "Warm";
    default: return "Off";
  }
}

namespace {

// A name is saved as one line: a model name of several lines gives its first.
std::string first_line(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// The record a projector's saved section `<tag>` is read in: a closing tag
// out of place in it (or in its base section) is one warning naming the
// projector, within the manager's slot it is read in, and reading goes on.
xml_utils::record_scope device_record(const projector_device& device, const std::string& tag) {
  // The tag is captured by value and the device by reference: the text carries the name the device
  // has when the text is built, and the device must outlive the record.
  return xml_utils::record_scope(
      xml_utils::record_scope::part,
      [&device, tag] { return "projector device <" + tag + "> \"" + device.get_name() + "\""; }, &device,
      "io.projector_device");
}

}  // namespace

// The io_device base is built first, so get_model_name() already has the moved `info` to read
// from.
projector_device::projector_device(int device_id, io_device_info info)
    : io_device(std::move(info)), id(device_id), name(first_line(get_model_name())) {}

projector_device::~projector_device() { disconnect(); }

void projector_device::update(bool& changed) { changed = false; }

// An attempt still under way counts as not connected, so callers send nothing before the link is
// up.
bool projector_device::is_connected() const {
  return client != nullptr && !client->is_connecting() && client->is_connected();
}

void projector_device::request_status(int kind) {
  if (kind != 9) return;
  // The call is virtual, so each kind reaches the protocol's own override. Stopping at 8 matters:
  // an override may hand kind 9 back to this method, and asking for 9 here would never end.
  for (int k = 0; k <= 8; ++k) request_status(k);
}

void projector_device::send_text_command(int, const std::string&) {}
void projector_device::set_value(int, double) {}
void projector_device::send_command(int) {}
bool projector_device::is_command_supported(int) const { return false; }
void projector_device::set_login(const std::string&, const std::string&) {}

void projector_device::connect() {
  if (!active) return;
  if (!client) {
    client = std::make_unique<socket::tcp_client>("", 80, "");
    // Set before the address is given, so that it already holds for the client's first connection.
    client->set_reconnect_after_read(reads_before_reconnecting);
  }
  client->set_address(tcp_address, tcp_port, true);
}

// Replies awaited on the old link are forgotten first, or their age would count against the next
// one. The pointer is null afterwards, which is what makes connect() create a new client.
void projector_device::disconnect() {
  forget_awaited_replies();
  if (client) socket::tcp_client_garbage_collector::get_instance()->collect(std::move(client));
  client.reset();
}

void projector_device::set_tcp_address(const std::string& address) {
  tcp_address = address;
  if (is_connected()) client->set_host(tcp_address, true);
}

void projector_device::set_tcp_port(int port) {
  tcp_port = port;
  if (is_connected()) client->set_port(tcp_port, true);
}

void projector_device::set_tcp_address_and_port(const std::string& address, int port) {
  tcp_address = address;
  tcp_port = port;
  if (!is_connected()) return;
  // Host and port go over in one call, so the client is never pointed at the new host with the old
  // port.
  client->set_address(tcp_address, tcp_port, true);
}

void projector_device::set_name(const std::string& text) { name = first_line(text.empty() ? get_model_name() : text); }

void projector_device::add_macro(const std::string& macro) {
  if (macro.empty()) return;
  auto& macros = current_status.macros;
  // Names are kept unique, which lets remove_macro() stop at the first match. The list is part of
  // current_status, so an added macro counts as a change at the next publish().
  if (std::find(macros.begin(), macros.end(), macro) != macros.end()) {
    log_warning.begin_message("") << "projector_device::add_macro : macro already exists" << log_end;
    return;
  }
  macros.push_back(macro);
}

std::string projector_device::get_macro(int index) const {
  const auto& macros = current_status.macros;
  // The negative test has to come before the cast to size_t, which would turn -1 into a huge
  // index.
  if (index < 0 || index >= static_cast<int>(macros.size())) {
    log_warning.begin_message("") << "projector_device::get_macro : invalid index" << log_end;
    return std::string();
  }
  return macros[static_cast<std::size_t>(index)];
}

void projector_device::remove_macro(const std::string& macro) {
  auto& macros = current_status.macros;
  const auto found = std::find(macros.begin(), macros.end(), macro);
  if (found != macros.end()) macros.erase(found);
}

// Tags and values stand on separate lines because read_xml() finds its tags as blank-separated
// tokens.
void projector_device::write_xml(std::ostream& out) const {
  out << "<projector_device>\n";
  out << "<id>\n" << id << "\n</id>\n";
  xml_utils::write_line_value(out, "name", name);
  xml_utils::write_line_value(out, "tcp_address", tcp_address);
  out << "<tcp_port>\n" << tcp_port << "\n</tcp_port>\n";
  xml_utils::write_line_value(out, "specific_type", specific_type);
  out << "<macros>\n";
  for (const std::string& macro : current_status.macros) xml_utils::write_line_value(out, "macro", macro);
  out << "\n</macros>\n";
  out << "</projector_device>\n";
}

void projector_device::read_xml(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "projector_device")) return;
  const xml_utils::record_scope record = device_record(*this, "projector_device");
  const std::string end = "</projector_device>";
  std::string token;
  bool closed = false;
  // Fields may come in any order, and a token that matches no known tag is skipped. A field absent
  // from the record keeps the value the device had.
  while (in >> token) {
    if (token == end) {
      closed = true;
      break;
    }
    if (token == "<id>") {
      xml_utils::read_field(in, "id", __FILE__, __LINE__, id);
    } else if (token == "<name>") {
      std::string text;
      xml_utils::read_line_value(in, "name", text);
      name = text.empty() ? first_line(get_model_name()) : text;
    } else if (token == "<tcp_address>") {
      std::string text;
      xml_utils::read_line_value(in, "tcp_address", text);
      tcp_address = text;
    } else if (token == "<tcp_port>") {
      xml_utils::read_field(in, "tcp_port", __FILE__, __LINE__, tcp_port);
    } else if (token == "<specific_type>") {
      // Read as a line: most types write an empty specific type.
      std::string text;
      xml_utils::read_line_value(in, "specific_type", text);
      specific_type = text;
    } else if (token == "<macros>") {
      // Ends at the closing tag or at the end of the stream; `token` then tells which, for the
      // check after the loop.
      while (in >> token && token != "</macros>") {
        if (token != "<macro>") continue;
        std::string macro;
        xml_utils::read_line_value(in, "macro", macro);
        // Macros are added to those the device already has; empty names and duplicates are dropped
        // by add_macro().
        add_macro(macro);
      }
      xml_utils::record_closes(xml_utils::token_met(in, token), "</macros>");
    }
  }
  if (!closed) xml_utils::record_closes({}, end);
  // Comes last so that the client gets the address and port just read. It runs for a record
  // without its closing tag as well.
  connect();
}

void projector_device::write_wrapped(std::ostream& out, const std::string& tag) const {
  out << "<" << tag << ">\n<base>\n";
  // The qualified name keeps this from being a virtual call: a protocol's write_xml() calls
  // write_wrapped(), and would otherwise be entered again without end.
  projector_device::write_xml(out);
  out << "\n</base>\n</" << tag << ">\n";
}

bool projector_device::read_wrapped(std::istream& in, const std::vector<std::string>& tags) {
  const std::streampos start = in.tellg();
  std::string token;
  if (!(in >> token) ||
      std::none_of(tags.begin(), tags.end(), [&](const std::string& t) { return token == "<" + t + ">"; })) {
    // The failed state must be cleared before seekg(), which does nothing on a stream whose read
    // has failed.
    in.clear();
    in.seekg(start);
    return false;
  }
  const auto is_close = [&](const std::string& t) {
    return std::any_of(tags.begin(), tags.end(), [&](const std::string& tag) { return t == "</" + tag + ">"; });
  };
  // Cuts the angle brackets off: "<pjlink_projector_device>" gives "pjlink_projector_device".
  const xml_utils::record_scope record = device_record(*this, token.substr(1, token.size() - 2));
  bool closed = false;
  while (in >> token) {
    if (is_close(token)) {
      closed = true;
      break;
    }
    if (token == "<base>") {
      // Qualified for the same reason as in write_wrapped(): the protocol's own read_xml() is what
      // leads here.
      projector_device::read_xml(in);
      xml_utils::expect_closing_tag(in, "</base>", __FILE__, __LINE__);
    }
  }
  // Any of the tags closes the wrapper; only the text's end is a fault.
  if (!closed) xml_utils::record_closes({}, "</" + tags.front() + ">");
  return true;
}

// Only ever sets `changed` to true, so the caller clears it beforehand.
void projector_device::publish(bool& changed, bool request_on_connect) {
  if (current_status == published_status) return;
  // Must run before the copy below, while published_status still holds the old link state:
  // connected now but not in the published status means the link has just come up.
  if (request_on_connect && current_status.connected && !published_status.connected) request_status(9);
  changed = true;
  published_status = current_status;
}

void projector_device::queue(const std::string& bytes) {
  if (client) client->queue_line(bytes);
}

void projector_device::await_reply() {
  // Only the first outstanding request starts the clock; later ones just raise the count, so a
  // steady stream of polls cannot keep postponing the timeout.
  if (awaited_replies_++ == 0) awaited_since_ms_ = timing::get_system_time_ms_64();
}

void projector_device::reply_received(bool to_a_request) {
  // A greeting comes with every new connection: only an answer ends a silence.
  if (silence_reported_ && to_a_request) {
    log_info.begin_message("io.projector_device") << "Projector " << tcp_address << " answers again" << log_end;
    silence_reported_ = false;
  }
  current_status.answering = true;
  // A message nobody asked for must not take the count below zero.
  if (awaited_replies_ == 0) return;
  // The next awaited reply is timed from now: a projector works through its requests in turn.
  if (--awaited_replies_ > 0) awaited_since_ms_ = timing::get_system_time_ms_64();
}

void projector_device::forget_awaited_replies() { awaited_replies_ = 0; }

bool projector_device::reconnect_when_overdue() {
  // A reply is overdue only past the timeout: at exactly 5000 ms of the default it still counts as
  // in time.
  if (awaited_replies_ == 0 || timing::get_system_time_ms_64() - awaited_since_ms_ <= reply_timeout_ms_) return false;
  // Said once when the projector stops answering, not at every new try.
  if (!silence_reported_)
    log_warning.begin_message("io.projector_device")
        << "Projector " << tcp_address << " gave no reply within " << reply_timeout_ms_ << " ms: connecting again"
        << log_end;
  silence_reported_ = true;
  current_status.answering = false;
  forget_awaited_replies();
  disconnect();
  connect();
  // The old link is gone, so a caller must drop whatever it kept for it, as the PJLink device does
  // with reset_link().
  return true;
}

std::string link_text(const projector_device& device) {
  const projector_status& status = device.get_current_status();
  // Tested before the link itself, since a projector that refuses a password hangs up and would
  // otherwise show as plain "Not Connected".
  if (status.authentication_required && !status.login_accepted) return "Not Connected: wrong password";
  if (!device.is_connected()) return "Not Connected";
  if (!status.answering) return "Connected, but no reply";
  if (!status.error.empty()) return "Connected, error: " + status.error;
  return "Connected";
}

// The leftover bytes outlive the call, and disconnect() does not clear them: a protocol calls
// forget_received_bytes() when its link ends, or the tail of the old link would be joined to the
// first bytes of the new one.
std::vector<std::string> projector_device::take_messages(const std::string& chunk, const std::string& open,
                                                         const std::string& close) {
  std::vector<std::string> messages;
  received_bytes_ += chunk;
  for (;;) {
    const std::size_t first = received_bytes_.find(open);
    if (first == std::string::npos) {
      // Only what may still become the start of `open` is kept.
      const std::size_t keep = std::min(received_bytes_.size(), open.size() - 1);
      // With an `open` of three characters the last two bytes stay, so one cut between two reads
      // is still found.
      received_bytes_.erase(0, received_bytes_.size() - keep);
      break;
    }
    // The search starts behind `open`, so its own characters are never taken for the close.
    const std::size_t last = received_bytes_.find(close, first + open.size());
    if (last == std::string::npos) {
      received_bytes_.erase(0, first);
      break;
    }
    // With `open` at 2 and a one-character `close` at 7, the message is 7 + 1 - 2 = 6 bytes long,
    // both marks included.
    messages.push_back(received_bytes_.substr(first, last + close.size() - first));
    received_bytes_.erase(0, last + close.size());
  }
  // Checked after the loop, so messages completed by this chunk are still returned when the
  // unfinished rest is dropped.
  if (received_bytes_.size() > unfinished_message_limit) {
    log_warning.begin_message("io.projector_device")
        << "Projector " << tcp_address << " sent " << received_bytes_.size()
        << " bytes of an unfinished message: dropped" << log_end;
    received_bytes_.clear();
  }
  return messages;
}

void projector_device::log_feedback(const std::string& message) const {
  log_debug.begin_message("io.projector_device") << "Projector " << tcp_address << " feedback: " << message
                                                 << log_end;
}

}  // namespace oxel::io::projector
