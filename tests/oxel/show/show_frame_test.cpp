// The show's frame: clip choice, layer rendering and compositing, with the
// pictures read back from the GL textures.
#include <gtest/gtest.h>

#include <optional>
#include <png.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_input_device.h"
#include "oxel/assert.h"
#include "oxel/config_singleton.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/graph/graph_base_module/graph_source_modules.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/log_level.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/transform_shader_sources.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/media/media.h"
#include "oxel/media/media_library.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/media_show_player.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/timing/clock.h"
#include "oxel/timing/frame_rate.h"
#include "oxel/video/uncompressed_vci_encoder.h"
#include "oxel/video/vci_info.h"
#include "oxel/video/yuv_hw_converter.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/oxel/picture/image_fixtures.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/fake_clock.h"
#include "tests/support/graph_module_types.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::show {
namespace {

using colour = std::array<int, 3>;

// The media player with every open and audio level recorded.
class recording_player : public media_show_player {
 public:
  explicit recording_player(int option) : media_show_player(option) {}
  // Counts before the real open runs, so a failed open counts as well: a preload of a file that
  // does not exist still raises other_thread_opens to 1. The calling thread decides which counter
  // goes up, which lets cases tell an open by the preloader's worker from one made at the switch.
  bool open(const std::string& path, int option, bool frame_accurate) override {
    if (std::this_thread::get_id() == main_thread) ++main_thread_opens;
    else ++other_thread_opens;
    return media_show_player::open(path, option, frame_accurate);
  }
  // Keeps the last level for the test and still passes it on, so the real player behaves as usual.
  // The getter below answers from the kept value, not from the base class.
  void set_audio_play_speed(double value) override {
    audio = value;
    media_show_player::set_audio_play_speed(value);
  }
  double get_audio_play_speed() const override { return audio; }
  // The default region has frame_width 0, which means "not set" and gives the real player's
  // region. A case that fills in a region makes the layer treat an ordinary whole picture as part
  // of a larger one.
  video::frame_region get_frame_region() const override {
    return region.frame_width > 0 ? region : media_show_player::get_frame_region();
  }
  // While has_colour is false this reports no colour and leaves r, g and b untouched. The three
  // values are exact binary fractions, so a case can compare them with EXPECT_EQ after they have
  // passed through the layer.
  bool get_color(double& r, double& g, double& b) const override {
    if (!has_colour) return false;
    r = 0.125;
    g = 0.25;
    b = 0.5;
    return true;
  }
  // Records the rectangle in the order x0, y0, x1, y1 and then forwards it, so decoding still
  // follows it.
  void set_source_rect(double x0, double y0, double x1, double y1) override {
    source_rect = {x0, y0, x1, y1};
    media_show_player::set_source_rect(x0, y0, x1, y1);
  }

  // Static, because the layers get their players from the factory and may hold several of them;
  // the totals have to add up over all players of a case. SetUp sets the thread and zeroes both
  // counters.
  static inline std::thread::id main_thread;
  // Atomic because the preloader's worker can open a file while the test thread is running. The
  // count is only final once the worker is idle, hence the wait_until_idle calls before the
  // checks.
  static inline std::atomic<int> main_thread_opens{0};
  static inline std::atomic<int> other_thread_opens{0};
  double audio = 0.0;
  // When set, the part of the whole picture its frames are said to hold.
  video::frame_region region;
  bool has_colour = false;
  // Starts outside the 0 to 1 range, so a player that was never given a rectangle cannot pass for
  // one that got the whole picture.
  std::array<double, 4> source_rect{-1.0, -1.0, -1.0, -1.0};
};

// Writes a PNG of vertical bands of the given colours.
void write_bands_png(const std::string& path, int width, int height, const std::vector<colour>& bands) {
  // The list of colours must not be empty, since every pixel looks up one of them.
  oxel::test::png_layout layout;
  layout.width = static_cast<std::uint32_t>(width);
  layout.height = static_cast<std::uint32_t>(height);
  layout.color_type = PNG_COLOR_TYPE_RGB;
  layout.samples.reserve(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Integer division spreads the bands evenly: with 4 bands over 16 pixels, x = 3 gives 12 /
      // 16 = 0 and x = 4 gives 16 / 16 = 1. As x stays below width, the index stays below the
      // number of bands.
      const colour& c = bands[static_cast<std::size_t>(x * static_cast<int>(bands.size()) / width)];
      for (int i = 0; i < 3; ++i) layout.samples.push_back(static_cast<std::uint16_t>(c[i]));
    }
  const auto bytes = oxel::test::make_png(layout);
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file can be opened as soon as the function returns.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// The colour of frame n of the generated clip.
colour frame_colour(int n) { return {10 + 9 * n, 240 - 7 * n, 60 + 5 * n}; }

// A BGR clip whose frame n is the solid colour frame_colour(n).
bool write_solid_clip(const std::string& path, int width, int height, int frames, double rate) {
  video::uncompressed_vci_encoder encoder;
  if (!encoder.open(path, 1)) return false;
  encoder.set_frame_rate(rate);
  encoder.set_expected_frame_count(frames);
  encoder.set_source_size(width, height);
  // One buffer serves all frames; each frame overwrites every byte of it before it is written.
  std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width) * height * 3);
  for (int n = 0; n < frames; ++n) {
    // frame_colour fits a byte only up to n = 27, where red is 10 + 9 * 27 = 253. At n = 28 red
    // would be 262 and wrap in the casts below, so clips made here need to stay at 28 frames or
    // fewer for the colours to match.
    const colour c = frame_colour(n);
    for (std::size_t i = 0; i < bgr.size(); i += 3) {
      // Blue comes first in the encoder's BGR rows, while colour holds red, green, blue; hence the
      // reversed indices.
      bgr[i] = static_cast<std::uint8_t>(c[2]);
      bgr[i + 1] = static_cast<std::uint8_t>(c[1]);
      bgr[i + 2] = static_cast<std::uint8_t>(c[0]);
    }
    if (!encoder.write_frame(width, height, bgr.data(), 0, false)) return false;
  }
  // The clip is closed before the function reports success, because callers render from the file
  // straight away.
  encoder.close();
  return true;
}

// Show times count in microseconds: seconds(1.5) is 1500000.
timing::time seconds(double s) { return timing::time(s * 1e6); }

// Each case starts with a fresh show whose root sub-sequence has the master layer at index 0 and
// one ordinary layer, `row`, at index 1. Cases add clips to `row`, call render_at for a show time
// and read the result with pixel or output. Show time and the fake clock are independent:
// render_at sets the first, clock.advance_ms moves the second, and cases that depend on elapsed
// time have to move both.
class show_frame_test : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be tested
    // for here; otherwise the show would be built on a fixture that is not ready.
    if (HasFatalFailure()) return;
    // Thousandths of a frame per second: 30 frames a second, so show time 1 s is frame 30.
    timing::set_frame_rate_milli(30000);
    timing::set_time_source(clock.function());
    time_engine::set_default_sync_port(0);
    // Restarting the id counters makes the ids of a case independent of the cases that ran before
    // it. Ids count up from 1, which keeps them apart from -1, the value for "none".
    next_generate_sub_sequence_id = 1;
    next_generate_layer_id = 1;
    next_generate_container_id = 1;
    // Must be set before any player opens a file, since recording_player::open sorts its counts by
    // comparing against it.
    recording_player::main_thread = std::this_thread::get_id();
    recording_player::main_thread_opens = 0;
    recording_player::other_thread_opens = 0;
    // The factory has to be in place before the show and its row are made below: a layer already
    // holds a player before its first render, and some cases cast that player to recording_player.
    set_player_factory([](int option) { return std::make_unique<recording_player>(option); });
    layer::set_media_library(&library);
    // Layers draw through the factory's transform effect.
    singleton<media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
    data = std::make_unique<show_data>();
    // root and row are plain pointers into the show held by `data`; they are valid only until data
    // is reset or the layer is removed.
    root = data->sequence_iface.get_current_sequence()->sub_sequences.front();
    row = root->add_layer(false);
  }
  void TearDown() override {
    // The show goes first, so that its layers and players are destroyed while the library, the
    // player factory and the time source they work with are still set. root and row point nowhere
    // from here on.
    data.reset();
    singleton<system::folder_registry>::get_instance()->unregister_folder(media_folder_id);
    layer::set_media_library(nullptr);
    set_player_factory(nullptr);
    timing::set_time_source(nullptr);
    // Puts back a port in place of SetUp's 0, as the setting is shared by the whole test program.
    time_engine::set_default_sync_port(60031);
    // The programs are dropped before the base fixture is torn down, as are the layer programs
    // further below.
    video::yuv_hw_converter::release_all_programs();
    // The effects go with the case: a filled factory lists them in every later module picker.
    singleton<media::fx::light_fx_factory>::destroy_instance();
    media::fx::unload_layer_programs();
    texture_test::TearDown();
  }

  // A media item for a file of the temp folder (registered as a media folder),
  // which clips name by `name`.
  std::string add_media(const std::string& name, const std::string& file) {
    // The file need not exist yet. The entry is made from the name alone, which lets a case write
    // the file later or have a preload fail first.
    const std::string path = folder.file(file);
    auto* folders = singleton<system::folder_registry>::get_instance();
    // Appending an empty path gives the folder its trailing separator.
    folders->set_folder(media_folder_id, (std::filesystem::path(path).parent_path() / "").string());
    media::media item = media::media::make_named(file);
    // The property has to be created on the item before it can take the folder id. The id leads
    // from the item to the registered folder, so the item itself only holds the bare file name.
    item.create_property(media::media_property_directory);
    item.set_property_value(media::media_property_directory, static_cast<std::uint32_t>(media_folder_id));
    library.add_media(item);
    // The library knows the item by its file name. This map lets cases use a short name, "still",
    // where the clip has to carry "still.png".
    file_of_[name] = file;
    return path;
  }
  // Adds the clip to whatever layer `row` points at when it is called. A duration of 0 gives the
  // clip no end of its own: it plays on until another clip takes over or the show ends.
  std::shared_ptr<layer_container> add_media_clip(const std::string& media_name, double start, double duration) {
    auto clip = row->create_container(row->id, seconds(start), clip_kind_media);
    const auto known = file_of_.find(media_name);
    // A name that add_media was never given is used as it stands, which is how a case gets a clip
    // whose media cannot be found.
    clip->state.mn2 = known != file_of_.end() ? known->second : media_name;
    clip->duration = seconds(duration);
    return clip;
  }
  // One frame of the show at show time t for a width x height screen.
  void render_at(double t, int width, int height) {
    sequence* current = data->sequence_iface.get_current_sequence();
    // Must run before the render: it chooses the current clip of each layer for this time and
    // decides which layers render at all. The flags are "force all" on and "focus" off, so a layer
    // at alpha 0 renders only if another playing clip uses it as a source.
    current->update_layers(seconds(t), true, false);
    // Renders the root sub-sequence alone, at the size given here and not at a size from the
    // sequence's resolutions. The RGBA8 output keeps an alpha channel, so a case can tell
    // uncovered pixels from black ones.
    root->render(seconds(t), width, height, 1.0, nullptr, nullptr, false, GL_RGBA8);
  }
  std::vector<std::uint8_t> output() { return gl::test::read_texture_rgba(root->output_texture); }
  // The output's pixel (x, y) as RGB.
  colour pixel(int x, int y) {
    // Reads back the whole texture on each call. x and y are not checked against its size, which
    // is why cases assert the width first: an output can be a single pixel.
    const auto pixels = output();
    // Four bytes a pixel, rows packed without gaps: in an output 64 wide, pixel (32, 18) begins at
    // (18 * 64 + 32) * 4 = 4736.
    const std::size_t at = (static_cast<std::size_t>(y) * root->output_texture.get_width() + x) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2]};
  }
  // A tolerance of 0 asks for exact equality. Cases use it where the picture passes without
  // blending, and 1 or more where rounding in a blend can move a channel.
  static void expect_near(const colour& got, const std::array<double, 3>& want, double tolerance,
                          const std::string& what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << ", channel " << i;
  }

  static constexpr std::int32_t media_folder_id = 90;
  oxel::test::fake_clock clock{5e6};
  oxel::test::temp_folder folder;
  media::media_library library;
  std::map<std::string, std::string> file_of_;
  // Declared after the folder, the clock and the library, so even without TearDown the show would
  // be destroyed before them.
  std::unique_ptr<show_data> data;
  sub_sequence* root = nullptr;
  // The layer that add_media_clip fills. Cases point it at other layers as they add them, so one
  // that needs an earlier layer again has to keep its own pointer.
  layer* row = nullptr;
};

