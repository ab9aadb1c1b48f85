/*
 * Drives the player through opening files, forwarding calls to its decoder, shortening names,
 * uploading pictures and blending neighbouring frames. The early cases work on throwaway folders,
 * many with files that are missing or hold junk, so they check which decoder is chosen and what
 * state a failed open leaves. The picture cases write a generated PNG or JPEG, decode it
 * separately with libpng or libjpeg, and compare that with the texture read back from GL. The
 * blending cases hand the player a fake decoder that logs the frames it is asked for, so both the
 * drawn colour and the number of loads can be checked.
 */
#include "oxel/media/player_impl.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "oxel/video/image_media_file_decoder.h"
#include "oxel/video/image_sequence_media_file_decoder.h"
#include "oxel/video/vci_media_file_decoder.h"
#include "oxel/video/wmf_media_file_decoder.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/oxel/picture/image_fixtures.h"
#include "tests/support/temp_folder.h"

namespace oxel::media {
namespace {

// An empty list still creates the file, with length zero; the tests rely on that for files that
// exist but hold nothing.
void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An RGB PNG of the given size with a little pattern.
std::vector<std::uint8_t> pattern_png(std::uint32_t width, std::uint32_t height, bool alpha) {
  oxel::test::png_layout layout;
  layout.width = width;
  layout.height = height;
  layout.color_type = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
  const int channels = alpha ? 4 : 3;
  // One entry per channel, filled below in row order through a single running index, so the size
  // has to agree with the three or four pushes per pixel.
  layout.samples.resize(static_cast<std::size_t>(width) * height * channels);
  std::size_t i = 0;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      // The mask wraps wide pictures into a byte: x = 300 is stored as 44.
      layout.samples[i++] = static_cast<std::uint16_t>(x & 255);
      layout.samples[i++] = static_cast<std::uint16_t>(y & 255);
      layout.samples[i++] = static_cast<std::uint16_t>((x * 7 + y * 3) & 255);
      // Alpha runs through the whole byte range, zero included: pixel (0, 0) and pixel (0, 128)
      // are both fully transparent. The upload test has to allow for such pixels.
      if (alpha) layout.samples[i++] = static_cast<std::uint16_t>((x + 2 * y) & 255);
    }
  return oxel::test::make_png(layout);
}

// At the 64x48 used here nothing wraps: red ends at 252, green at 188 and blue at 191. JPEG is
// lossy, so the test compares against libjpeg's decode of the file and not against these samples.
std::vector<std::uint8_t> pattern_jpeg(int width, int height) {
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      auto* p = &samples[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = static_cast<std::uint8_t>(x * 4);
      p[1] = static_cast<std::uint8_t>(y * 4);
      p[2] = static_cast<std::uint8_t>(128 + (x ^ y));
    }
  return oxel::test::make_jpeg(width, height, 3, samples, 90);
}

// The file's pixels as libpng decodes them, as RGBA, top row first.
std::vector<std::uint8_t> libpng_rgba(const std::string& path, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // Reads just the header. On failure here or below the result is empty and width and height stay
  // as the caller set them, so callers test for empty first.
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // The format must be set before PNG_IMAGE_SIZE, which works out the bytes from it: four per
  // pixel here, whether or not the file has alpha.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> out(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows. No background colour is needed because the output
  // keeps its alpha.
  if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return out;
}

// The file's pixels as libjpeg decodes them, as RGBA with alpha 255, top row first.
std::vector<std::uint8_t> libjpeg_rgba(const std::string& path, int& width, int& height) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return {};
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  // The error handler must be in place before the decompressor is created. The standard one ends
  // the process on a fatal error, so this helper expects a readable JPEG.
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  // jpeg_read_header fills in the defaults and jpeg_start_decompress acts on them, so the choice
  // of RGB has to come between the two.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  width = static_cast<int>(info.output_width);
  height = static_cast<int>(info.output_height);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  // jpeg_read_scanlines advances output_scanline itself, which both moves the row pointer on and
  // ends the loop.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &rgb[static_cast<std::size_t>(info.output_scanline) * width * 3];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
    out[i * 4] = rgb[i * 3];
    out[i * 4 + 1] = rgb[i * 3 + 1];
    out[i * 4 + 2] = rgb[i * 3 + 2];
    out[i * 4 + 3] = 255;
  }
  return out;
}

