// Fuzz entry point of the Art-Net node's receive path: any datagram, as it
// would come off the node's socket. The node is unbound, so an answer to a
// poll goes nowhere; whatever the datagram, a value outside its declared
// data never reaches the received values.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "oxel/io/artnet.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

oxel::io::artnet& node() {
  static oxel::io::artnet* const n = oxel::fuzz::keep(std::make_unique<oxel::io::artnet>());
  return *n;
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(artnet_packet)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  oxel::io::artnet& n = node();
  n.reset_buffers();
  n.analyze_packet(std::string_view(reinterpret_cast<const char*>(data), size), "127.0.0.2");
  // An ArtDmx whose data are all there changes at most its own universe's
  // channels; nothing else may change.
  const bool whole = size >= 18 && std::string_view(reinterpret_cast<const char*>(data), 7) == "Art-Net" &&
                     data[8] == 0x00 && data[9] == 0x50;
  const int universe = whole ? (data[14] | data[15] << 8) : -1;
  const int length = whole ? (data[16] << 8 | data[17]) : 0;
  for (int channel = 0; channel < 512; ++channel) {
    const int value = n.get_received_value(universe < 0 ? 0 : universe, channel);
    const bool inside = universe >= 0 && universe < 0x8000 && length <= 512 && channel < length &&
                        size >= 18 + static_cast<std::size_t>(length);
    if (value != (inside ? data[18 + channel] : 0)) {
      std::fprintf(stderr, "artnet_packet_fuzz: channel %d holds %d\n", channel, value);
      std::abort();
    }
  }
  return 0;
}
