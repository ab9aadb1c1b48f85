/*
 * Turns route, refresh and preset calls into the command text of five kinds of video router, and
 * turns their replies into cells of a grid addressed by input and output. make_router picks the
 * class for a kind; after that the device's update, run once per step, takes the received text and
 * hands it to that class's parser. Sending a route leaves the grid alone: set_route also asks for
 * the routing, and the cells change when the answer is parsed. The size must be known before the
 * routing is read, because the parsers bound their rows by matrix_size. Grid indices start at 0,
 * while every protocol here except the Videohub one counts from 1.
 */
#include "oxel/io/matrix_switcher/matrix_switcher_devices.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "oxel/io/matrix_switcher/gv_native_protocol.h"
#include "oxel/log_stream.h"
#include "oxel/timing/clock.h"

namespace oxel::io::matrix_switcher {

namespace {

// Starting side for the Evertz and Kumo grids. The Evertz parser takes no size from replies, so
// its grid stays at this side here; a Kumo grid is resized once a reply names a known model.
constexpr int sdi_side = 32;
constexpr const char* lightware_channel = "matrix_switcher.ligthware_dvi";
constexpr const char* kumo_channel = "io.matrix_switcher";
// soh and eot mark the two ends of a Kumo frame; handle_piece uses them to tell a whole frame from
// a half.
constexpr char soh = 0x01;
constexpr char eot = 0x04;
constexpr char cr = 0x0D;
constexpr char esc = 0x1B;

struct router_type {
  int kind;
  const char* name;
};

// Descriptions come from this table but objects from the switch in make_router, so a new kind
// needs an entry in both. The order here is the order in which get_router_types offers the kinds.
constexpr router_type router_types[] = {{0, "No Device"},
                                        {lightware_dvi_kind, "Lightware DVI Matrix"},
                                        {evertz_sdi_kind, "Evertz SDI Matrix"},
                                        {blackmagic_sdi_kind, "Blackmagic SDI Matrix"},
                                        {aja_sdi_kind, "AJA Kumo SDI Matrix"},
                                        {extron_fox_kind, "Extron Fox Matrix"}};

io_device_info router_info(int kind) {
  for (const router_type& t : router_types)
    if (t.kind == kind) return io_device_info{kind, "", t.name, ""};
  // A kind missing from the table gets the description of an empty slot.
  return io_device_info{0, "", "No Device", ""};
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The integer after the first `label`, white space skipped; 0 when none.
int number_after(const std::string& entry, const char* label) {
  const std::size_t at = entry.find(label);
  if (at == std::string::npos) return 0;
  std::istringstream in(entry.substr(at + std::char_traits<char>::length(label)));
  int value = 0;
  return in >> value ? value : 0;
}

// The leading decimal digits of a text; false when there are none or they
// do not fit an int.
bool leading_decimal(const std::string& text, int& value) {
  long long v = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    // Tested after each digit, so v cannot overflow however long the run of digits is. On false
    // the caller's value is left as it was. "012" gives 12, and "05)" gives 5 because reading
    // stops at the first other character.
    if (v > 0x7FFFFFFF) return false;
  }
  if (i == 0) return false;
  value = static_cast<int>(v);
  return true;
}

// Two upper-case digits at least, padded with a zero: 9 gives "09" and 31 gives "1F". The buffer
// also holds the eight digits of a negative int.
std::string hex2(int value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02X", value);
  return digits;
}

}  // namespace

std::vector<io_device_info> get_router_types() {
  std::vector<io_device_info> list;
  for (const router_type& t : router_types) list.push_back(io_device_info{t.kind, "", t.name, ""});
  return list;
}

std::unique_ptr<matrix_switcher_device> make_router(int kind) {
  switch (kind) {
    case lightware_dvi_kind: return std::make_unique<lightware_dvi_matrix_device>();
    case evertz_sdi_kind: return std::make_unique<evertz_sdi_matrix_device>();
    case blackmagic_sdi_kind: return std::make_unique<blackmagic_sdi_matrix_device>();
    case aja_sdi_kind: return std::make_unique<aja_sdi_matrix_device>();
    case extron_fox_kind: return std::make_unique<extron_fox_matrix_device>();
    default: return std::make_unique<matrix_switcher_device>();
  }
}

// ---- Lightware --------------------------------------------------------------

lightware_dvi_matrix_device::lightware_dvi_matrix_device() : matrix_switcher_device(router_info(lightware_dvi_kind)) {
  port = 10001;
}

bool lightware_dvi_matrix_device::update() {
  if (!connection_ready()) return false;
  // Replies are closed by their parenthesis.
  const std::vector<std::string> entries = take_replies(")");
  for (const std::string& entry : entries) parse_reply(entry);
  // True as soon as an entry arrived, even if parse_reply found nothing to use in it.
  return !entries.empty();
}

void lightware_dvi_matrix_device::refresh() {
  // The model is asked for first: its reply sets the grid size, and parse_reply reads only as many
  // connections as the grid has outputs.
  send("{i}");
  send("{VC}");
}

void lightware_dvi_matrix_device::set_route(int input, int output) {
  // Input 2 to output 4 leaves as "{3@5}".
  send("{" + std::to_string(input + 1) + "@" + std::to_string(output + 1) + "}");
  refresh();
}

void lightware_dvi_matrix_device::load_internal_preset(int index) { send("{%" + std::to_string(index + 1) + "}"); }

void lightware_dvi_matrix_device::save_internal_preset(int index) { send("{$" + std::to_string(index + 1) + "}"); }

void lightware_dvi_matrix_device::parse_reply(const std::string& entry) {
  // A recalled preset changes the routing: ask for it again.
  if (contains(entry, "(LPR")) send("{VC}");

  struct model {
    const char* text;
    int side;
  };
  static constexpr model models[] = {{"MX-FR9", 9},    {"MX-FR17", 17},   {"MX-FR33", 33},
                                     {"MX-FR33R", 33}, {"MX-FR65R", 80}, {"MX-FR80R", 80}};
  auto apply = [this](int side) {
    set_matrix_size(side, side);
    log_info.begin_message(lightware_channel) << "Lightware Matrix inputs : " << side << " outputs : " << side
                                              << log_end;
  };
  // The loop runs on after a match, so "MX-FR33R" also matches "MX-FR33"; both entries must
  // therefore keep the same side.
  for (const model& m : models)
    if (contains(entry, m.text)) apply(m.side);
  if (contains(entry, "MX") && (contains(entry, "DVI") || contains(entry, "HDMI"))) {
    static constexpr model sizes[] = {{"64x", 64}, {"32x", 32}, {"24x", 24}, {"16x", 16}, {"8x", 8}, {"6x", 6}};
    // Used when the model text holds none of the listed sizes. The first match ends the search,
    // with either "x" or "X" between the numbers: "16x16" gives 16.
    int side = 32;
    for (const model& s : sizes) {
      const std::string n = std::to_string(s.side);
      if (contains(entry, (n + "x" + n).c_str()) || contains(entry, (n + "X" + n).c_str())) {
        side = s.side;
        break;
      }
    }
    apply(side);
  }

  if (!contains(entry, "(ALL")) return;
  std::istringstream words(entry);
  std::string word;
  // The empty body is intended: the loop stops with the "(ALL" word in hand, so the next word read
  // belongs to output 0.
  while (words >> word && !contains(word, "(ALL")) {
  }
  // One word per output, in output order. With "(ALL 02 M05", output 0 gets input 1 with value 1,
  // and output 1 gets input 4 with value 2. A list shorter than the grid leaves the remaining
  // outputs as they were.
  for (int j = 0; j < matrix_size.outputs && words >> word; ++j) {
    std::uint8_t value = 1;
    std::size_t at = std::string::npos;
    if ((at = word.find('M')) != std::string::npos) {
      value = 2;
    } else if ((at = word.find('L')) != std::string::npos) {
      value = 3;
    } else if ((at = word.find('U')) != std::string::npos) {
      value = 4;
    }
    // The letter has to go before the number is read, since leading_decimal fails on a text that
    // starts with one.
    if (at != std::string::npos) word.erase(at, 1);
    int m = 0;
    if (!leading_decimal(word, m)) m = 0;
    // Each input's cell is written, so the output's previous route disappears; a number of 0
    // clears all of them.
    for (int k = 0; k < matrix_size.inputs; ++k) {
      set_cell(k, j, m == k + 1 ? value : 0);
      if (m == k + 1) log_debug.begin_message(lightware_channel) << "Lightware Out : " << j << " = " << k << log_end;
    }
  }
}

std::istream& lightware_dvi_matrix_device::read_xml(std::istream& in) {
  read_wrapped(in, "lightware_dvi_matrix_device");
  return in;
}

std::ostream& lightware_dvi_matrix_device::write_xml(std::ostream& out) {
  write_wrapped(out, "lightware_dvi_matrix_device");
  return out;
}

// ---- Evertz -----------------------------------------------------------------

evertz_sdi_matrix_device::evertz_sdi_matrix_device() : matrix_switcher_device(router_info(evertz_sdi_kind)) {
  set_matrix_size(sdi_side, sdi_side);
}

bool evertz_sdi_matrix_device::update() {
  if (!connection_ready()) return false;
  // Replies are closed by a carriage return.
  const std::vector<std::string> entries = take_replies(std::string(1, cr));
  for (const std::string& entry : entries) parse_reply(entry);
  return !entries.empty();
}

void evertz_sdi_matrix_device::refresh() {
  // There is one query per output, so the number of commands grows with the grid, and each answer
  // updates a single row.
  for (int n = 1; n <= matrix_size.outputs; ++n) send(".IV" + std::to_string(n) + cr);
}

void evertz_sdi_matrix_device::set_route(int input, int output) {
  send(".SV" + std::to_string(output + 1) + "," + std::to_string(input + 1) + cr);
  refresh();
}

void evertz_sdi_matrix_device::parse_reply(const std::string& entry) {
  if (!contains(entry, ".UV") && !contains(entry, ".AV")) return;
  // ".UV" + three-digit destination + "," + three-digit source, read at its place.
  if (entry.size() < 10) return;
  int destination = 0, source = 0;
  // The fields are read at fixed offsets: ".UV005,012" has "005" at 3 and "012" at 7, which sets
  // input 11 on output 4. The length test above guarantees that both substr calls start inside the
  // text.
  if (!leading_decimal(entry.substr(3, 3), destination) || !leading_decimal(entry.substr(7, 3), source)) return;
  if (source < 1 || destination < 1 || destination > matrix_size.outputs) return;
  std::cout << "Evertz SDI " << source << " -> " << destination << std::endl;
  // An output shows one source, so its old cell is cleared before the new one is set.
  clear_row(destination - 1);
  set_cell(source - 1, destination - 1, 1);
}

std::istream& evertz_sdi_matrix_device::read_xml(std::istream& in) {
  read_wrapped(in, "evertz_sdi_matrix_device");
  return in;
}

std::ostream& evertz_sdi_matrix_device::write_xml(std::ostream& out) {
  write_wrapped(out, "evertz_sdi_matrix_device");
  return out;
}

// ---- Videohub ---------------------------------------------------------------

blackmagic_sdi_matrix_device::blackmagic_sdi_matrix_device()
    : matrix_switcher_device(router_info(blackmagic_sdi_kind)) {
  line_mode = true;
}

bool blackmagic_sdi_matrix_device::update() {
  if (!connection_ready()) return false;
  // Blocks are closed by an empty line.
  const std::vector<std::string> entries = take_replies("\n\n");
  for (const std::string& entry : entries) parse_reply(entry);
  return !entries.empty();
}

// The header with no content asks for the whole routing block; the client
// adds the last line feed.
void blackmagic_sdi_matrix_device::refresh() { send("VIDEO OUTPUT ROUTING:\n\n"); }

void blackmagic_sdi_matrix_device::set_route(int input, int output) {
  // This protocol counts from 0, so the indices go out unchanged, output first: input 5 to output
  // 2 is the line "2 5". Adding 1 as the other classes do would address the neighbouring port.
  send("VIDEO OUTPUT ROUTING:\n" + std::to_string(output) + " " + std::to_string(input) + "\n\n");
  refresh();
}

void blackmagic_sdi_matrix_device::parse_reply(const std::string& entry) {
  if (contains(entry, "PROTOCOL PREAMBLE") || contains(entry, "VIDEOHUB DEVICE:")) {
    const int inputs = number_after(entry, "Video inputs:");
    const int outputs = number_after(entry, "Video outputs:");
    // number_after returns 0 for a missing label, so a block without both counts keeps the current
    // size. This runs before the routing part below, which then uses the new size if both stand in
    // one entry.
    if (inputs > 0 && outputs > 0) set_matrix_size(inputs, outputs);
  }
  const char* header = "VIDEO OUTPUT ROUTING:";
  const std::size_t at = entry.find(header);
  if (at == std::string::npos) return;
  std::istringstream pairs(entry.substr(at + std::char_traits<char>::length(header)));
  for (int n = 0; n < matrix_size.outputs; ++n) {
    int output = -1, input = -1;
    // Anything that isn't a pair of non-negative numbers ends the block, while an output beyond
    // the grid is merely skipped. Outputs the block doesn't list keep their cells, so a reply with
    // only the changed routes works too.
    if (!(pairs >> output >> input) || output < 0 || input < 0) break;
    if (output >= matrix_size.outputs) continue;
    for (int k = 0; k < matrix_size.inputs; ++k) set_cell(k, output, k == input ? 1 : 0);
  }
}

std::istream& blackmagic_sdi_matrix_device::read_xml(std::istream& in) {
  read_wrapped(in, "blackmagic_sdi_matrix_device");
  return in;
}

std::ostream& blackmagic_sdi_matrix_device::write_xml(std::ostream& out) {
  write_wrapped(out, "blackmagic_sdi_matrix_device");
  return out;
}

// ---- Kumo -------------------------------------------------------------------

aja_sdi_matrix_device::aja_sdi_matrix_device() : matrix_switcher_device(router_info(aja_sdi_kind)) {
  port = 12345;
  std::lock_guard lock(router_mutex_);
  set_matrix_size(sdi_side, sdi_side);
}

void aja_sdi_matrix_device::resize_matrix(int inputs, int outputs) {
  std::lock_guard lock(router_mutex_);
  set_matrix_size(inputs, outputs);
}

void aja_sdi_matrix_device::queue_query(const std::string& code, const std::string& parameter) {
  // The mutex is recursive because refresh calls this while already holding it.
  std::lock_guard lock(router_mutex_);
  query_queue.emplace_back(code, parameter);
}

void aja_sdi_matrix_device::refresh() {
  if (!is_connected()) return;
  std::lock_guard lock(router_mutex_);
  // The name maps are emptied because handle_piece fills them with emplace, which keeps a number
  // already stored; old numbers would outlive a renaming. Queries still waiting are dropped too,
  // so repeated refreshes don't pile up.
  destination_numbers.clear();
  source_numbers.clear();
  query_queue.clear();
  queue_query("BK", "N");
  queue_query("QN", "ID");
  queue_query("QN", "IS");
  queue_query("BK", "D");
  queue_query("QD", "");
  // Lets the next update send the first query without waiting for a reply to an earlier one.
  reply_outstanding = false;
}

void aja_sdi_matrix_device::send_next_query() {
  if (!is_connected()) return;
  std::lock_guard lock(router_mutex_);
  if (query_queue.empty()) return;
  const gv_native_protocol::message m(query_queue.front().first, query_queue.front().second);
  send(gv_native_protocol::encode(m));
  query_queue.pop_front();
  // Holds back further queries until handle_piece sees a frame whose sequence digit is 0.
  reply_outstanding = true;
}

void aja_sdi_matrix_device::set_route(int input, int output) {
  gv_native_protocol::message m("TI");
  // Destination first, then source, both counted from 1 in hexadecimal: input 9 to output 15 sends
  // "10" and "0A".
  gv_native_protocol::add_parameter(m, hex2(output + 1));
  gv_native_protocol::add_parameter(m, hex2(input + 1));
  send(gv_native_protocol::encode(m));
  // The status queries wait their turn in the queue, behind those already there. The name maps are
  // kept, as a route changes no names.
  queue_query("BK", "D");
  queue_query("QD", "");
}

bool aja_sdi_matrix_device::update() {
  if (!connection_ready()) return false;
  // Sending comes before reading, so a reply handled in this step releases the next query only in
  // the following one: at most one query leaves per update.
  if (!reply_outstanding) send_next_query();
  const std::vector<std::string> entries = take_received();
  handle_entries(entries);
  return !entries.empty();
}

void aja_sdi_matrix_device::handle_entries(const std::vector<std::string>& entries) {
  // Entries are walked from the back, so the tail of a frame split over two entries is met before
  // its head; handle_piece joins halves in either order.
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    std::size_t from = 0;
    while (from < entry->size()) {
      const std::size_t at = entry->find(eot, from);
      // A piece includes its closing eot; text after the last eot becomes a piece of its own.
      const std::size_t end = at == std::string::npos ? entry->size() : at + 1;
      handle_piece(entry->substr(from, end - from));
      from = end;
    }
  }
}

