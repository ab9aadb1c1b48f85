#include "oxel/socket/network_config.h"

#include <charconv>

#include "oxel/assert.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"

namespace oxel::socket {

namespace {

constexpr int lowest_port = 1;
constexpr int highest_port = 65535;

// Whitespace-separated tokens with one token of push-back, so a tag that
// turns up where a closing tag was expected is still read as a tag.
class token_reader {
 public:
  explicit token_reader(std::istream& in) : in_(in) {}
  bool next(std::string& token) {
    if (has_back_) {
      token = std::move(back_);
      has_back_ = false;
      return true;
    }
    return static_cast<bool>(in_ >> token);
  }
  void push_back(std::string token) {
    back_ = std::move(token);
    has_back_ = true;
  }

 private:
  std::istream& in_;
  std::string back_;
  bool has_back_ = false;
};

void refuse(const std::string& tag, const std::string& value) {
  singleton<log_manager>::get_instance()->add_message(
      "network_communication : <" + tag + "> value \"" + value + "\" refused: a port is a number from " +
          std::to_string(lowest_port) + " to " + std::to_string(highest_port),
      ERROR, "");
}

// Reads "value </tag>" after "<tag>"; the port when it is acceptable.
std::optional<int> read_port(token_reader& tokens, const std::string& tag) {
  const std::string close = "</" + tag + ">";
  std::string value;
  if (!tokens.next(value) || value == close) {
    refuse(tag, "");
    return std::nullopt;
  }
  int port = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
  const bool acceptable = error == std::errc() && end == value.data() + value.size() && port >= lowest_port &&
                          port <= highest_port;
  if (!acceptable) refuse(tag, value);
  std::string closing;
  const bool has_closing = tokens.next(closing);
  if (!OXEL_ASSERT(has_closing && closing == close, "closing tag of a network configuration value") &&
      has_closing)
    tokens.push_back(std::move(closing));
  if (!acceptable) return std::nullopt;
  return port;
}

}  // namespace

network_config_values read_network_config(std::istream& in) {
  network_config_values values;
  token_reader tokens(in);
  std::string token;
  while (tokens.next(token)) {
    if (token == "<hosts_list>") {
      std::string host;
      bool closed = false;
      while (tokens.next(host)) {
        if (host == "</hosts_list>") {
          closed = true;
          break;
        }
        values.hosts.push_back(host);
      }
      OXEL_ASSERT(closed, "last token of <hosts_list> is </hosts_list>");
    } else if (token == "<udp_port>") {
      if (auto port = read_port(tokens, "udp_port")) values.udp_port = port;
    } else if (token == "<udp_show_control_port>") {
      if (auto port = read_port(tokens, "udp_show_control_port")) values.udp_show_control_port = port;
    } else if (token == "<tcp_port>") {
      if (auto port = read_port(tokens, "tcp_port")) values.tcp_port = port;
    }
  }
  return values;
}

void write_network_config(std::ostream& out, const std::vector<std::string>& hosts, int udp_port, int tcp_port,
                          int udp_show_control_port) {
  out << "<hosts_list>\n";
  for (const std::string& host : hosts) out << host << "\n";
  out << "</hosts_list>\n\n";
  out << "<udp_port>\n" << udp_port << "\n</udp_port>\n\n";
  out << "<tcp_port>\n" << tcp_port << "\n</tcp_port>\n\n";
  out << "<udp_show_control_port>\n" << udp_show_control_port << "\n</udp_show_control_port>\n\n";
}

}  // namespace oxel::socket
