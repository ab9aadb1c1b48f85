#include "oxel/calibration/structured_light_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calibration_core/src/structured_light_decode_tiles.h"
#include "calibration_core/src/structured_light_decode_values.h"
#include "calibration_core/src/structured_light_pictures_internal.h"
#include "oxel/log_level.h"
#include "tests/calibration_core/gray_code_camera.h"
#include "tests/calibration_core/structured_light_scene.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::calibration {
namespace {

using structured_light_test::binary_code;
using structured_light_test::camera_positions;
using structured_light_test::gray_bit_set;
using structured_light_test::gray_code_camera;
using structured_light_test::gray_code_placement;
using structured_light_test::make_code;
using structured_light_test::place_gray_code;
using structured_light_test::structured_light_scene;

// `count` pictures of width x 1 pixels, all at `level`.
std::vector<picture<3>> flat_pictures(std::size_t count, int width, std::uint8_t level) {
  std::vector<picture<3>> pictures;
  for (std::size_t i = 0; i < count; ++i)
    pictures.emplace_back(width, 1, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * 3, level));
  return pictures;
}

void set_pixel(picture<3>& p, int x, std::uint8_t level) {
  std::vector<std::uint8_t> bytes(p.data(), p.data() + static_cast<std::size_t>(p.width()) * p.height() * 3);
  for (int c = 0; c < 3; ++c) bytes[static_cast<std::size_t>(x) * 3 + c] = level;
  p = picture<3>(p.width(), p.height(), std::move(bytes));
}

TEST(structured_light_slices, the_decode_reads_the_code_bits_of_both_axes_and_skips_extra_frames) {
  struct row {
    binary_code code;
    std::size_t slices;
    int first_y_source;
  };
  const row rows[] = {
      {make_code(1024, binary_code::gaussian_grid, 0), 20, 10},
      {make_code(1024, binary_code::gray_inverted, 0), 40, 20},
      {make_code(1024, binary_code::stripe_edges, 0), 20, 11},     // the edge frame ends each axis
      {make_code(256, binary_code::sliding_pattern, 1024), 16, 16},  // 8 slides follow the 8 x bits
      {make_code(1024, binary_code::plain_stripes, 0), 20, 10},
  };
  for (const row& r : rows) {
    const std::vector<int> sources = detail::slice_pictures(r.code);
    ASSERT_EQ(sources.size(), r.slices) << "mode " << r.code.pattern_mode_;
    const std::size_t half = r.slices / 2;
    for (std::size_t i = 0; i < half; ++i) {
      EXPECT_EQ(sources[i], static_cast<int>(i));
      EXPECT_EQ(sources[half + i], r.first_y_source + static_cast<int>(i)) << "mode " << r.code.pattern_mode_;
    }
    EXPECT_EQ(detail::pictures_read_by_decode(r.code), static_cast<std::size_t>(r.code.get_total_frame_count()) + 2);
  }
}

// Tiles cover the pictures within the GL's limits and a tile's pixel
// budget, as even as they come, none empty, each side that takes more than
// one tile in multiples of 32 pixels (where the limit holds 32); a code
// deeper than the GL's 3D textures has none.
// The paired bits' bound of 2 output pixels in positions: 2 where a position
// is a pixel (a code of as many positions as the output's pixels, or more),
// less where the code is stretched over a larger output, by the output's
// size or, where the parameters give none, the code's total resolution.
TEST(structured_light_slices, the_paired_bound_counts_two_output_pixels_in_positions) {
  struct row {
    std::int32_t positions, total_resolution, output_width, output_height;
    float x, y;
  };
  const row rows[] = {
      {2048, 2048, 1920, 1080, 2.0f, 2.0f},  // the engine's code of a 1920 x 1080 output
      {512, 512, 0, 0, 2.0f, 2.0f},          // no output given: the code's own extent
      {512, 512, 1920, 1080, 2.0f * 512 / 1920, 2.0f * 512 / 1080},
      {512, 1024, 0, 0, 1.0f, 1.0f},
      {512, 512, 512, 256, 2.0f, 2.0f},
      {0, 0, 1920, 1080, 2.0f, 2.0f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.positions << " positions over " << r.output_width << " x "
                                      << r.output_height << ", total resolution " << r.total_resolution);
    binary_code code = make_code(std::max(r.positions, 1), binary_code::gray_inverted, r.total_resolution);
    code.resolution_ = r.positions;
    decode_parameters parameters;
    parameters.output_width = r.output_width;
    parameters.output_height = r.output_height;
    const std::array<float, 2> reach = detail::position_reach(parameters, code);
    EXPECT_FLOAT_EQ(reach[0], r.x);
    EXPECT_FLOAT_EQ(reach[1], r.y);
  }
}