// The texture's rows come bottom row first: turn them to compare with a file's order.
std::vector<std::uint8_t> rows_reversed(const std::vector<std::uint8_t>& rgba, int width, int height) {
  // Row y lands at height - 1 - y, so with 48 rows, row 0 becomes row 47. Turning twice gives the
  // input back.
  std::vector<std::uint8_t> out(rgba.size());
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::copy_n(rgba.begin() + static_cast<std::ptrdiff_t>(y * row), row,
                out.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
  return out;
}

// Changes the process's current folder for the scope.
class scoped_current_folder {
 public:
  // The old folder is saved in the initialiser, before the body switches. The current folder
  // belongs to the whole process, so code on other threads would see the change too.
  explicit scoped_current_folder(const std::string& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~scoped_current_folder() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

// None of the listed files is created, so the name alone has to settle the kind. Mixed case such
// as MP4 and JPEG is accepted, while M4V is refused although m2v is known.
TEST(player, open_picks_the_decoder_by_extension_or_folder) {
  oxel::test::temp_folder folder;
  const struct {
    std::string name;
    const char* kind;
  } cases[] = {
      {"clip.MP4", "wmf"}, {"clip.mov", "wmf"}, {"clip.avi", "wmf"},  {"clip.mpg", "wmf"},
      {"clip.m2v", "wmf"}, {"clip.wmv", "wmf"}, {"clip.mkv", "dshow"}, {"clip.vci", "vci"},
      {"a.jpg", "image"},  {"a.JPEG", "image"}, {"a.png", "image"},    {"a.tga", "image"},
      {"a.tif", "image"},  {"a.tiff", "image"}, {"clip.M4V", "none"},  {"clip.xyz", "none"},
      {"noextension", "none"}, {"a.seq", "none"}, {"a.wav", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoder = player::create_decoder(folder.file(c.name));
    // The null test comes first because the last branch calls through the pointer. The dshow kind
    // is told by its type number, 3, and the others by their class.
    const std::string kind = !decoder                                                         ? "none"
                             : dynamic_cast<video::wmf_media_file_decoder*>(decoder.get())   ? "wmf"
                             : dynamic_cast<video::vci_media_file_decoder*>(decoder.get())   ? "vci"
                             : dynamic_cast<video::image_media_file_decoder*>(decoder.get()) ? "image"
                             : decoder->get_type() == 3                                      ? "dshow"
                                                                                             : "other";
    EXPECT_EQ(kind, c.kind);
  }
  // A folder makes an image sequence whatever its name says.
  std::filesystem::create_directory(folder.file("shots.png"));
  // The png extension would give a single image decoder, so this shows that the folder check wins
  // over the extension.
  auto sequence = player::create_decoder(folder.file("shots.png"));
  EXPECT_NE(dynamic_cast<video::image_sequence_media_file_decoder*>(sequence.get()), nullptr);
}

// Covers the separate ways to fail: an extension with no decoder, a file of no bytes, a file that
// is absent, and known extensions over three bytes of junk.
TEST(player, failed_opens_leave_no_decoder_and_keep_the_path) {
  oxel::test::temp_folder folder;
  write_bytes(folder.file("clip.M4V"), {1, 2, 3});
  write_bytes(folder.file("clip.xyz"), {1, 2, 3});
  write_bytes(folder.file("empty.png"), {});
  write_bytes(folder.file("clip.MP4"), {1, 2, 3});
  write_bytes(folder.file("broken.png"), {1, 2, 3});
  write_bytes(folder.file("picture.tif"), {1, 2, 3});
  for (const std::string name :
       {"clip.M4V", "clip.xyz", "empty.png", "missing.png", "clip.MP4", "broken.png", "picture.tif"}) {
    SCOPED_TRACE(name);
    // A new player for each name, so nothing left by the previous failure can influence the next.
    player p(false);
    EXPECT_FALSE(p.open(folder.file(name)));
    EXPECT_EQ(p.get_decoder(), nullptr);
    EXPECT_FALSE(p.is_open());
    EXPECT_EQ(p.get_file_name(true), folder.file(name));
    EXPECT_EQ(p.get_duration_in_frame(), 0);
  }
}

TEST(player, open_on_a_folder_plays_its_pictures_as_an_image_sequence) {
  oxel::test::temp_folder folder;
  for (int i = 1; i <= 3; ++i) write_bytes(folder.file("shot000" + std::to_string(i) + ".png"), pattern_png(4, 2, false));
  player p(false);
  ASSERT_TRUE(p.open(folder.path()));
  EXPECT_NE(dynamic_cast<video::image_sequence_media_file_decoder*>(p.get_decoder()), nullptr);
  EXPECT_TRUE(p.is_open());
  EXPECT_EQ(p.get_duration_in_frame(), 3);
  EXPECT_EQ(p.get_width(), 4);
  EXPECT_EQ(p.get_type(), 4);
  // Closing forgets the path as well, unlike a failed open, which keeps it.
  p.close();
  EXPECT_EQ(p.get_decoder(), nullptr);
  EXPECT_EQ(p.get_file_name(true), "");
}

// The setters run first with values that differ from the neutral ones, so the getters also show
// that nothing was remembered: volume 50 reads back as 0.0 and out point 5 as 0.
TEST(player, without_a_decoder_every_forwarded_operation_is_neutral) {
  player p(false);
  p.play();
  p.pause();
  p.set_play_speed(2.0);
  p.set_position(0.5);
  p.seek(10, true);
  p.set_in_point(1);
  p.set_out_point(5);
  p.set_pixel_format(3);
  p.set_loop_mode(1);
  p.set_open_option(true);
  p.set_visible_area(0, 0, 1, 1);
  p.set_volume(50);
  p.set_channel_map({{0, 0}});
  p.set_output_volumes({{0, 1.0f}});
  p.set_audio_sync_tolerance(0.1);
  // The type is -1 and not 0, because 0 is a real kind, the one the blending tests give their
  // decoder.
  EXPECT_EQ(p.get_type(), -1);
  EXPECT_FALSE(p.is_playing());
  EXPECT_EQ(p.get_play_speed(), 0.0);
  EXPECT_EQ(p.get_position(), 0.0);
  EXPECT_EQ(p.get_current_frame(false), 0);
  EXPECT_EQ(p.get_in_point(), 0);
  EXPECT_EQ(p.get_out_point(), 0);
  EXPECT_EQ(p.get_frame_rate(), 0.0);
  EXPECT_EQ(p.get_duration_in_frame(), 0);
  EXPECT_FALSE(p.has_video());
  EXPECT_EQ(p.get_width(), 0);
  EXPECT_EQ(p.get_height(), 0);
  EXPECT_EQ(p.get_loop_mode(), -1);
  EXPECT_FALSE(p.has_frame_region());
  EXPECT_EQ(p.get_frame_region(), video::frame_region{});
  EXPECT_FALSE(p.get_open_option());
  EXPECT_EQ(p.get_audio_channel_count(), 0);
  EXPECT_EQ(p.get_volume(), 0.0);
  EXPECT_FALSE(p.needs_frame());
  // This test has no GL fixture; with no decoder, all three ways of drawing must simply report
  // false.
  gl::texture_rectangle target;
  EXPECT_FALSE(p.draw(target));
  EXPECT_FALSE(p.draw_frame(target, 3, true));
  EXPECT_FALSE(p.draw_blended(target, 3, 0.5));
}

TEST(player, short_file_name_strips_only_a_leading_current_folder) {
  oxel::test::temp_folder folder;
  std::filesystem::create_directories(folder.file("Show/Media"));
  const std::string show = folder.file("Show");
  // Declared after the temporary folder, so it is destroyed first and the process has left the
  // folder by the time that is cleaned up.
  scoped_current_folder here(show);
  std::string upper = show;
  // The cast to unsigned char is required: toupper is undefined for negative values, which a plain
  // char from a path can hold.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string backslashed = show;
  for (char& c : backslashed)
    if (c == '/') c = '\\';
  const struct {
    std::string file;
    std::string expected;
  } cases[] = {
      {show + "/Media/Clip.vci", "Media/Clip.vci"},
      {upper + "/Media/Clip.vci", "Media/Clip.vci"},           // the folder compared without case
      {backslashed + "\\Media\\Clip.vci", "Media\\Clip.vci"},  // stored with the other separator
      {"/elsewhere" + show + "/Media/Clip.vci", "/elsewhere" + show + "/Media/Clip.vci"},  // inside, not leading
      {show + "s/Clip.vci", show + "s/Clip.vci"},              // a longer folder name
      {"Clip.VCI", "Clip.VCI"},                                // shorter than the folder
  };
  for (const auto& c : cases) {
    player p(false);
    p.open(c.file);  // fails: only the name matters
    // Passing false asks for the shortened name and true for the name as given. For
    // "Shows/Clip.vci" the text matches up to "Show", but no separator follows, so nothing is
    // stripped.
    EXPECT_EQ(p.get_file_name(false), c.expected) << c.file;
    EXPECT_EQ(p.get_file_name(true), c.file);
  }
}

TEST(player, waveform_needs_a_companion_sound_file) {
  oxel::test::temp_folder folder;
  std::shared_ptr<audio::audio_block> buffer;
  bool is_float = false;
  // The -1.0 values are markers: finding them afterwards proves that a failed load did not write
  // to the outputs.
  double duration = -1.0;
  double rate = -1.0;
  EXPECT_FALSE(load_waveform(folder.file("clip.vci"), buffer, is_float, duration, rate));
  EXPECT_EQ(duration, -1.0);
  // The companion has the clip's name with the extension aci. It now exists but is empty, which
  // must fail just like its absence; clip.vci itself is not created.
  write_bytes(folder.file("clip.aci"), {});
  EXPECT_FALSE(load_waveform(folder.file("clip.vci"), buffer, is_float, duration, rate));
  EXPECT_EQ(duration, -1.0);
}

using player_gl_test = gl::test::texture_test;

TEST_F(player_gl_test, png_with_alpha_and_jpeg_upload_the_pixels_the_libraries_decode) {
  oxel::test::temp_folder folder;
  const std::string png_path = folder.file("frame.png");
  const std::string jpeg_path = folder.file("frame.jpg");
  write_bytes(png_path, pattern_png(4096, 2160, true));
  write_bytes(jpeg_path, pattern_jpeg(64, 48));
  const struct {
    std::string path;
    bool is_png;
    int pixel_format;
  } cases[] = {{png_path, true, 12}, {jpeg_path, false, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    int width = 0;
    int height = 0;
    auto expected = c.is_png ? libpng_rgba(c.path, width, height) : libjpeg_rgba(c.path, width, height);
    ASSERT_FALSE(expected.empty());
    // The picture reader keeps no colour in fully transparent pixels.
    for (std::size_t i = 0; i < expected.size(); i += 4)
      if (expected[i + 3] == 0) expected[i] = expected[i + 1] = expected[i + 2] = 0;
    player p(true);
    ASSERT_TRUE(p.open(c.path));
    EXPECT_EQ(p.get_width(), width);
    EXPECT_EQ(p.get_height(), height);
    EXPECT_EQ(p.get_decoder()->get_pixel_format(), c.pixel_format);
    EXPECT_EQ(p.get_duration_in_frame(), 1);
    gl::texture_rectangle target;
    ASSERT_TRUE(p.draw_frame(target, 0, true));
    ASSERT_EQ(target.get_width(), width);
    ASSERT_EQ(target.get_height(), height);
    // Reading back gives the bottom row first while both libraries give the top row first, so one
    // side has to be turned before bytes can be compared.
    const auto got = rows_reversed(gl::test::read_texture_rgba(target), width, height);
    // Must be fatal: this form of std::mismatch takes no end for the second range and would read
    // past a shorter one.
    ASSERT_EQ(got.size(), expected.size());
    const auto first = std::mismatch(got.begin(), got.end(), expected.begin());
    // The streamed message is evaluated only on failure, so the iterators are not dereferenced
    // when they stand at the end.
    EXPECT_TRUE(first.first == got.end()) << "first difference at byte " << (first.first - got.begin()) << ": "
                                          << int(*first.first) << " instead of " << int(*first.second);
    // Later draws share the same uploaded texture.
    gl::texture_rectangle second;
    ASSERT_TRUE(p.draw(second));
    EXPECT_TRUE(second.shares_record_with(target));
  }
}

// Only the side over the limit shrinks: 20000 becomes 16384 while the height stays 100, where
// keeping the proportions would give about 82. The second open, on the same player, keeps both
// sides.
TEST_F(player_gl_test, oversized_png_is_scaled_to_the_largest_side_unless_kept_full_size) {
  oxel::test::temp_folder folder;
  const std::string path = folder.file("wide.png");
  write_bytes(path, pattern_png(20000, 100, false));
  player p(true);
  ASSERT_TRUE(p.open(path));
  EXPECT_EQ(p.get_width(), 16384);
  EXPECT_EQ(p.get_height(), 100);
  ASSERT_TRUE(p.open(path, true));
  EXPECT_EQ(p.get_width(), 20000);
  EXPECT_EQ(p.get_height(), 100);
}

// A clip of the program's own kind whose frames are solid colours.
class solid_frames_decoder : public video::media_file_decoder {
 public:
  // With the default count the frames are 0 to 9. The count must be at least 1, since std::clamp
  // in wrap_frame needs an upper bound that is not below 0.
  explicit solid_frames_decoder(int kind, int count = 10) : kind_(kind), count_(count) {}
  int get_type() const override { return kind_; }
  bool is_open() override { return true; }
  int get_duration_in_frame() override { return count_; }
  int get_pixel_format() override { return 9; }
  // Play once: frames past the end stay on the last one.
  std::int64_t wrap_frame(std::int64_t frame, bool) override {
    // Asked for frame 10 of 10 this answers 9, which is how the player can tell that the last
    // frame has no successor to blend with.
    return std::clamp<std::int64_t>(frame, 0, count_ - 1);
  }
  bool render_frame(gl::texture& texture, int frame, bool) override {
    // Logged on every call, repeats included, so the list shows both the order of loads and any
    // needless ones.
    renders.push_back(frame);
    const auto c = colour_of(frame);
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 16; ++i) pixels.insert(pixels.end(), c.begin(), c.end());
    // Sixteen RGB pixels, 48 bytes. A row is 12 bytes, a multiple of GL's default four byte unpack
    // alignment, so no padding is needed.
    texture.create(4, 4, pixels.data(), GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE, false);
    return true;
  }
  // Neighbouring frames differ by 20 in red and 15 in green, so even a quarter blend moves them by
  // 5 and 3.75, well beyond the tolerance of 1. Red fits a byte up to frame 10 (240); frame 11
  // would wrap.
  static std::array<std::uint8_t, 3> colour_of(int frame) {
    return {static_cast<std::uint8_t>(40 + 20 * frame), static_cast<std::uint8_t>(200 - 15 * frame), 100};
  }
  // Lets a test change the kind while the player already holds this decoder.
  void set_kind(int kind) { kind_ = kind; }

  std::vector<int> renders;

 private:
  int kind_;
  int count_;
};

class draw_blended_test : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    auto owned = std::make_unique<solid_frames_decoder>(0);
    // The plain pointer is taken before the move empties the unique_ptr. The player owns the
    // decoder from then on, and the pointer is good only while the player keeps it.
    decoder = owned.get();
    p.adopt_decoder(std::move(owned), "clip.vci");
  }
  // The drawn colour next to the blend of two frames' colours.
  void expect_blend(int a, int b, double fraction) {
    // The frames are solid, so the first pixel stands for the whole picture. Example: frames 3 and
    // 4 at 0.25 give red 0.75 * 100 + 0.25 * 120 = 105 and green 151.25; the tolerance absorbs
    // rounding to bytes.
    const auto pixels = gl::test::read_texture_rgba(target);
    ASSERT_GE(pixels.size(), 4u);
    const auto ca = solid_frames_decoder::colour_of(a);
    const auto cb = solid_frames_decoder::colour_of(b);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(pixels[i], (1.0 - fraction) * ca[i] + fraction * cb[i], 1.0)
          << "channel " << i << " of " << a << "/" << b << " at " << fraction;
  }

  player p{true};
  solid_frames_decoder* decoder = nullptr;
  gl::texture_rectangle target;
};

TEST_F(draw_blended_test, forward_playback_blends_consecutive_frames_and_loads_each_once) {
  ASSERT_TRUE(p.draw_blended(target, 3, 0.0));  // a jump from 0: frame 3 alone
  expect_blend(3, 3, 0.0);
  // Frame 3 is already held from the jump, so this draw loads just frame 4.
  ASSERT_TRUE(p.draw_blended(target, 3, 0.25));
  expect_blend(3, 4, 0.25);
  ASSERT_TRUE(p.draw_blended(target, 3, 0.5));
  expect_blend(3, 4, 0.5);
  ASSERT_TRUE(p.draw_blended(target, 4, 0.0));  // the cached frame 4; frame 5 is loaded
  expect_blend(4, 4, 0.0);
  ASSERT_TRUE(p.draw_blended(target, 4, 0.75));
  expect_blend(4, 5, 0.75);
  // Five draws cost three loads: a change of fraction alone reuses the pair, and moving on one
  // frame turns the newer of the pair into the older.
  EXPECT_EQ(decoder->renders, (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(p.get_newest_frame_index(), 5);
  EXPECT_EQ(p.get_older_frame_index(), 4);
}

TEST_F(draw_blended_test, a_jump_draws_unblended_then_blends_again) {
  ASSERT_TRUE(p.draw_blended(target, 2, 0.0));
  ASSERT_TRUE(p.draw_blended(target, 2, 0.5));
  // The cache holds 2 and 3 at this point, neither of use for 6, so the requested half blend is
  // dropped and 6 is shown alone.
  ASSERT_TRUE(p.draw_blended(target, 6, 0.5));  // several frames on: fraction forced to 1
  expect_blend(6, 6, 0.0);
  EXPECT_EQ(p.get_newest_frame_index(), 6);
  // Frame 6 is now the older of the pair and 7 is loaded beside it: red is 0.4 * 160 + 0.6 * 180 =
  // 172.
  ASSERT_TRUE(p.draw_blended(target, 6, 0.6));
  expect_blend(6, 7, 0.6);
}

TEST_F(draw_blended_test, play_once_draws_the_last_frame_directly) {
  ASSERT_TRUE(p.draw_blended(target, 9, 0.0));
  // Forgets the load made by the jump, so the list below belongs to the second draw alone.
  decoder->renders.clear();
  ASSERT_TRUE(p.draw_blended(target, 9, 0.5));
  expect_blend(9, 9, 0.0);
  // Drawn straight into the target; nothing beyond the end was loaded.
  EXPECT_EQ(decoder->renders, (std::vector<int>{9}));
  EXPECT_EQ(p.get_newest_frame_index(), 9);
}

TEST_F(draw_blended_test, other_kinds_and_blending_off_draw_the_frame_and_empty_the_cache) {
  ASSERT_TRUE(p.draw_blended(target, 3, 0.0));
  ASSERT_TRUE(p.draw_blended(target, 3, 0.5));
  ASSERT_EQ(p.get_newest_frame_index(), 4);
  // Kind 4 is the type an image sequence reports. The same decoder stays in place, so the changed
  // kind is all that can turn blending off.
  decoder->set_kind(4);
  decoder->renders.clear();
  ASSERT_TRUE(p.draw_blended(target, 2, 0.5));
  expect_blend(2, 2, 0.0);
  EXPECT_EQ(decoder->renders, (std::vector<int>{2}));
  // An index of -1 marks an empty slot; the pair 3 and 4 must be gone, or a later blend could mix
  // in stale frames.
  EXPECT_EQ(p.get_newest_frame_index(), -1);
  EXPECT_EQ(p.get_older_frame_index(), -1);

  // Back to the kind that blends, so this half tests the switch by itself. The cache is already
  // empty here, and the draw must leave it so.
  decoder->set_kind(0);
  p.set_frame_blending(false);
  decoder->renders.clear();
  ASSERT_TRUE(p.draw_blended(target, 5, 0.5));
  expect_blend(5, 5, 0.0);
  EXPECT_EQ(decoder->renders, (std::vector<int>{5}));
  EXPECT_EQ(p.get_newest_frame_index(), -1);
}

}  // namespace
}  // namespace oxel::media
