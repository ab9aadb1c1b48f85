// The built-in protocol decoders of the stage-automation receiver. Each runs
// with the receiver's mutex held, on one datagram, and ignores what it does
// not accept.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

#include "oxel/log_stream.h"
#include "oxel/sg/automation.h"
#include "oxel/sg/automation_protocol_names.h"
#include "oxel/sg/stage_automation_plugins.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/timing/clock.h"
#include "oxel/xml_utils.h"

namespace oxel::sg {
namespace {

// The cast to unsigned keeps bytes from 0x80 up from being sign-extended when they are widened and
// combined.
std::uint8_t byte_at(const std::string& d, std::size_t at) { return static_cast<std::uint8_t>(d[at]); }

// Reads four bytes, most significant first, without a bounds check: the caller must have made sure
// that at + 4 does not exceed the size. Each byte is widened to 32 unsigned bits before the shift,
// so the top one cannot run into a sign bit.
std::uint32_t be_u32(const std::string& d, std::size_t at) {
  return static_cast<std::uint32_t>(byte_at(d, at)) << 24 | static_cast<std::uint32_t>(byte_at(d, at + 1)) << 16 |
         static_cast<std::uint32_t>(byte_at(d, at + 2)) << 8 | byte_at(d, at + 3);
}
std::int32_t be_s32(const std::string& d, std::size_t at) { return static_cast<std::int32_t>(be_u32(d, at)); }
std::uint16_t be_u16(const std::string& d, std::size_t at) {
  return static_cast<std::uint16_t>(byte_at(d, at) << 8 | byte_at(d, at + 1));
}
// Copying the bits with memcpy reinterprets them as a float without breaking the aliasing rules.
// The result can be an infinity or a NaN, which the caller has to filter out.
float be_f32(const std::string& d, std::size_t at) {
  const std::uint32_t bits = be_u32(d, at);
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A decimal field of the QPOS text: leading blanks and a sign, then digits
// up to the first other character; no digits give 0.
long qpos_field(const std::string& d, std::size_t at, std::size_t size) {
  // The start must not lie beyond the end of the text, or substr throws; decode_qpos checks each
  // field against the length first.
  const std::string text = d.substr(at, size);
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  // The fields are at most seven characters long, so the sum cannot overflow. For example " -0123"
  // gives -123, and "12A4" gives 12.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  return negative ? -value : value;
}

// The one-at-a-time hash of the name's bytes (taken as signed bytes), as a
// non-negative id; -2147483648 has no positive counterpart and stays.
std::int32_t spikemark_axis_id(const std::string& name) {
  const std::uint32_t h = string_utils::one_at_a_time_hash(name, string_utils::hash_bytes::as_signed);
  const auto id = static_cast<std::int32_t>(h);
  return id == std::numeric_limits<std::int32_t>::min() ? id : std::abs(id);
}

// Text that does not start with a number gives 0, as do infinities, NaN and values too large for a
// double, so the result is finite. Characters after the number are ignored: "1.5m" gives 1.5.
double parse_real(const std::string& token) {
  if (token.empty()) return 0.0;
  char* end = nullptr;
  const double value = std::strtod(token.c_str(), &end);
  return end == token.c_str() || !std::isfinite(value) ? 0.0 : value;
}

// On failure `out` keeps its old value, so the caller chooses the fallback. Trailing characters do
// not count as failure: "12abc" gives 12.
bool parse_int(const std::string& token, std::int32_t& out) {
  char* end = nullptr;
  const long value = std::strtol(token.c_str(), &end, 10);
  if (end == token.c_str() || value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max())
    return false;
  out = static_cast<std::int32_t>(value);
  return true;
}

}  // namespace

// The mode is read here, under the mutex, and the built-in decoders run without releasing it, so a
// setter cannot change the settings in the middle of a datagram. Modes without a decoder drop the
// datagram.
void automation::decode(const std::string& d) {
  std::unique_lock<std::recursive_mutex> lock(mutex);
  if (mode == automation_mode_plugin) {
    // The plug-in registry's lock comes before the receiver's.
    const std::string name = protocol_name;
    // The mutex is recursive, so this releases a single level. A caller that already held it would
    // still hold it while the registry's lock is taken, which reverses the lock order. From here
    // on the name is used from the local copy, as a setter may change the member.
    lock.unlock();
    decode_plugin(d, name);
    return;
  }
  switch (mode) {
    case automation_mode_cod: decode_cod(d); break;
    case automation_mode_qpos: decode_qpos(d); break;
    case automation_mode_tavix_xml: decode_tavix_xml(d); break;
    case automation_mode_mj_one: decode_mj_one(d); break;
    case automation_mode_exmac_mironov: decode_exmac(d, false); break;
    case automation_mode_spikemark: decode_spikemark(d); break;
    case automation_mode_exmac_aiguilles: decode_exmac(d, true); break;
    case automation_mode_ct: decode_ct(d); break;
    case automation_mode_echameleon: decode_echameleon(d); break;
    case automation_mode_kinesys_net: decode_kinesys_net(d); break;
    default: break;
  }
}

// The datagram has a 4-byte magic number, a 4-byte counter and then 16-byte records. A record
// carries no id: its index is the axis id, and its first four bytes are the position in
// thousandths, unsigned.
void automation::decode_cod(const std::string& d) {
  if (d.size() < 8) return;
  const std::uint32_t magic = be_u32(d, 0);
  if (magic != 41135) {
    log_error.begin_message("automation") << "ERROR : COD Automation packet invalid, magic number : " << magic
                                          << "\ncomplete packet : " << d << log_end;
    return;
  }
  // Counted before the counter is compared, so repeated datagrams also add to the packet rate.
  packet_rate_.add(1.0);
  const std::uint32_t counter = be_u32(d, 4);
  // The first datagram only gives the counter to compare the next with.
  if (!cod_counter_seen_) {
    cod_counter_seen_ = true;
    last_cod_counter_ = counter;
    return;
  }
  // Only an equal counter marks a repeat. A lower one is accepted, so a sender that restarts its
  // count is followed at once.
  if (counter == last_cod_counter_) return;
  last_cod_counter_ = counter;
  // Just the four position bytes of a record need to be present. A datagram of 28 bytes therefore
  // yields two axes, the second read from bytes 24 to 27.
  for (std::size_t m = 0; 8 + 16 * m + 4 <= d.size(); ++m) {
    const auto id = static_cast<std::int32_t>(m);
    automation_axis& axis = axes[id];
    // This bypasses update_axis: the interval is fixed at 0.1 s, with no time-out, threshold or
    // smoothing, so of the filter settings only the adaptive ones and the debug flag take effect
    // here.
    axis.update(be_u32(d, 8 + 16 * m) * 0.001, 0.1, 0.0, 0.0, 0.0, adaptive_filtering, speed_threshold, sigma,
                output_debug >= 0.5);
    if (const std::string* name = cod_axis_name(id)) axis.set_name(*name);
    notify_axis(axis);
  }
}

// Called in every receive cycle of the QPOS mode, so it limits itself to one request per 100 ms.
void automation::send_qpos_poll() {
  if (qpos_polling == 0.0) return;
  const std::int64_t now = timing::get_system_time_ms_64();
  if (now - last_qpos_poll_ms_ < 100) return;
  // Stored before the send, so a send that throws also waits out the 100 ms instead of filling the
  // log in every cycle.
  last_qpos_poll_ms_ = now;
  static constexpr char request[28] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, '0', '2',
                                       '2', 's', '0', '0', '0', '0', '0', '1', 0x03, 'C', 0, 0, 0};
  try {
    if (!socket_) socket_ = std::make_unique<socket::SOCKET_UDP_V3>(1);
    // The size comes from the array and not from a string length, because the request contains
    // zero bytes and all 28 bytes have to go out.
    socket_->send(request, sizeof request, qpos_poll_port, qpos_poll_address);
  } catch (...) {
    log_error.begin_message("automation") << "automation : exception during socket_udp_.send()" << log_end;
  }
}

// The text has fixed columns: id at 2 (2 characters), command at 4 (6), position at 10 (7), speed
// at 24 (7) and a second position at 73 (7). The cursor c walks over them, and a field that does
// not fit in the datagram keeps its -1. Command, speed and second position go to the debug log
// alone; the axis speed is derived in the update.
void automation::decode_qpos(const std::string& d) {
  if (d.size() <= 7) return;
  packet_rate_.add(1.0);
  long id = -1, command = -1, position = -1, speed = -1, second = -1;
  const std::size_t n = d.size();
  std::size_t c = 2;
  if (n >= 4) {
    id = qpos_field(d, c, 2);
    c = 4;
  }
  if (c + 6 <= n) {
    command = qpos_field(d, c, 6);
    c += 6;
  }
  if (c + 7 <= n) {
    position = qpos_field(d, c, 7);
    c += 7;
  }
  // Steps over the seven characters from column 17, which are not used; without this the speed
  // would be read from the wrong column.
  c += 7;
  if (c + 7 <= n) {
    speed = qpos_field(d, c, 7);
    c += 7;
  }
  // At this point c is 31 in a full datagram, so the field starts at column 73 and needs at least
  // 80 characters.
  if (c + 49 <= n) second = qpos_field(d, c + 42, 7);
  if (output_debug != 0.0) {
    log_info.begin_message("automation") << "Automation String: " << d << log_end;
    log_info.begin_message("automation") << "automation message : \n" << d << log_end;
    log_info.begin_message("automation") << "ID : " << id << "\tCommand : " << command << "\tPos : " << position
                                         << "\tSpeed : " << speed << "\tPos2 : " << second << log_end;
  }
  // Blank or non-numeric id text gives 0, so a negative id comes from a field with a minus sign,
  // such as "-1".
  if (id < 0) return;
  const auto axis_id = static_cast<std::int32_t>(id);
  // The field counts thousandths: 12345 becomes 12.345 metres.
  update_axis(axis_id, static_cast<double>(position) * 0.001,
              std::to_string(axis_id) + " - " + qpos_axis_name(axis_id));
}

// The text is split at white space, so a tag is recognised only when blanks or line ends separate
// it from its value. Inside an axis block the fields may come in any order, and unknown tokens are
// skipped.
void automation::decode_tavix_xml(const std::string& d) {
  if (output_debug != 0.0 && !d.empty())
    log_info.begin_message("automation") << "Automation String Tavix : " << d << log_end;
  std::istringstream in(d);
  std::string token;
  if (!(in >> token) || token != "<AUTO_TAVIX_V1>") return;
  packet_rate_.add(1.0);
  // A text cut short is bad input: one warning names it, and the axes read
  // before the cut are used.
  const xml_utils::record_scope record([] { return std::string("automation text <AUTO_TAVIX_V1>"); }, "automation");
  bool closed = false;
  while (in >> token) {
    if (token == "</AUTO_TAVIX_V1>") {
      closed = true;
      break;
    }
    if (token != "<axis>") continue;
    std::int32_t id = -1;
    std::int32_t sequence = 0;
    double value = 0.0;
    std::string name;
    bool block_closed = false;
    while (in >> token) {
      if (token == "</axis>") {
        block_closed = true;
        break;
      }
      std::string v;
      if (token == "<id/>" && in >> v) {
        // An unreadable id becomes -1, which makes the check after the block drop the axis.
        if (!parse_int(v, id)) id = -1;
      } else if ((token == "<val/>" || token == "<pos/>") && in >> v) {
        value = parse_real(v);
      } else if (token == "<name/>") {
        in >> name;
      } else if (token == "<inc/>" && in >> v) {
        // An unreadable sequence number counts as 0, which means that no staleness check is made
        // for this axis.
        if (!parse_int(v, sequence)) sequence = 0;
      }
    }
    xml_utils::record_closes(block_closed ? "</axis>" : "", "</axis>");
    // The sequence number is one for all axes: a repeated non-zero number is stale.
    if (id < 0 || !(sequence == 0 || sequence > last_tavix_sequence_)) continue;
    // The number is stored after each accepted axis, so the next axis in the same text needs a
    // higher one: 5, 6, 7 all pass, while in 5, 5 the second is dropped. Storing a 0 restarts the
    // comparison, after which any positive number passes.
    last_tavix_sequence_ = sequence;
    update_axis(id, value, std::to_string(id) + "- " + name);
  }
  xml_utils::record_closes(closed ? "</AUTO_TAVIX_V1>" : "", "</AUTO_TAVIX_V1>");
}

// There is no header: 12-byte records start at byte 0, each with a signed id and a signed position
// in thousandths, followed by four bytes that are not read.
void automation::decode_mj_one(const std::string& d) {
  if (d.size() <= 7) return;
  packet_rate_.add(1.0);
  if (output_debug != 0.0) log_info.begin_message("automation") << "Automation String: " << d << log_end;
  // Stops after 55 records (660 bytes) or at the last complete one. A datagram of 8 to 11 bytes
  // counts for the packet rate but updates no axis.
  for (std::size_t r = 0; r < 55 && (r + 1) * 12 <= d.size(); ++r) {
    const std::int32_t id = be_s32(d, r * 12);
    const std::int32_t raw = be_s32(d, r * 12 + 4);
    if (output_debug != 0.0) log_info.begin_message("automation") << "Axis: " << id << "\t" << raw << log_end;
    const std::string* name = mj_one_axis_name(id);
    update_axis(id, raw * 0.001, name != nullptr ? *name : "Axis - " + std::to_string(id));
  }
}

void automation::decode_exmac(const std::string& d, bool aiguilles) {
  if (d.empty()) return;
  packet_rate_.add(1.0);
  static constexpr std::size_t words[] = {2, 3, 34, 35, 66, 67};
  static const char* const mironov[] = {"1 - Red", "2 - Green", "3 - Blue", "4 - Axis", "5 - Table"};
  static const char* const aiguilles_names[] = {"1 - Rouge", "2 - Volet A", "3 - Volet B",
                                                "4 - Vert",  "5 - Bleu",    "6 - Axe"};
  // The shorter variant has five names, so the sixth word must not be visited: it would index past
  // the end of that table.
  const std::size_t count = aiguilles ? 6 : 5;
  for (std::size_t i = 0; i < count; ++i) {
    // Word 34 takes bytes 136 to 139, so a datagram of 140 bytes yields the first three axes and
    // skips the others.
    if (words[i] * 4 + 4 > d.size()) continue;
    const double value = be_f32(d, words[i] * 4);
    // Not a position: an axis never takes an infinity or a NaN.
    if (!std::isfinite(value)) continue;
    if (output_debug != 0.0) log_info.begin_message("automation") << i << " - " << value << log_end;
    update_axis(static_cast<std::int32_t>(i), value, aiguilles ? aiguilles_names[i] : mironov[i]);
  }
}

void automation::decode_spikemark(const std::string& d) {
  if (output_debug != 0.0 && !d.empty())
    log_info.begin_message("automation") << "Automation String Stagehands SpikeMark : " << d << log_end;
  if (d.size() < 9) return;
  packet_rate_.add(1.0);
  const std::size_t at = d.find("setInput");
  if (at == std::string::npos) return;
  std::istringstream in(d.substr(at + 8));
  std::string name;
  std::string token;
  if (in >> token) {
    // A quoted name may contain blanks, so tokens are joined until one ends in a quote. Joining
    // puts a single space between them, whatever white space was sent, and the id is computed from
    // this joined form.
    name = token;
    while (!token.empty() && token.back() != '"' && in >> token) name += " " + token;
  }
  name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
  std::string value_text;
  in >> value_text;
  const double value = parse_real(value_text);
  // The protocol sends no number, so the id is derived from the name: the same name reaches the
  // same axis in each datagram, without a table to keep.
  const std::int32_t id = spikemark_axis_id(name);
  if (output_debug != 0.0)
    log_info.begin_message("automation") << "ID : " << id << "\tName : " << name << "\tVal : " << value << log_end;
  if (id == 0 || name.empty()) return;
  update_axis(id, value, name);
}

// After a 24-byte header, with the node at byte 8 and the axis count at byte 12, come 14-byte
// records: position, velocity and a third integer that is just logged. The last two bytes of a
// record are not read.
void automation::decode_ct(const std::string& d) {
  if (d.size() <= 7) return;
  packet_rate_.add(1.0);
  const std::int32_t node = d.size() >= 12 ? be_s32(d, 8) : 0;
  const std::uint32_t count = d.size() >= 16 ? be_u32(d, 12) : 0;
  std::ostringstream debug;
  debug << "Automation StageTech : " << "node id : " << node << "num axises : " << count << "\n";
  // The count comes from the datagram, so the size check is what bounds the reads. With 52 bytes,
  // two records are read even if the count says 100.
  for (std::uint32_t j = 0; j < count && 24 + 14 * (static_cast<std::size_t>(j) + 1) <= d.size(); ++j) {
    const std::size_t at = 24 + 14 * static_cast<std::size_t>(j);
    const std::int32_t raw = be_s32(d, at);
    const std::int32_t velocity = be_s32(d, at + 4);
    debug << "Node: " << node << " - " << "Axis: " << j << " = " << raw << " / " << velocity << " / "
          << be_s32(d, at + 8) << "\n";
    // Node 3, axis 2 becomes id 32. The product is formed in 64 bits because a large node number
    // would overflow a 32-bit signed integer.
    const auto id = static_cast<std::int32_t>(static_cast<std::int64_t>(node) * 10 + j);
    automation_axis& axis = update_axis(
        id, raw * 0.001, "Node : " + std::to_string(node) + " - Axis : " + std::to_string(j));
    // The update leaves the motor velocity alone, so it is set here through the returned
    // reference; extrapolation mode 3 projects with it. The mutex is still held, so no copy of the
    // table can pair the new position with the old velocity.
    axis.motor_velocity = velocity * 0.001;
  }
  if (output_debug != 0.0) log_info.begin_message("automation") << debug.str() << log_end;
}

void automation::decode_echameleon(const std::string& d) {
  // The header is 24 bytes long, so this one check covers each header field read below.
  if (d.size() <= 23) return;
  packet_rate_.add(1.0);
  const std::int32_t node = be_s32(d, 8);
  const std::uint32_t count = be_u32(d, 12);
  const std::int32_t first = be_s32(d, 20);
  std::ostringstream debug;
  debug << "Automation StageTech : " << "node id : " << node << "num axises : " << count << "\n";
  for (std::uint32_t i = 0; i < count && 24 + 32 * (static_cast<std::size_t>(i) + 1) <= d.size(); ++i) {
    const std::size_t at = 24 + 32 * static_cast<std::size_t>(i);
    const std::int32_t raw = be_s32(d, at);
    const std::int32_t velocity = be_s32(d, at + 4);
    debug << "Node: " << node << " - " << "Axis: " << (i + 1) << " = " << raw << " / " << velocity << "\n";
    // Node 2 with a first axis of 5 gives its second record (i = 1) the id 2005.
    const auto id = static_cast<std::int32_t>(static_cast<std::int64_t>(node) * 1000 + first - 1 + i);
    automation_axis& axis = update_axis(
        id, raw * 0.001, "Node : " + std::to_string(node) + " - Axis : " + std::to_string(i + 1));
    axis.motor_velocity = velocity * 0.001;
  }
  // The data block for the mappings follows the records, as long as it
  // says, but never beyond the datagram.
  const std::size_t block = 24 + 32 * static_cast<std::size_t>(count);
  const std::int32_t block_length = be_s32(d, 16);
  const std::size_t held = block < d.size() ? d.size() - block : 0;
  // The announced length is cut to what the datagram holds. With two records the block starts at
  // byte 88; in a datagram of 100 bytes an announced 20 becomes 12. A zero or negative
  // announcement gives 0, and the test before the cast keeps a negative one from turning into a
  // huge size.
  const std::size_t length = block_length > 0 ? std::min(static_cast<std::size_t>(block_length), held) : 0;
  notify_data(length > 0 ? reinterpret_cast<const std::uint8_t*>(d.data()) + block : nullptr, length);
  if (output_debug != 0.0) log_info.begin_message("automation") << debug.str() << log_end;
}

void automation::decode_kinesys_net(const std::string& d) {
  if (d.size() < 30 || d.compare(0, 11, "KINESYS NET") != 0) return;
  const std::size_t count = byte_at(d, 20);
  // Here a datagram too short for its count is dropped whole and not counted, unlike in the
  // decoders that use the records that fit. Three records need 60 bytes.
  if (count == 0 || d.size() < 30 + 10 * count) return;
  packet_rate_.add(1.0);
  static const char* const parts[] = {"Pos X", "Pos Y", "Pos Z", "Pitch", "Tilt", "Rotate"};
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t at = 30 + 10 * k;
    const std::uint16_t id = be_u16(d, at);
    // The id combines an axis number and a part: 203 is named "Axis 2 - Pitch". Parts from 6 up
    // have no name, so 210 is just "Axis 2".
    std::string name = "Axis " + std::to_string(id / 100);
    if (id % 100 < 6) name += std::string(" - ") + parts[id % 100];
    update_axis(id, be_s32(d, at + 2) * 0.001, name);
  }
}

}  // namespace oxel::sg

