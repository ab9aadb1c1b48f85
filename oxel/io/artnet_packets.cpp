// The Art-Net packets: the ones the node builds and sends, the receive path,
// and the node's side as a source of mapping events.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/io/artnet.h"
#include "oxel/mapping/mapping_defs.h"
#include "oxel/string_utils.h"

namespace oxel::io {

namespace {

constexpr char packet_id[] = "Art-Net";  // and a zero byte
constexpr std::size_t id_size = 8;
constexpr std::size_t minimum_datagram = 10;
constexpr std::size_t poll_talk_to_me = 12;
constexpr std::size_t dmx_header = 18;
constexpr std::uint16_t op_poll = 0x2000, op_poll_reply = 0x2100, op_dmx = 0x5000;

// The frame that a mapping's DMX event is matched against.
struct dmx_frame {
  int universe;
  const std::uint8_t* data;
  int length;
  const std::uint8_t* last_seen;
};

constexpr std::int32_t universe_key = 0, channel_key = 1, depth_key = 2;
constexpr int depth_8_bits = 0, depth_16_bits = 1;

void put_header(std::vector<char>& packet, std::uint16_t opcode) {
  std::memcpy(packet.data(), packet_id, id_size);
  packet[8] = static_cast<char>(opcode & 0xFF);
  packet[9] = static_cast<char>(opcode >> 8);
}

std::string printable(std::string_view bytes) { return std::string(bytes); }

template <class Kind>
const Kind* parameter(const mapping::external_event_data& event, std::int32_t key) {
  const auto found = event.parameters.find(key);
  return found != event.parameters.end() ? dynamic_cast<const Kind*>(found->second.get()) : nullptr;
}

int tag_number(const mapping::external_event_data& event, const std::string& tag) {
  const auto found = event.tags.find(tag);
  return found == event.tags.end() ? 0 : std::atoi(found->second.c_str());
}

// changed[i] |= 1 where data[i] differs from seen[i], eight bytes a step:
// a byte of the difference that is not zero turns into 1.
void mark_differing(const std::uint8_t* data, const std::uint8_t* seen, std::uint8_t* changed, std::size_t count) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL, ones = 0x0101010101010101ULL;
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t a = 0, b = 0, flags = 0;
    std::memcpy(&a, data + i, 8);
    std::memcpy(&b, seen + i, 8);
    std::memcpy(&flags, changed + i, 8);
    const std::uint64_t x = a ^ b;
    flags |= ((((x & low7) + low7) | x) >> 7) & ones;
    std::memcpy(changed + i, &flags, 8);
  }
  for (; i < count; ++i) changed[i] |= static_cast<std::uint8_t>(data[i] != seen[i]);
}

}  // namespace

std::vector<char> artnet::build_poll() {
  std::vector<char> packet(poll_size, 0);
  put_header(packet, op_poll);
  packet[11] = 14;
  packet[12] = 0x01;
  return packet;
}

std::vector<char> artnet::build_dmx(int universe, const std::uint8_t* channels) {
  std::vector<char> packet(dmx_size, 0);
  put_header(packet, op_dmx);
  packet[11] = 14;
  packet[14] = static_cast<char>(universe % 256);
  packet[15] = static_cast<char>(universe / 256);
  packet[16] = 0x02;
  std::memcpy(packet.data() + dmx_header, channels, channels_per_universe);
  return packet;
}

void artnet::log(std::string_view text) const {
  if (!console_log_.load(std::memory_order_relaxed)) return;
  std::lock_guard lock(node_mutex_);
  std::cout << "Art-Net: " << text << std::endl;
}

void artnet::send_poll() {
  log("Sending Artpoll");
  std::lock_guard lock(node_mutex_);
  const std::vector<char> packet = build_poll();
  socket_.send(packet.data(), poll_size, adapter_.broadcast, port_);
}

void artnet::send_poll_reply(const std::string& destination, bool broadcast) {
  std::lock_guard lock(node_mutex_);
  const std::vector<std::vector<char>> replies = build_poll_replies(adapter_.address, offered_ports_);
  std::string line = "ArtPollReply local IP : ";
  for (int i = 10; i < 14; ++i) line += std::to_string(static_cast<unsigned char>(replies.front()[i])) + ":";
  log(line);
  for (const std::vector<char>& packet : replies)
    socket_.send(packet.data(), packet.size(), broadcast ? adapter_.broadcast : destination, port_);
}

