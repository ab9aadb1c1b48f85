/*
 * Keeps the state that the router kinds share and moves it between the TCP link, the routing grid
 * and the saved record. A kind's update starts with connection_ready, which asks for the whole
 * routing once per link, and take_replies then cuts the received bytes into complete replies.
 * Requests leave through set_route and send, and sending does not touch the grid. The record is
 * read token by token, with the matrix size ahead of the cells because the number of cells comes
 * from it. The protocol operations defined here do nothing, so an empty slot stays silent.
 */
#include "oxel/io/matrix_switcher/matrix_switcher_device.h"

#include <algorithm>
#include <cstdlib>

#include "oxel/log_stream.h"
#include "oxel/socket/address.h"
#include "oxel/socket/tcp_client_garbage_collector.h"
#include "oxel/xml_utils.h"

namespace oxel::io::matrix_switcher {

namespace {

constexpr const char* channel = "io.matrix_switcher";

// The record a router's saved section `<tag>` is read in: a closing tag out
// of place in it (or in its base section) is one warning naming the router,
// within the manager's slot it is read in, and reading goes on.
xml_utils::record_scope device_record(const matrix_switcher_device& device, const std::string& tag) {
  // The text is built when the lambda runs, so it shows the model name of that moment. `tag` is
  // captured by value because the lambda outlives this call; `device` is captured by reference and
  // must outlive the returned scope.
  return xml_utils::record_scope(
      xml_utils::record_scope::part,
      [&device, tag] { return "matrix switcher <" + tag + "> \"" + device.get_model_name() + "\""; }, &device, channel);
}

bool expect_close(std::istream& in, const std::string& tag) {
  return xml_utils::expect_closing_tag(in, xml_utils::get_close_tag(tag), __FILE__, __LINE__);
}

// Lines "index=label" for the labels that are not empty, each escaped; no
// block at all when there are none (an empty block would read back as no
// labels, and the next save would drop it).
void write_labels(std::ostream& out, const std::string& tag, const std::vector<std::string>& labels) {
  if (std::all_of(labels.begin(), labels.end(), [](const std::string& label) { return label.empty(); })) return;
  out << xml_utils::get_open_tag_line(tag);
  // The index is written with the label, so gaps need no lines: {"", "Cam", ""} gives the single
  // line "1=Cam", which reads back as a list of two.
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (!labels[i].empty()) out << i << "=" << xml_utils::escape_text(labels[i]) << "\n";
  out << xml_utils::get_close_tag_line(tag);
}

// Lines "index=label" up to the closing tag; an index that is negative or
// beyond `cap` is ignored with one log line.
void read_labels(std::istream& in, const std::string& tag, std::vector<std::string>& labels, int cap) {
  const std::string close = xml_utils::get_close_tag(tag);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    // The caller took the opening tag with >>, which leaves the rest of that line unread. The
    // first getline therefore tends to yield an empty text, skipped here like other blank lines.
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    // Blanks before the closing tag are allowed; the rest of the line must be the tag exactly.
    if (line.compare(first, std::string::npos, close) == 0) return;
    // The first '=' splits the line, so a label may contain one itself: "2=A=B" stores "A=B" at
    // index 2.
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const long index = std::strtol(line.substr(0, equals).c_str(), nullptr, 10);
    if (index < 0 || index >= cap) {
      log_warning.begin_message(channel) << "matrix_switcher_device : label index " << index
                                         << " outside 0.." << cap - 1 << " ignored" << log_end;
      continue;
    }
    labels.resize(static_cast<std::size_t>(index) + 1);
    labels[static_cast<std::size_t>(index)] = xml_utils::unescape_text(line.substr(equals + 1));
  }
  // Reached when the stream ends before the closing tag; the labels read so far are kept.
  xml_utils::record_closes({}, close);
}

// Lets 0 pass for either side, unlike set_matrix_size, since a record may hold such a size. 1024 x
// 1024 passes, 1025 x 1 does not.
bool within_caps(int inputs, int outputs) {
  return inputs >= 0 && outputs >= 0 && inputs <= matrix_switcher_device::max_inputs &&
         outputs <= matrix_switcher_device::max_outputs;
}

void refuse_size(int inputs, int outputs) {
  log_warning.begin_message(channel) << "matrix_switcher_device : matrix size " << inputs << " x " << outputs
                                     << " refused (1.." << matrix_switcher_device::max_inputs << " x 1.."
                                     << matrix_switcher_device::max_outputs << ")" << log_end;
}

}  // namespace

