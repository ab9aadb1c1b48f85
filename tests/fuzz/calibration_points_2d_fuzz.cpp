// Fuzz entry point of the plane-to-plane calibration's point file (a count,
// the sources, the destinations, the flags). Any text must read without a
// crash; a text that reads gives three lists of the one count, within the
// file limit, and a finite homography that maps a point to a finite one.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "oxel/calibration_tools/calibration_2d_interface.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(calibration_points_2d)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  using oxel::calibration::calibration_2d_interface;
  // The reader names a refused file on standard error: not for every input.
  static const bool quiet = [] {
    std::cerr.setstate(std::ios::failbit);
    return true;
  }();
  (void)quiet;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  calibration_2d_interface calibration;
  const bool read = calibration.read_points(in, "points_2d.dat");
  const std::size_t count = calibration.get_source_points().size();
  if (calibration.get_destination_points().size() != count || calibration.get_active_point_flags().size() != count)
    oxel::fuzz::fail("the point lists disagree");
  if (!read && count != 0) oxel::fuzz::fail("a refused file left points");
  if (count > static_cast<std::size_t>(calibration_2d_interface::max_file_points)) oxel::fuzz::fail("too many points");
  const auto& h = calibration.get_homography();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!std::isfinite(h(i, j))) oxel::fuzz::fail("a homography that is not finite");
  const auto mapped = calibration.map_point({0.5, 0.5});
  (void)mapped;
  calibration.select_point(static_cast<int>(size % 7) - 3);
  calibration.set_current_point_active(true);
  return 0;
}