namespace oxel::sg {

// The indexing creates the axis on first sight. The returned reference stays valid while other
// axes are added, since map nodes do not move; removing this axis ends it.
automation_axis& automation::update_axis(std::int32_t id, double position, const std::string& name) {
  automation_axis& axis = axes[id];
  // The settings are converted to what the filter takes: milliseconds to seconds, thousandths to
  // metres and percent to a fraction. An update rate of 10 becomes 0.01 s, and a position filter
  // of 25 becomes 0.25.
  axis.update(position, update_rate * 0.001, update_rate_treshold * 0.001, pos_treshold * 0.001, pos_filter * 0.01,
              adaptive_filtering, speed_threshold, sigma, output_debug >= 0.5);
  // The name must be set before the notification, because mappings find their axis by it;
  // otherwise a new axis would be announced without a name.
  axis.set_name(name);
  notify_axis(axis);
  return axis;
}

namespace {

// Must list the same built-in modes as the switch in decode. A mode missing here would never be
// received by the timer, even though decode could handle it.
bool has_decoder(std::int32_t mode) {
  switch (mode) {
    case automation_mode_cod:
    case automation_mode_qpos:
    case automation_mode_tavix_xml:
    case automation_mode_mj_one:
    case automation_mode_exmac_mironov:
    case automation_mode_spikemark:
    case automation_mode_exmac_aiguilles:
    case automation_mode_ct:
    case automation_mode_echameleon:
    case automation_mode_kinesys_net: return true;
    default: return false;
  }
}

}  // namespace

void automation::receive() {
  std::string datagram;
  try {
    // The socket is non-blocking, so holding the lock over the receive costs
    // no wait, and a setter never rebinds the socket under a receive.
    const std::lock_guard<std::recursive_mutex> lock(mutex);
    const bool plugin_mode = mode == automation_mode_plugin;
    if (!plugin_mode && !has_decoder(mode)) {
      // Without a decoder the timer slows down but keeps running, so a protocol chosen later is
      // noticed at the next tick.
      timer_->set_period(idle_period_ms);
      return;
    }
    timer_->set_period(receive_period_ms);
    if (mode == automation_mode_qpos) send_qpos_poll();
    if (!socket_) socket_ = std::make_unique<socket::SOCKET_UDP_V3>(1);
    // Plug-ins receive on the selected interface's own address.
    const std::string local = plugin_mode ? interface_address_ : std::string();
    // The receive call may bind the socket anew, so the address and port from before it are kept
    // to detect that afterwards.
    const std::string bound_address = socket_->get_bound_address();
    const int bound_port = socket_->get_bound_port();
    if (socket_->receive(datagram, port, "", socket_->get_max_msg_size(), local) <= 0) datagram.clear();
    // A bind to another address made a fresh socket, which has left the group.
    if (multicast_enabled &&
        (socket_->get_bound_address() != bound_address || socket_->get_bound_port() != bound_port)) {
      // The flag still describes the socket from before the bind, so it is cleared before joining
      // again.
      joined_group_ = false;
      join_group();
    }
  } catch (...) {
    // Ends the failure here, so that no exception leaves the timer callback and the next cycle
    // tries again. The clear keeps a partly filled datagram from being decoded.
    log_error.begin_message("automation") << "automation : exception during socket_udp_.receive()" << log_end;
    datagram.clear();
  }
  // Runs after the lock's scope has ended, as the plug-in path needs the mutex free. If a setter
  // changes the mode in between, the datagram is decoded by the new mode.
  if (!datagram.empty()) decode(datagram);
}

void automation::decode_plugin(const std::string& d, const std::string& name) {
  if (d.empty()) return;
  {
    // Held just for the counter and released before the registry is called, which keeps the lock
    // order.
    const std::lock_guard<std::recursive_mutex> lock(mutex);
    packet_rate_.add(1.0);
  }
  std::vector<automation_plugin_value> values;
  // The plug-in fills a local list while the receiver's mutex is free, so setters are not held up
  // by its work. A false result drops the datagram.
  if (!singleton<stage_automation_plugins>::get_instance()->process_packet(
          name, reinterpret_cast<const std::uint8_t*>(d.data()), d.size(), values))
    return;
  // Taken again because update_axis changes the table; holding it over the whole loop lets readers
  // see the values of one datagram together.
  const std::lock_guard<std::recursive_mutex> lock(mutex);
  for (const automation_plugin_value& v : values) update_axis(v.id, v.position, v.name);
}

}  // namespace oxel::sg
