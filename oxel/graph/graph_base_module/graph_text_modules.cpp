/*
 * Produces, compares, cuts and parses texts in graph modules, and registers their creators with
 * graph_manager. Each module declares its slots and parameters under small integer ids, and
 * process() finds them again by those ids, so an id changed in one place must change in the other.
 * A step puts a newly made value object into the output slot instead of altering the one already
 * there. Without its output slot, process() writes nothing.
 */
#include "oxel/graph/graph_base_module/graph_text_modules.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "oxel/graph/graph_manager.h"
#include "oxel/string_utils.h"

namespace oxel::graph {

namespace {

constexpr auto text = graph_data_type::string;

// Reads the first sizeof(Number) bytes, so the caller must have checked that the text holds that
// many. The bytes 01 02 read as a 16-bit unsigned number give 0x0201, which is 513.
template <typename Number>
Number read_little_endian(const std::string& bytes) {
  // The machine is little-endian, as the bytes are.
  Number n{};
  // memcpy rather than a cast pointer, because the characters need not be aligned for Number.
  std::memcpy(&n, bytes.data(), sizeof(Number));
  return n;
}

// The length of the text picks the width and `encoding` picks the kind: the single byte FF gives
// 255 under encoding 0 and -1 under encoding 1. A length without a branch, such as 0 or 3, gives
// 0.0.
double binary_value(const std::string& s, int encoding) {
  const std::size_t n = s.size();
  switch (encoding) {
    case 0:
      if (n == 1) return read_little_endian<std::uint8_t>(s);
      if (n == 2) return read_little_endian<std::uint16_t>(s);
      if (n == 4 || n == 8) return read_little_endian<std::uint32_t>(s);
      return 0.0;
    case 1:
      if (n == 1) return read_little_endian<std::int8_t>(s);
      if (n == 2) return read_little_endian<std::int16_t>(s);
      if (n == 4 || n == 8) return read_little_endian<std::int32_t>(s);
      return 0.0;
    // Encodings other than 0 and 1 land here. The four bytes 00 00 80 3F give 1.0.
    default:
      if (n == 4) return read_little_endian<float>(s);
      if (n == 8) return read_little_endian<double>(s);
      return 0.0;
  }
}

}  // namespace

void graph_string_module::create_slots() { output_slots.push_back(graph_slot::of_type(0, text, "(string)", true)); }

void graph_string_module::create_auto_parameters() {
  add_auto_parameter(std::make_unique<auto_parameter_text>("Text", 0, ""));
}

void graph_string_module::process(float /*dt*/) {
  graph_slot* out = find_slot(0);
  const auto* p = get_auto_parameter_text(0);
  // The parameter's text is read afresh in each step, so an edit needs no change handler here.
  if (out != nullptr && p != nullptr) out->value = std::make_shared<graph_string_data>(p->text);
}

void graph_string_operator_equal_module::create_slots() {
  input_slots.push_back(graph_slot::of_type(0, text, "(String)", false));
  input_slots.push_back(graph_slot::of_type(1, text, "(String)", false));
  output_slots.push_back(graph_slot::of_type(2, graph_data_type::numeric, "(Bool)", true));
}

void graph_string_operator_equal_module::process(float /*dt*/) {
  graph_slot* out = find_slot(2);
  if (out == nullptr) return;
  // String equality compares length and bytes, so case counts and two empty texts give 1.0.
  const bool equal = get_string_input(0) == get_string_input(1);
  out->value = std::make_shared<graph_numeric_data>(equal ? 1.0f : 0.0f);
}

void graph_substring_module::create_slots() {
  input_slots.push_back(graph_slot::of_type(0, text, "(String)", false));
  output_slots.push_back(graph_slot::of_type(1, text, "(Substring)", true));
}

void graph_substring_module::create_auto_parameters() {
  add_auto_parameter(std::make_unique<auto_parameter_int>("Start", 0, 0, 0, 0, 100));
  add_auto_parameter(std::make_unique<auto_parameter_int>("Count", 1, 1, 1, 1, 100));
}

void graph_substring_module::process(float /*dt*/) {
  graph_slot* out = find_slot(1);
  const auto* start = get_auto_parameter_int(0);
  const auto* count = get_auto_parameter_int(1);
  if (out == nullptr || start == nullptr || count == nullptr) return;
  const std::string& s = get_string_input(0);
  std::string result;
  // Compared as unsigned, as the text's length is: a negative start takes nothing.
  const auto from = static_cast<std::size_t>(static_cast<std::uint32_t>(start->value));
  // The test keeps substr from throwing, which it does for a start beyond the end. substr itself
  // stops at the end of the text: "hello" from 3 with a count of 10 gives "lo". max() guards the
  // cast, since a negative count would become a huge unsigned one and take the whole rest.
  if (from < s.size()) result = s.substr(from, static_cast<std::size_t>(std::max(count->value, 0)));
  out->value = std::make_shared<graph_string_data>(result);
}

void graph_string_to_numeric_module::create_slots() {
  input_slots.push_back(graph_slot::of_type(0, text, "(String)", false));
  output_slots.push_back(graph_slot::of_type(1, graph_data_type::numeric, "(Numeric)", true));
}

void graph_string_to_numeric_module::create_auto_parameters() {
  using item = auto_parameter_selection::item;
  add_auto_parameter(
      std::make_unique<auto_parameter_selection>("Mode", 0, std::vector<item>{{0, "Ascii"}, {1, "Binary"}}, 0));
  add_auto_parameter(std::make_unique<auto_parameter_selection>(
      "Encoding", 1, std::vector<item>{{0, "Unsigned Integer"}, {1, "Signed Integer"}, {2, "Floating Point"}}, 0));
  // Called once both parameters exist, because the handler looks them up, so that Encoding's
  // visibility fits Mode from the start.
  on_editable_parameter_change(0);
}

void graph_string_to_numeric_module::on_editable_parameter_change(int parameter_id) {
  // Other parameters need nothing here, as process() reads Encoding again in each step.
  if (parameter_id != 0) return;
  const auto* mode = get_auto_parameter_selection(0);
  auto* encoding = get_auto_parameter_selection(1);
  if (mode == nullptr || encoding == nullptr) return;
  encoding->is_visible = mode->value == 1;
  encoding->refresh_state = auto_parameter::refresh_value;
}

void graph_string_to_numeric_module::process(float /*dt*/) {
  graph_slot* out = find_slot(1);
  const auto* mode = get_auto_parameter_selection(0);
  if (out == nullptr || mode == nullptr) return;
  const std::string& s = get_string_input(0);
  double x = 0.0;
  // Mode 0 parses the text as a number, and other modes take its raw bytes. If Encoding cannot be
  // found, x stays 0.0 and that is what goes out.
  if (mode->value == 0) {
    x = string_utils::from_string<double>(s);
  } else if (const auto* encoding = get_auto_parameter_selection(1)) {
    x = binary_value(s, encoding->value);
  }
  // The slot carries a float, so large integers may be rounded at this point: 16777217 goes out as
  // 16777216.
  out->value = std::make_shared<graph_numeric_data>(static_cast<float>(x));
}

void register_text_module_types() {
  // Each creator takes the new module's name and hands the module over to its caller as a
  // unique_ptr.
  graph_manager::register_module_creator(graph_string_module::type, [](const std::string& name) {
    return std::make_unique<graph_string_module>(name);
  });
  graph_manager::register_module_creator(graph_string_operator_equal_module::type, [](const std::string& name) {
    return std::make_unique<graph_string_operator_equal_module>(name);
  });
  graph_manager::register_module_creator(graph_substring_module::type, [](const std::string& name) {
    return std::make_unique<graph_substring_module>(name);
  });
  graph_manager::register_module_creator(graph_string_to_numeric_module::type, [](const std::string& name) {
    return std::make_unique<graph_string_to_numeric_module>(name);
  });
}

}  // namespace oxel::graph