TEST_F(show_frame_test, media_clip_shows_the_frame_of_the_show_time_exactly) {
  ASSERT_TRUE(write_solid_clip(add_media("clip", "clip.vci"), 640, 360, 24, 25.0));
  add_media_clip("clip", 0.0, 0.0);
  // At 25 frames a second these are the frames floor(2.5) = 2, floor(12.5) = 12, floor(22.5) = 22
  // and 5. The last time lies exactly on a frame's start and goes back from 0.9, so both the
  // boundary and a jump backwards are covered.
  for (const double t : {0.1, 0.5, 0.9, 0.2}) {
    SCOPED_TRACE(testing::Message() << "t = " << t);
    render_at(t, 640, 360);
    ASSERT_EQ(root->output_texture.get_width(), 640);
    ASSERT_EQ(root->output_texture.get_height(), 360);
    const colour want = frame_colour(static_cast<int>(std::floor(25.0 * t)));
    // Two opposite corners and the centre. Clip and screen have the same size, so nothing is
    // scaled and the colours must match exactly.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{320, 180}, std::pair{639, 359}})
      EXPECT_EQ(pixel(x, y), want) << "pixel " << x << ", " << y;
  }
  // The file was opened once, on the main thread, and is kept across frames.
  EXPECT_EQ(recording_player::main_thread_opens.load(), 1);
}

TEST_F(show_frame_test, a_new_media_name_loads_the_clip_afresh) {
  write_bands_png(add_media("first", "first.png"), 16, 16, {{200, 100, 50}});
  write_bands_png(add_media("second", "second.png"), 16, 16, {{20, 40, 60}});
  auto clip = add_media_clip("first", 0.0, 0.0);
  render_at(1.0, 32, 16);
  expect_near(pixel(16, 8), {200, 100, 50}, 0.0, "first file");
  // A later frame with the same media name must reuse the open player; the count stays at 1.
  render_at(1.04, 32, 16);
  EXPECT_EQ(recording_player::main_thread_opens.load(), 1);
  // Goes through set_media_name, not through the mn2 field as add_media_clip does, because the
  // running layer has to notice that the name is new.
  clip->state.set_media_name(file_of_["second"]);
  render_at(1.08, 32, 16);
  expect_near(pixel(16, 8), {20, 40, 60}, 0.0, "second file");
  EXPECT_EQ(recording_player::main_thread_opens.load(), 2);
  // The frame that loaded the new file leaves no change pending on the clip.
  EXPECT_FALSE(clip->state.changed);
}

TEST_F(show_frame_test, layer_and_master_alpha_scale_the_picture) {
  write_bands_png(add_media("still", "still.png"), 64, 36, {{200, 100, 50}});
  add_media_clip("still", 0.0, 0.0);
  // Half of {200, 100, 50} over a black background is {100, 50, 25}.
  row->alpha = 0.5;
  render_at(1.0, 64, 36);
  expect_near(pixel(32, 18), {100, 50, 25}, 1.0, "half over black");

  row->alpha = 1.0;
  // The front layer is the master layer. At alpha 0 the whole screen is skipped: the output
  // shrinks to a single transparent pixel, where a hidden ordinary layer would leave it at full
  // size.
  root->layers.front()->alpha = 0.0;
  render_at(1.0, 64, 36);
  ASSERT_EQ(root->output_texture.get_width(), 1);
  ASSERT_EQ(root->output_texture.get_height(), 1);
  EXPECT_EQ(output(), (std::vector<std::uint8_t>{0, 0, 0, 0}));

  // Back to full alpha the screen shows the clip again at full size.
  root->layers.front()->alpha = 1.0;
  render_at(1.0, 64, 36);
  ASSERT_EQ(root->output_texture.get_width(), 64);
  expect_near(pixel(32, 18), {200, 100, 50}, 0.0, "full alpha");
}

