#include "oxel/io/network_switch/network_switch.h"

#include "oxel/log_stream.h"
#include "oxel/singleton.h"
#include "oxel/socket/tcp_client.h"
#include "oxel/socket/tcp_client_garbage_collector.h"
#include "oxel/xml_utils.h"
#include "platform/os/secret.h"

namespace oxel::io {
namespace {

constexpr const char* channel = "io.network.switch";

void warn_unreachable() { log_warning.begin_message(channel) << "Unable to communicate with switch" << log_end; }

}  // namespace

network_switch::network_switch() = default;

network_switch::network_switch(const network_switch& other)
    : name(other.name),
      id(other.id),
      username(other.username),
      password(other.password),
      ip_address(other.ip_address),
      port(other.port) {}

network_switch& network_switch::operator=(const network_switch& other) {
  if (this == &other) return *this;
  disconnect();
  name = other.name;
  id = other.id;
  username = other.username;
  password = other.password;
  ip_address = other.ip_address;
  port = other.port;
  return *this;
}

network_switch::network_switch(network_switch&& other) noexcept = default;

network_switch& network_switch::operator=(network_switch&& other) noexcept {
  if (this == &other) return *this;
  disconnect();
  name = std::move(other.name);
  id = other.id;
  username = std::move(other.username);
  password = std::move(other.password);
  ip_address = std::move(other.ip_address);
  port = other.port;
  connection_ = std::move(other.connection_);
  return *this;
}

network_switch::~network_switch() { disconnect(); }

void network_switch::connect() {
  if (!connection_) connection_ = std::make_unique<socket::tcp_client>("", 80, "");
  hand_login_to_link();
  connection_->set_address(ip_address, port, true);
}

// The link itself puts the login first on each connection it makes, on its
// own thread as the connection comes up: whatever the frame, and whether
// the module's page is shown or not, nothing can go out before it. The
// password stays in the link's memory and on the wire; nothing logs it.
void network_switch::hand_login_to_link() {
  if (connection_) connection_->set_opening_lines({username + "\r", password + "\r"});
}

void network_switch::disconnect() {
  if (!connection_) return;
  // The collector outlives the switches, except at the very end of the program.
  if (singleton<socket::tcp_client_garbage_collector>::exists())
    socket::tcp_client_garbage_collector::get_instance()->collect(std::move(connection_));
  else
    connection_->stop(true);
  connection_.reset();
}

bool network_switch::is_connected() const {
  return connection_ && !connection_->is_connecting() && connection_->is_connected();
}

// A command given while the link is down or connecting only starts the
// connection and is dropped, with a warning: the page shows the switch
// disconnected, and the link throws away what waits while an attempt fails.
// Once the link reads as connected its login is already first in line, so a
// command given then goes out behind it.
void network_switch::send_command(const std::string& text) {
  if (!is_connected()) {
    connect();
    warn_unreachable();
    return;
  }
  connection_->queue_line(text + "\r");
}

std::vector<std::string> network_switch::take_received() {
  if (!connection_) return {};
  return connection_->take_received_lines(true);
}

void network_switch::write_xml(std::ostream& out) const {
  // The password leaves the program sealed with the user's key; when no key
  // can be had it is not written at all rather than in the clear.
  const std::string sealed = platform::os::protect_secret(password);
  if (sealed.empty() && !password.empty())
    log_warning.begin_message(channel) << "The password of switch " << name << " could not be protected and is not saved"
                                       << log_end;
  out << "<network_switch>\n";
  out << "<id>\n" << id << "\n</id>\n";
  xml_utils::write_line_value(out, "name", name);
  xml_utils::write_line_value(out, "username", username);
  xml_utils::write_line_value(out, "password", sealed);
  xml_utils::write_line_value(out, "ip", ip_address);
  out << "<port>\n" << port << "\n</port>\n";
  out << "</network_switch>\n";
}

void network_switch::read_xml(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "network_switch")) return;
  disconnect();
  // A closing tag out of place is one warning naming the switch; read in the
  // interface's list, its list item is the same record.
  const xml_utils::record_scope record(
      [this] { return "network switch <network_switch> " + std::to_string(id) + " \"" + name + "\""; }, channel, this);
  const std::string end = "</network_switch>";
  std::string token;
  bool closed = false;
  for (std::istream::pos_type before = in.tellg(); in >> token; before = in.tellg()) {
    if (token == end) {
      closed = true;
      break;
    }
    // A record left open ends where the list's item or the list itself ends:
    // the closing tag is left to the list's reader, so what follows is kept.
    if (token == "</s_iter>" || token == "</network_switch_interface>") {
      if (before != std::istream::pos_type(-1)) {
        in.clear();
        in.seekg(before);
      }
      break;
    }
    if (token == "<id>") {
      xml_utils::read_field(in, "id", __FILE__, __LINE__, id);
    } else if (token == "<port>") {
      xml_utils::read_field(in, "port", __FILE__, __LINE__, port);
    } else if (token == "<name>") {
      xml_utils::read_line_value(in, "name", name);
    } else if (token == "<username>") {
      xml_utils::read_line_value(in, "username", username);
    } else if (token == "<ip>") {
      xml_utils::read_line_value(in, "ip", ip_address);
    } else if (token == "<password>") {
      std::string stored;
      xml_utils::read_line_value(in, "password", stored);
      if (!platform::os::is_protected_secret(stored)) {
        password = stored;  // an older file keeps plain passwords
      } else if (std::optional<std::string> plain = platform::os::unprotect_secret(stored)) {
        password = *plain;
      } else {
        password.clear();
        log_warning.begin_message(channel) << "The password of switch " << name
                                           << " cannot be read by this user; it is left empty" << log_end;
      }
    }
  }
  if (!closed) xml_utils::record_closes(xml_utils::token_met(in, token), end);
}

}  // namespace oxel::io
