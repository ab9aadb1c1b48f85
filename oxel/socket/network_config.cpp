/*
 * Turns the cluster configuration text into a network_config_values and writes such values back as
 * text. Reading works on whitespace-separated tokens: the main loop looks for an opening tag and
 * hands the shared token_reader to that section's helper, which consumes the value and its closing
 * tag. A refused value is logged and left out of the result, so the caller sees an empty optional,
 * or one host entry fewer, rather than a failure. The writer uses the same tag constants as the
 * reader, so a tag changed there changes for both.
 */
#include "oxel/socket/network_config.h"

#include <algorithm>

#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/xml_utils.h"

namespace oxel::socket {

namespace {

constexpr int lowest_port = 1;
constexpr int highest_port = 65535;
constexpr const char* hosts_tag = "hosts_list";
constexpr const char* udp_port_tag = "udp_port";
constexpr const char* tcp_port_tag = "tcp_port";
constexpr const char* udp_show_control_port_tag = "udp_show_control_port";
constexpr const char* host_addresses_tag = "host_addresses";
constexpr const char* network_assistant_port_tag = "network_assistant_port";
constexpr const char* light_point_address_tag = "light_point_address";
constexpr const char* rt_calibration_address_tag = "rt_calibration_address";
constexpr const char* rt_calibration_port_tag = "rt_calibration_port";
// The reader indexes its fields 0 to 3 as name, address, cluster port and transfer port, so this
// count, those indices and the order the writer prints them in must change together.
constexpr std::size_t host_address_fields = 4;

// Whitespace-separated tokens with one token of push-back, so a tag that
// turns up where a closing tag was expected is still read as a tag.
class token_reader {
 public:
  // Keeps a reference only, so the stream must outlive the reader.
  explicit token_reader(std::istream& in) : in_(in) {}
  bool next(std::string& token) {
    // The held token goes out before anything more is read from the stream. The flag alone tells
    // whether one is held, since back_ is moved from here.
    if (has_back_) {
      token = std::move(back_);
      has_back_ = false;
      return true;
    }
    return static_cast<bool>(in_ >> token);
  }
  // There is room for one token: a second call before the next next() would overwrite the first.
  // The helpers keep to this by giving back only the token they have just read.
  void push_back(std::string token) {
    back_ = std::move(token);
    has_back_ = true;
  }

 private:
  std::istream& in_;
  std::string back_;
  bool has_back_ = false;
};

// Only logs; leaving the value out is up to the caller. An empty value stands for a section that
// held none.
void refuse(const std::string& tag, const std::string& value) {
  singleton<log_manager>::get_instance()->add_message(
      "network_communication : " + xml_utils::get_open_tag(tag) + " value \"" + value +
          "\" refused: a port is a number from " + string_utils::to_string(lowest_port) + " to " +
          string_utils::to_string(highest_port),
      ERROR, "");
}

// The port a value text names: a decimal number written as the writer writes
// it (no sign, blanks or leading zeros), from 1 to 65535.
std::optional<int> parse_port(const std::string& value) {
  const auto port = string_utils::from_string<long long>(value);
  // Turning the number back into text and comparing catches what a plain conversion might let
  // through: "055501" cannot match, because a printed number has no leading zero, and neither can
  // "+80" or "80x". The range test also makes the narrowing to int below lossless.
  if (string_utils::to_string(port) != value || port < lowest_port || port > highest_port) return std::nullopt;
  return static_cast<int>(port);
}

// Reads "value </tag>" after "<tag>"; the port when it is acceptable.
std::optional<int> read_port(token_reader& tokens, const std::string& tag) {
  const std::string close = xml_utils::get_close_tag(tag);
  std::string value;
  // When the closing tag stands in the value's place it has now been consumed, so the function
  // returns without looking for another one.
  if (!tokens.next(value) || value == close) {
    refuse(tag, "");
    return std::nullopt;
  }
  const std::optional<int> port = parse_port(value);
  if (!port) refuse(tag, value);
  std::string closing;
  const bool has_closing = tokens.next(closing);
  if (!has_closing) {
    xml_utils::record_closes({}, close);
  } else if (!xml_utils::record_closes(closing, close)) {
    // A token not accepted as the closing tag goes back to the main loop. In "<tcp_port> 55501
    // <udp_port> 55502" the port 55501 is still returned, and <udp_port> can then open its own
    // section.
    tokens.push_back(std::move(closing));
  }
  return port;
}

void refuse_host_address(const std::vector<std::string>& fields, const std::string& why) {
  std::string entry;
  for (const std::string& field : fields) entry += (entry.empty() ? "" : " ") + field;
  singleton<log_manager>::get_instance()->add_message(
      "network_communication : " + xml_utils::get_open_tag(host_addresses_tag) + " entry \"" + entry +
          "\" refused: " + why,
      ERROR, "");
}

bool is_dotted_ipv4(const std::string& text) {
  int parts = 0;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t dot = std::min(text.find('.', at), text.size());
    const std::string part = text.substr(at, dot - at);
    // The order matters: std::stoi runs only on one to three digits, so it can neither throw nor
    // overflow.
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(part) > 255)
      return false;
    ++parts;
    at = dot + 1;
  }
  return parts == 4;
}

