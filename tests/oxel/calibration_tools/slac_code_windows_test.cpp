// The window rule of the projector solve's samples of a coded pattern's
// decode, on one 13 x 13 decode of a plane (positions in code cells of
// 1/1024, as a decode gives them) and its variants: what lies on one
// surface is read at the window's centre, what does not is left out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <random>

#include "oxel/calibration_tools/slac_code_windows.h"

namespace {

using oxel::calibration::code_window_fit;
using oxel::calibration::decoded_image;
using vector2 = oxel::math::vector<2, double>;

constexpr int side = 13;
constexpr int centre = 6;
constexpr int window = 5;
constexpr double cell = 1.0 / 1024.0;
const vector2 no_scale{1.0, 1.0};

// The plane's positions at a pixel offset from the centre.
double plane_x(int dx, int dy) { return 0.3 + 4.1 * cell * dx + 1.3 * cell * dy; }
double plane_y(int dx, int dy) { return 0.6 - 0.9 * cell * dx + 2.7 * cell * dy; }
double in_cell(double v) { return (std::floor(v / cell) + 0.5) * cell; }

// The decode of the plane, each pixel's positions given by `at` (offsets
// from the centre) in their code cells, or left undecoded where it says so.
decoded_image decode_of(const std::function<bool(int dx, int dy, double& x, double& y)>& at) {
  decoded_image image;
  image.width = side;
  image.height = side;
  image.data.assign(static_cast<std::size_t>(side * side * 3), 0.0f);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const std::size_t i = static_cast<std::size_t>((y * side + x) * 3);
      double px = plane_x(x - centre, y - centre);
      double py = plane_y(x - centre, y - centre);
      const bool decoded = at(x - centre, y - centre, px, py);
      image.data[i] = static_cast<float>(in_cell(px));
      image.data[i + 1] = static_cast<float>(in_cell(py));
      image.data[i + 2] = decoded ? 0.0f : 1.0f;
    }
  return image;
}

}  // namespace

TEST(slac_code_windows, a_window_on_one_surface_is_read_at_its_centre_and_one_across_an_edge_or_a_fold_left_out) {
  const decoded_image plane = decode_of([](int, int, double&, double&) { return true; });
  // The tolerance the plane's own code cells give.
  const double tolerance = oxel::calibration::one_surface_tolerance(plane, window, no_scale);
  EXPECT_GT(tolerance, 0.9 * cell);
  EXPECT_LT(tolerance, 2.5 * cell);
  std::mt19937 random(20270103);
  std::bernoulli_distribution lost(0.07);
  std::vector<bool> lost_pixels(side * side);
  for (std::size_t i = 0; i < lost_pixels.size(); ++i) lost_pixels[i] = lost(random);

  struct window_case {
    const char* what;
    std::function<bool(int dx, int dy, double& x, double& y)> at;
    double share;
    bool on_one_surface;
  };
  const window_case cases[] = {
      {"the whole plane", [](int, int, double&, double&) { return true; }, 0.5, true},
      {"7 % of it lost",
       [&](int dx, int dy, double&, double&) {
         return !lost_pixels[static_cast<std::size_t>((dy + centre) * side + dx + centre)];
       },
       0.5, true},
      {"three pixels misread far off",
       [](int dx, int dy, double& x, double&) {
         if ((dx == -4 && dy == 2) || (dx == 3 && dy == -3) || (dx == 1 && dy == 4)) x += 300.0 * cell;
         return true;
       },
       0.5, true},
      {"a 60 % share lost",
       [](int dx, int dy, double&, double&) { return (dx + 2 * dy + 40) % 5 < 2; }, 0.5, false},
      {"a 60 % share lost, in a smaller window's share",
       [](int dx, int dy, double&, double&) { return (dx + 2 * dy + 40) % 5 < 2; }, 0.25, true},
      {"a surface's edge beside nothing, at the centre", [](int dx, int, double&, double&) { return dx >= 0; }, 0.5,
       false},
      {"a second surface 30 pixels on, a third of the window",
       [](int dx, int, double& x, double&) {
         if (dx >= 2) x += 30.0 * cell;
         return true;
       },
       0.5, false},
      {"a fold into a face the projector sees askew",
       [](int dx, int dy, double& x, double& y) {
         if (dx > 0) {
           x = plane_x(0, dy) + 0.6 * cell * dx;
           y = plane_y(0, dy) + 4.0 * cell * dx;
         }
         return true;
       },
       0.5, false},
  };
  for (const window_case& c : cases) {
    SCOPED_TRACE(c.what);
    const decoded_image image = decode_of(c.at);
    code_window_fit fit;
    const bool kept = oxel::calibration::fit_code_window(image, centre, centre, window, no_scale, tolerance, c.share,
                                                         true, fit);
    EXPECT_EQ(kept, c.on_one_surface) << fit.agreeing << " of " << fit.decoded << " decoded pixels agree";
    if (!kept || !c.on_one_surface) continue;
    // The plane's value at the centre, within a tenth of a code cell, and its slopes.
    EXPECT_NEAR(fit.code[0], plane_x(0, 0), 0.1 * cell);
    EXPECT_NEAR(fit.code[1], plane_y(0, 0), 0.1 * cell);
    EXPECT_NEAR(fit.d_code_d_camera[0][0], 4.1 * cell, 0.1 * cell);
    EXPECT_NEAR(fit.d_code_d_camera[1][1], 2.7 * cell, 0.1 * cell);
  }
}