void aja_sdi_matrix_device::handle_piece(const std::string& piece) {
  std::string frame;
  if (contains(piece, "\x01") && contains(piece, "\x04")) {
    frame = piece;
  } else if (partial_frame.empty()) {
    if (piece.size() > partial_frame_limit) {
      log_warning.begin_message(kumo_channel) << "aja_sdi_matrix_device : a piece of " << piece.size()
                                              << " bytes without its frame's other end was dropped" << log_end;
      return;
    }
    partial_frame = piece;
    return;
  } else {
    // The mark in the stored half decides the order. A stored head takes the new piece after it; a
    // stored tail, such as "CD" with its eot, takes the new piece in front, so a head "AB" with
    // its soh gives "ABCD" between both marks.
    if (partial_frame.find(soh) != std::string::npos)
      partial_frame += piece;
    else if (partial_frame.find(eot) != std::string::npos)
      partial_frame = piece + partial_frame;
    frame = std::move(partial_frame);
    // A moved-from string has no guaranteed content, and the next call relies on partial_frame
    // being empty.
    partial_frame.clear();
  }
  gv_native_protocol::response reply;
  gv_native_protocol::decode(frame, reply);
  // Stands before the parsed test so that a frame that wasn't parsed can still release the queue.
  if (reply.sequence_digit == 0) reply_outstanding = false;
  if (!reply.parsed) return;

  const std::string name = reply.get_device_name();
  if (!name.empty()) {
    for (const int side : {16, 32, 64}) {
      // The side appears twice in the name looked for: 16 gives "KUMO1616".
      const std::string text = "KUMO" + std::to_string(side) + std::to_string(side);
      if (contains(name, text.c_str())) {
        resize_matrix(side, side);
        break;
      }
    }
  }
  {
    std::lock_guard lock(router_mutex_);
    for (const auto& [dest, number] : reply.get_destination_numbers()) destination_numbers.emplace(dest, number);
  }
  {
    std::lock_guard lock(router_mutex_);
    for (const auto& [source, number] : reply.get_source_numbers()) source_numbers.emplace(source, number);
  }
  const auto [destination, sources] = reply.get_destination_status();
  if (destination.empty()) return;
  std::lock_guard lock(router_mutex_);
  // Status replies identify ports by name, and the maps give the number counted from 1. A name
  // without a number yields 0, hence row -1, and the reply is ignored; the column below works the
  // same way.
  const int row = destination_numbers[destination] - 1;
  if (row < 0 || row >= matrix_size.outputs) return;
  clear_row(row);
  for (const std::string& source : sources) {
    const int column = source_numbers[source] - 1;
    if (column >= 0 && column < matrix_size.inputs) set_cell(column, row, 1);
  }
}

