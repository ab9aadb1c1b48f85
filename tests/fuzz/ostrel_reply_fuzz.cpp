// Fuzz entry point of the beacons' replies: any bytes received from a port
// are unescaped and routed on the main thread without a crash, and a routed
// answer is never longer than what was received.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "oxel/io/kalvex/ostrel_config_interface.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using oxel::io::kalvex::byte_string;
using oxel::io::kalvex::ostrel_config_interface;

void check_routed(const byte_string& received, const byte_string& payload) {
  if (payload.size() + 8 > received.size()) {
    std::fprintf(stderr, "ostrel_reply_fuzz: a payload of %zu bytes from %zu received\n", payload.size(),
                 received.size());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  static ostrel_config_interface config(false);
  const byte_string received(data, size);
  config.on_identify_ostrel_reply = [&](const std::string&, const byte_string& payload) {
    check_routed(received, payload);
  };
  config.on_refresh_ostrel_reply = config.on_identify_ostrel_reply;
  if (ostrel_config_interface::unescape_frame(received).size() > received.size()) std::abort();
  config.route_reply("fuzz", received);
  ostrel_config_interface::serial_to_string(received);
  return 0;
}
