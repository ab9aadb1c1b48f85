// Fuzz entry point of the projectors' replies: any chunk received from a
// projector is handed to each protocol's reply parser, which must neither
// crash nor read past the chunk, and leave the power within its four states.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "oxel/io/projector/barco_json_projector_device.h"
#include "oxel/io/projector/barco_projector_device.h"
#include "oxel/io/projector/christie_projector_device.h"
#include "oxel/io/projector/panasonic_projector_device.h"
#include "oxel/io/projector/pjlink_projector_device.h"
#include "oxel/io/projector/viewsonic_projector_device.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace oxel::io::projector;

oxel::io::io_device_info info(int type) {
  oxel::io::io_device_info i;
  i.type = type;
  return i;
}

void check(const projector_device& device) {
  const int power = device.get_current_status().power;
  if (power < 0 || power > 3) std::abort();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(projector_replies)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string chunk(reinterpret_cast<const char*>(data), size);
  pjlink_projector_device pjlink(1, info(504));
  pjlink.parse_chunk(chunk);
  check(pjlink);
  for (const int series : {christie_projector_device::m_series, christie_projector_device::h_series}) {
    christie_projector_device christie(1, info(series));
    christie.parse_chunk(chunk);
    check(christie);
  }
  barco_projector_device barco(1, info(506));
  barco.parse_chunk(chunk);
  check(barco);
  viewsonic_projector_device viewsonic(1, info(503));
  viewsonic.parse_chunk(chunk);
  check(viewsonic);
  barco_json_projector_device json(1, info(507));
  json.parse_chunk(chunk);
  check(json);
  panasonic_projector_device panasonic(1, info(509));
  panasonic.send_command(0);  // an exchange waiting, as when a reply comes
  panasonic.parse_chunk(chunk);
  check(panasonic);
  return 0;
}
