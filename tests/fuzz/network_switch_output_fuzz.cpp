// Fuzz entry point of what a network switch sends back over its text link,
// as the I/O Manager's switch page keeps it: the input's first byte sets how
// much text is kept (1 to 256 bytes, so that the cut is reached), the rest
// is the chunks the link hands over, split at each 0xFF byte. Whatever the
// switch sends, the kept text holds only printable characters and line
// feeds, never more than the limit, and is the newest part of what was
// shown: from the start of a line, or the newest bytes of one line longer
// than the limit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "oxel/io/network_switch/network_switch_interface.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(network_switch_output)(const std::uint8_t* data, std::size_t size) {
  using oxel::io::network_switch_interface;
  oxel::fuzz::silence_log();
  if (size == 0) return 0;
  const std::size_t limit = static_cast<std::size_t>(data[0]) + 1;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string kept;
  std::string shown;  // every printable part, in order
  std::size_t from = 0;
  while (from <= input.size()) {
    std::size_t cut = input.find('\xFF', from);
    if (cut == std::string_view::npos) cut = input.size();
    const std::string part = network_switch_interface::printable_part(std::string(input.substr(from, cut - from)));
    for (const char c : part) {
      const auto byte = static_cast<unsigned char>(c);
      if (c != '\n' && (byte < 32 || byte > 127)) oxel::fuzz::fail("a byte that is not shown was kept");
    }
    shown += part;
    network_switch_interface::append_limited(kept, part, limit);
    if (kept.size() > limit) oxel::fuzz::fail("more text kept than the limit");
    if (shown.compare(shown.size() - kept.size(), kept.size(), kept) != 0)
      oxel::fuzz::fail("the kept text is not the newest part of what was shown");
    const std::size_t dropped = shown.size() - kept.size();
    if (dropped > 0 && shown[dropped - 1] != '\n' && kept.size() != limit)
      oxel::fuzz::fail("the kept text starts inside a line it could have kept whole");
    from = cut + 1;
  }
  return 0;
}