TEST(structured_light_tiles, plans_cover_the_pictures_within_the_limits) {
  struct row {
    int width, height, texels;
    detail::decode_limits limits;
    detail::tile_plan plan;
  };
  const row rows[] = {
      {1280, 1024, 5, {2048, 16384, 16384}, {1, 1, 1280, 1024}},
      {2100, 3, 5, {2048, 16384, 16384}, {2, 1, 1056, 3}},
      {2, 2100, 5, {2048, 16384, 16384}, {1, 2, 2, 1056}},
      // Two tiles across fit the 3D textures, four the budget of 2^21 pixels.
      {2448, 2048, 5, {2048, 16384, 16384}, {2, 2, 1248, 1024}},
      // A limit that is no multiple of 32 holds tiles of the multiple below it.
      {3000, 40, 5, {1000, 16384, 16384}, {4, 1, 768, 40}},
      {1280, 1024, 5, {1000, 16384, 16384}, {2, 2, 640, 512}},
      {96, 40, 5, {16384, 80, 36}, {2, 2, 64, 32}},
      // The render target's limits count too; below 32 they are the tiles.
      {5, 3, 1, {8, 2, 2}, {3, 2, 2, 2}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.width << " x " << r.height);
    detail::tile_plan plan;
    std::string why;
    ASSERT_TRUE(detail::plan_tiles(r.width, r.height, r.texels, r.limits, plan, why)) << why;
    EXPECT_EQ(plan.columns, r.plan.columns);
    EXPECT_EQ(plan.rows, r.plan.rows);
    EXPECT_EQ(plan.width, r.plan.width);
    EXPECT_EQ(plan.height, r.plan.height);
    EXPECT_LT((plan.columns - 1) * plan.width, r.width);
    EXPECT_LT((plan.rows - 1) * plan.height, r.height);
    if (r.limits.target_width >= 32 && r.limits.target_height >= 32) {
      EXPECT_TRUE(plan.columns == 1 || plan.width % 32 == 0) << plan.width;
      EXPECT_TRUE(plan.rows == 1 || plan.height % 32 == 0) << plan.height;
    }
  }
  detail::tile_plan plan;
  std::string why;
  EXPECT_FALSE(detail::plan_tiles(64, 64, 17, {16, 16384, 16384}, plan, why));
  EXPECT_NE(why.find("17 deep"), std::string::npos) << why;
}

class structured_light_decode : public gl::test::texture_test {};

TEST_F(structured_light_decode, positions_read_from_hand_made_pictures) {
  // 16 positions, mode 4: 8 code pictures, white at 8, black at 9.
  const binary_code code = make_code(16, binary_code::plain_stripes, 16);
  struct pixel {
    int column, row;             // code positions shown to the pixel
    std::uint8_t white, black;   // its white and black levels
    float x, y, invalid;         // the decode
  };
  const pixel pixels[] = {
      {0, 0, 200, 10, 0.5f / 16, 0.5f / 16, 0},
      {15, 15, 200, 10, 15.5f / 16, 15.5f / 16, 0},
      {6, 11, 200, 10, 6.5f / 16, 11.5f / 16, 0},
      {6, 11, 100, 80, 0, 0, 1},    // 20 / 255 apart: below the 10 % light separation
      {6, 11, 120, 90, 6.5f / 16, 11.5f / 16, 0},  // 30 / 255 apart
  };
  const int width = static_cast<int>(std::size(pixels));
  std::vector<picture<3>> pictures = flat_pictures(10, width, 0);
  for (int p = 0; p < width; ++p) {
    const pixel& px = pixels[p];
    for (int k = 0; k < 4; ++k) {
      set_pixel(pictures[static_cast<std::size_t>(k)], p, gray_bit_set(k, px.column) ? px.white : px.black);
      set_pixel(pictures[static_cast<std::size_t>(4 + k)], p, gray_bit_set(k, px.row) ? px.white : px.black);
    }
    set_pixel(pictures[8], p, px.white);
    set_pixel(pictures[9], p, px.black);
  }
  const decoded_image image = decode_structured_light({}, pictures, code);
  ASSERT_EQ(image.width, width);
  ASSERT_EQ(image.height, 1);
  ASSERT_EQ(image.data.size(), static_cast<std::size_t>(width) * 3);
  for (int p = 0; p < width; ++p) {
    EXPECT_FLOAT_EQ(image.get_x(p, 0), pixels[p].x) << "pixel " << p;
    EXPECT_FLOAT_EQ(image.get_y(p, 0), pixels[p].y) << "pixel " << p;
    EXPECT_EQ(image.get_invalid(p, 0), pixels[p].invalid) << "pixel " << p;
  }
  // A light separation of 5 % accepts the dim pixel.
  EXPECT_EQ(decode_structured_light({5}, pictures, code).get_invalid(3, 0), 0.0f);
}

