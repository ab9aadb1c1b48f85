// Fuzz entry point of the Art-Net node's section of the project's I/O file
// and of its monitored-universe expression. The input's first line is an
// expression: whatever it holds, the node monitors universes 0..32767 only,
// "all" stands for the empty set, and the expression it keeps gives the same
// set again. The whole input is read as the node's section: without a crash
// or an assertion, and what the node then writes reads into a second node
// that writes the same text. The machine's one adapter here has subnet 0,
// which no saved id selects: the node never binds a port.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/io/artnet.h"
#include "oxel/singleton.h"
#include "oxel/socket/network_adapter_internal.h"
#include "oxel/socket/network_adapter_manager.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using oxel::io::artnet;

void no_adapter_to_bind() {
  static const bool done = [] {
    oxel::socket::detail::set_system_query([] {
      oxel::socket::detail::system_adapter none;
      none.description = none.name = "fuzz";
      none.addresses.push_back({"127.0.0.1", "0.0.0.0"});
      return std::optional<std::vector<oxel::socket::detail::system_adapter>>(std::vector{none});
    });
    oxel::singleton<oxel::socket::network_adapter_manager>::get_instance()->refresh();
    return true;
  }();
  (void)done;
}

void save(std::ostream& out, artnet& node) { node.write_xml(out); }
void load(std::istream& in, artnet& node) { node.read_xml(in); }
using reused_node = oxel::fuzz::reused<artnet, decltype(&save), decltype(&load)>;

std::string written(artnet& node) {
  std::ostringstream out;
  node.write_xml(out);
  return out.str();
}

void check_expression(artnet& node, const std::string& expression) {
  node.set_universe_filter(expression);
  const std::set<int> universes = node.get_monitored_universes();
  if (!universes.empty() && (*universes.begin() < 0 || *universes.rbegin() >= artnet::universe_count))
    oxel::fuzz::fail("a monitored universe outside 0..32767");
  if ((node.get_universe_expression() == "all") != universes.empty())
    oxel::fuzz::fail("\"all\" and the empty set do not go together");
  node.set_universe_filter(node.get_universe_expression());
  if (node.get_monitored_universes() != universes) oxel::fuzz::fail("the kept expression gives another set");
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(artnet_saved_form)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  no_adapter_to_bind();
  static reused_node& first = *oxel::fuzz::keep(std::make_unique<reused_node>(&save, &load));
  static reused_node& second = *oxel::fuzz::keep(std::make_unique<reused_node>(&save, &load));
  const std::string text(reinterpret_cast<const char*>(data), size);
  check_expression(first.get(), text.substr(0, text.find('\n')));
  first.set_back();

  std::istringstream in(text);
  first.get().read_xml(in);
  if (first.get().is_running()) oxel::fuzz::fail("the node bound a port");
  const std::string once = written(first.get());
  std::istringstream again(once);
  second.get().read_xml(again);
  const std::string twice = written(second.get());
  oxel::fuzz::fail_unless_same(once, twice, "the section");
  first.set_back(once);
  second.set_back(twice);
  return 0;
}