TEST_F(show_frame_test, screens_without_pictures_are_one_cleared_pixel) {
  // Only the master layer, and a layer whose clip has not started.
  write_bands_png(add_media("still", "still.png"), 16, 16, {{200, 100, 50}});
  // Index 1 is `row`, so the pointer is stale until it is set to a new layer below; no clip may be
  // added in between.
  root->remove_layer(1);
  render_at(1.0, 64, 36);
  EXPECT_EQ(root->output_texture.get_width(), 1);
  EXPECT_EQ(output(), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  row = root->add_layer(false);
  // The clip runs from 5 s to 6 s and is not yet current at 1 s. The layer still exists, so the
  // output has its full size and is merely black, unlike the single pixel of a screen with only
  // the master layer.
  add_media_clip("still", 5.0, 1.0);
  render_at(1.0, 64, 36);
  ASSERT_EQ(root->output_texture.get_width(), 64);
  expect_near(pixel(10, 10), {0, 0, 0}, 0.0, "before the clip");
  // An Empty Clip is neither rendered nor composed.
  row->create_container(row->id, seconds(0.0), clip_kind_empty)->duration = seconds(3.0);
  render_at(1.0, 64, 36);
  expect_near(pixel(10, 10), {0, 0, 0}, 0.0, "empty clip");
}

TEST_F(show_frame_test, canvas_part_and_clip_size_set_what_the_screen_shows) {
  const std::vector<colour> bands = {{250, 0, 0}, {0, 250, 0}, {0, 0, 250}, {250, 250, 0}};
  write_bands_png(add_media("bands", "bands.png"), 64, 8, bands);
  auto clip = add_media_clip("bands", 0.0, 0.0);

  // The middle half of the canvas: 960 x 1080, the second and third bands.
  data->canvas_quad = math::quad::from_origin_size({0.25, 0.0}, {0.5, 1.0});
  render_at(1.0, 1920, 1080);
  ASSERT_EQ(root->output_texture.get_width(), 960);
  ASSERT_EQ(root->output_texture.get_height(), 1080);
  // The four bands are each 480 canvas pixels wide and the output begins at canvas pixel 480.
  // Pixel 200 is canvas pixel 680, in the second band; pixel 760 is canvas pixel 1240, in the
  // third.
  expect_near(pixel(200, 540), {0, 250, 0}, 0.0, "left half");
  expect_near(pixel(760, 540), {0, 0, 250}, 0.0, "right half");

  // "size x" 0.5 draws the clip 960 pixels wide in the middle of the screen.
  data->canvas_quad = math::quad::make_unit();
  // Key 2 is the clip's "size x" parameter. The check matters because operator[] in the next
  // statement would quietly create an entry if there were none.
  ASSERT_TRUE(clip->default_keyframes.count(2));
  clip->default_keyframes[2].default_keyframe.d_value = 0.5;
  render_at(1.0, 1920, 1080);
  ASSERT_EQ(root->output_texture.get_width(), 1920);
  ASSERT_EQ(root->output_texture.get_height(), 1080);
  const auto pixels = output();
  // Finds the first and last covered pixel of the middle row by alpha, not colour, because only
  // the clip writes alpha into the transparent output.
  int first = -1, last = -1;
  for (int x = 0; x < 1920; ++x)
    if (pixels[(540u * 1920u + static_cast<unsigned>(x)) * 4u + 3u] != 0) {
      if (first < 0) first = x;
      last = x;
    }
  // 960 pixels centred in 1920 leave (1920 - 960) / 2 = 480 on the left, so the clip covers 480 up
  // to 480 + 960 - 1 = 1439.
  EXPECT_EQ(first, 480);
  EXPECT_EQ(last, 1439);
  // The whole picture is squeezed, not cropped: each band is now 240 wide. Pixel 500 is 20 pixels
  // into the clip, in the first band, and pixel 1420 is 940 pixels in, in the last.
  expect_near(pixel(500, 540), {250, 0, 0}, 0.0, "first band at the left edge of the clip");
  expect_near(pixel(1420, 540), {250, 250, 0}, 0.0, "last band at the right edge of the clip");
}

TEST_F(show_frame_test, cross_dissolve_mixes_pictures_and_audio_by_its_progress) {
  write_bands_png(add_media("old", "old.png"), 32, 32, {{200, 40, 0}});
  write_bands_png(add_media("new", "new.png"), 32, 32, {{0, 100, 240}});
  auto a = add_media_clip("old", 0.0, 10.0);
  auto b = add_media_clip("new", 1.0, 0.0);
  // The dissolve lasts 2 s from the start of the second clip, from 1 s to 3 s, although the first
  // clip would run on to 10 s.
  b->state.cd = 2.0;
  // Parameter 14 is the audio level in percent. Both clips are at 100, so what the players receive
  // later shows the dissolve's factor directly.
  for (auto* clip : {a.get(), b.get()}) clip->default_keyframes[14].default_keyframe.d_value = 100.0;

  render_at(0.5, 32, 32);
  expect_near(pixel(16, 16), {200, 40, 0}, 0.0, "before the switch");
  render_at(1.0, 32, 32);
  // The new clip is current from the first moment of the dissolve, while the picture is still the
  // old one at progress 0.
  EXPECT_EQ(row->current_container_id, b->id);
  expect_near(pixel(16, 16), {200, 40, 0}, 1.0, "at the start of the dissolve");
  // The clock moves on by the same second as the show time does between the two renders.
  clock.advance_ms(1000.0);
  render_at(2.0, 32, 32);
  // The mean of the two pictures: (200 + 0) / 2 = 100, (40 + 100) / 2 = 70 and (0 + 240) / 2 =
  // 120.
  expect_near(pixel(16, 16), {100, 70, 120}, 1.0, "half way");
  // During a dissolve the outgoing clip keeps playing in previous_player, while player already
  // belongs to the incoming one.
  auto* old_player = dynamic_cast<recording_player*>(row->previous_player.get());
  auto* new_player = dynamic_cast<recording_player*>(row->player.get());
  ASSERT_NE(old_player, nullptr);
  ASSERT_NE(new_player, nullptr);
  // Audio levels go to the players in percent of the full volume, 100.
  EXPECT_NEAR(old_player->audio, 50.0, 1e-7);
  EXPECT_NEAR(new_player->audio, 50.0, 1e-7);
  EXPECT_TRUE(row->cross_faded);

  // Past its end the dissolve closes the old player and shows the new clip alone.
  clock.advance_ms(1500.0);
  render_at(3.5, 32, 32);
  // 3.5 s lies past the dissolve's end at 3 s. The player object remains, but its file is closed.
  EXPECT_FALSE(row->previous_player->is_open());
  expect_near(pixel(16, 16), {0, 100, 240}, 0.0, "after the dissolve");
}

TEST_F(show_frame_test, preloaded_player_is_swapped_in_without_opening_the_file_again) {
  write_bands_png(add_media("still", "still.png"), 16, 16, {{30, 60, 90}});
  auto clip = add_media_clip("still", 10.0, 5.0);
  // Preloading is due from 10 - 2 = 8 s on. The renders at 7.9 s and 8.0 s sit on either side of
  // that point.
  clip->state.pt = 2.0;

  render_at(7.9, 16, 16);
  EXPECT_EQ(recording_player::other_thread_opens.load(), 0);
  render_at(8.0, 16, 16);
  // The open runs on the worker thread. Without this wait the counter and is_open would be read
  // while the open may still be under way.
  row->preloader.wait_until_idle();
  EXPECT_EQ(recording_player::other_thread_opens.load(), 1);
  EXPECT_TRUE(row->preload_player->is_open());
  render_at(9.0, 16, 16);  // already held: not preloaded again
  row->preloader.wait_until_idle();
  EXPECT_EQ(recording_player::other_thread_opens.load(), 1);

  // At the start of the clip the preloaded player takes the place of the layer's player. The main
  // thread's count stays at 0, so the switch did not touch the file.
  render_at(10.0, 16, 16);
  EXPECT_EQ(recording_player::main_thread_opens.load(), 0);
  EXPECT_EQ(recording_player::other_thread_opens.load(), 1);
  EXPECT_TRUE(row->player->is_open());
  expect_near(pixel(8, 8), {30, 60, 90}, 0.0, "preloaded picture");
}

TEST_F(show_frame_test, each_clip_of_a_row_opens_on_the_worker_its_preload_time_before_its_start) {
  write_bands_png(add_media("first", "first.png"), 16, 16, {{200, 100, 50}});
  write_bands_png(add_media("second", "second.png"), 16, 16, {{20, 40, 60}});
  // A pre-load time below a millisecond never opens ahead: the switch does.
  const struct {
    // worker_opens caps the counts expected in the steps below; switch_opens is what the main
    // thread must have opened by the end.
    double preload;
    int worker_opens;
    int switch_opens;
  } cases[] = {{1.0, 2, 0}, {0.0009, 0, 2}};
  for (const auto& c : cases) {
    // Closes what the last round played and empties the row, so the second round does not begin
    // with a player that already holds a file.
    row->stop();
    row->containers.clear();
    recording_player::main_thread_opens = 0;
    recording_player::other_thread_opens = 0;
    add_media_clip("first", 2.0, 3.0)->state.pt = c.preload;
    add_media_clip("second", 5.0, 3.0)->state.pt = c.preload;
    // With a preload time of 1 s the clips at 2 s and 5 s are due at 1 s and 4 s, so the worker's
    // count goes to 1 and then to 2 at exactly those steps, and not a tenth of a second earlier.
    const struct {
      double t;
      int worker;
    } steps[] = {{0.9, 0}, {1.0, 1}, {2.0, 1}, {3.9, 1}, {4.0, 2}, {5.0, 2}};
    for (const auto& s : steps) {
      render_at(s.t, 16, 16);
      row->preloader.wait_until_idle();
      // In the round with 0.0009 s the cap is 0, so the same steps then demand that the worker
      // opens nothing.
      EXPECT_EQ(recording_player::other_thread_opens.load(), std::min(s.worker, c.worker_opens))
          << c.preload << " s at " << s.t;
    }
    EXPECT_EQ(recording_player::main_thread_opens.load(), c.switch_opens) << c.preload;
    expect_near(pixel(8, 8), {20, 40, 60}, 0.0, "the second clip at its start");
  }
}

TEST_F(show_frame_test, cross_tex_mixes_the_other_texture_into_the_output) {
  const auto solid = [](gl::texture& t, colour c) {
    std::vector<std::uint8_t> rgb;
    // Sixteen equal pixels fill the 4 x 4 texture.
    for (int i = 0; i < 16; ++i) rgb.insert(rgb.end(), {std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2])});
    t.create(4, 4, rgb.data(), GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE, false);
  };
  gl::texture_rectangle other;
  // x is the share of the output that is kept; the rest comes from the other texture. At 0.25 red
  // is 0.75 * 200 + 0.25 * 40 = 160. At 0 only the other texture is left, and the negative value
  // leaves the output as it was.
  const struct {
    double x;
    std::array<double, 3> expected;
  } cases[] = {{0.25, {0.75 * 200 + 0.25 * 40, 0.75 * 20 + 0.25 * 240, 0.75 * 100 + 0.25 * 0}},
               {0.0, {200, 20, 100}},
               {-1.0, {40, 240, 0}}};
  for (const auto& c : cases) {
    // Both textures are filled again for each case, because cross_tex writes its result into the
    // output and the next case would otherwise mix an already mixed picture.
    solid(root->output_texture, {40, 240, 0});
    solid(other, {200, 20, 100});
    root->cross_tex(other, c.x);
    expect_near(pixel(2, 2), c.expected, 1.0, "x = " + std::to_string(c.x));
  }
  // An invalid texture is reported and leaves the output alone.
  oxel::test::expect_assertions expected;
  gl::texture_rectangle invalid;
  root->cross_tex(invalid, 0.5);
  expect_near(pixel(2, 2), {40, 240, 0}, 0.0, "invalid other");
}

TEST_F(show_frame_test, a_clip_opened_on_the_preloader_thread_draws_on_the_main_thread) {
  // The preloader's thread has no GL context: the open must leave every GL
  // object to the first draw.
  ASSERT_TRUE(write_solid_clip(add_media("clip", "clip.vci"), 64, 36, 20, 25.0));
  auto clip = add_media_clip("clip", 1.0, 0.0);
  // The lead time of 1 s before a clip at 1 s makes the preload due from 0, so the render at 0.5 s
  // already starts it.
  clip->state.pt = 1.0;
  render_at(0.5, 64, 36);
  row->preloader.wait_until_idle();
  EXPECT_EQ(recording_player::other_thread_opens.load(), 1);
  // The first draw of the preloaded player happens here, on the thread with the GL context. The
  // clip time is 0.5 s, and 25 * 0.5 = 12.5 gives frame 12.
  render_at(1.5, 64, 36);
  EXPECT_EQ(recording_player::main_thread_opens.load(), 0);
  EXPECT_EQ(pixel(32, 18), frame_colour(12));  // 0.5 s into the clip
}

TEST_F(show_frame_test, preloading_starts_at_zero_and_a_failed_preload_leaves_the_open_to_the_switch) {
  // Lead time 5 s before a clip at 3 s: preloading from 0. The file does not
  // exist yet, so the preload fails.
  const std::string path = add_media("late", "late.png");
  auto clip = add_media_clip("late", 3.0, 5.0);
  // 3 - 5 = -2 s lies before the show; the preload is then due at 0 and not dropped.
  clip->state.pt = 5.0;
  render_at(0.0, 16, 16);
  row->preloader.wait_until_idle();
  // The worker did try, as the count shows, but the player it leaves behind is not open.
  EXPECT_EQ(recording_player::other_thread_opens.load(), 1);
  EXPECT_FALSE(row->preload_player->is_open());

  // The file appears only now, between the failed preload and the start of the clip.
  write_bands_png(path, 16, 16, {{90, 60, 30}});
  render_at(3.0, 16, 16);
  // The switch must not take over the closed preload player; it opens the file itself on the main
  // thread.
  EXPECT_EQ(recording_player::main_thread_opens.load(), 1);
  EXPECT_TRUE(row->player->is_open());
  expect_near(pixel(8, 8), {90, 60, 30}, 0.0, "opened by the switch");
}

TEST_F(show_frame_test, a_missing_media_file_is_reported_at_most_once_in_20_seconds) {
  add_media_clip("nowhere", 0.0, 0.0);
  // Makes the clip current without rendering. open_current_media works on the current clip, so it
  // needs this first.
  row->update_current_container(seconds(1.0), true);
  // Capturing starts only now, so the checks below count only what the direct calls log.
  oxel::test::log_capture log;
  // Ten failed tries over 5 s of clock time, none of which may write a line.
  for (int i = 0; i < 10; ++i) {
    EXPECT_FALSE(row->open_current_media());
    clock.advance_ms(500.0);
  }
  EXPECT_EQ(log.count(WARNING, "Could not find media file"), 0);
  // Takes the clock well past the 20 s limit. Of the two tries that follow at the same moment only
  // the first may report.
  clock.advance_ms(21000.0);
  EXPECT_FALSE(row->open_current_media());
  EXPECT_FALSE(row->open_current_media());
  // Compares the whole list of warnings, so a second report or any other warning would fail as
  // well. The text names the media as the clip stores it.
  EXPECT_EQ(log.texts(WARNING),
            (std::vector<std::string>{
                "Could not find media file : nowhere\n(Note: This issue may have been triggered several times.)"}));
  EXPECT_FALSE(row->player->is_open());
}

