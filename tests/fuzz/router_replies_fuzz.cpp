// Fuzz entry point of the video routers' replies: any chunk is handed to the
// native frame decoder and to each router kind's reply parser, which must
// neither crash nor read past the chunk, keep the size and the grid in step
// and write only the known cell values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "oxel/io/matrix_switcher/gv_native_protocol.h"
#include "oxel/io/matrix_switcher/matrix_switcher_devices.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace oxel::io::matrix_switcher;

void check(const matrix_switcher_device& router, bool size_follows_grid = true) {
  const auto grid = router.get_matrix_state();
  if (size_follows_grid && (grid.width() != router.get_input_count() || grid.height() != router.get_output_count()))
    std::abort();
  for (std::size_t i = 0; i < grid.byte_count(); ++i)
    if (grid.data()[i] > 4) std::abort();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(router_replies)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string chunk(reinterpret_cast<const char*>(data), size);
  gv_native_protocol::response reply;
  gv_native_protocol::decode(chunk, reply);
  reply.get_destination_numbers();
  reply.get_source_numbers();
  reply.get_destination_status();
  reply.get_device_name();

  aja_sdi_matrix_device kumo;
  kumo.handle_entries({chunk, chunk.substr(0, size / 2)});
  check(kumo);
  blackmagic_sdi_matrix_device hub;
  hub.set_matrix_size(4, 4);
  hub.parse_reply(chunk);
  check(hub);
  lightware_dvi_matrix_device lightware;
  lightware.set_matrix_size(4, 4);
  lightware.parse_reply(chunk);
  check(lightware);
  evertz_sdi_matrix_device evertz;
  evertz.parse_reply(chunk);
  check(evertz);
  extron_fox_matrix_device extron;
  extron.parse_replies("V4X4\r\n" + chunk);
  check(extron);
  return 0;
}
