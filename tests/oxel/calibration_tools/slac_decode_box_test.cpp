#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "oxel/calibration/structured_light_decode.h"
#include "oxel/calibration/structured_light_refinement.h"
#include "tests/calibration_core/structured_light_scene.h"
#include "tests/oxel/calibration_tools/slac_box_camera.h"
#include "tests/oxel/gl/texture_test_support.h"

// The decode of a camera that sees three faces of a box the projector
// lights, with the box's own shadows: by the folds between the faces and at
// the shadows' edges and the box's silhouette a pixel sees two surfaces, or
// lit and unlit points; it is left out rather than kept off.
namespace oxel::calibration {
namespace {

using structured_light_test::binary_code;
using structured_light_test::make_code;
using test::slac_synthetic::box_camera;

// One decode of the box scene against where each pixel's centre truly looks.
struct box_decode {
  int inside = 0;       // pixels whose 3 x 3 neighbours all see a lit box point
  int kept_inside = 0;  // of those, the kept
  int kept = 0;         // kept pixels whose centre sees a lit box point
  int off = 0;          // of those, beyond 2 output pixels
  int partly_lit = 0;   // kept pixels whose footprint sees unlit points too
  int partly_lit_off = 0;
  double worst = 0;
};

box_decode decode_box(const binary_code& code, int output, unsigned seed) {
  const test::slac_synthetic::scene scene;
  box_camera camera;
  camera.seed = seed;
  camera.output_width = camera.output_height = output;
  const std::vector<picture<3>> pictures = camera.pictures(scene, code);
  decoded_image image;
  if (code.pattern_mode_ == binary_code::sliding_pattern) {
    sliding_decode_parameters parameters;
    parameters.output_width = output;
    parameters.output_height = output;
    image = decode_sliding_pattern(parameters, pictures, code);
  } else {
    image = decode_structured_light({}, pictures, code);
  }
  box_decode d;
  if (image.width != camera.width || image.height != camera.height) return d;
  const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
  std::vector<std::array<double, 2>> truth(pixels);
  std::vector<unsigned char> sees(pixels, 0), whole_footprint(pixels, 1);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * image.width + x;
      sees[i] = camera.looks_at(scene, x + 0.5, y + 0.5, truth[i]) ? 1 : 0;
      std::array<double, 2> at{};
      for (int k = 0; k < 16 && whole_footprint[i] != 0; ++k)
        whole_footprint[i] = camera.looks_at(scene, x + (k % 4 + 0.5) / 4, y + (k / 4 + 0.5) / 4, at) ? 1 : 0;
    }
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * image.width + x;
      bool whole = x > 0 && y > 0 && x + 1 < image.width && y + 1 < image.height;
      for (int dy = -1; dy <= 1 && whole; ++dy)
        for (int dx = -1; dx <= 1 && whole; ++dx) whole = sees[static_cast<std::size_t>(y + dy) * image.width + x + dx] != 0;
      const bool decoded = image.get_invalid(x, y) == 0;
      d.inside += whole ? 1 : 0;
      d.kept_inside += whole && decoded ? 1 : 0;
      if (!decoded || sees[i] == 0) continue;
      const double error = std::max(std::abs(image.get_x(x, y) * output - truth[i][0]),
                                    std::abs(image.get_y(x, y) * output - truth[i][1]));
      ++d.kept;
      d.off += error > 2 ? 1 : 0;
      d.worst = std::max(d.worst, error);
      if (whole_footprint[i] != 0) continue;
      ++d.partly_lit;
      d.partly_lit_off += error > 2 ? 1 : 0;
    }
  return d;
}

class slac_decode_box : public gl::test::texture_test {};

// The inverted Gray code of a 256 projector, some 1.5 of its pixels a
// camera pixel on the faces seen straight, more on the top.
TEST_F(slac_decode_box, the_inverted_gray_code_keeps_every_pixel_within_2_output_pixels_by_folds_and_shadows) {
  for (const unsigned seed : {1u, 2u}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    const box_decode d = decode_box(make_code(256, binary_code::gray_inverted, 256), 256, seed);
    ASSERT_GT(d.inside, 1000) << "the camera sees too little of the box";
    EXPECT_EQ(d.off, 0) << "of " << d.kept << " kept, the worst " << d.worst << " output pixels off";
    EXPECT_GE(d.kept_inside, 0.5 * d.inside) << "of the " << d.inside << " pixels inside the lit faces";
  }
}

// A pixel whose footprint the box's silhouette or a shadow's edge crosses
// takes its code from its lit part alone: it is left out, or kept within 2
// output pixels, in the sliding pattern and the inverted Gray code alike.
TEST_F(slac_decode_box, pixels_seeing_lit_and_unlit_points_are_left_out_or_within_2_output_pixels) {
  struct row {
    const char* what;
    binary_code code;
    int output;
  };
  const row rows[] = {
      {"sliding pattern at 512", make_code(64, binary_code::sliding_pattern, 512), 1024},
      {"inverted Gray code at 256", make_code(256, binary_code::gray_inverted, 256), 256},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const box_decode d = decode_box(r.code, r.output, 1);
    ASSERT_GT(d.inside, 1000) << "the camera sees too little of the box";
    EXPECT_GT(d.partly_lit, 0) << "no kept pixel by the silhouette or a shadow's edge";
    EXPECT_EQ(d.partly_lit_off, 0) << "of " << d.partly_lit << " kept partly lit";
    EXPECT_GE(d.kept_inside, 0.5 * d.inside) << "of the " << d.inside << " pixels inside the lit faces";
  }
}

}  // namespace
}  // namespace oxel::calibration