TEST_F(show_frame_test, clip_choice_follows_starts_ends_and_overlaps) {
  // Effect clips: chosen without any media to open.
  auto a = row->create_container(row->id, seconds(0.0), clip_kind_fx_stack);
  a->duration = seconds(10.0);
  auto b = row->create_container(row->id, seconds(2.0), clip_kind_fx_stack);
  b->duration = seconds(3.0);
  auto c = row->create_container(row->id, seconds(20.0), clip_kind_fx_stack);  // duration 0
  // The later of two overlapping clips cuts the earlier one: once it has
  // started, the earlier clip is not taken up again after the later one ends.
  const struct {
    // Starts belong to the clip and ends do not: b runs from 2 s to 5 s, so it is current at 2.0
    // and 4.99 but not at 5.0. At 5.0 and 9.99 the time is still inside a's range, yet nothing is
    // current. c has duration 0 and is still current an hour in. The last entry goes back to 1.5
    // s, where a must be found again after later clips have played.
    double t;
    int expected;
  } cases[] = {{1.0, a->id}, {2.0, b->id}, {4.99, b->id}, {5.0, -1},      {9.99, -1},
               {10.0, -1},   {19.9, -1},   {20.0, c->id}, {3600.0, c->id}, {1.5, a->id}};
  for (const auto& k : cases) {
    row->update_current_container(seconds(k.t), true);
    EXPECT_EQ(row->current_container_id, k.expected) << "at " << k.t << " s";
  }
  // Past the show's end nothing is current.
  row->update_current_container(data->max_show_time + seconds(1.0), true);
  EXPECT_EQ(row->current_container_id, -1);
  EXPECT_EQ(row->current_container_index, -1);
}

TEST_F(show_frame_test, sequence_renders_each_screen_at_its_resolution_or_16_pixels_with_one_report_a_second) {
  write_bands_png(add_media("still", "still.png"), 16, 16, {{120, 130, 140}});
  add_media_clip("still", 0.0, 0.0);
  sequence* current = data->sequence_iface.get_current_sequence();
  // Key -1 is the root screen; the other screens use the id of their scene object.
  current->resolutions[-1] = {64, 48};
  data->sequence_iface.render(seconds(1.0));
  ASSERT_EQ(root->output_texture.get_width(), 64);
  ASSERT_EQ(root->output_texture.get_height(), 48);
  expect_near(pixel(5, 5), {120, 130, 140}, 0.0, "root screen");
  // 1 s at the 30 frames a second set in SetUp.
  EXPECT_EQ(data->sequence_iface.last_render_frame, 30);

  // Only the width is below 16, yet the whole size is replaced: the screen renders at 16 x 16, not
  // at 16 x 1080.
  current->resolutions[-1] = {15, 1080};
  const std::uint64_t before = reported_assertion_count();
  {
    oxel::test::expect_assertions expected;
    // Three renders within 300 ms of clock time must give a single report.
    for (int frame = 0; frame < 3; ++frame) {
      data->sequence_iface.render(seconds(1.0 + frame / 30.0));
      clock.advance_ms(100.0);
    }
    EXPECT_EQ(reported_assertion_count() - before, 1u);
    // The next render comes 1300 ms after the first one, past the one second limit, so it reports
    // again. Show time plays no part in this, only the clock does.
    clock.advance_ms(1000.0);
    data->sequence_iface.render(seconds(2.0));
    EXPECT_EQ(reported_assertion_count() - before, 2u);
  }
  EXPECT_EQ(root->output_texture.get_width(), 16);
  EXPECT_EQ(root->output_texture.get_height(), 16);
  expect_near(pixel(8, 8), {120, 130, 140}, 0.0, "16 x 16 root screen");
}

TEST_F(show_frame_test, input_device_clip_shows_the_device_picture) {
  auto& devices = input_device::input_device_manager::instance();
  // The number given here is what the clip's `ii` has to match.
  const auto device = oxel::test::add_test_input_device(5);
  // 8 x 4 pixels of one colour, in the device's BGRA rows.
  std::vector<std::uint8_t> frame;
  // Blue, green, red, alpha: the picture is expected back as red 210, green 20, blue 30.
  for (int i = 0; i < 8 * 4; ++i) frame.insert(frame.end(), {30, 20, 210, 255});
  device->set_frame(8, 4, frame.data());
  auto clip = row->create_container(row->id, seconds(0.0), clip_kind_input_device);
  clip->state.ii = 5;
  render_at(1.0, 64, 32);
  EXPECT_TRUE(row->output_valid);
  ASSERT_EQ(root->output_texture.get_width(), 64);
  expect_near(pixel(32, 16), {210, 20, 30}, 0.0, "device picture");

  // A device that is not there leaves the layer unrendered.
  clip->state.ii = 6;
  render_at(1.0, 64, 32);
  // output_valid has to drop again. Were it left from the frame before, the old device picture
  // would still be composed.
  EXPECT_FALSE(row->output_valid);
  expect_near(pixel(32, 16), {0, 0, 0}, 0.0, "no device");
  // The manager is shared by the whole program, so it is emptied for later cases. `device` still
  // holds its object, which is why the checks after this can use it.
  devices.clear();
  // A broken frame is refused and the device keeps its picture.
  device->set_frame(0, 4, frame.data());
  EXPECT_EQ(device->get_texture().get_width(), 8);
}

TEST_F(show_frame_test, a_graph_clip_shows_its_texture_output_fed_by_the_layer_chosen_for_its_source) {
  auto& devices = input_device::input_device_manager::instance();
  const auto device = oxel::test::add_test_input_device(5);
  std::vector<std::uint8_t> frame;
  for (int i = 0; i < 8 * 4; ++i) frame.insert(frame.end(), {30, 20, 210, 255});
  device->set_frame(8, 4, frame.data());
  row->create_container(row->id, seconds(0.0), clip_kind_input_device)->state.ii = 5;
  // Keeps the device layer, since `row` is about to point at the layer above it, which holds the
  // graph clip.
  layer* picture = row;
  row = root->add_layer(false);

  auto& graphs = *singleton<graph::graph_manager>::get_instance();
  graph::graph* g = graphs.create_graph();
  graph::graph_module* source = graph::graph_manager::create_graph_module(*g, graph::graph_module::texture_source_type, "");
  graph::graph_module* out = graph::graph_manager::create_graph_module(*g, graph::graph_module::texture_output_type, "");
  auto* time = static_cast<graph::graph_time_source_module*>(
      graph::graph_manager::create_graph_module(*g, graph::graph_time_source_module::time_source_type, ""));
  // Source and output are joined at slot 0. The time module is connected to nothing; it is there
  // so that the time handed to the graph can be read from it.
  ASSERT_NE(g->connect(source->get_module_id(), 0, out->get_module_id(), 0), nullptr);
  auto clip = row->create_container(row->id, seconds(0.0), clip_kind_fx_graph);
  clip->state.fxts.fxtid = g->get_id();
  // Pairs a source module of the graph with the layer whose picture it delivers.
  clip->state.fxts.fxtsrcs = {{source->get_module_id(), picture->id}};
  // Hidden on its own, the source layer still renders for the graph.
  picture->alpha = 0.0;
  render_at(1.5, 64, 32);
  ASSERT_TRUE(row->output_valid);
  ASSERT_EQ(row->output_texture.get_width(), 8) << "the source's picture passes unchanged";
  const auto pixels = gl::test::read_texture_rgba(row->output_texture);
  // Pixel (4, 2) of the 8 x 4 picture, close to its middle.
  const std::size_t at = (2u * 8u + 4u) * 4u;
  EXPECT_EQ((colour{pixels[at], pixels[at + 1], pixels[at + 2]}), (colour{210, 20, 30})) << "the graph's picture";
  expect_near(pixel(32, 16), {210, 20, 30}, 0.0, "the screen shows it");
  // The clip starts at 0, so its own time equals the show time of 1.5 s.
  EXPECT_EQ(graph::get_slot_numbers(time->find_slot(1)), (std::vector<float>{1.5f})) << "the clip's time";
  EXPECT_EQ(g->get_user_count(), 1u) << "the playing clip uses its graph";
  // Stopping must give up the use of the graph; the count is expected to fall back to 0.
  row->stop();
  EXPECT_EQ(g->get_user_count(), 0u) << "a stopped layer lets it go";

  // Without a texture output the layer shows nothing.
  g->remove_module(out);
  render_at(1.6, 64, 32);
  EXPECT_FALSE(row->output_valid);
  // Both managers outlive the case, so devices and graphs are removed by hand.
  devices.clear();
  graphs.clear();
}

TEST(layer_source_rect, split_quad_maps_back_into_the_clip_picture) {
  // Plain arithmetic on parameter values, so no fixture and no GL are needed. Moved right by 0.25,
  // the screen's 0 to 1 covers -0.25 to 0.75 of the clip, clamped to 0 to 0.75. At twice the size,
  // x = 0.25 maps to (0.25 - 0.5) / 2 + 0.5 = 0.375. After a quarter turn the first corner no
  // longer has the smaller y, so callers cannot rely on y0 being below y1.
  const struct {
    const char* what;
    double position_x, size_x, angle;
    std::array<double, 4> split;
    std::array<double, 4> want;
  } cases[] = {
      {"untransformed clip keeps the split", 0.5, 1.0, 0.0, {0.25, 0.0, 0.75, 1.0}, {0.25, 0.0, 0.75, 1.0}},
      {"within the tolerance counts as untransformed", 0.50005, 1.00005, 0.00005, {0.2, 0.1, 0.6, 0.9},
       {0.2, 0.1, 0.6, 0.9}},
      {"moved right, clamped at the left", 0.75, 1.0, 0.0, {0.0, 0.0, 1.0, 1.0}, {0.0, 0.0, 0.75, 1.0}},
      {"twice the size shows the middle", 0.5, 2.0, 0.0, {0.25, 0.0, 0.75, 1.0}, {0.375, 0.25, 0.625, 0.75}},
      {"a quarter turn swaps the corners", 0.5, 1.0, 90.0, {0.0, 0.0, 1.0, 1.0}, {0.0, 1.0, 1.0, 0.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    parameter_values v;
    v.position_x = c.position_x;
    v.size_x = c.size_x;
    // Only the doubled case scales the height too; the others keep the default size y.
    v.size_y = c.size_x == 2.0 ? 2.0 : v.size_y;
    v.angle = c.angle;
    // The table gives two corners, but the quad is built from an origin and a size, so the first
    // corner is subtracted from the second.
    const auto split =
        math::quad::from_origin_size({c.split[0], c.split[1]}, {c.split[2] - c.split[0], c.split[3] - c.split[1]});
    const auto got = layer::get_source_rect(v, split, 100, 100);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.want[i], 1e-9) << "coordinate " << i;
  }
}

TEST_F(show_frame_test, rt_splitting_hands_the_decoder_the_screen_part) {
  write_bands_png(add_media("still", "still.png"), 16, 16, {{120, 130, 140}});
  add_media_clip("still", 0.0, 0.0);
  // The screen shows the right half of the canvas, so the player is asked for x from 0.5 to 1
  // only.
  root->screen_split = math::quad::from_origin_size({0.5, 0.0}, {0.5, 1.0});
  render_at(1.0, 64, 32);
  auto* player = dynamic_cast<recording_player*>(row->player.get());
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->source_rect, (std::array<double, 4>{0.5, 0.0, 1.0, 1.0}));
  // The menu switch gives the whole picture back.
  config_singleton::set_static_menu_state(33, true);
  render_at(1.0, 64, 32);
  config_singleton::set_static_menu_state(33, false);
  EXPECT_EQ(player->source_rect, (std::array<double, 4>{0.0, 0.0, 1.0, 1.0}));
  // The state is looked at again for each frame: without reopening the clip, the part is back.
  render_at(1.0, 64, 32);
  EXPECT_EQ(player->source_rect, (std::array<double, 4>{0.5, 0.0, 1.0, 1.0}));
}