// The program is compiled once for the context and a size's target made
// once: a second decode of either size compiles nothing and gives the same
// result, a decode of another size in between changes nothing.
TEST_F(structured_light_decode, the_program_is_compiled_once_and_kept_for_every_size) {
  const binary_code code = make_code(16, binary_code::plain_stripes, 16);
  const auto pictures_of = [](int width) {
    std::vector<picture<3>> pictures = flat_pictures(10, width, 0);
    for (int p = 0; p < width; ++p) {
      const int column = p % 16, row = (3 * p) % 16;
      for (int k = 0; k < 4; ++k) {
        set_pixel(pictures[static_cast<std::size_t>(k)], p, gray_bit_set(k, column) ? 200 : 10);
        set_pixel(pictures[static_cast<std::size_t>(4 + k)], p, gray_bit_set(k, row) ? 200 : 10);
      }
      set_pixel(pictures[8], p, 200);
      set_pixel(pictures[9], p, 10);
    }
    return pictures;
  };
  const std::vector<picture<3>> small = pictures_of(5), large = pictures_of(9);
  const decoded_image first = decode_structured_light({}, small, code);
  ASSERT_FALSE(first.empty());
  const std::uint64_t loads = structured_light_decode_program_loads();
  ASSERT_GE(loads, 1u);
  const decoded_image other = decode_structured_light({}, large, code);
  const decoded_image again = decode_structured_light({}, small, code);
  const decoded_image other_again = decode_structured_light({}, large, code);
  EXPECT_EQ(structured_light_decode_program_loads(), loads) << "compiled once";
  EXPECT_EQ(again.data, first.data);
  EXPECT_EQ(other_again.data, other.data);
  ASSERT_EQ(other.width, 9);
  for (int p = 0; p < 9; ++p) {
    EXPECT_FLOAT_EQ(other.get_x(p, 0), (p % 16 + 0.5f) / 16) << p;
    EXPECT_FLOAT_EQ(other.get_y(p, 0), ((3 * p) % 16 + 0.5f) / 16) << p;
  }
}

TEST_F(structured_light_decode, paired_bits_need_contrast_in_the_coarse_pairs_only) {
  // 64 positions in mode 2: 6 bits, 24 pictures of pairs; bits 4 and 5 are coarse (2b > 6).
  const binary_code code = make_code(64, binary_code::gray_inverted, 64);
  const int column = 38;
  const int row = 22;
  ASSERT_FALSE(gray_bit_set(1, column));
  ASSERT_FALSE(gray_bit_set(3, column));
  // A bit is its pair's sign, even without contrast. A pair within the
  // pictures' noise (a level here) may be either way: the pixel is kept
  // where a place lies within 2 positions of every cell those leave open,
  // edge to edge, and given that place: the named position's middle where
  // the other lies beside it (bit 1: 37 and 38), else the middle of the
  // cells from the least to the greatest (bits 0 and 1: 36 to 39, 38; bit
  // 3: 38 or 41, 40). It is left out past that (bits 1 and 3: 37 to 41),
  // and where two such pairs both show no contrast at all (their signs tell
  // nothing).
  struct pixel {
    int flat_pair;   // this x pair shows no contrast (-1: none)
    int also_flat;   // and this one (-1: none)
    int difference;  // the flat pairs' pictures differ by this (negative: the wrong way)
    float invalid;
    float x;         // the decoded x, in positions
  };
  const pixel pixels[] = {{-1, -1, 0, 0, 38.5f}, {1, -1, 0, 0, 38.5f}, {1, -1, -1, 0, 37.5f}, {0, 1, 1, 0, 38.0f},
                          {0, 1, 0, 1, 0.0f},    {3, -1, 0, 0, 40.0f}, {1, 3, 0, 1, 0.0f},   {4, -1, 0, 1, 0.0f},
                          {5, -1, 0, 1, 0.0f}};
  const int width = static_cast<int>(std::size(pixels));
  std::vector<picture<3>> pictures = flat_pictures(26, width, 0);
  for (int p = 0; p < width; ++p)
    for (int b = 0; b < 6; ++b) {
      const bool x_on = gray_bit_set(b, column);
      const bool y_on = gray_bit_set(b, row);
      const bool flat = pixels[p].flat_pair == b || pixels[p].also_flat == b;
      const int flat_on = 100 + (x_on ? pixels[p].difference : 0);
      const int flat_off = 100 + (x_on ? 0 : pixels[p].difference);
      set_pixel(pictures[static_cast<std::size_t>(2 * b)], p, static_cast<std::uint8_t>(flat ? flat_on : x_on ? 200 : 20));
      set_pixel(pictures[static_cast<std::size_t>(2 * b + 1)], p,
                static_cast<std::uint8_t>(flat ? flat_off : x_on ? 20 : 200));
      set_pixel(pictures[static_cast<std::size_t>(12 + 2 * b)], p, y_on ? 200 : 20);
      set_pixel(pictures[static_cast<std::size_t>(12 + 2 * b + 1)], p, y_on ? 20 : 200);
    }
  const decoded_image image = decode_structured_light({}, pictures, code);
  ASSERT_EQ(image.width, width);
  for (int p = 0; p < width; ++p) {
    SCOPED_TRACE(::testing::Message() << "flat pairs " << pixels[p].flat_pair << ", " << pixels[p].also_flat);
    EXPECT_EQ(image.get_invalid(p, 0), pixels[p].invalid);
    if (pixels[p].invalid != 0) continue;
    EXPECT_FLOAT_EQ(image.get_x(p, 0), pixels[p].x / 64);
    EXPECT_FLOAT_EQ(image.get_y(p, 0), (row + 0.5f) / 64);
  }
}