// Reads the entries of <host_addresses> up to its closing tag.
void read_host_addresses(token_reader& tokens, std::vector<host_address>& out) {
  const std::string close = xml_utils::get_close_tag(host_addresses_tag);
  std::vector<std::string> fields;
  bool closed = false;
  std::string token;
  while (tokens.next(token)) {
    if (token == close) {
      closed = true;
      break;
    }
    fields.push_back(token);
    // An entry is complete at its fourth token; line breaks play no part.
    if (fields.size() < host_address_fields) continue;
    const std::optional<int> tcp = parse_port(fields[2]);
    const std::optional<int> transfer = parse_port(fields[3]);
    // The address is judged first, so an entry with both a bad address and a bad port is logged
    // once, for the address.
    if (!is_dotted_ipv4(fields[1]))
      refuse_host_address(fields, "the address is no dotted IPv4 address");
    else if (!tcp || !transfer)
      refuse_host_address(fields, "a port is a number from " + string_utils::to_string(lowest_port) + " to " +
                                      string_utils::to_string(highest_port));
    else
      out.push_back({string_utils::to_lower(fields[0]), fields[1], *tcp, *transfer});
    // Cleared for accepted and refused entries alike, so one bad entry does not stop the following
    // ones from being read.
    fields.clear();
  }
  // One to three fields are left over when the closing tag or the end of the input comes in the
  // middle of an entry.
  if (!fields.empty()) refuse_host_address(fields, "the entry is cut short");
  if (!closed) xml_utils::record_closes({}, close);
}

// Reads "value </tag>" after "<light_point_address>"; the address when it is dotted IPv4.
std::optional<std::string> read_light_point_address(token_reader& tokens) {
  const std::string close = xml_utils::get_close_tag(light_point_address_tag);
  std::string value;
  // A missing value and an immediate closing tag both become the empty text, which fails the
  // address check below and is logged there.
  if (!tokens.next(value) || value == close) value.clear();
  std::optional<std::string> address;
  if (is_dotted_ipv4(value))
    address = value;
  else
    singleton<log_manager>::get_instance()->add_message("network_communication : " +
                                                            xml_utils::get_open_tag(light_point_address_tag) +
                                                            " value \"" + value + "\" refused: it is no dotted IPv4 address",
                                                        ERROR, "");
  // Here the closing tag is already consumed or the input has ended; reading on would take a token
  // that belongs to the next section.
  if (value.empty()) return address;
  std::string closing;
  if (!tokens.next(closing))
    xml_utils::record_closes({}, close);
  else if (!xml_utils::record_closes(closing, close))
    tokens.push_back(std::move(closing));
  return address;
}

// Reads "value </tag>" after "<rt_calibration_address>": one token (a dotted
// address or a host name); a tag in its place is read as a tag.
std::optional<std::string> read_rt_calibration_address(token_reader& tokens) {
  const std::string close = xml_utils::get_close_tag(rt_calibration_address_tag);
  std::string value;
  // The front() call is reached only after a successful read, and a token read that way is never
  // empty. Unlike the light point address, an element with nothing in it gives no refusal message
  // here.
  if (!tokens.next(value) || value == close || value.front() == '<') {
    // A tag in the value's place is taken where the closing tag belongs.
    if (value != close) xml_utils::record_closes(value, close);
    // An empty value means the input ended, so there is nothing to give back. Another section's
    // tag is returned, so that section is still read.
    if (!value.empty() && value != close) tokens.push_back(std::move(value));
    return std::nullopt;
  }
  std::string closing;
  if (!tokens.next(closing))
    xml_utils::record_closes({}, close);
  else if (!xml_utils::record_closes(closing, close))
    tokens.push_back(std::move(closing));
  return value;
}

}  // namespace