// A scene of screen objects, each a 3D object with its resolution.
struct screen_scene {
  // Adds a 3D object of that name; the scene gives its id.
  std::shared_ptr<sg::object> add(const std::string& name, int width, int height) {
    // The cast relies on default_object_type creating an sg::object.
    auto made = std::static_pointer_cast<sg::object>(graph.create_primitive(sg::default_object_type, name));
    made->set_pix_res(width, height);
    graph.add_primitive_tree(made, false);
    // The caller shares ownership, so an object taken out of the scene lives on and can be put
    // back with the same id.
    return made;
  }
  sg::scene_graph graph;
};

TEST_F(show_frame_test, screens_follow_the_scene_objects_and_report_changes) {
  screen_scene scene;
  sequence* current = data->sequence_iface.get_current_sequence();
  current->sg_ = &scene.graph;
  const auto wall = scene.add("Wall", 64, 32);
  const auto floor = scene.add("Floor", 40, 20);
  const int wall_id = wall->get_id();
  const int floor_id = floor->get_id();
  data->sequence_iface.render(seconds(0.0));
  // The first render finds two objects without a sub-sequence and makes one for each, which counts
  // as a change.
  EXPECT_TRUE(data->sequence_iface.screens_changed);
  ASSERT_NE(current->find_sub_sequence_by_screen(wall_id), nullptr);
  ASSERT_NE(current->find_sub_sequence_by_screen(floor_id), nullptr);
  EXPECT_EQ(current->find_sub_sequence_by_screen(floor_id)->name, "Floor");
  EXPECT_EQ(current->resolutions[wall_id], (std::pair<int, int>{64, 32}));
  // Kept to show later that an object that leaves and returns gets its old sub-sequence back, with
  // no second one made.
  const std::size_t parts = current->sub_sequences.size();

  // Each step makes one change and renders once. "nothing changed" and "still gone" check that the
  // flag speaks of the last render alone and does not stay raised.
  const struct {
    const char* what;
    std::function<void()> change;
    bool changed;
  } steps[] = {
      {"nothing changed", [] {}, false},
      {"renamed", [&] { wall->set_label("East wall"); }, true},
      {"resized", [&] { wall->set_pix_res(128, 32); }, true},
      {"object left", [&] { scene.graph.get_root().remove_child(floor.get()); }, true},
      {"still gone", [] {}, false},
      {"object back", [&] { scene.graph.get_root().add_child(floor); }, true},
  };
  for (const auto& step : steps) {
    step.change();
    // The show time stays at 0, so only the scene can cause a change.
    data->sequence_iface.render(seconds(0.0));
    EXPECT_EQ(data->sequence_iface.screens_changed, step.changed) << step.what;
  }
  EXPECT_EQ(current->sub_sequences.size(), parts);
  EXPECT_EQ(current->find_sub_sequence_by_screen(wall_id)->name, "East wall");
  EXPECT_EQ(current->resolutions[wall_id], (std::pair<int, int>{128, 32}));
  // The sub-sequence was hidden while its object was gone and is shown again on its return.
  EXPECT_TRUE(current->find_sub_sequence_by_screen(floor_id)->visible);
  // A sub-sequence the user hid stays hidden when its object is there.
  current->find_sub_sequence_by_screen(wall_id)->visible = false;
  data->sequence_iface.render(seconds(0.0));
  EXPECT_FALSE(data->sequence_iface.screens_changed);
  EXPECT_FALSE(current->find_sub_sequence_by_screen(wall_id)->visible);
}

TEST_F(show_frame_test, screen_object_settings_choose_what_its_output_holds) {
  write_bands_png(add_media("still", "still.png"), 16, 16, {{120, 130, 140}});
  screen_scene scene;
  sequence* current = data->sequence_iface.get_current_sequence();
  current->sg_ = &scene.graph;
  const auto wall = scene.add("Wall", 64, 32);
  // Brings the sub-sequences in line with the scene without rendering, so that the wall's part
  // exists and can be given a layer.
  ASSERT_TRUE(current->update_screens());
  sub_sequence* part = current->find_sub_sequence_by_screen(wall->get_id());
  ASSERT_NE(part, nullptr);
  // The clip goes onto a layer of the wall's own sub-sequence, not onto the root's.
  row = part->add_layer(false);
  add_media_clip("still", 0.0, 0.0);

  const auto frame = [&] {
    data->sequence_iface.render(seconds(1.0));
    return gl::test::read_texture_rgba(part->output_texture);
  };
  const struct {
    const char* what;
    int display, blending;
    double visibility;
    // 64 means the layers were rendered at the wall's resolution; 1 means the screen was only
    // cleared to a single pixel.
    int width;
    std::vector<std::uint8_t> first_pixel;
  } cases[] = {
      // Screen outputs have no alpha channel: it reads back as 255.
      // The display modes as the scene stores them: 0 a projection surface, 1 decorative.
      {"projection surface shows its layers", sg::display_projection_surface, sg::blending_use_in_blending, 1.0, 64,
       {120, 130, 140, 255}},
      {"decorative object is one cleared pixel", sg::display_decorative, sg::blending_use_in_blending, 1.0, 1,
       {0, 0, 0, 255}},
      {"shadow projection clears to dark red", sg::display_projection_surface, sg::blending_shadow_projection, 1.0, 1,
       {153, 0, 0, 255}},
      {"lighting surface shows its layers", sg::display_lighting_surface, sg::blending_use_in_blending, 1.0, 64,
       {120, 130, 140, 255}},
      {"invisible object is one cleared pixel", sg::display_led_surface, sg::blending_blender, 0.0, 1, {0, 0, 0, 255}},
      {"blender shows its layers", sg::display_led_surface, sg::blending_blender, 0.5, 64, {120, 130, 140, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    wall->display_mode = c.display;
    wall->blend_mode = c.blending;
    wall->visibility = c.visibility;
    const auto pixels = frame();
    ASSERT_EQ(part->output_texture.get_width(), c.width);
    ASSERT_GE(pixels.size(), 4u);
    // The clear colour of the shadow projection, 153, is 0.6 of 255.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(pixels[i], c.first_pixel[i], 1.0) << "channel " << i;
    // The object is handed the output and the show's canvas part.
    EXPECT_EQ(wall->get_texture().get_id(), part->output_texture.get_id());
  }
  // The last case is not a shadow projection, so the dark red must be gone from the clear colour.
  EXPECT_EQ(part->empty_clear_colour, (std::array<float, 4>{0, 0, 0, 0}));

  // At opacity 0 the screen renders nothing; back above 0 it renders again.
  wall->set_opacity(0.0, false);
  frame();
  EXPECT_EQ(part->output_texture.get_width(), 1);
  wall->set_opacity(0.5, false);
  frame();
  EXPECT_EQ(part->output_texture.get_width(), 64);

  // Alpha, and the object's own part of the canvas.
  wall->use_alpha = true;
  // The object's canvas_quad counts only while `splitting` is on. Once it is off again the split
  // goes back to the show's whole canvas, with its left edge at 0.
  wall->splitting = true;
  wall->canvas_quad = math::quad::from_origin_size({0.5, 0.0}, {0.5, 1.0});
  frame();
  EXPECT_EQ(part->output_texture.get_format(), GL_RGBA);
  EXPECT_EQ(part->screen_split.get_vertex(0)[0], 0.5);
  wall->use_alpha = false;
  wall->splitting = false;
  frame();
  EXPECT_EQ(part->output_texture.get_format(), GL_RGB);
  EXPECT_EQ(part->screen_split.get_vertex(0)[0], 0.0);

  // Copies used by transitions do not publish.
  wall->set_texture(gl::texture_rectangle(), math::quad::make_unit());
  current->publish_to_screens = false;
  frame();
  EXPECT_FALSE(wall->get_texture().is_valid());
}

// Only the screens the station shows render: the timeline of an object the
// scene does not hold (read from a file before it, kept after its removal)
// renders nothing and reports no missing resolution.
TEST_F(show_frame_test, a_timeline_of_a_screen_not_shown_renders_nothing) {
  write_bands_png(add_media("still", "still.png"), 16, 16, {{120, 130, 140}});
  screen_scene scene;
  sequence* current = data->sequence_iface.get_current_sequence();
  current->sg_ = &scene.graph;
  const auto wall = scene.add("Wall", 64, 32);
  ASSERT_TRUE(current->update_screens());
  sub_sequence* shown = current->find_sub_sequence_by_screen(wall->get_id());
  // An id that no object of the scene has, since the scene holds only the wall.
  sub_sequence* gone = current->add_sub_sequence(wall->get_id() + 40);
  ASSERT_TRUE(shown != nullptr && gone != nullptr);
  // Both parts get the same layer and clip, so any difference in their output comes from the
  // screen alone.
  for (sub_sequence* part : {shown, gone}) {
    row = part->add_layer(false);
    add_media_clip("still", 0.0, 0.0);
  }
  const std::uint64_t before = reported_assertion_count();
  data->sequence_iface.set_active_screens({wall->get_id()});
  data->sequence_iface.render(seconds(1.0));
  EXPECT_EQ(reported_assertion_count(), before) << "no resolution looked for";
  EXPECT_EQ(shown->output_texture.get_width(), 64);
  // The texture was not even created, in contrast to the single cleared pixel of a screen that is
  // shown but has nothing to render.
  EXPECT_FALSE(gone->output_texture.is_valid());
}

TEST_F(show_frame_test, layers_at_alpha_zero_render_only_when_focused_or_used_as_a_source) {
  write_bands_png(add_media("still", "still.png"), 16, 16, {{120, 130, 140}});
  add_media_clip("still", 0.0, 0.0);
  sequence* current = data->sequence_iface.get_current_sequence();
  row->alpha = 0.0;
  root->current_layer_id = row->id;
  // At alpha 0 the layer renders only if both flags are set: being the current layer counts just
  // when everything is forced and the focus is on.
  const struct {
    bool force_all, focus;
    bool rendered;
  } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
  for (const auto& c : cases) {
    current->update_layers(seconds(1.0), c.force_all, c.focus);
    EXPECT_EQ(row->layer_flag, c.rendered) << "force " << c.force_all << ", focus " << c.focus;
  }
  // The focus is the first sub-sequence's current layer that is set.
  root->current_layer_id = -1;
  current->update_layers(seconds(1.0), true, true);
  EXPECT_FALSE(row->layer_flag);

  // A hidden layer that a playing Proxy clip shows renders all the same.
  layer* proxy_row = root->add_layer(false);
  auto proxy = proxy_row->create_container(proxy_row->id, seconds(0.0), clip_kind_proxy);
  // fs1 holds the id of the layer whose picture the clip takes, and -1 means none.
  proxy->state.fs1 = row->id;
  // render_at leaves the focus off, so the Proxy clip is the one thing that can make the hidden
  // layer render here.
  render_at(1.0, 32, 16);
  EXPECT_TRUE(row->layer_flag);
  expect_near(pixel(16, 8), {120, 130, 140}, 0.0, "the proxy shows its source");
  proxy->state.fs1 = -1;
  render_at(1.0, 32, 16);
  EXPECT_FALSE(row->layer_flag);
}

// A Proxy clip's copy of a picture that holds part of the whole one is
// placed where that part lies, as its source's own picture would be: here
// the right half of a whole twice the picture's width.
TEST_F(show_frame_test, a_proxy_of_a_part_picture_draws_it_where_the_part_lies) {
  write_bands_png(add_media("bands", "bands.png"), 16, 16, {{250, 0, 0}, {0, 250, 0}, {0, 0, 250}, {250, 250, 250}});
  add_media_clip("bands", 0.0, 0.0);
  layer* source = row;
  source->alpha = 0.0;
  // Taken before the first render, so the region below is already in force when the picture is
  // first drawn.
  auto* player = dynamic_cast<recording_player*>(source->player.get());
  ASSERT_NE(player, nullptr);
  // A whole of 32 x 16 of which the picture is the 16 x 16 part at x = 16, y = 0.
  player->region = {32, 16, 16, 16, 16, 0};
  layer* proxy_row = root->add_layer(false);
  auto proxy = proxy_row->create_container(proxy_row->id, seconds(0.0), clip_kind_proxy);
  proxy->state.fs1 = source->id;
  render_at(1.0, 32, 16);
  ASSERT_EQ(root->output_texture.get_width(), 32);
  // The left half of the whole holds nothing and stays black. From 16 on the four bands are 4
  // pixels wide each: x = 18 is 2 pixels into the part, in the first band, and x = 30 is 14 in, in
  // the last.
  const struct {
    int x;
    std::array<double, 3> want;
  } probes[] = {{4, {0, 0, 0}}, {12, {0, 0, 0}}, {18, {250, 0, 0}}, {22, {0, 250, 0}}, {26, {0, 0, 250}}, {30, {250, 250, 250}}};
  for (const auto& p : probes) expect_near(pixel(p.x, 8), p.want, 2.0, "x " + std::to_string(p.x));
  EXPECT_EQ(proxy_row->sub_picture.region_x, 16);

  // Without its source the copy holds no part of anything.
  proxy->state.fs1 = -1;
  render_at(1.04, 32, 16);
  // The region must be cleared with the source, or a later picture would be placed by a part that
  // is gone.
  EXPECT_EQ(proxy_row->sub_picture.frame_width, 0);
}

TEST_F(show_frame_test, composer_draws_its_source_layers_with_their_alpha) {
  write_bands_png(add_media("still", "still.png"), 16, 16, {{120, 130, 140}});
  add_media_clip("still", 0.0, 0.0);
  layer* source = row;
  row = root->add_layer(false);
  auto clip = row->create_container(row->id, seconds(0.0), clip_kind_composer);
  // Three entries of a layer id and its alpha. Layer 9999 does not exist, and the third entry is
  // the composer's own layer; neither may add to the picture, as the result must be the source
  // alone at 0.5.
  clip->composer_.source_ids = {{source->id, 0, 0.5}, {9999, 0, 1.0}, {row->id, 0, 1.0}};
  clip->composer_.use_source_alpha = false;
  // Hidden on its own, the source still renders for the composer.
  source->alpha = 0.0;
  // Reads the composer layer's own texture, because the visible source layer below would blur what
  // the screen shows.
  const auto composer_pixel = [&](int x, int y) {
    const auto pixels = gl::test::read_texture_rgba(row->output_texture);
    const std::size_t at = (static_cast<std::size_t>(y) * row->output_texture.get_width() + x) * 4;
    return colour{pixels[at], pixels[at + 1], pixels[at + 2]};
  };
  render_at(1.0, 64, 32);
  ASSERT_TRUE(row->output_valid);
  EXPECT_TRUE(source->layer_flag);
  ASSERT_EQ(row->output_texture.get_width(), 64);
  source->alpha = 1.0;
  render_at(1.0, 64, 32);
  // With use_source_alpha off, the entry's 0.5 applies: 120 * 0.5 = 60, 130 * 0.5 = 65 and 140 *
  // 0.5 = 70.
  expect_near(composer_pixel(32, 16), {60, 65, 70}, 1.0, "source at the composer's alpha 0.5");
  // The source clip keeps its own alpha.
  EXPECT_EQ(source->get_current_container()->values.alpha, 1.0);

  // Now the source's own alpha of 1.0 applies and the entry's 0.5 does not.
  clip->composer_.use_source_alpha = true;
  clip->composer_.use_custom_resolution = true;
  clip->composer_.width = 20;
  clip->composer_.height = 100;
  render_at(1.0, 64, 32);
  ASSERT_EQ(row->output_texture.get_width(), 20);
  // The custom height of 100 is held to the screen's 32, while the width of 20 fits and is kept.
  ASSERT_EQ(row->output_texture.get_height(), 32);
  expect_near(composer_pixel(10, 16), {120, 130, 140}, 0.0, "source at its own alpha");
}

}  // namespace
}  // namespace oxel::show