TEST_F(structured_light_decode, camera_pictures_decode_within_one_code_cell_of_the_truth) {
  const structured_light_scene scene;
  struct row {
    binary_code code;
  };
  const row rows[] = {{make_code(16, binary_code::gaussian_grid, 64)},
                      {make_code(16, binary_code::sliding_pattern, 64)},
                      {make_code(16, binary_code::plain_stripes, 64)},
                      {make_code(64, binary_code::gray_inverted, 64)}};
  for (const row& r : rows) {
    const std::vector<picture<3>> pictures = scene.pictures(r.code);
    const decoded_image image = decode_structured_light({}, pictures, r.code);
    ASSERT_EQ(image.width, scene.camera_size);
    ASSERT_EQ(image.height, scene.camera_size);
    const double cell = 1.0 / r.code.resolution_;
    const bool paired = r.code.pattern_mode_ == binary_code::gray_inverted;
    int lit = 0;
    int undecoded = 0;
    int wrong = 0;
    int dark_decoded = 0;
    for (int y = 0; y < scene.camera_size; ++y)
      for (int x = 0; x < scene.camera_size; ++x) {
        const bool invalid = image.get_invalid(x, y) != 0;
        if (!scene.sees_projector(x, y, -1.5)) {
          if (!invalid || image.get_x(x, y) != 0 || image.get_y(x, y) != 0) ++dark_decoded;
          continue;
        }
        if (!scene.sees_projector(x, y, 1)) continue;
        ++lit;
        const auto [u, v] = scene.projector_point(x, y);
        if (invalid) {
          // Paired bits refuse a pixel that straddles an edge of the coarse
          // stripes (16 projector pixels wide here): its pair shows no contrast.
          const auto on_coarse_edge = [](double p) { return std::abs(p - 16 * std::round(p / 16)) < 0.75; };
          if (!paired || !(on_coarse_edge(u) || on_coarse_edge(v))) ++undecoded;
          continue;
        }
        if (std::abs(image.get_x(x, y) - u / scene.projector_size) > cell ||
            std::abs(image.get_y(x, y) - v / scene.projector_size) > cell)
          ++wrong;
      }
    const std::string label = "mode " + std::to_string(r.code.pattern_mode_);
    EXPECT_GT(lit, 4000) << label;
    EXPECT_EQ(undecoded, 0) << label;
    EXPECT_EQ(wrong, 0) << label;
    EXPECT_EQ(dark_decoded, 0) << label << ": pixels outside the projector read (0, 0, 1)";
  }
}

