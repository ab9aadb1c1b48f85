// Fuzz entry point of the datagrams an effect graph's "UDP Client" module
// takes in one frame: the input is split at each 0xFF byte into datagrams
// (at most as many as the module drains in a frame). Whatever arrives, the
// module's text output is the newest datagram that is not empty (or stays
// as it was when there is none), its flag output says whether one came, and
// the text's saved form reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "oxel/graph/graph_base_module/graph_network_modules.h"
#include "oxel/graph/graph_data.h"
#include "oxel/graph/graph_slot.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using oxel::graph::graph_numeric_data;
using oxel::graph::graph_string_data;
using oxel::graph::graph_udp_client_module;

std::string text_of(const graph_udp_client_module& module) {
  const auto* value = dynamic_cast<const graph_string_data*>(module.find_slot(0)->value.get());
  return value != nullptr ? value->string : std::string();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(udp_client_datagram)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> datagrams;
  for (std::size_t from = 0; from <= input.size() &&
                             datagrams.size() < static_cast<std::size_t>(graph_udp_client_module::max_datagrams_per_frame);) {
    std::size_t cut = input.find('\xFF', from);
    if (cut == std::string_view::npos) cut = input.size();
    datagrams.emplace_back(input.substr(from, cut - from));
    from = cut + 1;
  }
  graph_udp_client_module module("UDP Client");
  module.create_slots();
  module.find_slot(0)->value = std::make_shared<graph_string_data>("before");
  module.publish(datagrams);
  std::string newest = "before";
  bool received = false;
  for (const std::string& datagram : datagrams)
    if (!datagram.empty()) {
      newest = datagram;
      received = true;
    }
  if (text_of(module) != newest) oxel::fuzz::fail("the text output is not the newest datagram");
  const auto* flag = dynamic_cast<const graph_numeric_data*>(module.find_slot(1)->value.get());
  if (flag == nullptr || (flag->value != 0.0f) != received) oxel::fuzz::fail("the flag output is wrong");
  // The text as graphs save and send it.
  std::ostringstream out;
  module.find_slot(0)->value->write(out);
  graph_string_data back;
  std::istringstream in(out.str());
  back.read(in);
  oxel::fuzz::fail_unless_same(newest, back.string, "a received text");
  return 0;
}
