// The node's monitored universes and its section of the project's I/O file.
#include <algorithm>
#include <istream>
#include <ostream>
#include <string>

#include "oxel/io/artnet.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"
#include "oxel/socket/network_adapter_manager.h"
#include "oxel/text_section.h"
#include "oxel/xml_utils.h"

namespace oxel::io {

namespace {

// The number at the start of the text, 0 when none parses.
long long leading_number(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 1000000000LL) break;  // far outside any universe
  }
  return negative ? -value : value;
}

bool is_universe(long long u) { return u >= 0 && u < artnet::universe_count; }

void warn(const std::string& text) { log_warning.begin_message("io.artnet") << text << log_end; }

std::set<int> parse_universes(const std::string& text) {
  std::set<int> set;
  if (text.find_first_not_of(" -,0123456789") != std::string::npos) {
    warn("Invalid Universe Expression : " + text);
    return set;
  }
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t comma = std::min(text.find(',', from), text.size());
    std::string piece = text.substr(from, comma - from);
    from = comma + 1;
    if (piece.empty()) continue;
    const std::string written = piece;
    piece.erase(std::remove(piece.begin(), piece.end(), ' '), piece.end());
    const auto dashes = std::count(piece.begin(), piece.end(), '-');
    if (dashes > 1) {
      warn("Invalid Universe Expression : " + written);
      break;
    }
    if (dashes == 0) {
      const long long u = leading_number(piece);
      if (!is_universe(u)) {
        warn("Invalid Universe Value : " + written);
        break;
      }
      set.insert(static_cast<int>(u));
      continue;
    }
    const std::size_t dash = piece.find('-');
    const long long a = leading_number(piece.substr(0, dash));
    const long long b = leading_number(piece.substr(dash + 1));
    if (!is_universe(a) || !is_universe(b) || b < a) {
      warn("Invalid Universe Expression : " + written);
      break;
    }
    for (long long u = a; u <= b; ++u) set.insert(static_cast<int>(u));
  }
  return set;
}

}  // namespace

void artnet::set_universe_filter(const std::string& text) {
  std::lock_guard lock(node_mutex_);
  // The receive side takes its copy of the set again at its next packet.
  struct filter_changed {
    std::atomic<std::uint32_t>& generation;
    ~filter_changed() { generation.fetch_add(1, std::memory_order_release); }
  } changed{filter_generation_};
  universe_expression_ = text;
  monitored_universes_.clear();
  if (text.empty() || text == "all") {
    log_info.begin_message("io.artnet") << "Universes Monitored : ALL" << log_end;
    universe_expression_ = "all";
    return;
  }
  monitored_universes_ = parse_universes(text);
  if (monitored_universes_.empty()) {
    log_info.begin_message("io.artnet") << "Universes Monitored : ALL" << log_end;
    universe_expression_ = "all";
    return;
  }
  std::string list;
  for (const int u : monitored_universes_) list += (list.empty() ? "" : ", ") + std::to_string(u);
  log_info.begin_message("io.artnet") << "Universes Monitored : " << list << log_end;
}

std::string artnet::get_universe_expression() const {
  std::lock_guard lock(node_mutex_);
  return universe_expression_;
}

std::set<int> artnet::get_monitored_universes() const {
  std::lock_guard lock(node_mutex_);
  return monitored_universes_;
}

bool artnet::is_universe_monitored(int universe) const {
  std::lock_guard lock(node_mutex_);
  return monitored_universes_.empty() || monitored_universes_.count(universe) > 0;
}

std::ostream& artnet::write_xml(std::ostream& out) {
  std::lock_guard lock(node_mutex_);
  out << "<artnet>\n";
  out << "<server> " << (server_enabled_ ? 1 : 0) << " </server>\n";
  out << "<ard> " << (always_receive_ ? 1 : 0) << " </ard>\n";
  out << "<universe> " << preview_universe_ << " </universe>\n";
  out << "<adapter_id> " << adapter_id_ << " </adapter_id>\n";
  out << "<artnet_fixtures> ";
  {
    std::lock_guard fixtures(fixture_mutex_);
    fixture_manager_.write_xml(out);
  }
  out << " </artnet_fixtures>\n";
  out << "<universes_monitored>\n" << universe_expression_ << "\n</universes_monitored>\n";
  out << "<usb_mode>\n" << (usb_mode_ ? 1 : 0) << "\n</usb_mode>\n";
  out << "<update_freq> " << update_frequency_ << " </update_freq>\n";
  // In decimal with two digits at least, so that the older form, one raw
  // byte, stays distinct from it (a single character is always that byte).
  out << "<dmx_fill> " << (dmx_fill_ < 10 ? "0" : "") << static_cast<int>(dmx_fill_) << " </dmx_fill>\n";
  out << "</artnet>\n";
  return out;
}