void artnet::send_dmx(int universe, bool usb_driven) {
  std::lock_guard lock(node_mutex_);
  if (!usb_driven && universe >= 0 && universe < universe_count && !adapter_.broadcast.empty()) {
    const std::vector<char> packet =
        build_dmx(universe, send_buffer_.data() + static_cast<std::size_t>(universe) * channels_per_universe);
    socket_.send(packet.data(), dmx_size, adapter_.broadcast, port_);
  }
  log("Sending DMX packet");
}

void artnet::analyze_packet(std::string_view datagram, const std::string& source_address) {
  receive_tally tally;
  read_packet(datagram, source_address, tally);
  note_received(tally);
}

void artnet::take_datagrams(const std::vector<artnet_socket::received>& batch) {
  if (batch.empty()) return;
  receive_tally tally;
  for (const artnet_socket::received& d : batch) read_packet(d.bytes, d.source_address, tally);
  note_received(tally);
  apply_fixture_inputs();
}

void artnet::note_received(const receive_tally& tally) {
  if (tally.dmx == 0 && tally.polls == 0) return;
  std::lock_guard lock(node_mutex_);
  last_receive_time_ = clock_ms_();
  if (tally.dmx > 0) receive_rate_.add(static_cast<double>(tally.dmx));
}

bool artnet::takes_universe(int universe) {
  const std::uint32_t generation = filter_generation_.load(std::memory_order_acquire);
  if (generation != taken_generation_ || taken_filter_.empty()) {
    std::lock_guard lock(node_mutex_);
    taken_filter_.assign(universe_count, 0);
    for (const int u : monitored_universes_)
      if (u >= 0 && u < universe_count) taken_filter_[static_cast<std::size_t>(u)] = 1;
    taken_filter_all_ = monitored_universes_.empty();
    taken_generation_ = filter_generation_.load(std::memory_order_relaxed);
  }
  return taken_filter_all_ ||
         (universe >= 0 && universe < universe_count && taken_filter_[static_cast<std::size_t>(universe)] != 0);
}

void artnet::read_packet(std::string_view datagram, const std::string& source_address, receive_tally& tally) {
  if (datagram.size() < minimum_datagram) return;
  if (datagram.compare(0, id_size - 1, packet_id) != 0) {
    log("Art-Net Error - This packet is not a Art-Net packet: \n" + printable(datagram.substr(0, id_size - 1)));
    return;
  }
  log("Artnet packet");
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(datagram.data());
  const std::uint16_t opcode = static_cast<std::uint16_t>(bytes[8] | bytes[9] << 8);
  switch (opcode) {
    case op_poll: {
      // TalkToMe is byte 12: a shorter poll cannot say where to answer.
      if (datagram.size() <= poll_talk_to_me) {
        log("ArtPoll too short, dropped");
        return;
      }
      send_poll_reply(source_address, (bytes[poll_talk_to_me] & 0x01) == 0);
      ++tally.polls;
      log("OpPoll: " + printable(datagram));
      return;
    }
    case op_poll_reply: log("OpPollReply: " + printable(datagram)); return;
    case op_dmx: break;
    default: log("Unhandled Artnet message:\n" + printable(datagram)); return;
  }

  ++tally.dmx;
  const int universe = datagram.size() >= dmx_header ? (bytes[14] | bytes[15] << 8) : 0;
  // Only a reset raises the request: the last-seen bytes it left are cleared here, by their owner.
  if (clear_request_.load(std::memory_order_acquire) && clear_request_.exchange(false, std::memory_order_acq_rel)) {
    for (const int u : seen_universes_) {
      std::memset(last_seen_.data() + static_cast<std::size_t>(u) * channels_per_universe, 0, channels_per_universe);
      seen_listed_[static_cast<std::size_t>(u)] = 0;
    }
    seen_universes_.clear();
  }
  if (datagram.size() < dmx_header) {
    received_packets_.fetch_add(1, std::memory_order_release);
    log("ArtDmx too short, dropped");
    return;
  }
  const int length = bytes[16] << 8 | bytes[17];
  // The declared length must be there: a cut datagram is dropped whole.
  const bool usable = universe < universe_count && length >= 1 && length <= channels_per_universe &&
                      datagram.size() >= dmx_header + static_cast<std::size_t>(length);
  // A universe outside the monitored ones is counted, and ignored.
  if (usable && takes_universe(universe)) {
    const std::uint8_t* data = bytes + dmx_header;
    const std::uint8_t* seen = last_seen_.data() + static_cast<std::size_t>(universe) * channels_per_universe;
    list_seen_universe(universe);
    // Most frames of a desk repeat the last one: nothing to match or store.
    if (std::memcmp(data, seen, static_cast<std::size_t>(length)) != 0) {
      // One pointer in the matcher keeps the function object off the heap.
      const dmx_frame frame{universe, data, length, seen};
      if (maps_dmx_.load(std::memory_order_relaxed))
        send_external_event([&frame](mapping::external_event_data& event) {
          return match_dmx_event(event, frame.universe, frame.data, frame.length, frame.last_seen);
        });
      store_changed(universe, data, length);
    }
  } else if (!usable && length > 0 && length <= channels_per_universe && universe < universe_count) {
    log("ArtDmx shorter than its length, dropped");
  }
  // Counted once its data are stored, so that a reader who sees the count sees them.
  received_packets_.fetch_add(1, std::memory_order_release);
  if (console_log_.load(std::memory_order_relaxed))
    log("ArtNet DMX message: Version: " + std::to_string(bytes[10] * 1000 + bytes[11]) +
        "\tSequence: " + std::to_string(bytes[12]) + "\tPhysical: " + std::to_string(bytes[13]) +
        "\tUniverse: " + std::to_string(universe) + "\tLength: " + std::to_string(length));
}

