// Tiled VC4 clips made at test time. The files are sparse: their full size
// is set, and only the tiles a case reads are written.
#include "oxel/video/vc4_media_file_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/media/player_impl.h"
#include "oxel/media/tables/media_extensions.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/video/decoding_shader_sources.h"
#include "oxel/video/yuv_hw_converter.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_folder.h"

namespace oxel::media {
namespace {

using video::vc4_parameters;

// Byte k (0..2) of source pixel (x, y) of level l: distinct across tiles.
std::uint8_t source_byte(int l, int x, int y, int k) {
  // The terms in l set the levels apart in bytes 0 and 2; byte 1 is the same in each level. Bytes
  // 0 and 2 repeat every 256 pixels, so between neighbouring 512-pixel tiles it is byte 1 that
  // differs: 512 pixels further in x add 2560 >> 2 = 640, a shift of 128 after the mask. The YUV
  // layouts use byte 0 as luma, 1 as Cb and 2 as Cr.
  switch (k) {
    case 0: return static_cast<std::uint8_t>((x + 3 * y + 40 * l) & 255);
    case 1: return static_cast<std::uint8_t>(((x * 5 + y) >> 2) & 255);
    default: return static_cast<std::uint8_t>(((x ^ y) + 17 * l) & 255);
  }
}

// Builds the header of a square clip whose sides halve per level: side 4096 with 3 levels gives
// 4096, 2048 and 1024. Padded and visible sizes are equal, so side has to be a multiple of tile.
vc4_parameters make_parameters(int format, int side, int tile, int levels, std::uint64_t frames) {
  vc4_parameters p;
  p.first_word = 1;
  p.tile_size = static_cast<std::uint32_t>(tile);
  p.level_count = static_cast<std::uint32_t>(levels);
  p.pixel_format = static_cast<std::uint32_t>(format);
  p.bits_per_pixel = static_cast<std::uint32_t>(get_bits_per_pixel(format));
  for (int l = 0; l < levels; ++l) {
    // No level gets smaller than one tile: side 512 with tile 512 stays 512 at level 1 instead of
    // dropping to 256.
    const auto s = static_cast<std::uint32_t>(std::max(side >> l, tile));
    p.width[static_cast<std::size_t>(l)] = p.height[static_cast<std::size_t>(l)] = s;
    p.padded_width[static_cast<std::size_t>(l)] = p.padded_height[static_cast<std::size_t>(l)] = s;
    // Summed after the sizes of level l are set, because the level's byte count depends on them.
    // write_clip uses the total as the distance between frames.
    p.frame_bytes += p.level_bytes(l);
  }
  p.frame_rate_milli = 25000;
  p.frame_count = frames;
  return p;
}

// The bytes of tile (column, row) of level l, in the layout of the format.
std::vector<std::uint8_t> tile_bytes(const vc4_parameters& p, int l, int column, int row) {
  const int t = static_cast<int>(p.tile_size);
  // The loops below fill this buffer without a bounds check, so each layout must write exactly
  // bits_per_pixel / 8 bytes per pixel: 3 for format 9, 2 for formats 3 and 16.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(t) * t * p.bits_per_pixel / 8);
  std::size_t i = 0;
  const int x0 = column * t, y0 = row * t;
  switch (p.pixel_format) {
    case 9:
      for (int y = 0; y < t; ++y)
        for (int x = 0; x < t; ++x)
          for (int k = 0; k < 3; ++k) out[i++] = source_byte(l, x0 + x, y0 + y, k);
      break;
    case 3:  // rows from the last one; U Y0 V Y1
      for (int stored = 0; stored < t; ++stored) {
        // Only the rows inside a tile are flipped, not the order of the tiles. With 512-pixel
        // tiles, tile row 4 starts at y0 = 2048 and its first stored row is source row 2559.
        const int y = y0 + t - 1 - stored;
        for (int x = 0; x < t; x += 2) {
          // Both chroma bytes come from the even pixel of the pair; the odd one adds only its
          // luma. expected_pixel repeats this choice with its pair variable.
          out[i++] = source_byte(l, x0 + x, y, 1);
          out[i++] = source_byte(l, x0 + x, y, 0);
          out[i++] = source_byte(l, x0 + x, y, 2);
          out[i++] = source_byte(l, x0 + x + 1, y, 0);
        }
      }
      break;
    default:  // 16: groups of 2 x 2: four lumas, Cb, Cr, alpha, unused
      for (int gy = 0; gy < t; gy += 2)
        for (int gx = 0; gx < t; gx += 2) {
          out[i++] = source_byte(l, x0 + gx, y0 + gy, 0);
          out[i++] = source_byte(l, x0 + gx + 1, y0 + gy, 0);
          out[i++] = source_byte(l, x0 + gx, y0 + gy + 1, 0);
          out[i++] = source_byte(l, x0 + gx + 1, y0 + gy + 1, 0);
          // One chroma sample, from the top left pixel, serves all four pixels of the group.
          out[i++] = source_byte(l, x0 + gx, y0 + gy, 1);
          out[i++] = source_byte(l, x0 + gx, y0 + gy, 2);
          // Alpha depends on the place within the tile, not in the picture, so it repeats in each
          // tile. The group at (2, 4) holds 6.
          out[i++] = static_cast<std::uint8_t>((gx + gy) & 255);
          out[i++] = 0;
        }
      break;
  }
  return out;
}

// The expected RGBA of texture pixel (x, y) of level l, the region starting
// at source pixel (ox, oy).
std::array<double, 4> expected_pixel(const vc4_parameters& p, int l, int x, int y) {
  // x and y are source coordinates here: expect_region has already added the origin of the region.
  const auto b = [&](int xx, int yy, int k) { return source_byte(l, xx, yy, k) / 255.0; };
  // BT.601 conversion from video range. Luma byte 235 with neutral chroma gives 1.164 * (0.9216 -
  // 0.0625), about 1.0. Results can leave 0 to 1, and expect_region clamps them.
  const auto yuv = [](double luma, double cb, double cr) {
    luma -= 16.0 / 256.0;
    cb -= 0.5;
    cr -= 0.5;
    return std::array<double, 3>{1.164 * luma + 1.596 * cr, 1.164 * luma - 0.391 * cb - 0.813 * cr,
                                 1.164 * luma + 2.018 * cb};
  };
  switch (p.pixel_format) {
    case 9: return {b(x, y, 0), b(x, y, 1), b(x, y, 2), 1.0};
    case 3: {
      const int pair = x & ~1;
      const auto c = yuv(b(x, y, 0), b(pair, y, 1), b(pair, y, 2));
      return {c[0], c[1], c[2], 1.0};
    }
    default: {
      const int gx = x & ~1, gy = y & ~1;
      const auto c = yuv(b(x, y, 0), b(gx, gy, 1), b(gx, gy, 2));
      // The remainder turns picture coordinates back into the tile coordinates that tile_bytes
      // used. With 512-pixel tiles, (2051, 2053) belongs to group (2050, 2052), which is (2, 4) in
      // its tile: alpha 6 / 255.
      return {c[0], c[1], c[2], ((gx % static_cast<int>(p.tile_size) + gy % static_cast<int>(p.tile_size)) & 255) / 255.0};
    }
  }
}

// Frame 0 starts here. The value goes into the header and into the position of each tile, so the
// two must agree.
constexpr std::uint32_t data_offset = 4096;

// Writes a sparse clip: the header, the full size, and the listed tiles
// (level, column, row) of every frame.
void write_clip(const std::string& path, const vc4_parameters& p, const std::vector<std::array<int, 3>>& tiles) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto header = video::write_vc4_header(data_offset, p);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  }
  // The header stream is closed by now, so its buffered bytes are in the file before the size
  // changes. Tiles that are not listed read as zeros.
  std::filesystem::resize_file(path, data_offset + p.frame_bytes * p.frame_count);
  // Opening with in as well as out keeps the contents; out alone would truncate the file just
  // sized.
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  const std::uint64_t tile = static_cast<std::uint64_t>(p.tile_size) * p.tile_size * p.bits_per_pixel / 8;
  // The tile contents do not depend on the frame, so pixel checks tell places and levels apart but
  // not frames.
  for (std::uint64_t frame = 0; frame < p.frame_count; ++frame)
    for (const auto& [l, column, row] : tiles) {
      std::uint64_t at = data_offset + frame * p.frame_bytes;
      for (int k = 0; k < l; ++k) at += p.level_bytes(k);
      const std::uint64_t columns = p.padded_width[static_cast<std::size_t>(l)] / p.tile_size;
      // Tiles are stored row by row within a level. At side 4096 and tile 512 a row has 8 tiles,
      // so column 4 of row 4 is tile 4 * 8 + 4 = 36.
      at += tile * (static_cast<std::uint64_t>(row) * columns + static_cast<std::uint64_t>(column));
      const auto bytes = tile_bytes(p, l, column, row);
      out.seekp(static_cast<std::streamoff>(at));
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

class vc4_player_test : public gl::test::texture_test {
 protected:
  // The programs are shared between decoders and the mipmap level is a global setting, so both
  // would carry over into the next test. The base class goes last, after the programs are
  // released.
  void TearDown() override {
    video::vc4_media_file_decoder::release_programs();
    video::yuv_hw_converter::release_programs();
    singleton<config_singleton>::get_instance()->set_mipmap_level(0.0);
    texture_test::TearDown();
  }

  // The texture against the source from (ox, oy) of level l, every step-th pixel.
  static void expect_region(gl::texture& target, const vc4_parameters& p, int l, int ox, int oy, int step) {
    const auto pixels = gl::test::read_texture_rgba(target);
    const bool exact = p.pixel_format == 9;
    int failures = 0;
    // Stops once three channels have failed, but finishes the pixel in hand, so up to six can be
    // reported. The callers pass odd steps, which reach both even and odd coordinates and so both
    // halves of a chroma pair.
    for (int y = 0; y < target.get_height() && failures < 3; y += step)
      for (int x = 0; x < target.get_width() && failures < 3; x += step) {
        const auto want = expected_pixel(p, l, ox + x, oy + y);
        for (int c = 0; c < 4; ++c) {
          const double expected = std::clamp(want[static_cast<std::size_t>(c)], 0.0, 1.0) * 255.0;
          const int got = pixels[(static_cast<std::size_t>(y) * target.get_width() + x) * 4 + c];
          // Format 9 colours and alpha have whole expected values, so 0.5 demands equality.
          // Converted colours are fractions and get room for rounding: 127.4 accepts 127 or 128.
          if (std::abs(got - expected) > (exact || c == 3 ? 0.5 : 1.0)) {
            ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << c << ": " << got << " instead of " << expected;
            ++failures;
          }
        }
      }
  }

  oxel::test::temp_folder folder;
};

// The parameter is the pixel format, so each layout of tile_bytes runs through the same test.
class vc4_format_test : public vc4_player_test, public testing::WithParamInterface<int> {};
INSTANTIATE_TEST_SUITE_P(formats, vc4_format_test, testing::Values(9, 3, 16));

TEST_P(vc4_format_test, a_quadrant_reads_four_rows_of_four_tiles_and_equals_the_source) {
  const auto p = make_parameters(GetParam(), 4096, 512, 3, 1);
  std::vector<std::array<int, 3>> tiles;
  // The clip is 4096 / 512 = 8 tiles wide and high, so tiles 4 to 7 both ways are the lower right
  // quadrant. Only these are written.
  for (int row = 4; row < 8; ++row)
    for (int column = 4; column < 8; ++column) tiles.push_back({0, column, row});
  const std::string path = folder.file("quadrant.vc4");
  write_clip(path, p, tiles);
  video::vc4_media_file_decoder d;
  ASSERT_TRUE(d.open_file(path));
  EXPECT_EQ(d.get_width(), 4096);
  EXPECT_EQ(d.get_pixel_format(), GetParam());
  d.set_visible_area(1.0, 1.0, 0.5, 0.5);  // corners in any order
  gl::texture_rectangle target;
  EXPECT_FALSE(d.render_frame(target, 0, false));  // the reads start
  // Four neighbouring tiles of a row lie together in the file, but the next row starts 8 tiles
  // later, so each row takes its own read.
  EXPECT_EQ(d.get_last_read_count(), 4);
  const auto& r = d.get_requested_region();
  EXPECT_EQ(r.level, 0);
  EXPECT_EQ(r.first_column, 4);
  EXPECT_EQ(r.first_row, 4);
  EXPECT_EQ(r.columns, 4);
  EXPECT_EQ(r.rows, 4);
  EXPECT_TRUE(d.render_frame(target, 0, false));  // composed from them
  ASSERT_EQ(target.get_width(), 2048);
  ASSERT_EQ(target.get_height(), 2048);
  EXPECT_EQ(d.get_frame_region(), (video::frame_region{4096, 4096, 2048, 2048, 2048, 2048}));
  expect_region(target, p, 0, 2048, 2048, 5);
  // The format's shared program drew it and stays loaded for other decoders.
  gl::cg::fragment_program& used = GetParam() == 9   ? video::vc4_rgb_program()
                                   : GetParam() == 3 ? video::vc4_uyvy_program()
                                                     : video::vc4_ya16_program();
  EXPECT_TRUE(used.is_loaded());
}

TEST_F(vc4_player_test, mipmap_level_setting_picks_the_level_read) {
  const auto p = make_parameters(9, 4096, 512, 3, 2);
  // Level 2 (1024 x 1024) is 2 x 2 tiles.
  const std::string path = folder.file("levels.vc4");
  write_clip(path, p, {{2, 0, 0}, {2, 1, 0}, {2, 0, 1}, {2, 1, 1}});
  auto* config = singleton<config_singleton>::get_instance();
  video::vc4_media_file_decoder d;
  ASSERT_TRUE(d.open_file(path));
  // 5.0 lies beyond the last level of this clip, so level 2 is expected.
  config->set_mipmap_level(5.0);
  gl::texture_rectangle target;
  EXPECT_FALSE(d.render_frame(target, 1, false));
  EXPECT_EQ(d.get_requested_region().level, 2);
  EXPECT_EQ(d.get_last_read_count(), 1);  // whole rows of tiles: one read
  EXPECT_TRUE(d.render_frame(target, 1, false));
  ASSERT_EQ(target.get_width(), 1024);
  expect_region(target, p, 2, 0, 0, 3);
  config->set_mipmap_level(0.0);
  // A tenth of 4096 is about 410 pixels, which fits in the first 512-pixel tile.
  d.set_visible_area(0.0, 0.0, 0.1, 0.1);
  // The result is ignored: no level 0 tile was written, and only the request is checked.
  d.render_frame(target, 0, false);
  EXPECT_EQ(d.get_requested_region().level, 0);
  EXPECT_EQ(d.get_requested_region().columns, 1);
  EXPECT_EQ(d.get_last_read_count(), 1);
  // Closing right after a render waits for the reads in flight.
  d.close();
  EXPECT_FALSE(d.is_open());
  EXPECT_FALSE(d.render_frame(target, 0, false));
}

TEST_F(vc4_player_test, the_player_opens_vc4_files_though_the_extension_table_has_none) {
  EXPECT_EQ(get_extension_index(".vc4"), -1);
  const auto p = make_parameters(9, 512, 512, 1, 1);
  // The upper case extension also checks that the player recognises the type regardless of case.
  const std::string path = folder.file("Clip.VC4");
  write_clip(path, p, {{0, 0, 0}});
  player pl(true);
  ASSERT_TRUE(pl.open(path, false, true));
  ASSERT_TRUE(pl.get_decoder());
  EXPECT_EQ(pl.get_decoder()->get_type(), 8);
  pl.set_frame_blending(false);
  gl::texture_rectangle target;
  // The first draw only has to start the reads; the second must deliver the picture.
  pl.draw_frame_exact(target, 0);
  EXPECT_TRUE(pl.draw_frame_exact(target, 0));
  expect_region(target, p, 0, 0, 0, 7);
}

TEST(vc4_clip, clock_and_frame_mapping) {
  oxel::test::temp_folder folder;
  // With 101 frames, positions 0 to 1 map to frames 0 to 100, so 0.5 falls exactly on frame 50. No
  // tiles are needed because nothing is rendered.
  const auto p = make_parameters(9, 128, 128, 1, 101);
  const std::string path = folder.file("clock.vc4");
  write_clip(path, p, {});
  video::vc4_media_file_decoder d;
  ASSERT_TRUE(d.open_file(path));
  d.seek(0.5);
  EXPECT_EQ(d.get_current_frame(false), 50);
  // Looping wraps -1 to -1 + 101 = 100. Without looping, the frame is clamped to 0 or 100 instead.
  EXPECT_EQ(d.wrap_frame(-1, false), 100);
  d.set_looping(false);
  EXPECT_EQ(d.wrap_frame(-1, false), 0);
  EXPECT_EQ(d.wrap_frame(500, false), 100);
  EXPECT_DOUBLE_EQ(d.get_frame_rate(), 25.0);
  EXPECT_DOUBLE_EQ(d.get_duration_in_second(), 101.0 / 25.0);
  // Position and time follow the current frame; a clip of one frame stays at 0.
  EXPECT_DOUBLE_EQ(d.get_position(), 0.5);
  // The duration counts all 101 frames, 4.04 s, so half way is 2.02 s, although the position
  // divides by the last frame number, 100.
  EXPECT_DOUBLE_EQ(d.get_time(), 101.0 / 25.0 * 0.5);
  EXPECT_EQ(d.get_play_speed(), 0.0);
  const std::string single = folder.file("single.vc4");
  write_clip(single, make_parameters(9, 128, 128, 1, 1), {});
  ASSERT_TRUE(d.open_file(single));
  d.seek(1.0);
  EXPECT_EQ(d.get_position(), 0.0);
  EXPECT_EQ(d.get_time(), 0.0);
}

// A jump records the wrapped frame and the time; the clock then runs from
// there at the playing speed. Stepping back n frames jumps to the current
// frame minus n, wrapping with the loop flag.
TEST(vc4_clip, jumps_and_steps_back_run_the_clock_from_the_wrapped_frame) {
  oxel::test::temp_folder folder;
  const std::string path = folder.file("jumps.vc4");
  write_clip(path, make_parameters(9, 128, 128, 1, 101), {});
  oxel::test::fake_clock clock;
  timing::set_time_source(clock.function());
  // The time source is global and refers to the local clock. Declared after the clock, this object
  // is destroyed before it, also when an ASSERT leaves the test early.
  struct restore {
    ~restore() { timing::set_time_source(nullptr); }
  } restore_clock;
  video::vc4_media_file_decoder d;
  ASSERT_TRUE(d.open_file(path));
  EXPECT_TRUE(d.is_looping());
  EXPECT_FALSE(d.is_playing());
  // 105 - 101 = 4; the step back below then gives 4 - 10 + 101 = 95.
  d.set_current_frame(105, false);
  EXPECT_EQ(d.get_current_frame(false), 4);
  d.step_backward(10);
  EXPECT_EQ(d.get_current_frame(false), 95);
  d.set_play_speed(1.0);
  EXPECT_TRUE(d.is_playing());
  clock.advance_ms(200.0);  // 5 frames at 25 per second
  EXPECT_EQ(d.get_current_frame(false), 100);
  d.set_looping(false);
  d.pause();
  d.set_current_frame(3, false);
  d.step_backward(10);
  // 3 - 10 is negative, and without looping it stops at the first frame.
  EXPECT_EQ(d.get_current_frame(false), 0);
  // A file that fails the checks leaves the decoder closed, also after an open clip.
  const std::string bad = folder.file("bad.vc4");
  write_clip(bad, make_parameters(9, 128, 128, 1, 101), {});
  std::filesystem::resize_file(bad, 100);
  EXPECT_FALSE(d.open_file(bad));
  EXPECT_FALSE(d.is_open());
}

TEST(vc4_clip, header_rules_and_limits_refuse_at_open) {
  oxel::test::temp_folder folder;
  struct refusal {
    const char* name;
    std::function<void(vc4_parameters&)> change;
    std::int64_t size_change = 0;  // bytes added to (or cut from) the file
  };
  // Each case starts from a valid clip of one 512 x 512 tile and one frame.
  const refusal cases[] = {
      {"tile size 64", [](vc4_parameters& p) { p.tile_size = 64; }},
      {"9 levels", [](vc4_parameters& p) { p.level_count = 9; }},
      {"first word 0", [](vc4_parameters& p) { p.first_word = 0; }},
      {"odd width", [](vc4_parameters& p) { p.width[0] = 511; }},
      {"padding not whole tiles", [](vc4_parameters& p) { p.padded_width[0] = 600; }},
      {"bits per pixel of another format", [](vc4_parameters& p) { p.bits_per_pixel = 16; }},
      {"frame bytes", [](vc4_parameters& p) { p.frame_bytes += 1; }},
      {"frame rate", [](vc4_parameters& p) { p.frame_rate_milli = 1ull << 32; }},
      {"no frames", [](vc4_parameters& p) { p.frame_count = 0; }},
      {"frames past the end", [](vc4_parameters& p) { p.frame_count = 3; }},
      {"file cut", [](vc4_parameters&) {}, -1},
      {"side above the cap", [](vc4_parameters& p) {
         // The padding and the frame bytes follow the new width, so the header fields still agree
         // with each other.
         p.width[0] = p.padded_width[0] = 1u << 17;
         p.frame_bytes = p.level_bytes(0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = make_parameters(9, 512, 512, 1, 1);
    const std::string path = folder.file("bad.vc4");
    // The valid clip is written first and only its header is replaced afterwards, so the file
    // keeps its size for one frame. A header claiming 3 frames then points past the end.
    write_clip(path, p, {});
    c.change(p);
    {
      std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
      const auto header = video::write_vc4_header(data_offset, p);
      out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    }
    // The cast turns -1 into the largest unsigned value, and the sum wraps round to the file size
    // minus one.
    if (c.size_change != 0)
      std::filesystem::resize_file(path, std::filesystem::file_size(path) + static_cast<std::uintmax_t>(c.size_change));
    video::vc4_media_file_decoder d;
    EXPECT_FALSE(d.open_file(path));
    EXPECT_FALSE(d.is_open());
  }
  // The magic, and a file shorter than the header.
  const std::string path = folder.file("magic.vc4");
  write_clip(path, make_parameters(9, 512, 512, 1, 1), {});
  {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    // Replaces only the first three bytes; the rest of the header stays as written.
    out.write("VC5", 3);
  }
  video::vc4_media_file_decoder d;
  EXPECT_FALSE(d.open_file(path));
  std::filesystem::resize_file(path, 100);
  EXPECT_FALSE(d.open_file(path));
}

}  // namespace
}  // namespace oxel::media