// A camera as real ones are (its footprint, a lens blur, a vignette, noise)
// before a 128 x 96 projector's code, clear and dim: each bit is its pair's
// sign, so the decode places the pixel in the position the signs name
// wherever both keep it (at least as exact as the signs alone), keeps nearly every pixel
// the signs keep, and puts each one it keeps within 2 projector pixels of
// where the camera looks.
TEST_F(structured_light_decode, paired_bits_keep_the_sign_and_every_kept_pixel_within_2_pixels) {
  struct row {
    const char* what;
    double blur, noise, black, white;
  };
  const row rows[] = {{"clear", 0.6, 3, 30, 210}, {"dim", 1.2, 6, 20, 120}};
  const binary_code code = make_code(128, binary_code::gray_inverted, 128);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    gray_code_camera camera;
    camera.camera_width = 160;
    camera.camera_height = 128;
    camera.projector_width = 128;
    camera.projector_height = 96;
    camera.blur = r.blur;
    camera.noise = r.noise;
    camera.black = r.black;
    camera.white = r.white;
    const std::vector<picture<3>> pictures = camera.pictures(code);
    const decoded_image image = decode_structured_light({}, pictures, code);
    ASSERT_EQ(image.width, camera.camera_width);
    ASSERT_EQ(image.height, camera.camera_height);
    const camera_positions truth = camera.truth();
    const camera_positions signs = structured_light_test::sign_only_decode(pictures, code);
    int kept = 0, signs_kept = 0, both = 0, exact = 0, signs_exact = 0, off = 0;
    double worst = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * image.width + x;
        const bool ours = image.get_invalid(x, y) == 0;
        const bool theirs = signs.column[i] >= 0;
        signs_kept += theirs ? 1 : 0;
        if (!ours) continue;
        ++kept;
        const double column = image.get_x(x, y) * code.resolution_;
        const double row_at = image.get_y(x, y) * code.resolution_;
        double u = 0, v = 0;
        camera.projector_point(x + 0.5, y + 0.5, u, v);
        const double error = std::max(std::abs(column - u), std::abs(row_at - v));
        worst = std::max(worst, error);
        off += error > 2 ? 1 : 0;
        if (!theirs) continue;
        ++both;
        // Exactly right: in the position the camera's centre looks at (on
        // its edge where the place is the middle of the cells left open).
        const auto exactly = [&](double c, double r) {
          return std::abs(c - 0.5 - truth.column[i]) <= 0.5 && std::abs(r - 0.5 - truth.row[i]) <= 0.5;
        };
        exact += exactly(column, row_at) ? 1 : 0;
        signs_exact += exactly(signs.column[i] + 0.5, signs.row[i] + 0.5) ? 1 : 0;
      }
    EXPECT_EQ(off, 0) << "kept pixels more than 2 projector pixels off (the worst " << worst << ")";
    EXPECT_GE(exact, signs_exact) << "exactly right of the " << both << " pixels both keep";
    // Left out only where a pair within the noise leaves a position more than
    // 2 away open: a few in a hundred of the dim row's pixels.
    EXPECT_GE(kept, 0.95 * signs_kept) << kept << " pixels kept, the signs alone keep " << signs_kept;
    EXPECT_GT(kept, image.width * image.height / 2);
  }
}

// A camera of 96 x 40 that sees the projector's 96 x 180 rows some 4.6
// times as coarsely as its columns, under bands and a drifting exposure.
gray_code_camera rows_seen_coarsely(double bands, double drift) {
  gray_code_camera camera;
  camera.camera_width = 96;
  camera.camera_height = 40;
  camera.projector_width = 96;
  camera.projector_height = 180;
  camera.column_samples = 45;
  camera.blur = 0.7;
  camera.noise = 2;
  camera.black = 20;
  camera.white = 150;
  camera.bands = bands;
  camera.drift = drift;
  return camera;
}