std::istream& aja_sdi_matrix_device::read_xml(std::istream& in) {
  read_wrapped(in, "aja_sdi_matrix_device");
  return in;
}

std::ostream& aja_sdi_matrix_device::write_xml(std::ostream& out) {
  write_wrapped(out, "aja_sdi_matrix_device");
  return out;
}

// ---- Extron -----------------------------------------------------------------

extron_fox_matrix_device::extron_fox_matrix_device()
    : matrix_switcher_device(router_info(extron_fox_kind)), last_keep_alive(timing::get_system_time_ms()) {
  port = 23;
}

void extron_fox_matrix_device::resize_matrix(int inputs, int outputs) {
  std::lock_guard lock(router_mutex_);
  // Both the stored grid and the declared size must match before the call is skipped. Without this
  // test each information reply would clear the ties on show.
  if (inputs == matrix_state.width() && outputs == matrix_state.height() && inputs == matrix_size.inputs &&
      outputs == matrix_size.outputs)
    return;
  set_matrix_size(inputs, outputs);
}

void extron_fox_matrix_device::refresh() { send("I"); }

void extron_fox_matrix_device::request_ties() {
  std::string text;
  // For three outputs the text is "1!2!3!". parse_replies depends on this ascending order, and on
  // the mute query following the ties.
  for (int n = 1; n <= matrix_size.outputs; ++n) text += std::to_string(n) + "!";
  send(text);
  send(std::string(1, esc) + "VM" + cr);
}

