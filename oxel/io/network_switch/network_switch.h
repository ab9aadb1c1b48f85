#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace oxel::socket {
class tcp_client;
}

namespace oxel::io {

// One managed network switch: where it listens, the login the module sends
// when the link comes up, and the text link itself. A copy never takes the
// link along; a switch that goes away closes its own.
class network_switch {
 public:
  network_switch();
  network_switch(const network_switch& other);
  network_switch& operator=(const network_switch& other);
  network_switch(network_switch&& other) noexcept;
  network_switch& operator=(network_switch&& other) noexcept;
  virtual ~network_switch();

  // Queues the text with a carriage return (the link adds the line feed); a
  // switch that is not connected only starts connecting and drops the text.
  virtual void send_command(const std::string& text);
  // A blank record is filled from `<network_switch>`; the stream goes back
  // when the section is absent.
  virtual void read_xml(std::istream& in);
  virtual void write_xml(std::ostream& out) const;

  // Points the link at the address and port (made when there is none); every
  // connection it makes opens with the login.
  void connect();
  // Hands the link to the collector, which lets queued text leave first.
  void disconnect();
  // Gives the link the user name and password to open its next connections
  // with; the one up now is not logged in again. Without a link: nothing.
  void hand_login_to_link();
  bool has_connection() const { return connection_ != nullptr; }
  bool is_connected() const;
  // What arrived since the last call, one entry per read.
  std::vector<std::string> take_received();

  std::string name;
  int id = -1;
  std::string username = "qorbu";
  std::string password;
  std::string ip_address = "192.168.0.1";
  int port = 23;

 private:
  std::unique_ptr<socket::tcp_client> connection_;
};

}  // namespace oxel::io