// A camera that sees the projector's rows some 4.6 times as coarsely as its
// columns (as one at a slant to the surface does): the finest rows' stripes
// are finer than its pixels and lens, each pair's two pictures alike but
// for the light each took, and the sign of their difference is that light's
// change or the noise, not the position. Under a steady light, and under a
// rolling shutter's bands and an exposure that drifts from picture to
// picture, every pixel the decode keeps lies within 2 projector pixels of
// where it looks, and it keeps most of those that see the code (the middle
// of the rows it cannot tell apart).
TEST_F(structured_light_decode, rows_seen_coarsely_under_a_changing_light_decode_within_2_pixels) {
  struct row {
    const char* what;
    double bands, drift;
  };
  const row rows[] = {{"steady light", 0, 0},
                      {"bands of 10 %", 0.10, 0},
                      {"bands of 5 % and an exposure drifting by 8 %", 0.05, 0.08}};
  const binary_code code = make_code(512, binary_code::gray_inverted, 512);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    gray_code_camera camera = rows_seen_coarsely(r.bands, r.drift);
    const std::vector<picture<3>> pictures = camera.pictures(code);
    const decoded_image image = decode_structured_light({}, pictures, code);
    ASSERT_EQ(image.width, camera.camera_width);
    ASSERT_EQ(image.height, camera.camera_height);
    // The pixels whose footprint and blur lie on the projector and in the
    // picture whole (the blur repeats the picture's edge), 6 rows of the
    // projector in from its top and bottom.
    const gray_code_placement p = place_gray_code(camera, image, code, 3, 3, 6);
    EXPECT_EQ(p.off, 0) << p.off << " kept pixels more than 2 projector pixels off (the worst " << p.worst << ")";
    EXPECT_GT(p.kept, p.seen / 2) << p.kept << " of the " << p.seen << " pixels that see the code kept";
  }
}

// A code of 128 positions stretched over an output of 384 x 288 pixels (a
// position 3 of them along x, 2.25 along y) seen by a camera of 160 x 128
// (2.4 x 2.25 output pixels a camera pixel, noisy), through a lens that
// blurs a little or more: the bound of 2 counts the output's pixels, so a
// pixel whose finest pair may go either way (the place its signs name lies
// 1.5 positions, 3.4 to 4.5 pixels, from the far edge of the cell beside
// it) is left out, and every pixel kept lies within 2 output pixels of
// where the camera looks. Counted in positions, the more blurred camera
// kept pixels 3.3 output pixels off.
TEST_F(structured_light_decode, a_code_stretched_over_a_larger_output_keeps_pixels_within_2_output_pixels) {
  struct row {
    double blur;
    double least_kept;  // of the pixels that see the code
  };
  const row rows[] = {{0.8, 0.6}, {1.2, 0.15}};
  const binary_code code = make_code(128, binary_code::gray_inverted, 128);
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "blur " << r.blur);
    gray_code_camera camera;
    camera.camera_width = 160;
    camera.camera_height = 128;
    camera.projector_width = 384;
    camera.projector_height = 288;
    camera.blur = r.blur;
    camera.noise = 3;
    camera.black = 20;
    camera.white = 160;
    decode_parameters parameters;
    parameters.output_width = camera.projector_width;
    parameters.output_height = camera.projector_height;
    const decoded_image image = decode_structured_light(parameters, camera.pictures(code), code);
    ASSERT_EQ(image.width, camera.camera_width);
    ASSERT_EQ(image.height, camera.camera_height);
    // The pixels that see the projector whole, with their blur: 4 camera
    // pixels in from the picture's edges, 12 output pixels from the output's.
    const gray_code_placement p = place_gray_code(camera, image, code, 4, 12, 12);
    EXPECT_EQ(p.off, 0) << p.off << " of " << p.kept << " kept pixels more than 2 output pixels off (the worst "
                        << p.worst << ")";
    EXPECT_GE(p.kept, r.least_kept * p.seen) << p.kept << " of the " << p.seen << " pixels that see the code kept";
  }
}

// Pictures wider, or taller, than the GL's 3D textures (and so than one
// pass can take) decode in tiles that fit, each pixel as a small picture
// decodes it; the size fits beforehand, a picture without pixels does not.
TEST_F(structured_light_decode, pictures_beyond_the_gl_limits_decode_in_tiles) {
  GLint most = 0;
  glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &most);
  ASSERT_GT(most, 0);
  const binary_code code = make_code(16, binary_code::gray_inverted, 16);
  const auto column_of = [](int x, int y) { return (x * 7 + y) % 16; };
  const auto row_of = [](int x, int y) { return (x + 3 * y) % 16; };
  struct size {
    int width, height;
  };
  for (const size s : {size{most + 52, 3}, size{2, most + 52}}) {
    SCOPED_TRACE(::testing::Message() << s.width << " x " << s.height);
    std::string why;
    EXPECT_TRUE(structured_light_decode_fits(s.width, s.height, code, &why)) << why;
    const std::size_t pixels = static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height);
    std::vector<picture<3>> pictures;
    for (int f = 0; f < code.get_total_frame_count() + 2; ++f) {
      std::vector<std::uint8_t> bytes(pixels * 3);
      for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
          const bool along_rows = f >= 8;
          const int position = along_rows ? row_of(x, y) : column_of(x, y);
          const bool lit = f >= 16 ? f == 16 : gray_bit_set((f % 8) / 2, position) != (f % 2 == 1);
          for (int c = 0; c < 3; ++c) bytes[(static_cast<std::size_t>(y) * s.width + x) * 3 + c] = lit ? 200 : 20;
        }
      pictures.emplace_back(s.width, s.height, std::move(bytes));
    }
    const test::log_capture log;
    const decoded_image image = decode_structured_light({}, pictures, code);
    EXPECT_TRUE(log.messages().empty());
    ASSERT_EQ(image.width, s.width);
    ASSERT_EQ(image.height, s.height);
    int wrong = 0;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x)
        if (image.get_invalid(x, y) != 0 || image.get_x(x, y) != (column_of(x, y) + 0.5f) / 16 ||
            image.get_y(x, y) != (row_of(x, y) + 0.5f) / 16)
          ++wrong;
    EXPECT_EQ(wrong, 0) << "of " << pixels << " pixels";
  }
  std::string why;
  EXPECT_FALSE(structured_light_decode_fits(0, 8, code, &why));
  EXPECT_NE(why.find("0 x 8"), std::string::npos) << why;
}