matrix_switcher_device::matrix_switcher_device(io_device_info info) : io_device(std::move(info)) {}

// disconnect is not virtual, so calling it here reaches nothing of a derived kind that is already
// destroyed.
matrix_switcher_device::~matrix_switcher_device() { disconnect(); }

bool matrix_switcher_device::update() { return false; }

void matrix_switcher_device::refresh() {}

void matrix_switcher_device::set_route(int, int) {}

int matrix_switcher_device::get_internal_preset_count() { return 0; }

void matrix_switcher_device::load_internal_preset(int) {}

void matrix_switcher_device::save_internal_preset(int) {}

std::istream& matrix_switcher_device::read_xml(std::istream& in) {
  read_base(in);
  return in;
}

std::ostream& matrix_switcher_device::write_xml(std::ostream& out) {
  write_base(out);
  return out;
}

void matrix_switcher_device::connect() {
  // An existing client is left as it is in this case; ending a link is the task of disconnect.
  if (!active || ip_address.empty()) return;
  // A text that is no address (a duplicate marked at load, say) would be
  // looked up as a host name at every attempt: it targets nothing instead.
  if (!socket::is_valid_ip_address(ip_address)) {
    if (client) client->set_host("", true);
    return;
  }
  if (!client) {
    // Made without a host; the modes are set first, so they are in place when set_address below
    // gives the real target.
    client = std::make_unique<socket::tcp_client>("", 80, "");
    client->set_line_mode(line_mode);
    client->set_socket_mode(socket_mode ? 1 : 0);
  }
  client->set_address(ip_address, port, true);
}

void matrix_switcher_device::disconnect() {
  if (client) socket::tcp_client_garbage_collector::get_instance()->collect(std::move(client));
}

bool matrix_switcher_device::is_connected() const {
  return client && !client->is_connecting() && client->is_connected();
}

void matrix_switcher_device::set_ip_address(const std::string& address) {
  ip_address = address;
  // is_connected comes first because it also rules out a null client. While a link is still being
  // made, the address is just stored and the next connect passes it on.
  if (is_connected() && client->get_host() != address) client->set_host(address, true);
}

void matrix_switcher_device::set_port(int value) {
  port = value;
  // Unlike the address, the port is passed on even when it has not changed.
  if (is_connected()) client->set_port(value, true);
}

bool matrix_switcher_device::set_custom_label(int index, const std::string& text, bool output) {
  if (index < 0 || index >= (output ? max_outputs : max_inputs)) return false;
  std::vector<std::string>& labels = output ? custom_output_labels : custom_input_labels;
  if (static_cast<std::size_t>(index) >= labels.size()) labels.resize(static_cast<std::size_t>(index) + 1);
  // Compared after the list has grown, so a name never given counts as empty: setting "" beyond
  // the end lengthens the list and returns false.
  const bool changed = labels[static_cast<std::size_t>(index)] != text;
  labels[static_cast<std::size_t>(index)] = text;
  return changed;
}

void matrix_switcher_device::apply_matrix_state() {
  // Each row is scanned from input 0 and left at its first non-zero cell: with inputs 1 and 3 set
  // for an output, set_route gets 1. Cells of 2 to 4 count as routed too, but their mute and lock
  // are not passed on.
  for (int output = 0; output < matrix_size.outputs; ++output)
    for (int input = 0; input < matrix_size.inputs; ++input)
      if (get_cell(input, output) != 0) {
        set_route(input, output);
        break;
      }
  refresh();
}

bool matrix_switcher_device::set_matrix_size(int inputs, int outputs) {
  if (inputs <= 0 || outputs <= 0 || !within_caps(inputs, outputs)) {
    refuse_size(inputs, outputs);
    return false;
  }
  matrix_size = {inputs, outputs};
  // The old routing is discarded even when the size stays the same, so cells must be set after
  // this call.
  matrix_state = picture<1>(inputs, outputs);
  return true;
}

