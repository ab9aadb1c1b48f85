// The ports the node offers in its poll replies: the universes it takes and
// those it sends, in replies of up to four ports that share their net and
// sub-net, as a controller patches them.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/io/artnet.h"
#include "oxel/log_stream.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"

namespace oxel::io {

namespace {

// The low byte goes out first: build_poll_replies writes 0x00 at offset 8 and 0x21 at offset 9.
constexpr std::uint16_t poll_reply_opcode = 0x2100;
constexpr int universe_parameter = 0;  // the Universe of an Art-Net mapping's event

// Offsets of an ArtPollReply's port fields; each of the four ports has its
// byte in PortTypes, GoodInput, GoodOutput, SwIn and SwOut.
constexpr std::size_t net_switch = 18, sub_switch = 19, num_ports_lo = 173, port_types = 174, good_input = 178,
                      good_output = 182, sw_in = 186, sw_out = 190, bind_index = 211;
constexpr std::uint8_t port_takes = 0x80, port_sends = 0x40, protocol_artnet = 0x05, data_flowing = 0x80;

// The universes the Art-Net mappings of the global and the current preset read.
void add_mapped_universes(std::set<int>& universes) {
  if (!singleton<mapping::mapping_manager>::exists()) return;
  mapping::mapping_manager& manager = *singleton<mapping::mapping_manager>::get_instance();
  const mapping::mapping_preset* presets[] = {&manager.get_global_preset(),
                                              manager.find_preset(manager.get_current_preset_id())};
  for (const mapping::mapping_preset* preset : presets) {
    // The global preset is a reference and cannot be missing, but the current id may match no
    // preset. When both entries are the same preset, the set drops the repeats.
    if (preset == nullptr) continue;
    const auto found = preset->mappings.find("Art-Net");
    if (found == preset->mappings.end()) continue;
    for (const mapping::mapping_data& m : found->second) {
      const auto p = m.external_event.parameters.find(universe_parameter);
      if (p == m.external_event.parameters.end()) continue;
      // A parameter of another kind casts to null and is passed over. The value goes in unchecked;
      // refresh_offered_ports does the range test.
      if (const auto* u = dynamic_cast<const auto_parameter_int*>(p->second.get())) universes.insert(u->value);
    }
  }
}

}  // namespace

// Rebuilds offered_ports_ from the monitored set, or else from mappings and fixture inputs, and
// adds the universes sent. The mapping manager is read before node_mutex_ is taken, so that lock
// is not held during the walk over the presets. maps_dmx_ follows the mappings alone, even when a
// monitored set then keeps their universes out of the ports.
void artnet::refresh_offered_ports() {
  std::set<int> mapped;
  add_mapped_universes(mapped);
  maps_dmx_.store(!mapped.empty(), std::memory_order_relaxed);
  std::lock_guard lock(node_mutex_);
  // Keyed by universe, so a universe found twice becomes one port with its directions merged: 3
  // taken by a fixture and 3 sent give one port with both flags. The key order also decides which
  // ports survive the limit below.
  std::map<int, offered_port> ports;
  const auto add = [&ports](int universe, bool takes, bool sends) {
    // Universes come from mappings and from fixture addresses plus an offset, so one outside the
    // range can turn up; it is dropped without a log line.
    if (universe < 0 || universe >= universe_count) return;
    offered_port& p = ports[universe];
    p.universe = universe;
    p.takes = p.takes || takes;
    p.sends = p.sends || sends;
  };
  // A node that monitors some universes takes no other.
  if (!monitored_universes_.empty()) {
    for (const int u : monitored_universes_) {
      if (ports.size() >= max_offered_ports) break;
      add(u, true, false);
    }
  } else {
    for (const int u : mapped) add(u, true, false);
    // Taken while node_mutex_ is held, the same order as in write_xml. Code that needs both locks
    // must keep it, or two threads can block each other.
    std::lock_guard fixtures(fixture_mutex_);
    for (const std::unique_ptr<artnet_fixture>& f : fixture_manager_.fixtures)
      for (const auto& [break_number, mode] : f->io_modes) {
        if (mode != dmx::io_mode_input && mode != dmx::io_mode_input_output) continue;
        const auto address = f->dmx_addresses.find(break_number);
        // A break without an address counts as universe 0. The offset applies to break 1 only:
        // with uni_in_offset 2, break 1 at universe 4 offers 6, while break 2 at universe 5 offers
        // 5.
        const int universe = address != f->dmx_addresses.end() ? address->second.universe : 0;
        add(universe + (break_number == 1 ? f->uni_in_offset : 0), true, false);
      }
  }
  if (server_enabled_ && enabled_)
    for (const int u : tick_universes_) add(u, false, true);
  // A node that uses no universe yet offers universe 0 both ways.
  if (ports.empty()) add(0, true, true);
  std::vector<offered_port> offered;
  for (const auto& [universe, port] : ports) {
    if (offered.size() == max_offered_ports) {
      // Warns only when the count differs from the one last reported, so repeated refreshes with
      // the same overflow do not fill the log.
      if (ports.size() != reported_port_overflow_) {
        reported_port_overflow_ = ports.size();
        log_warning.begin_message("io.artnet")
            << "Art-Net: " << ports.size() << " universes in use; the poll replies offer the first "
            << max_offered_ports << log_end;
      }
      break;
    }
    offered.push_back(port);
  }
  offered_ports_ = std::move(offered);
}

std::vector<artnet::offered_port> artnet::get_offered_ports() const {
  std::lock_guard lock(node_mutex_);
  return offered_ports_;
}

// Works from its arguments alone, without node_mutex_; get_offered_ports gives a copy that suits
// it. An empty port list yields no reply at all. Every reply starts as a copy of the common part,
// and only the port fields and the bind index differ.
std::vector<std::vector<char>> artnet::build_poll_replies(const std::string& address,
                                                          const std::vector<offered_port>& ports) {
  std::vector<char> common(poll_reply_size, 0);
  // Eight bytes: the seven letters and the terminating null, which belongs to the packet's
  // identifier.
  std::memcpy(common.data(), "Art-Net", 8);
  common[8] = static_cast<char>(poll_reply_opcode & 0xFF);
  common[9] = static_cast<char>(poll_reply_opcode >> 8);
  const std::vector<std::string> fields = string_utils::split(address, '.', false);
  // An address with fewer than four fields leaves the remaining bytes at zero.
  for (std::size_t i = 0; i < 4 && i < fields.size(); ++i)
    common[10 + i] = static_cast<char>(std::atoi(fields[i].c_str()));
  common[14] = 0x36;
  common[15] = 0x19;
  common[17] = 0x01;
  common[20] = 0x0A;
  common[21] = 0x10;
  common[24] = 0x54;
  common[25] = 0x58;
  const std::string short_name = "Tavix - Varelo";
  const std::string long_name = "Tavix - Varelo Show Media Server ";
  // The names are copied without a terminator and rely on the zeroed buffer for it. The short name
  // has 18 bytes before the long one starts at 44, so it may be 17 characters at most.
  std::memcpy(common.data() + 26, short_name.data(), short_name.size());
  std::memcpy(common.data() + 44, long_name.data(), long_name.size());
  common[200] = 2;  // a media server

  // The grouping below compares neighbours only, so ports of one group must stand together.
  // Universes 0 to 4 and 16 give three replies: 0 to 3, then 4, then 16.
  std::vector<offered_port> sorted = ports;
  std::sort(sorted.begin(), sorted.end(),
            [](const offered_port& a, const offered_port& b) { return a.universe < b.universe; });
  std::vector<std::vector<char>> replies;
  for (std::size_t first = 0; first < sorted.size();) {
    // The ports of one reply share the universe's upper eleven bits.
    const int group = sorted[first].universe >> 4;
    std::size_t end = first;
    while (end < sorted.size() && end - first < ports_per_reply && sorted[end].universe >> 4 == group) ++end;
    std::vector<char> reply = common;
    // Universe 291 is 0x123: its group is 0x12, which gives net 1 and sub-net 2, and the port's
    // own nibble below is 3.
    reply[net_switch] = static_cast<char>(group >> 4 & 0x7F);
    reply[sub_switch] = static_cast<char>(group & 0x0F);
    reply[num_ports_lo] = static_cast<char>(end - first);
    for (std::size_t i = 0; i < end - first; ++i) {
      const offered_port& p = sorted[first + i];
      reply[port_types + i] =
          static_cast<char>((p.takes ? port_takes : 0) | (p.sends ? port_sends : 0) | protocol_artnet);
      // Directions are named from the network's side: a port that sends puts data onto Art-Net and
      // is an input, one that takes data is an output.
      reply[good_input + i] = static_cast<char>(p.sends ? data_flowing : 0);
      reply[good_output + i] = static_cast<char>(p.takes ? data_flowing : 0);
      reply[sw_in + i] = static_cast<char>(p.universe & 0x0F);
      reply[sw_out + i] = static_cast<char>(p.universe & 0x0F);
    }
    // Counts from 1 and tells apart the replies that carry the same address.
    reply[bind_index] = static_cast<char>(replies.size() + 1);
    replies.push_back(std::move(reply));
    // The group's first port always matches itself, so end is past first and the loop moves on.
    first = end;
  }
  return replies;
}

}  // namespace oxel::io
