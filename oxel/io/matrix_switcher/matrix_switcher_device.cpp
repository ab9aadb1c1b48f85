#include "oxel/io/matrix_switcher/matrix_switcher_device.h"

#include "oxel/socket/tcp_client_garbage_collector.h"

#include <cstdlib>

#include "oxel/log_stream.h"
#include "oxel/xml_utils.h"

namespace oxel::io::matrix_switcher {

matrix_switcher_device::matrix_switcher_device(io_device_info info) : io_device(std::move(info)) {}

matrix_switcher_device::~matrix_switcher_device() { close_connection(); }

void matrix_switcher_device::open_connection() {
  connect = true;
  if (!client_) {
    client_ = std::make_unique<socket::tcp_client>("", port, "");
    client_->set_line_mode(line_mode);
    client_->set_socket_mode(socket_mode ? 1 : 0);
  }
  client_->set_host(ip_address, true);
  client_->set_port(port, true);
}

void matrix_switcher_device::close_connection() {
  connect = false;
  if (client_) socket::tcp_client_garbage_collector::get_instance()->collect(std::move(client_));
}

namespace {

constexpr const char* channel = "io.matrix_switcher";

bool expect_close(std::istream& in, const std::string& tag) {
  return xml_utils::expect_closing_tag(in, xml_utils::get_close_tag(tag), __FILE__, __LINE__);
}

void write_labels(std::ostream& out, const std::string& tag, const std::vector<std::string>& labels) {
  if (labels.empty()) return;
  out << xml_utils::get_open_tag_line(tag);
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (!labels[i].empty()) out << i << "=" << labels[i] << "\n";
  out << xml_utils::get_close_tag_line(tag);
}

// Lines "index=label" up to the closing tag; an index that is negative or
// beyond `cap` is ignored with one log line.
void read_labels(std::istream& in, const std::string& tag, std::vector<std::string>& labels, int cap) {
  const std::string close = xml_utils::get_close_tag(tag);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    if (line.compare(first, std::string::npos, close) == 0) return;
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const long index = std::strtol(line.substr(0, equals).c_str(), nullptr, 10);
    if (index < 0 || index >= cap) {
      log_warning.begin_message(channel) << "matrix_switcher_device : label index " << index
                                         << " outside 0.." << cap - 1 << " ignored" << log_end;
      continue;
    }
    labels.resize(static_cast<std::size_t>(index) + 1);
    labels[static_cast<std::size_t>(index)] = line.substr(equals + 1);
  }
  xml_utils::report_missing_closing_tag("matrix_switcher_device::read_base", close);
}

}  // namespace

bool matrix_switcher_device::set_matrix_size(int inputs, int outputs) {
  if (inputs <= 0 || outputs <= 0 || inputs > max_inputs || outputs > max_outputs) {
    log_warning.begin_message(channel) << "matrix_switcher_device : matrix size " << inputs << " x " << outputs
                                       << " refused (1.." << max_inputs << " x 1.." << max_outputs << ")"
                                       << log_end;
    return false;
  }
  inputs_ = inputs;
  outputs_ = outputs;
  matrix_state_.assign(static_cast<std::size_t>(inputs) * static_cast<std::size_t>(outputs), 0);
  return true;
}

std::uint8_t matrix_switcher_device::get_crosspoint(int input, int output) const {
  if (input < 0 || output < 0 || input >= inputs_ || output >= outputs_) return 0;
  return matrix_state_[static_cast<std::size_t>(input) + static_cast<std::size_t>(output) * inputs_];
}

void matrix_switcher_device::set_crosspoint(int input, int output, bool routed) {
  if (input < 0 || output < 0 || input >= inputs_ || output >= outputs_) return;
  matrix_state_[static_cast<std::size_t>(input) + static_cast<std::size_t>(output) * inputs_] = routed ? 1 : 0;
}

void matrix_switcher_device::write_base(std::ostream& out) const {
  out << xml_utils::get_open_tag_line(base_tag);
  out << xml_utils::get_open_tag_line(ip_address_tag) << ip_address << "\n"
      << xml_utils::get_close_tag_line(ip_address_tag);
  out << xml_utils::to_xml_element(port_tag, port);
  out << xml_utils::get_open_tag_line(matrix_size_tag) << inputs_ << " " << outputs_ << "\n"
      << xml_utils::get_close_tag_line(matrix_size_tag);
  out << xml_utils::get_open_tag_line(matrix_state_tag);
  for (int i = 0; i < inputs_; ++i)
    for (int o = 0; o < outputs_; ++o) out << static_cast<char>(get_crosspoint(i, o)) << ' ';
  out << "\n" << xml_utils::get_close_tag_line(matrix_state_tag);
  out << xml_utils::to_xml_element(internal_preset_tag, current_internal_preset);
  write_labels(out, custom_input_labels_tag, custom_input_labels);
  write_labels(out, custom_output_labels_tag, custom_output_labels);
  out << xml_utils::get_close_tag_line(base_tag);
}

bool matrix_switcher_device::read_base(std::istream& in) {
  if (!xml_utils::read_open_tag(in, base_tag)) return false;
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
      if (xml_utils::read_field(in, matrix_size_tag, __FILE__, __LINE__, inputs, outputs))
        set_matrix_size(inputs, outputs);
    } else if (token == xml_utils::get_open_tag(matrix_state_tag)) {
      for (int i = 0; i < inputs_ && in; ++i)
        for (int o = 0; o < outputs_ && in; ++o) {
          char c = 0;
          if (in >> c)
            matrix_state_[static_cast<std::size_t>(i) + static_cast<std::size_t>(o) * inputs_] =
                static_cast<std::uint8_t>(c);
        }
      expect_close(in, matrix_state_tag);
    } else if (token == xml_utils::get_open_tag(internal_preset_tag)) {
      xml_utils::read_field(in, internal_preset_tag, __FILE__, __LINE__, current_internal_preset);
    } else if (token == xml_utils::get_open_tag(custom_input_labels_tag)) {
      read_labels(in, custom_input_labels_tag, custom_input_labels, max_inputs);
    } else if (token == xml_utils::get_open_tag(custom_output_labels_tag)) {
      read_labels(in, custom_output_labels_tag, custom_output_labels, max_outputs);
    }
  }
  xml_utils::report_missing_closing_tag("matrix_switcher_device::read_base", end);
  return true;
}

bool matrix_switcher_device::apply_matrix_state() {
  for (int output = 0; output < outputs_; ++output)
    for (int input = 0; input < inputs_; ++input)
      if (get_crosspoint(input, output) != 0) {
        route(input, output);
        break;
      }
  return take();
}

void matrix_switcher_device::route(int, int) {}

bool matrix_switcher_device::take() { return false; }

}  // namespace oxel::io::matrix_switcher