std::uint8_t matrix_switcher_device::get_cell(int input, int output) const {
  // The limits come from the grid and not from matrix_size, because the two can differ: read_base
  // may store a size with a side of 0 and leave the grid alone.
  if (input < 0 || output < 0 || input >= matrix_state.width() || output >= matrix_state.height()) return 0;
  // One row per output, inputs side by side: in a grid of 4 inputs and 3 outputs, input 2 of
  // output 1 is cell 2 + 1 * 4 = 6.
  return matrix_state.data()[static_cast<std::size_t>(input) + static_cast<std::size_t>(output) * matrix_state.width()];
}

void matrix_switcher_device::set_cell(int input, int output, std::uint8_t value) {
  if (input < 0 || output < 0 || input >= matrix_state.width() || output >= matrix_state.height()) return;
  matrix_state.data()[static_cast<std::size_t>(input) + static_cast<std::size_t>(output) * matrix_state.width()] = value;
}

void matrix_switcher_device::clear_row(int output) {
  for (int input = 0; input < matrix_size.inputs; ++input) set_cell(input, output, 0);
}

void matrix_switcher_device::send(const std::string& text) {
  if (is_connected()) client->queue_line(text);
}

std::vector<std::string> matrix_switcher_device::take_received() {
  return client ? client->take_received_lines(true) : std::vector<std::string>{};
}

std::vector<std::string> matrix_switcher_device::take_replies(const std::string& close) {
  // Entries are joined with nothing between them, since a read may end in the middle of a reply or
  // of `close` itself.
  for (const std::string& entry : take_received()) received_bytes_ += entry;
  std::vector<std::string> replies;
  std::size_t start = 0;
  // With close "</r>" and bytes "<r>1</r>\n<r>2", the first reply is "<r>1</r>", `start` becomes 8
  // and "\n<r>2" stays behind. Once "</r>" arrives, the next call cuts "\n<r>2</r>" and takes the
  // line end off.
  for (std::size_t end = received_bytes_.find(close); end != std::string::npos;
       end = received_bytes_.find(close, start)) {
    std::string reply = received_bytes_.substr(start, end + close.size() - start);
    start = end + close.size();
    reply.erase(0, reply.find_first_not_of("\r\n"));
    if (!reply.empty() && reply != close) replies.push_back(std::move(reply));
  }
  // Erased once after the loop, so the offsets used inside it stay valid.
  received_bytes_.erase(0, start);
  // Tested after the complete replies are gone, so a large batch of them does not count; exactly
  // 65536 bytes are still kept. Without the limit, a router that never sends `close` would make
  // the buffer grow without end.
  if (received_bytes_.size() > unfinished_reply_limit) {
    log_warning.begin_message("io.matrix_switcher")
        << "Router " << ip_address << " sent " << received_bytes_.size() << " bytes of an unfinished reply: dropped"
        << log_end;
    received_bytes_.clear();
  }
  return replies;
}

bool matrix_switcher_device::connection_ready() {
  if (!is_connected()) {
    // Lowered so that the next link asks for the routing again.
    connection_seen = false;
    received_bytes_.clear();  // an unfinished reply of the ended link
    return false;
  }
  if (!connection_seen) {
    refresh();
    connection_seen = true;
  }
  return true;
}

void matrix_switcher_device::write_base(std::ostream& out) const {
  out << xml_utils::get_open_tag_line(base_tag);
  xml_utils::write_line_value(out, ip_address_tag, ip_address);
  out << xml_utils::to_xml_element(port_tag, port);
  out << xml_utils::get_open_tag_line(matrix_size_tag) << matrix_size.inputs << " " << matrix_size.outputs << "\n"
      << xml_utils::get_close_tag_line(matrix_size_tag);
  out << xml_utils::get_open_tag_line(matrix_state_tag);
  // Cells go out as raw bytes, input by input with the outputs inside, the same order as in
  // read_base. The values 0 to 4 are not whitespace, so they survive the >> that skips the spaces
  // between them.
  for (int i = 0; i < matrix_size.inputs; ++i)
    for (int o = 0; o < matrix_size.outputs; ++o) out << static_cast<char>(get_cell(i, o)) << ' ';
  out << "\n" << xml_utils::get_close_tag_line(matrix_state_tag);
  out << xml_utils::to_xml_element(internal_preset_tag, current_internal_preset);
  write_labels(out, custom_input_labels_tag, custom_input_labels);
  write_labels(out, custom_output_labels_tag, custom_output_labels);
  out << xml_utils::get_close_tag_line(base_tag);
}