// A camera that sees the projector's rows coarsely (its finest rows'
// stripes unresolved in parts of its view) under a rolling shutter's bands
// and a drifting exposure: tiles of the GL's limits narrowed across, down,
// or both give what one pass over the whole pictures gives, pixel for
// pixel, the parts whose stripes it does not resolve judged alike.
TEST_F(structured_light_decode, tiled_decodes_give_the_untiled_result) {
  const binary_code code = make_code(512, binary_code::gray_inverted, 512);
  const gray_code_camera camera = rows_seen_coarsely(0.05, 0.08);
  const std::vector<picture<3>> pictures = camera.pictures(code);
  const decoded_image whole = decode_structured_light({}, pictures, code);
  ASSERT_EQ(whole.width, camera.camera_width);
  ASSERT_EQ(whole.height, camera.camera_height);
  const detail::decode_limits limits[] = {{56, 0, 0}, {0, 80, 0}, {0, 0, 36}, {0, 50, 36}, {40, 0, 0}};
  for (const detail::decode_limits& most : limits) {
    SCOPED_TRACE(::testing::Message() << "limits " << most.volume_side << ", " << most.target_width << " x "
                                      << most.target_height);
    const test::log_capture log;
    const decoded_image tiled = detail::decode_structured_light_within(most, {}, pictures, code);
    EXPECT_TRUE(log.messages().empty());
    ASSERT_EQ(tiled.width, whole.width);
    ASSERT_EQ(tiled.height, whole.height);
    int differ = 0, first_x = -1, first_y = -1;
    for (int y = 0; y < whole.height; ++y)
      for (int x = 0; x < whole.width; ++x)
        if (tiled.get_x(x, y) != whole.get_x(x, y) || tiled.get_y(x, y) != whole.get_y(x, y) ||
            tiled.get_invalid(x, y) != whole.get_invalid(x, y)) {
          if (differ++ == 0) first_x = x, first_y = y;
        }
    EXPECT_EQ(differ, 0) << "pixels decoded otherwise than in one pass, the first at (" << first_x << ", "
                         << first_y << ")";
  }
}