void artnet::store_changed(int universe, const std::uint8_t* data, int length) {
  const std::size_t offset = static_cast<std::size_t>(universe) * channels_per_universe;
  const std::size_t count = static_cast<std::size_t>(length);
  std::uint8_t* seen = last_seen_.data() + offset;
  std::uint8_t* changed = changed_flags_.data() + offset;
  // One hold of the lock for the packet: a reset comes before or after all
  // of its stores, and finds the universe listed. The readers of the
  // received values hold the fixture lock: with it held too, the packet's
  // values go in as one copy.
  std::lock_guard lock(node_mutex_);
  std::lock_guard fixtures(fixture_mutex_);
  list_received_universe(universe);
  mark_differing(data, seen, changed, count);
  // The received values equal the last-seen bytes wherever a packet was
  // taken since the last reset (and are 0 with them after one): copying
  // the whole packet changes only the channels that differ.
  std::memcpy(received_values_.data() + offset, data, count);
  std::memcpy(seen, data, count);
}

mapping::external_event_data artnet::describe_external_event() {
  mapping::external_event_data event;
  event.max_value = 1.0;
  event.rescale_max = 1.0;
  event.add_parameter(std::make_shared<auto_parameter_int>("Universe", universe_key, 0, 0, 0, 511));
  event.add_parameter(std::make_shared<auto_parameter_int>("Channel", channel_key, 1, 1, 1, 512));
  event.add_parameter(std::make_shared<auto_parameter_selection>(
      "Depth", depth_key, std::vector<auto_parameter_selection::item>{{depth_8_bits, "8 bits"}, {depth_16_bits, "16 bits"}},
      depth_8_bits));
  return event;
}

mapping::external_event_data artnet::get_default_external_event() const { return describe_external_event(); }

void artnet::convert_legacy_tags(mapping::external_event_data& event) {
  const mapping::external_event_data made = describe_external_event();
  for (const auto& [key, p] : made.parameters) event.parameters[key] = p;
  if (auto* u = dynamic_cast<auto_parameter_int*>(event.parameters[universe_key].get()))
    u->value = tag_number(event, "UNI");
  if (auto* c = dynamic_cast<auto_parameter_int*>(event.parameters[channel_key].get()))
    c->value = tag_number(event, "CHAN");
}

bool artnet::match_dmx_event(mapping::external_event_data& event, int universe, const std::uint8_t* data,
                             int length, const std::uint8_t* last_seen) {
  const auto* u = parameter<auto_parameter_int>(event, universe_key);
  if (u == nullptr || u->value != universe) return false;
  const auto* c = parameter<auto_parameter_int>(event, channel_key);
  const auto* depth = parameter<auto_parameter_selection>(event, depth_key);
  if (c == nullptr || depth == nullptr) return false;
  const int channel = c->value;
  if (depth->value == depth_8_bits) {
    if (channel < 1 || channel > length) return false;
    if (data[channel - 1] == last_seen[channel - 1]) return false;
    event.value = data[channel - 1] / 255.0;
    return true;
  }
  if (depth->value == depth_16_bits) {
    if (channel < 1 || channel + 1 > length) return false;
    if (data[channel - 1] == last_seen[channel - 1] && data[channel] == last_seen[channel]) return false;
    event.value = (data[channel - 1] * 256 + data[channel]) / 65535.0;
    return true;
  }
  return false;
}

}  // namespace oxel::io
