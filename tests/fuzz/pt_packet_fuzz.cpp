// Fuzz entry point of the tracked cameras' pose datagrams, as the receive
// step reads them off the socket: any bytes must read without a crash; a
// text not opening with "<pt_packet>" is refused untouched, and what was
// read writes and reads back the same (non-finite pose values as 0). A
// wrong closing tag is reported as an assertion, as the datagram's reader is
// specified to do, so the saved inputs keep their tags right.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "oxel/calibration_tools/pt_packet.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using oxel::calibration::pt_packet;
using oxel::fuzz::fail;

bool same_value(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(pt_packet)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  pt_packet read;
  read.sg_id = 12345;
  if (!oxel::calibration::parse_pt_packet(text, read)) {
    if (read.sg_id != 12345) fail("a refused datagram changed the packet");
    return 0;
  }
  pt_packet again;
  if (!oxel::calibration::parse_pt_packet(oxel::calibration::write_pt_packet(read), again))
    fail("a written packet was refused");
  if (again.sg_id != read.sg_id || again.pak_id != read.pak_id || again.vc_ref_id != read.vc_ref_id)
    fail("the ids differ once written and read back");
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      const double v = read.pt_m(r, c);
      const double expected = std::isfinite(v) ? v : 0.0;
      // Six significant digits are written.
      if (std::fabs(again.pt_m(r, c) - expected) > 1e-5 * std::fmax(1.0, std::fabs(expected)))
        fail("the pose differs once written and read back");
    }
  if (!same_value(again.pe, read.pe) &&
      std::fabs(again.pe - read.pe) > 1e-5 * std::fmax(1.0, std::fabs(read.pe)))
    fail("the error differs once written and read back");
  return 0;
}