// A GL error other code left pending is reported (a WARNING on channel
// "gl" naming it) and not taken for the decode's own: the decode, and its
// check, go on whole. The decode leaves no error of its own behind.
TEST_F(structured_light_decode, gl_errors_pending_before_the_decode_are_reported_not_taken_as_its_own) {
  const binary_code code = make_code(16, binary_code::plain_stripes, 16);
  std::vector<picture<3>> pictures = flat_pictures(10, 3, 10);
  for (int p = 0; p < 3; ++p) set_pixel(pictures[8], p, 200);
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  {
    const test::log_capture log;
    glBindTexture(0, 0);  // GL_INVALID_ENUM, another code's
    const decoded_image image = decode_structured_light({}, pictures, code);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(log.count(WARNING, "GL error 0x500 was pending before the structured-light decode"), 1)
        << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(WARNING, "nothing decoded"), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  {
    const test::log_capture log;
    glBindTexture(0, 0);
    std::string why;
    EXPECT_TRUE(structured_light_decode_fits(3, 1, code, &why)) << why;
    EXPECT_EQ(log.count(WARNING, "GL error 0x500 was pending before the structured-light decode's check"), 1)
        << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

// Without a hold a decode keeps no target nor values' texture once it
// returns (the program stays compiled). A hold keeps them from one decode
// to the next, the results alike, and as the last hold goes they go: then
// where their context is current, else at the decode's next call in it.
TEST_F(structured_light_decode, a_hold_keeps_the_targets_between_decodes_and_the_last_to_go_releases_them) {
  const binary_code code = make_code(16, binary_code::gray_inverted, 16);
  gray_code_camera camera;
  camera.camera_width = 24;
  camera.camera_height = 16;
  camera.projector_width = 16;
  camera.projector_height = 16;
  const std::vector<picture<3>> pictures = camera.pictures(code);
  const decoded_image unheld = decode_structured_light({}, pictures, code);
  ASSERT_FALSE(unheld.empty());
  EXPECT_EQ(structured_light_decode_kept_bytes(), 0);
  const std::uint64_t loads = structured_light_decode_program_loads();
  // The values (four 16-bit a texel) and the floats of every pixel.
  const std::int64_t pixels = camera.camera_width * camera.camera_height;
  const std::int64_t values_bytes = pixels * 8 * detail::decode_value_slices(code);
  std::int64_t held_bytes = 0;
  {
    const structured_light_decode_hold outer;
    {
      const structured_light_decode_hold inner;
      EXPECT_EQ(decode_structured_light({}, pictures, code).data, unheld.data);
      held_bytes = structured_light_decode_kept_bytes();
      EXPECT_GE(held_bytes, values_bytes + pixels * 12);
      EXPECT_LE(held_bytes, values_bytes + pixels * 16);
    }
    EXPECT_EQ(structured_light_decode_kept_bytes(), held_bytes) << "the outer hold keeps them";
    EXPECT_EQ(decode_structured_light({}, pictures, code).data, unheld.data);
    EXPECT_EQ(structured_light_decode_kept_bytes(), held_bytes) << "the next decode reuses them";
  }
  EXPECT_EQ(structured_light_decode_kept_bytes(), 0);
  EXPECT_EQ(structured_light_decode_program_loads(), loads) << "the program stays";

  // The last hold goes while no context is current: the next call in theirs
  // releases them first (under a new hold, the check then makes the target
  // again, the values' texture only at a decode).
  auto hold = std::make_unique<structured_light_decode_hold>();
  ASSERT_FALSE(decode_structured_light({}, pictures, code).empty());
  ASSERT_EQ(structured_light_decode_kept_bytes(), held_bytes);
  ASSERT_TRUE(window->get_context()->release_current());
  hold.reset();
  ASSERT_TRUE(window->get_context()->make_current());
  EXPECT_EQ(structured_light_decode_kept_bytes(), held_bytes);
  const structured_light_decode_hold next;
  std::string why;
  EXPECT_TRUE(structured_light_decode_fits(camera.camera_width, camera.camera_height, code, &why)) << why;
  EXPECT_EQ(structured_light_decode_kept_bytes(), held_bytes - values_bytes);
}

TEST_F(structured_light_decode, lists_that_lack_a_picture_give_an_empty_image_and_one_warning) {
  const binary_code code = make_code(16, binary_code::plain_stripes, 16);
  EXPECT_TRUE(decode_structured_light({}, {}, code).empty());
  EXPECT_TRUE(decode_structured_light({}, {}, code).data.empty());

  const std::vector<picture<3>> whole = flat_pictures(10, 4, 50);
  struct row {
    std::string what;
    std::vector<picture<3>> pictures;
    std::string named;
  };
  std::vector<row> rows;
  rows.push_back({"short list", std::vector<picture<3>>(whole.begin(), whole.begin() + 9), "picture 9"});
  rows.push_back({"missing dump", whole, "picture 5"});
  rows.back().pictures[5] = picture<3>();
  rows.push_back({"other size", whole, "picture 8"});
  rows.back().pictures[8] = flat_pictures(1, 3, 50).front();
  for (const row& r : rows) {
    const test::log_capture log;
    const decoded_image image = decode_structured_light({}, r.pictures, code);
    EXPECT_TRUE(image.empty()) << r.what;
    EXPECT_TRUE(image.data.empty()) << r.what;
    const auto warnings = log.messages();
    ASSERT_EQ(warnings.size(), 1u) << r.what;
    EXPECT_EQ(warnings.front().level, WARNING) << r.what;
    EXPECT_EQ(warnings.front().channel, "global.SLAC") << r.what;
    EXPECT_NE(warnings.front().text.find(r.named), std::string::npos) << r.what << ": " << warnings.front().text;
  }
}

}  // namespace
}  // namespace oxel::calibration
