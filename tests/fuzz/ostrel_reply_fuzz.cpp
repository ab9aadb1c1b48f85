// Fuzz entry point of the beacons' replies: any bytes received from a port
// are unescaped and routed on the main thread into the beacon records
// without a crash, and no record holds more than a reply can carry.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "oxel/io/kalvex/ostrel_config_interface.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using oxel::io::kalvex::byte_string;
using oxel::io::kalvex::ostrel_config_interface;

void check_records(const ostrel_config_interface& config, std::size_t received) {
  for (const auto& [key, record] : config.records) {
    if (record.serial_bytes.size() != 8 || record.name.size() > 16 || record.ids.size() > 2 ||
        record.serial_bytes.size() + record.name.size() + 8 > received) {
      std::fprintf(stderr, "ostrel_reply_fuzz: record %s out of bounds for %zu bytes received\n", key.c_str(),
                   received);
      std::abort();
    }
  }
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(ostrel_reply)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  ostrel_config_interface config(false);
  const byte_string received(data, size);
  if (ostrel_config_interface::unescape_frame(received).size() > received.size()) std::abort();
  config.route_reply("fuzz", received);
  check_records(config, size);
  ostrel_config_interface::serial_to_string(received);
  return 0;
}