network_config_values read_network_config(std::istream& in) {
  network_config_values values;
  // The file is one record: a closing tag out of place is one warning naming
  // it, and reading goes on.
  const xml_utils::record_scope record([] { return std::string("network configuration"); }, "network");
  token_reader tokens(in);
  std::string token;
  while (tokens.next(token)) {
    if (token == xml_utils::get_open_tag(hosts_tag)) {
      std::string host;
      bool closed = false;
      while (tokens.next(host)) {
        if (host == xml_utils::get_close_tag(hosts_tag)) {
          closed = true;
          break;
        }
        // Names are neither lowered nor checked for duplicates here, whereas the names in
        // <host_addresses> are lowered as they are read.
        values.hosts.push_back(host);
      }
      if (!closed) xml_utils::record_closes({}, xml_utils::get_close_tag(hosts_tag));
    } else if (token == xml_utils::get_open_tag(udp_port_tag)) {
      // Assigned only on success: when a section is repeated, the last acceptable value wins and a
      // refused one leaves the earlier value standing. Hosts and host addresses add up across
      // repeated sections instead.
      if (auto port = read_port(tokens, udp_port_tag)) values.udp_port = port;
    } else if (token == xml_utils::get_open_tag(udp_show_control_port_tag)) {
      if (auto port = read_port(tokens, udp_show_control_port_tag)) values.udp_show_control_port = port;
    } else if (token == xml_utils::get_open_tag(tcp_port_tag)) {
      if (auto port = read_port(tokens, tcp_port_tag)) values.tcp_port = port;
    } else if (token == xml_utils::get_open_tag(host_addresses_tag)) {
      read_host_addresses(tokens, values.host_addresses);
    } else if (token == xml_utils::get_open_tag(network_assistant_port_tag)) {
      // Its replies go to the next port, which must exist too.
      if (auto port = read_port(tokens, network_assistant_port_tag)) {
        // The highest port kept is 65534; 65535 passes read_port, but its replies would need port
        // 65536.
        if (*port < highest_port)
          values.network_assistant_port = port;
        else
          refuse(network_assistant_port_tag, string_utils::to_string(*port));
      }
    } else if (token == xml_utils::get_open_tag(light_point_address_tag)) {
      if (auto address = read_light_point_address(tokens)) values.light_point_address = address;
    } else if (token == xml_utils::get_open_tag(rt_calibration_address_tag)) {
      if (auto address = read_rt_calibration_address(tokens)) values.rt_calibration_address = address;
    } else if (token == xml_utils::get_open_tag(rt_calibration_port_tag)) {
      if (auto port = read_port(tokens, rt_calibration_port_tag)) values.rt_calibration_port = port;
    }
  }
  return values;
}

// Values are written unchecked, so host names must hold no whitespace or they read back as several
// tokens. The state of the stream is left for the caller to test.
void write_network_config(std::ostream& out, const std::vector<std::string>& hosts, int udp_port, int tcp_port,
                          int udp_show_control_port, const std::vector<host_address>& host_addresses,
                          std::optional<int> network_assistant_port,
                          const std::optional<std::string>& light_point_address,
                          const std::optional<std::string>& rt_calibration_address,
                          std::optional<int> rt_calibration_port) {
  // Every section is followed by one empty line.
  out << xml_utils::get_open_tag_line(hosts_tag);
  for (const std::string& host : hosts) out << host << "\n";
  out << xml_utils::get_close_tag_line(hosts_tag) << "\n";
  out << xml_utils::to_xml_element(udp_port_tag, udp_port) << "\n";
  out << xml_utils::to_xml_element(tcp_port_tag, tcp_port) << "\n";
  out << xml_utils::to_xml_element(udp_show_control_port_tag, udp_show_control_port) << "\n";
  // Optional sections are left out entirely when they have no value, so they read back as absent
  // rather than as refused empty elements.
  if (!host_addresses.empty()) {
    out << xml_utils::get_open_tag_line(host_addresses_tag);
    for (const host_address& entry : host_addresses)
      out << entry.host << " " << entry.address << " " << entry.tcp_port << " " << entry.transfer_port << "\n";
    out << xml_utils::get_close_tag_line(host_addresses_tag) << "\n";
  }
  if (network_assistant_port)
    out << xml_utils::to_xml_element(network_assistant_port_tag, *network_assistant_port) << "\n";
  if (light_point_address) out << xml_utils::to_xml_element(light_point_address_tag, *light_point_address) << "\n";
  if (rt_calibration_address)
    out << xml_utils::to_xml_element(rt_calibration_address_tag, *rt_calibration_address) << "\n";
  if (rt_calibration_port) out << xml_utils::to_xml_element(rt_calibration_port_tag, *rt_calibration_port) << "\n";
}

}  // namespace oxel::socket