void extron_fox_matrix_device::set_route(int input, int output) {
  std::lock_guard lock(router_mutex_);
  send(std::to_string(input + 1) + "*" + std::to_string(output + 1) + "!");
  request_ties();
}

bool extron_fox_matrix_device::update() {
  if (!is_connected()) {
    connection_seen = false;
    return false;
  }
  // The counter has 32 bits. With the last keep-alive at 4294967000 and now at 239704, the
  // difference is 296 + 239704 = 240000, so the next one is due.
  const std::uint32_t now = timing::get_system_time_ms();
  // Runs once per connection: the flag drops when the link is lost, so a reconnect asks for the
  // size again, and that reply in turn triggers the tie queries.
  if (!connection_seen) {
    last_keep_alive = now;
    refresh();
    connection_seen = true;
  }
  // Unsigned difference: right across the counter's wrap.
  if (now - last_keep_alive >= keep_alive_ms) {
    last_keep_alive = now;
    send("Q");
  }
  // Whole lines only: a line cut by the reads waits for its end.
  std::string text;
  for (const std::string& line : take_replies("\n")) text += line;
  return parse_replies(text);
}

bool extron_fox_matrix_device::parse_replies(const std::string& text) {
  bool used = false;
  int tie_counter = 0;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::erase(line, '\r');
    if (line.empty()) continue;
    // These lines may contain both V and X as ordinary letters and must not be read as a size.
    const bool banner = contains(line, "(c)") || contains(line, "All");
    if (!banner && contains(line, "V") && contains(line, "X")) {
      std::istringstream info(line);
      char v = 0, x = 0;
      int inputs = 0, outputs = 0;
      // "V16X8" gives 16 inputs and 8 outputs; the letters are read only to step over them.
      info >> v >> inputs >> x >> outputs;
      resize_matrix(inputs, outputs);
      request_ties();
      used = true;
      continue;
    }
    if (banner || contains(line, ".")) continue;
    if (line.find_first_not_of("0123456789") != std::string::npos) continue;
    // Length tells the two kinds of digit line apart: one with exactly as many digits as there are
    // outputs is the mute list, any other is a tie.
    if (static_cast<int>(line.size()) != matrix_size.outputs) {
      int m = 0;
      if (!leading_decimal(line, m)) continue;
      const int row = tie_counter == matrix_size.outputs ? 0 : tie_counter;
      // A reply past the rows (the grid shrank in this batch) writes nothing.
      if (row >= matrix_size.outputs) continue;
      std::lock_guard lock(router_mutex_);
      clear_row(row);
      // Input 0, or one beyond the grid, leaves the row cleared.
      if (m >= 1 && m <= matrix_size.inputs) set_cell(m - 1, row, 1);
      tie_counter = row + 1;
    } else {
      for (int i = 0; i < matrix_size.outputs; ++i) {
        if (line[static_cast<std::size_t>(i)] != '1') continue;
        for (int j = 0; j < matrix_size.inputs; ++j) {
          std::lock_guard lock(router_mutex_);
          // Only a plain tie turns into 2, so the mute list must come after the ties it marks:
          // "0100" changes the tied cell of output 1, and an output without a tie stays empty.
          if (get_cell(j, i) == 1) set_cell(j, i, 2);
        }
      }
    }
    used = true;
  }
  return used;
}

std::istream& extron_fox_matrix_device::read_xml(std::istream& in) {
  // The name must equal the one write_xml passes, or a saved record is no longer recognised; the
  // same holds for each class's pair.
  read_wrapped(in, "extron_fox_matrix_device");
  return in;
}

std::ostream& extron_fox_matrix_device::write_xml(std::ostream& out) {
  write_wrapped(out, "extron_fox_matrix_device");
  return out;
}

}  // namespace oxel::io::matrix_switcher