bool matrix_switcher_device::read_base(std::istream& in) {
  if (!xml_utils::read_open_tag(in, base_tag)) return false;
  const xml_utils::record_scope record = device_record(*this, base_tag);
  const std::string end = xml_utils::get_close_tag(base_tag);
  std::string token;
  while (in >> token) {
    if (token == end) return true;
    if (token == xml_utils::get_open_tag(ip_address_tag)) {
      xml_utils::read_line_value(in, ip_address_tag, ip_address);
    } else if (token == xml_utils::get_open_tag(port_tag)) {
      xml_utils::read_field(in, port_tag, __FILE__, __LINE__, port);
    } else if (token == xml_utils::get_open_tag(matrix_size_tag)) {
      int inputs = 0, outputs = 0;
      // The numbers go into locals first, so a refused size leaves both matrix_size and the grid
      // untouched.
      if (xml_utils::read_field(in, matrix_size_tag, __FILE__, __LINE__, inputs, outputs)) {
        if (!within_caps(inputs, outputs)) {
          refuse_size(inputs, outputs);
        } else if (inputs > 0 && outputs > 0) {
          set_matrix_size(inputs, outputs);
        } else {
          // A side of 0 is kept as the size; the grid keeps its old one.
          matrix_size = {inputs, outputs};
        }
      }
    } else if (token == xml_utils::get_open_tag(matrix_state_tag)) {
      // With a side of 0 no cell is read and the closing tag is expected at once. Both loops test
      // the stream, so a record cut short does not run through up to 1024 * 1024 cells.
      for (int i = 0; i < matrix_size.inputs && in; ++i)
        for (int o = 0; o < matrix_size.outputs && in; ++o) {
          char c = 0;
          if (in >> c) set_cell(i, o, static_cast<std::uint8_t>(c));
        }
      expect_close(in, matrix_state_tag);
    } else if (token == xml_utils::get_open_tag(internal_preset_tag)) {
      xml_utils::read_field(in, internal_preset_tag, __FILE__, __LINE__, current_internal_preset);
    } else if (token == xml_utils::get_open_tag(custom_input_labels_tag)) {
      // Labels are limited by the caps and not by the current size, so names beyond the present
      // matrix are kept.
      read_labels(in, custom_input_labels_tag, custom_input_labels, max_inputs);
    } else if (token == xml_utils::get_open_tag(custom_output_labels_tag)) {
      read_labels(in, custom_output_labels_tag, custom_output_labels, max_outputs);
    }
  }
  // Reached when the stream ends or fails before the closing tag. Fields read up to then stay, and
  // the result is still true because the record was there.
  xml_utils::record_closes({}, end);
  return true;
}

void matrix_switcher_device::write_wrapped(std::ostream& out, const std::string& tag) const {
  // <base> has to be a token of its own, since read_wrapped compares whole texts split at
  // whitespace.
  out << "<" << tag << ">\n<base>\n";
  write_base(out);
  out << "\n</base>\n</" << tag << ">\n";
}

void matrix_switcher_device::read_wrapped(std::istream& in, const std::string& tag) {
  if (!xml_utils::read_open_tag(in, tag)) return;
  const xml_utils::record_scope record = device_record(*this, tag);
  const std::string end = xml_utils::get_close_tag(tag);
  const std::string where = tag + "::read_xml";
  std::string token;
  while (in >> token && token != end) {
    if (token == "<base>") {
      read_base(in);
      in >> token;
      xml_utils::closes_as_expected(where, xml_utils::token_met(in, token), "</base>");
      // When </base> is missing, the token read in its place may be the wrapper's own closing tag.
      // Stopping here keeps the loop from taking another token and reading on into whatever
      // follows the wrapper.
      if (token == end) break;
    }
  }
  xml_utils::record_closes(xml_utils::token_met(in, token), end);
}

}  // namespace oxel::io::matrix_switcher
