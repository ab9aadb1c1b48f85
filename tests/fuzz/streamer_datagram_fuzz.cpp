// Fuzz entry point of the network streamer's receive path: any datagram
// must decode into a value of its kind (or none) and be routed without a
// crash, and a decoded value must travel again as the same datagram.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "oxel/graph/graph_base_module/graph_network_modules.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(streamer_datagram)(const std::uint8_t* data, std::size_t size) {
  using oxel::graph::graph_network_streamer_module;
  oxel::fuzz::silence_log();
  const std::string datagram(reinterpret_cast<const char*>(data), size);
  const auto value = graph_network_streamer_module::decode(datagram);
  if (!value) return 0;
  static_cast<void>(graph_network_streamer_module::route(*value));
  const std::string once = graph_network_streamer_module::encode(*value);
  const auto again = graph_network_streamer_module::decode(once);
  if (!again || graph_network_streamer_module::encode(*again) != once) {
    std::fprintf(stderr, "streamer_datagram_fuzz: a decoded value travels differently:\n%s\n", once.c_str());
    std::abort();
  }
  return 0;
}
