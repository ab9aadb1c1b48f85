// Fuzz entry point of the camera-tracking input: any bytes read as a tracking
// datagram and as the tagged values of a file, without a crash; what is read
// is applied to a view, whose matrices then stay finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "oxel/media/fx/stype_fx.h"
#include "oxel/media/fx/stype_packet.h"
#include "oxel/sg/view_control.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void apply_and_check(const oxel::media::fx::stype_packet& packet) {
  static oxel::media::fx::stype_fx& fx = *oxel::fuzz::keep(std::make_unique<oxel::media::fx::stype_fx>());
  oxel::sg::view_control view;
  fx.apply_to_view(packet, view);
  const oxel::sg::view_control::matrix34 m = view.get_view_matrix();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      if (!std::isfinite(m(r, c))) std::abort();
  if (!std::isfinite(view.get_view_fovy())) std::abort();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(stype_packet)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  oxel::media::fx::stype_packet packet;
  if (oxel::media::fx::read_stype_packet(bytes, packet) == oxel::media::fx::stype_read_result::ok)
    apply_and_check(packet);
  std::istringstream text{std::string(bytes)};
  oxel::media::fx::stype_packet from_file;
  if (oxel::media::fx::read_stype_values(text, from_file)) apply_and_check(from_file);
  return 0;
}
