// Fuzz entry point of the warp's control-point text: any bytes read as a
// <cp_data> text into a 3 x 3 and into a 2 x 4 lattice, without a crash and
// without a point that is not a number and with the grid of the points read;
// what was read is written and read again into a fresh lattice of the same
// size, which then holds the same points.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "oxel/gl/splines/warp.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void read_and_round_trip(const std::string& text, int columns, int rows) {
  oxel::gl::splines::warp w;
  w.set_grid_size(columns, rows, -1, -1, true);
  w.read_cp_data(text);
  for (const auto& p : w.get_control_points())
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) __builtin_trap();
  // The grid of the points read, as the warp's first draw evaluates it.
  const std::size_t vertices =
      static_cast<std::size_t>(w.get_grid_width()) * static_cast<std::size_t>(w.get_grid_height());
  if (w.get_grid_points().size() != vertices) __builtin_trap();
  oxel::gl::splines::warp again;
  again.set_grid_size(columns, rows, -1, -1, true);
  again.read_cp_data(w.write_cp_data());
  const auto& a = w.get_control_points();
  const auto& b = again.get_control_points();
  if (a.size() != b.size()) __builtin_trap();
  for (std::size_t k = 0; k < a.size(); ++k)
    if (a[k].sel != b[k].sel || std::fabs(a[k].x - b[k].x) > 1e-4f * (1.0f + std::fabs(a[k].x)) ||
        std::fabs(a[k].y - b[k].y) > 1e-4f * (1.0f + std::fabs(a[k].y)))
      __builtin_trap();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(warp_cp_data)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  read_and_round_trip(text, 3, 3);
  read_and_round_trip(text, 2, 4);
  return 0;
}