namespace {

constexpr const char* form_source = "oxel/io/artnet_saved_form";

// A closing tag that is not the expected one is logged, and reading goes on
// with the next token.
void expect_closing(std::istream& in, const std::string& closing) {
  std::string token;
  in >> token;
  xml_utils::check_closing_tag(xml_utils::token_met(in, token), closing, form_source, __LINE__);
}

// A number, 0 when none is there; a word in its place is left for the
// closing tag's check, so that reading goes on after it.
long long read_value(std::istream& in, const std::string& closing) {
  long long value = 0;
  if (!(in >> value) && !in.eof()) {
    in.clear();
    value = 0;
    // The section lost this value: its reader keeps the section's text.
    text_section::note_unreadable_value(in);
  }
  expect_closing(in, closing);
  return value;
}

}  // namespace

void artnet::read_dmx_fill(std::istream& in) {
  // One blank follows the tag; in the older form one raw byte comes next (a
  // blank or a line end among them), in the newer one a decimal number of
  // two digits at least.
  if (in.peek() == ' ') in.get();
  const int first = in.get();
  if (first == std::char_traits<char>::eof()) return;
  std::string digits(1, static_cast<char>(first));
  if (first >= '0' && first <= '9')
    while (digits.size() < 8 && in.peek() >= '0' && in.peek() <= '9') digits += static_cast<char>(in.get());
  if (digits.size() == 1) {
    set_dmx_fill(static_cast<std::uint8_t>(first));
    return;
  }
  const long value = std::stol(digits);
  if (value > 255) {
    std::lock_guard lock(node_mutex_);
    warn("DMX fill " + digits + " is outside 0..255; the fill stays " + std::to_string(dmx_fill_));
    return;
  }
  set_dmx_fill(static_cast<std::uint8_t>(value));
}

std::istream& artnet::read_xml(std::istream& in) {
  const std::istream::pos_type before = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<artnet>") {
    in.clear();
    in.seekg(before);
    return in;
  }
  stop_thread();
  // A closing tag out of place is one warning naming the node's settings;
  // the fixtures read within them are records of their own.
  const xml_utils::record_scope record([] { return std::string("Art-Net settings <artnet>"); }, "io.artnet");
  int adapter_id = 0;
  while (in >> token && token != "</artnet>") {
    if (token == "<adapter>") {
      const long long index = read_value(in, "</adapter>");
      const std::vector<socket::Socket::Adapter> adapters =
          singleton<socket::network_adapter_manager>::get_instance()->get_adapters();
      adapter_id = index >= 0 && index < static_cast<long long>(adapters.size())
                       ? static_cast<int>(adapters[static_cast<std::size_t>(index)].subnet)
                       : 0;
    } else if (token == "<adapter_id>") {
      adapter_id = static_cast<int>(read_value(in, "</adapter_id>"));
    } else if (token == "<server>") {
      set_server_enabled(read_value(in, "</server>") != 0);
    } else if (token == "<ard>") {
      set_always_receive(read_value(in, "</ard>") != 0);
    } else if (token == "<usb_mode>") {
      set_usb_mode(read_value(in, "</usb_mode>") != 0);
    } else if (token == "<universe>") {
      set_preview_universe(static_cast<int>(read_value(in, "</universe>")));
    } else if (token == "<artnet_fixtures>") {
      {
        std::lock_guard fixtures(fixture_mutex_);
        fixture_manager_.read_xml(in);
      }
      expect_closing(in, "</artnet_fixtures>");
    } else if (token == "<universes_monitored>") {
      std::string line;
      while (std::getline(in, line) && line.empty()) {
      }
      if (line == "</universes_monitored>") {
        set_universe_filter("all");
      } else {
        set_universe_filter(line);
        expect_closing(in, "</universes_monitored>");
      }
    } else if (token == "<update_freq>") {
      set_update_frequency(static_cast<unsigned>(std::max(0LL, read_value(in, "</update_freq>"))));
    } else if (token == "<dmx_fill>") {
      read_dmx_fill(in);
      expect_closing(in, "</dmx_fill>");
    }
  }
  xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</artnet>", form_source, __LINE__);
  start(adapter_id, -1);
  return in;
}

}  // namespace oxel::io