namespace oxel::show {
namespace {

// An effect that fills what it draws into with one colour at the size it is
// given, recording what the layer hands it.
class solid_fx : public media::fx::light_fx {
 public:
  solid_fx(std::string name, int inputs, colour fill) : light_fx(std::move(name), "solid_fx", inputs), fill_(fill) {}
  // Both sizes start at 0, which stands for "no size of its own"; the layer then chooses the size.
  int get_output_width() const override { return own_width; }
  int get_output_height() const override { return own_height; }
  void update(double) override { ++updates; }
  void init_gl() override {}
  void render(int width, int height) override {
    // One entry per render, so cases can check how often the effect ran as well as at what size.
    sizes.push_back({width, height});
    clip_time_ms = time.get_usec() * 1e-3;
    // The output being rendered: -1 for the main output, otherwise the light channel that an extra
    // output is for.
    output_ids.push_back(singleton<media::fx::light_fx_factory>::get_instance()->view_primitive_id);
    GLfloat kept[4];
    // The clear colour is global GL state. It is read here and put back after the clear, so the
    // host's own clears are not changed by this effect.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, kept);
    glClearColor(static_cast<float>(fill_[0]) / 255.0f, static_cast<float>(fill_[1]) / 255.0f,
                 static_cast<float>(fill_[2]) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(kept[0], kept[1], kept[2], kept[3]);
    if (unit_quad_colour) {
      // A unit quad in whatever projection the host has in force.
      const colour& c = *unit_quad_colour;
      glColor4ub(static_cast<GLubyte>(c[0]), static_cast<GLubyte>(c[1]), static_cast<GLubyte>(c[2]), 255);
      glBegin(GL_QUADS);
      glVertex2f(0.0f, 0.0f);
      glVertex2f(1.0f, 0.0f);
      glVertex2f(1.0f, 1.0f);
      glVertex2f(0.0f, 1.0f);
      glEnd();
      // The current colour is global too and would tint what is drawn next, so it goes back to
      // white.
      glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
  }
  void free_gl() override { ++releases; }
  void set_countdown_date_time(const date_time& date) override { countdown_year = date.year; }

  int own_width = 0;
  int own_height = 0;
  std::optional<colour> unit_quad_colour;
  int updates = 0;
  int releases = 0;
  // -1 shows that no countdown date was ever handed over; clip_time_ms uses its start value the
  // same way for "not rendered".
  int countdown_year = -1;
  double clip_time_ms = -1.0;
  std::vector<std::array<int, 2>> sizes;
  std::vector<int> output_ids;

 private:
  colour fill_;
};

// Sets the value a clip's parameter takes every frame (it has no keyframes).
void set_default(layer_container& clip, std::int64_t parameter_id, double value) {
  const auto found = clip.default_keyframes.find(parameter_id);
  // A failed ASSERT leaves only this helper, not the calling case, but it does keep the missing
  // entry from being dereferenced.
  ASSERT_NE(found, clip.default_keyframes.end()) << parameter_id;
  found->second.default_keyframe.d_value = value;
}

// Parameter ids of the clip parameter table.
constexpr std::int64_t position_x_id = 0;
constexpr std::int64_t size_x_id = 2;
constexpr std::int64_t blend_mode_id = 4;
constexpr std::int64_t alpha_id = 5;
constexpr std::int64_t snap_to_source_id = 7;
constexpr std::int64_t angle_id = 123;
constexpr std::int64_t resize_id = 141;

class show_effect_test : public show_frame_test {
 protected:
  void TearDown() override {
    // Cues and their running events live in a singleton and would carry over into the next case.
    singleton<cue_interface>::destroy_instance();
    singleton<media::fx::light_fx_factory>::destroy_instance();
    show_frame_test::TearDown();
  }
  // A layer holding one still picture of `c` from time 0 on.
  layer* add_still_layer(const std::string& name, const colour& c) {
    write_bands_png(add_media(name, name + ".png"), 16, 16, {c});
    row = root->add_layer(false);
    add_media_clip(name, 0.0, 0.0);
    // The layer is returned because the next add call moves `row` on to a new one.
    return row;
  }
  // A new layer holding an effect clip of `kind` whose stack holds `fx`.
  std::shared_ptr<layer_container> add_effect_clip(int kind, const std::shared_ptr<solid_fx>& fx) {
    row = root->add_layer(false);
    auto clip = row->create_container(row->id, seconds(0.0), kind);
    // Kinds whose clip has no effect stack give null here, and the clip is returned without an
    // effect. The same holds when `fx` is null, which is how a case gets an empty stack.
    auto* stack = dynamic_cast<media::fx::stack_fx*>(clip->state.fxs.get());
    // The entry is placed directly in the list, which does not bring the stack's input count up to
    // date. A case that depends on the count calls update_input_count itself.
    if (stack != nullptr && fx) stack->entries.push_back({fx, 520, true, {}});
    return clip;
  }
};

TEST_F(show_effect_test, an_effect_stack_renders_on_the_inputs_its_effect_declares) {
  layer* source_a = add_still_layer("red", {200, 10, 10});
  layer* source_b = add_still_layer("blue", {10, 10, 200});
  auto fx = std::make_shared<solid_fx>("two_inputs", 2, colour{20, 180, 40});
  auto clip = add_effect_clip(clip_kind_fx_stack, fx);
  layer* effect_row = row;
  clip->state.fs1 = source_a->id;

  // The second input is missing: nothing is rendered for the frame.
  render_at(1.0, 64, 32);
  // An effect with a missing input is not called at all, so it never sees a half-filled list, and
  // the sizes it records stay empty.
  EXPECT_FALSE(effect_row->output_valid);
  EXPECT_TRUE(fx->sizes.empty());
  expect_near(pixel(32, 16), {10, 10, 200}, 0.0, "the layers below show");

  clip->state.fs2 = source_b->id;
  clock.advance_ms(500);
  render_at(1.5, 64, 32);
  ASSERT_TRUE(effect_row->output_valid);
  // The stack hands its effect the layers' pictures themselves, not copies.
  ASSERT_EQ(fx->get_inputs().size(), 2u);
  // Sharing the record means the effect reads the very texture the source layer rendered in this
  // frame.
  EXPECT_TRUE(fx->get_inputs()[0].shares_record_with(source_a->output_texture));
  EXPECT_TRUE(fx->get_inputs()[1].shares_record_with(source_b->output_texture));
  // The clip starts at 0, so its time is the show time, 1.5 s, here in milliseconds.
  EXPECT_EQ(fx->clip_time_ms, 1500.0);
  EXPECT_GE(fx->updates, 1);
  // Exactly one render: the frame with the missing input left no trace.
  ASSERT_EQ(fx->sizes.size(), 1u);
  // With resize on, as by default, the effect renders at the size of the 64 x 32 screen.
  EXPECT_EQ(fx->sizes.back(), (std::array<int, 2>{64, 32}));
  expect_near(pixel(32, 16), {20, 180, 40}, 0.0, "the effect's picture");

  // Resize off fits the effect inside its inputs (16 x 16); its own size wins over both.
  set_default(*clip, resize_id, 0.0);
  render_at(1.5, 64, 32);
  EXPECT_EQ(fx->sizes.back(), (std::array<int, 2>{16, 16}));
  fx->own_width = 40;
  fx->own_height = 20;
  render_at(1.5, 64, 32);
  EXPECT_EQ(fx->sizes.back(), (std::array<int, 2>{40, 20}));

  // Leaving the clip frees the stack's GL objects.
  clip->duration = seconds(1.0);
  render_at(2.5, 64, 32);
  EXPECT_EQ(fx->releases, 1);
  EXPECT_FALSE(effect_row->layer_flag);
}

// A colour effect: draws its one input multiplied by a colour.
class tint_fx : public media::fx::light_fx {
 public:
  explicit tint_fx(std::array<float, 3> factor) : light_fx("tint", "tint_fx", 1), factor_(factor) {}
  void init_gl() override {}
  void free_gl() override {}
  void render(int, int) override {
    // Without a valid input it draws nothing.
    if (get_inputs().empty() || !get_inputs()[0].is_valid()) return;
    gl::texture_rectangle picture = get_inputs()[0];
    // The texture is multiplied by the current colour; white is put back afterwards so the factor
    // does not reach later drawing.
    glColor4f(factor_[0], factor_[1], factor_[2], 1.0f);
    picture.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  }

 private:
  std::array<float, 3> factor_;
};

// A stack whose first effect makes a picture of its own (a generator) hands
// that picture to the colour effect after it, whether or not the clip has a
// source layer (which the generator does not look at).
TEST_F(show_effect_test, a_generator_first_in_a_stack_feeds_the_colour_effect_after_it_with_or_without_a_source) {
  for (const bool with_source : {false, true}) {
    SCOPED_TRACE(with_source ? "with a source layer" : "without a source layer");
    layer* source = with_source ? add_still_layer("red", {200, 10, 10}) : nullptr;
    auto generator = std::make_shared<solid_fx>("generator", 0, colour{40, 200, 100});
    auto clip = add_effect_clip(clip_kind_fx_stack, generator);
    layer* effect_row = row;
    auto& stack = dynamic_cast<media::fx::stack_fx&>(*clip->state.fxs);
    stack.entries.push_back({std::make_shared<tint_fx>(std::array<float, 3>{1.0f, 0.5f, 0.25f}), 620, true, {}});
    // Needed after adding an entry by hand: the count now includes the tint's one input, although
    // the generator before it takes none.
    stack.update_input_count();
    ASSERT_EQ(stack.get_input_count(), 1) << "the colour effect takes one input";
    if (source != nullptr) clip->state.fs1 = source->id;
    render_at(1.0, 64, 32);
    ASSERT_TRUE(effect_row->output_valid) << "the stack skipped the frame";
    EXPECT_FALSE(generator->sizes.empty());
    // {40, 200, 100} times {1, 0.5, 0.25} is {40, 100, 25}.
    expect_near(pixel(32, 16), {40, 100, 25}, 1.5, "the generator's picture through the colour effect");
    // An inactive generator leaves the colour effect waiting for the layer's picture.
    stack.entries.front().active = false;
    render_at(1.0, 64, 32);
    if (source == nullptr) {
      EXPECT_FALSE(effect_row->output_valid);
    } else {
      ASSERT_TRUE(effect_row->output_valid);
      // {200, 10, 10} times the factors is {200, 5, 2.5}, which the tolerance of 1.5 allows to
      // round either way.
      expect_near(pixel(32, 16), {200, 5, 3}, 1.5, "the source through the colour effect");
    }
    // Hides the layers of this round, so the next round's pixel checks do not see them.
    effect_row->visible = false;
    if (source != nullptr) source->visible = false;
  }
}

TEST_F(show_effect_test, an_effect_drawing_the_unit_square_covers_its_whole_layer) {
  // The fill is black and the quad coloured, so any pixel the quad misses shows up as black.
  auto fx = std::make_shared<solid_fx>("unit_quad", 0, colour{0, 0, 0});
  fx->unit_quad_colour = colour{20, 180, 40};
  add_effect_clip(clip_kind_fx_stack, fx);
  render_at(1.0, 64, 32);
  ASSERT_EQ(fx->sizes.size(), 1u);
  // Every corner, not only the upper right quarter of an identity projection.
  for (const auto& [x, y] : std::vector<std::array<int, 2>>{{1, 1}, {62, 1}, {1, 30}, {62, 30}, {32, 16}})
    expect_near(pixel(x, y), {20, 180, 40}, 0.0, "the effect's unit quad at " + std::to_string(x) + ", " + std::to_string(y));
}

TEST_F(show_effect_test, effect_clips_snap_to_their_source_and_countdowns_raise_the_clock_flag) {
  layer* source = add_still_layer("red", {200, 10, 10});
  layer_container& placed = *source->get_containers().front();
  auto fx = std::make_shared<solid_fx>("countdown_fx", 0, colour{90, 90, 90});
  auto clip = add_effect_clip(clip_kind_fx_stack, fx);
  // fs1 serves here as the layer to snap to; the effect itself takes no inputs.
  clip->state.fs1 = source->id;
  data->master_clock.countdown_date_time.year = 2031;
  set_default(placed, position_x_id, 0.25);
  set_default(placed, size_x_id, 0.5);
  set_default(placed, angle_id, 30.0);
  // The source player's colour values.
  static_cast<recording_player&>(*source->player).has_colour = true;
  // The player exists already, but its colour is asked for only during rendering, so setting the
  // flag just before is enough.
  render_at(1.0, 64, 32);
  EXPECT_EQ(clip->values.position_x, 0.25);
  EXPECT_EQ(clip->values.size_x, 0.5);
  EXPECT_EQ(clip->values.angle, 30.0);
  // 0.125 and 0.5 are the red and blue that recording_player::get_color returns.
  EXPECT_EQ(row->aux_real_1, 0.125);
  EXPECT_EQ(row->aux_real_3, 0.5);
  EXPECT_TRUE(data->master_clock.aux_flag);
  EXPECT_EQ(fx->countdown_year, 2031);
  // Half as wide: the effect renders 32 pixels across.
  EXPECT_EQ(fx->sizes.back()[0], 32);

  // Without "snap to source" the clip keeps its own place.
  set_default(*clip, snap_to_source_id, 0.0);
  render_at(1.0, 64, 32);
  // 0.5, the default centre, and not the source's 0.25.
  EXPECT_EQ(clip->values.position_x, 0.5);
}

TEST_F(show_effect_test, clips_without_a_picture_of_their_own_draw_nothing) {
  layer* source = add_still_layer("red", {200, 10, 10});
  const struct {
    const char* what;
    int kind;
    // output_valid and shows_through are separate on purpose: an empty stack counts as rendered
    // and still lets the layer below show, while the projector has an output whose pixels are left
    // unchecked.
    bool output_valid;
    bool shows_through;
  } cases[] = {
      // A stack without effects finishes its frame with no picture.
      {"empty effect stack", clip_kind_fx_stack, true, true},
      {"volumetric effect", clip_kind_volumetric_fx, false, true},
      // The factory's projector effect draws nothing yet into an output of its own.
      {"virtual projector with its placeholder effect", clip_kind_virtual_projector, true, false},
      {"graph that does not exist", clip_kind_fx_graph, false, true},
      {"cue", clip_kind_cue, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A null effect leaves the clip with whatever it holds by default.
    auto clip = add_effect_clip(c.kind, nullptr);
    clip->state.fs1 = source->id;
    render_at(1.0, 64, 32);
    EXPECT_TRUE(row->layer_flag);
    EXPECT_EQ(row->output_valid, c.output_valid);
    if (c.shows_through) {
      expect_near(pixel(32, 16), {200, 10, 10}, 0.0, "the source shows through");
    }
    // Only the layer of the case at hand may lie over the source.
    row->visible = false;
  }
}

// A clip whose kind changes while it plays lets go of its player at the
// refresh and is taken up again as its new kind; the other layers play on.
TEST_F(show_effect_test, a_playing_clip_that_changes_kind_is_taken_up_again_as_its_new_kind) {
  layer* kept = add_still_layer("kept", {10, 200, 10});
  layer* changed = add_still_layer("changed", {200, 10, 10});
  const std::shared_ptr<layer_container> clip = changed->get_containers().front();
  render_at(1.0, 64, 32);
  ASSERT_TRUE(kept->player->is_open());
  ASSERT_TRUE(changed->player->is_open());
  expect_near(pixel(32, 16), {200, 10, 10}, 0.0, "the upper still");
  // Taken before the change, so that opening the still again would show in the count.
  const int opens = recording_player::main_thread_opens.load();
  data->sequence_iface.get_current_sequence()->set_container_kind(clip->id, clip_kind_fx_stack);
  // Works on the layers as they are, without a render: the clip is let go here, and only the next
  // render chooses it anew.
  root->refresh_layers();
  EXPECT_FALSE(changed->player->is_open()) << "the changed clip's file is closed";
  EXPECT_TRUE(kept->player->is_open());
  // -1 while no clip is held, although the clip itself is still in the layer.
  EXPECT_EQ(changed->current_container_id, -1);
  clock.advance_ms(40);
  render_at(1.04, 64, 32);
  EXPECT_EQ(changed->current_container_id, clip->id);
  EXPECT_EQ(changed->current_container_kind, clip_kind_fx_stack);
  EXPECT_FALSE(changed->player->is_open());
  EXPECT_EQ(recording_player::main_thread_opens.load(), opens) << "nothing was opened again";
  expect_near(pixel(32, 16), {10, 200, 10}, 0.0, "the empty stack lets the layer below show");
  // A second refresh with no kind change leaves every layer as it is.
  root->refresh_layers();
  EXPECT_EQ(changed->current_container_id, clip->id);
  EXPECT_TRUE(kept->player->is_open());
}

// A clip whose matte layer is set is cut by that layer's picture: with
// "alpha from intensity" a black and white matte hides it where it is black.
// The matte layer itself draws at alpha 0.
TEST_F(show_effect_test, a_clip_is_cut_by_the_picture_of_its_matte_layer) {
  add_still_layer("below", {100, 100, 100});
  write_bands_png(add_media("matte", "matte.png"), 16, 16, {{0, 0, 0}, {255, 255, 255}});
  layer* matte = root->add_layer(false);
  row = matte;
  // Hidden by the clip's own alpha parameter and not by the layer's alpha; its picture must still
  // reach the clip that uses it.
  set_default(*add_media_clip("matte", 0.0, 0.0), alpha_id, 0.0);
  layer* top = add_still_layer("top", {200, 10, 10});
  layer_container& clip = *top->get_containers().front();
  // A render without the matte first, so that the cut seen later can only come from the two
  // settings below.
  render_at(1.0, 64, 32);
  expect_near(pixel(16, 16), {200, 10, 10}, 1.0, "no matte: the whole clip");
  expect_near(pixel(48, 16), {200, 10, 10}, 1.0, "no matte: the whole clip");
  clip.state.cats.lsi = matte->id;
  clip.state.cats.afi = true;
  clock.advance_ms(40);
  render_at(1.04, 64, 32);
  // The matte's two bands are stretched over the 64 pixels: x = 16 lies in the black half, where
  // the clip is cut away, and x = 48 in the white half.
  expect_near(pixel(16, 16), {100, 100, 100}, 1.0, "under the matte's black half the layer below");
  expect_near(pixel(48, 16), {200, 10, 10}, 1.0, "under the matte's white half the clip");
}

// The layer's blend-mode value picks the framebuffer blend that composites it
// over the layers below.
TEST_F(show_effect_test, a_layer_composites_by_its_blend_mode) {
  add_still_layer("below", {100, 100, 100});
  layer* top = add_still_layer("top", {50, 150, 200});
  layer_container& clip = *top->get_containers().front();
  // The top is {50, 150, 200} over {100, 100, 100}. Mode 2 adds and stops at 255; mode 3 is below
  // minus top and mode 4 top minus below, both stopping at 0; 5 takes the larger and 6 the smaller
  // value. Modes 8 and 14 multiply: 50 * 100 / 255 is about 20. Mode 9 is the sum less that
  // product: 150 - 20 = 130. Mode 25 gives 0.3 * 50 + 0.59 * 150 + 0.11 * 200, about 125.
  const struct {
    int mode;
    std::array<double, 3> expected;
  } cases[] = {
      {1, {50, 150, 200}},     {2, {150, 250, 255}}, {3, {50, 0, 0}},     {4, {0, 50, 100}},
      {5, {100, 150, 200}},    {6, {50, 100, 100}},  {7, {50, 150, 200}}, {8, {20, 59, 78}},
      {9, {130, 191, 222}},    {14, {20, 59, 78}},
      // Shader modes blend in the transform program: "Overlay" over a dark
      // base is 2ab, "Luminosity" gives the grey base the top's lightness.
      {10, {39, 118, 157}},    {25, {125, 125, 125}},
  };
  for (const auto& c : cases) {
    set_default(clip, blend_mode_id, c.mode);
    clock.advance_ms(40);
    render_at(1.0, 64, 32);
    expect_near(pixel(32, 16), c.expected, 1.0, "blend mode " + std::to_string(c.mode));
  }
}

TEST_F(show_effect_test, a_volumetric_effect_takes_the_clip_blend_mode_and_opacity) {
  auto clip = add_effect_clip(clip_kind_volumetric_fx, std::make_shared<solid_fx>("volume", 0, colour{1, 2, 3}));
  // The fade-in takes 2 s and the render comes at 1 s, so it contributes a factor of 0.5.
  clip->state.fi = 2.0;  // half faded in at 1 s
  set_default(*clip, blend_mode_id, 3.0);
  set_default(*clip, alpha_id, 0.8);
  row->alpha = 0.5;
  render_at(1.0, 64, 32);
  const auto* stack = dynamic_cast<media::fx::stack_fx*>(clip->state.fxs.get());
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->volumetric_blend_mode, 3);
  // Layer alpha 0.5, clip alpha 0.8 and fade 0.5 multiply to 0.2. Such a clip has no picture to
  // composite, so mode and opacity are handed to the stack instead.
  EXPECT_NEAR(stack->volumetric_opacity, 0.5 * 0.8 * 0.5, 1e-9);
  EXPECT_FALSE(row->output_valid);
}

TEST_F(show_effect_test, a_cue_clip_starts_its_cue_once) {
  auto* cues = singleton<cue_interface>::get_instance();
  cue target;
  cues->new_cue(target);
  // Gives the cue an event, so that starting it leaves an entry in active_events to count.
  cues->find_cue(target.id)->event_list.emplace_back();
  auto clip = row->create_container(row->id, seconds(1.0), clip_kind_cue);
  clip->state.ci = target.id;
  clip->duration = seconds(2.0);
  render_at(0.5, 32, 16);
  // At 0.5 s the clip, which starts at 1 s, has not been reached.
  EXPECT_TRUE(cues->active_events.empty());
  // The loop moves the clock by 500 ms before its first render, so this is the time at which the
  // cue has to start.
  const std::int64_t started = timing::get_system_time_ms_64() + 500;
  for (const double t : {1.0, 1.5, 2.0}) {
    clock.advance_ms(500);
    render_at(t, 32, 16);
  }
  // Three frames fall inside the clip, but the cue starts on the first of them only. The start
  // time checked next proves that the later frames did not restart it either.
  ASSERT_EQ(cues->active_events.size(), 1u);
  EXPECT_EQ(cues->find_cue(target.id)->event_list.front().start_time, started);
  EXPECT_TRUE(cues->find_cue(target.id)->cue_triggered);
}

TEST_F(show_effect_test, layer_stop_frees_what_the_current_clip_holds) {
  write_bands_png(add_media("still", "still.png"), 16, 16, {{120, 130, 140}});
  add_media_clip("still", 0.0, 0.0);
  render_at(1.0, 32, 16);
  ASSERT_TRUE(row->player->is_open());
  ASSERT_TRUE(row->output_texture.is_valid());
  // Stopping lets go of everything at once: the file is closed, the texture freed and no clip is
  // current any more.
  row->stop();
  EXPECT_FALSE(row->player->is_open());
  EXPECT_FALSE(row->output_texture.is_valid());
  EXPECT_FALSE(row->output_valid);
  EXPECT_EQ(row->current_container_index, -1);

  auto fx = std::make_shared<solid_fx>("plain", 0, colour{1, 2, 3});
  auto clip = add_effect_clip(clip_kind_fx_stack, fx);
  render_at(1.0, 32, 16);
  row->stop();
  // A stopped effect clip must free the GL objects of its effects exactly once.
  EXPECT_EQ(fx->releases, 1);

  auto graph_clip = row->create_container(row->id, seconds(5.0), clip_kind_fx_graph);
  // A token is placed on the clip by hand; once the clip has been current, stop has to drop it,
  // which gives up the clip's use of a graph.
  graph_clip->state.fxts.user_token = std::make_shared<graph::graph_user_token>();
  // Makes the graph clip current, since stop acts on what the layer is playing.
  render_at(5.0, 32, 16);
  row->stop();
  EXPECT_EQ(graph_clip->state.fxts.user_token, nullptr);
}


TEST_F(show_effect_test, a_lighting_surface_renders_once_more_per_scene_output) {
  // One lighting surface, and moving lights on the channels 3 and 7.
  screen_scene scene;
  for (const std::uint32_t channel : {3u, 7u})
    static_cast<sg::virtual_camera*>(scene.graph.add_primitive("Moving Light", nullptr))->light_channel = channel;
  sequence* current = data->sequence_iface.get_current_sequence();
  current->sg_ = &scene.graph;
  const auto surface = scene.add("Fixture", 32, 16);
  surface->display_mode = sg::display_lighting_surface;
  ASSERT_TRUE(current->update_screens());
  sub_sequence* part = current->find_sub_sequence_by_screen(surface->get_id());
  ASSERT_NE(part, nullptr);
  // add_effect_clip adds its layer to `root`, so root is pointed at the surface's sub-sequence
  // first.
  root = part;
  auto fx = std::make_shared<solid_fx>("plain", 0, colour{30, 60, 90});
  add_effect_clip(clip_kind_fx_stack, fx);
  data->sequence_iface.render(seconds(1.0));
  // The main output comes first, as -1, followed by one render for each light channel in rising
  // order.
  EXPECT_EQ(fx->output_ids, (std::vector<int>{-1, 3, 7}));
  // The id must be back at -1 after the extra renders, or the next frame's main output would pass
  // for a light's.
  EXPECT_EQ(part->render_output_id, -1);
  ASSERT_EQ(part->render_outputs.size(), 2u);
  for (auto& [id, picture] : part->render_outputs) {
    const auto pixels = gl::test::read_texture_rgba(picture);
    ASSERT_EQ(picture.get_width(), 32) << id;
    EXPECT_NEAR(pixels[0], 30, 1.0) << id;
    EXPECT_NEAR(pixels[2], 90, 1.0) << id;
  }
  // The surface shares the show's pictures.
  ASSERT_EQ(surface->get_content_map().size(), 2u);
  // Each channel's entry must be the same texture, by id, as the one the sub-sequence rendered.
  for (auto& [id, picture] : part->render_outputs)
    EXPECT_EQ(surface->get_content_map().at(id).get_id(), picture.get_id()) << id;
  EXPECT_EQ(surface->get_texture().get_id(), part->output_texture.get_id());

  // Another display mode renders the main output only.
  surface->display_mode = sg::display_led_surface;
  // Forgets the earlier renders, so only those of the next frame are compared.
  fx->output_ids.clear();
  data->sequence_iface.render(seconds(1.0));
  EXPECT_EQ(fx->output_ids, (std::vector<int>{-1}));
  // The pictures shared earlier have to be withdrawn as well, not just left without updates.
  EXPECT_TRUE(surface->get_content_map().empty());
}

}  // namespace
}  // namespace oxel::show
