// Media clips of every container the player opens follow the show clock on
// a timeline layer: the layer's output shows the frame of the show time.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/media/media.h"
#include "oxel/media/media_library.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/media_show_player.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/media/fx/transform_shader_sources.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/timing/clock.h"
#include "oxel/timing/frame_rate.h"
#include "oxel/video/media_file_decoder.h"
#include "oxel/video/uncompressed_vci_encoder.h"
#include "oxel/video/wmf_media_file_decoder.h"
#include "platform/media/sound.h"
#include "oxel/video/yuv_hw_converter.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/cout_capture.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_clock.h"
#include "tests/support/media_clips.h"
#include "tests/support/temp_folder.h"

namespace oxel::show {
namespace {

using rgb = std::array<int, 3>;

// One second of each colour at 30 frames per second.
constexpr rgb first_colour{200, 60, 30};
constexpr rgb second_colour{30, 100, 200};
constexpr int clip_w = 64;
constexpr int clip_h = 48;

// The two-colour clip in a container and codec that ffmpeg writes.
std::string two_colour_clip(const std::string& name, const std::string& codec) {
  const std::string size = "s=" + std::to_string(clip_w) + "x" + std::to_string(clip_h) + ":r=30:d=1";
  return oxel::test::media_clip(name, "-f lavfi -i color=c=0xC83C1E:" + size + " -f lavfi -i color=c=0x1E64C8:" +
                                          size + " -filter_complex \"[0][1]concat=n=2:v=1:a=0,format=rgb24\" " +
                                          codec);
}

// A clip in the program's own format: ffmpeg's frames of a lossless
// QuickTime Animation file through the program's encoder.
std::string vci_of(const std::string& source, const std::string& path, double rate, int frames) {
  if (source.empty()) return {};
  video::uncompressed_vci_encoder encoder;
  if (!encoder.open(path, 1)) return {};
  encoder.set_frame_rate(rate);
  encoder.set_expected_frame_count(frames);
  encoder.set_source_size(clip_w, clip_h);
  oxel::test::ffmpeg_frames decoded(source, clip_w, clip_h, "bgr24", 3);
  std::vector<std::uint8_t> bgr;
  int written = 0;
  while (decoded.next(bgr)) {
    if (!encoder.write_frame(clip_w, clip_h, bgr.data(), 0, false)) return {};
    ++written;
  }
  encoder.close();
  return written == frames ? path : std::string();
}

// The two-colour clip in the program's own format.
std::string two_colour_vci(const std::string& folder) {
  return vci_of(two_colour_clip("two_colours_rle.mov", "-c:v qtrle -pix_fmt rgb24"), folder + "/two_colours.vci",
                30.0, 60);
}

// The real player, with its seeks counted.
class counting_player : public media_show_player {
 public:
  explicit counting_player(int option) : media_show_player(option) {}
  void seek(std::int64_t frame, bool raw) override {
    ++seeks;
    media_show_player::seek(frame, raw);
  }
  int seeks = 0;
};

timing::time seconds(double s) { return timing::time(s * 1e6); }

class media_clip_playback : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    if (HasFatalFailure()) return;
    timing::set_frame_rate_milli(30000);
    timing::set_time_source(clock.function());
    time_engine::set_default_sync_port(0);
    next_generate_sub_sequence_id = 1;
    next_generate_layer_id = 1;
    next_generate_container_id = 1;
    set_player_factory([](int option) { return std::make_unique<counting_player>(option); });
    layer::set_media_library(&library);
    data = std::make_unique<show_data>();
    root = data->sequence_iface.get_current_sequence()->sub_sequences.front();
    row = root->add_layer(false);
  }
  void TearDown() override {
    data.reset();
    singleton<system::folder_registry>::get_instance()->unregister_folder(media_folder_id);
    layer::set_media_library(nullptr);
    set_player_factory(nullptr);
    timing::set_time_source(nullptr);
    time_engine::set_default_sync_port(60031);
    video::yuv_hw_converter::release_all_programs();
    // Compiled in this test's GL context when an earlier suite left the
    // effects registered: the next context compiles them again.
    media::fx::unload_layer_programs();
    texture_test::TearDown();
  }

  // A clip from time 0 on the layer, `length` long, playing the file (or folder) at `path`.
  std::shared_ptr<layer_container> add_clip(const std::string& path, timing::time length = seconds(2.0)) {
    const std::filesystem::path file(path);
    singleton<system::folder_registry>::get_instance()->set_folder(media_folder_id,
                                                                   (file.parent_path() / "").string());
    media::media item = media::media::make_named(file.filename().string());
    item.create_property(media::media_property_directory);
    item.set_property_value(media::media_property_directory, static_cast<std::uint32_t>(media_folder_id));
    library.add_media(item);
    auto clip = row->create_container(row->id, seconds(0.0), clip_kind_media);
    clip->state.mn2 = file.filename().string();
    clip->duration = length;
    return clip;
  }
  // One frame of the show at time t, the show playing at normal speed.
  void render_at(double t) {
    data->sequence_iface.get_current_sequence()->update_layers(seconds(t), true, false);
    root->render(seconds(t), 320, 240, 1.0, nullptr, nullptr, false, GL_RGBA8);
  }
  // The centre pixel of the layer's output.
  rgb layer_pixel() {
    if (!row->output_valid || !row->output_texture.is_valid()) return {-1, -1, -1};
    const auto pixels = gl::test::read_texture_rgba(row->output_texture);
    const std::size_t at = (static_cast<std::size_t>(row->output_texture.get_height() / 2) *
                                row->output_texture.get_width() +
                            row->output_texture.get_width() / 2) *
                           4;
    return {pixels[at], pixels[at + 1], pixels[at + 2]};
  }
  int seeks() { return static_cast<counting_player&>(*row->player).seeks; }

  static constexpr std::int32_t media_folder_id = 91;
  oxel::test::fake_clock clock{5e6};
  oxel::test::temp_folder folder;
  media::media_library library;
  std::unique_ptr<show_data> data;
  sub_sequence* root = nullptr;
  layer* row = nullptr;
};

// Lossy codecs give back the colour within a few levels.
::testing::AssertionResult shows(const rgb& got, const rgb& want) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(got[i] - want[i]) > 8)
      return ::testing::AssertionFailure() << "shows " << got[0] << "," << got[1] << "," << got[2] << " instead of "
                                           << want[0] << "," << want[1] << "," << want[2];
  return ::testing::AssertionSuccess();
}

struct clip_case {
  const char* name;
  const char* codec;  // empty: the program's own format
};

TEST_F(media_clip_playback, every_container_shows_the_frame_of_the_show_time) {
  const clip_case cases[] = {
      {"vci", ""},
      // One key frame for the whole clip: a seek decodes forward from it.
      {"two_colours_h264.mp4", "-c:v libx264 -pix_fmt yuv420p -x264-params keyint=250:scenecut=0"},
      {"two_colours_prores.mov", "-c:v prores_ks -profile:v 2 -pix_fmt yuv422p10le"},
      {"two_colours_rle.mov", "-c:v qtrle -pix_fmt rgb24"},
  };
  for (const clip_case& c : cases) {
    SCOPED_TRACE(c.name);
    oxel::test::cout_capture quiet;
    const std::string path =
        std::string(c.codec).empty() ? two_colour_vci(folder.path()) : two_colour_clip(c.name, c.codec);
    ASSERT_FALSE(path.empty());
    row->stop();
    row->containers.clear();
    add_clip(path);

    // Show times in either direction: each jump is a seek.
    render_at(0.5);
    ASSERT_TRUE(row->player->is_open());
    EXPECT_EQ(row->player->get_play_speed(), 1.0);
    EXPECT_TRUE(shows(layer_pixel(), first_colour)) << "at 0.5 s";
    render_at(1.5);
    EXPECT_TRUE(shows(layer_pixel(), second_colour)) << "at 1.5 s";
    render_at(0.25);
    EXPECT_TRUE(shows(layer_pixel(), first_colour)) << "at 0.25 s";

    // Playing across the change of colour frame by frame, one frame of the
    // clock apart, the player moves on with the show by itself: one seek to
    // the start, none after.
    render_at(24.5 / 30.0);
    const int seeks_before = seeks();
    for (int frame = 25; frame < 36; ++frame) {
      clock.advance_us(1e6 / 30.0);
      render_at((frame + 0.5) / 30.0);
      EXPECT_TRUE(shows(layer_pixel(), frame < 30 ? first_colour : second_colour)) << "show frame " << frame;
    }
    EXPECT_EQ(seeks(), seeks_before);
  }
}

// The show's frame offset for sound reaches the decoder as a time at the
// show's rate (the decoder's own default is another).
TEST_F(media_clip_playback, the_decoder_lets_the_sound_drift_by_the_shows_frame_offset) {
  oxel::test::cout_capture quiet;
  const std::string path = two_colour_vci(folder.path());
  ASSERT_FALSE(path.empty());
  add_clip(path);
  const auto tolerance = [this] {
    video::media_file_decoder* decoder =
        static_cast<media_show_player&>(*row->player).get_media_player().get_decoder();
    return decoder != nullptr ? decoder->get_audio_sync_tolerance() : -1.0;
  };
  for (const double frames : {2.0, 4.5}) {
    SCOPED_TRACE(frames);
    data->audio_sync_max_frame_offset = frames;
    render_at(0.5);
    ASSERT_TRUE(row->player->is_open());
    EXPECT_NEAR(tolerance(), frames / 30.0, 1e-9);
  }
}

// Ten numbered frames at 10 frames per second: frame i is the grey level
// 20 + 22 i, which a lossy codec gives back within a few levels.
constexpr int numbered_frames = 10;
constexpr const char* numbered_source =
    "-f lavfi -i \"color=c=black:s=64x48:r=10:d=1,format=rgb24,geq=r='20+22*N':g='20+22*N':b='20+22*N'\" ";

// The numbered frame a grey level shows; -1 for none.
int numbered_frame_of(const rgb& pixel) {
  const int i = (pixel[0] - 20 + 11) / 22;
  if (i < 0 || i >= numbered_frames) return -1;
  for (const int c : pixel)
    if (std::abs(c - (20 + 22 * i)) > 8) return -1;
  return i;
}

struct numbered_file {
  const char* name;
  std::function<std::string(const std::string& folder)> make;
};

std::vector<numbered_file> numbered_files() {
  const auto ffmpeg = [](const char* name, const char* codec) {
    return [name, codec](const std::string&) {
      return oxel::test::media_clip(name, std::string(numbered_source) + codec);
    };
  };
  return {
      {"vci",
       [](const std::string& folder) {
         return vci_of(oxel::test::media_clip("numbered_rle.mov", std::string(numbered_source) + "-c:v qtrle"),
                       folder + "/numbered.vci", 10.0, numbered_frames);
       }},
      {"prores", ffmpeg("numbered_prores.mov", "-c:v prores_ks -profile:v 2 -pix_fmt yuv422p10le")},
      {"mp4", ffmpeg("numbered_h264.mp4", "-c:v libx264 -pix_fmt yuv420p -g 4")},
      {"mov", ffmpeg("numbered_rle.mov", "-c:v qtrle")},
  };
}

// Past the end of its file (or of its in-out range) a clip plays by its
// play mode: the range again from its first frame (0), its last frame held
// (1), the range backwards and forwards in turn (2); backwards it starts
// from the range's last frame. The show plays frame by frame at 30 fps on a
// clip of 10 s over a file of 1 s, the frame shown read from the layer's
// picture at chosen show frames; the player is sought at most once a pass.
TEST_F(media_clip_playback, past_its_files_end_a_clip_loops_holds_or_runs_back_by_its_play_mode) {
  // Show frames in the middle of a file frame (file frame = show frame / 3).
  const std::vector<int> at = {16, 31, 37, 58, 61, 70, 103};
  const struct {
    int mode;
    double speed;
    std::vector<int> frames;  // shown at `at`
    int in = 0, out = 0;      // the clip's in and out points, in show frames (0: the file's end)
  } rules[] = {
      {0, 1.0, {5, 0, 2, 9, 0, 3, 4}},
      {1, 1.0, {5, 9, 9, 9, 9, 9, 9}},
      {2, 1.0, {5, 9, 7, 0, 0, 3, 5}},
      {0, -1.0, {4, 9, 7, 0, 9, 6, 5}},
      {1, -1.0, {4, 0, 0, 0, 0, 0, 0}},
      {2, -1.0, {4, 0, 2, 9, 9, 6, 4}},
      {0, 2.0, {0, 0, 4, 8, 0, 6, 8}},
      // File frames 3 to 7.
      {0, 1.0, {3, 3, 5, 7, 3, 6, 7}, 9, 21},
      {2, 1.0, {7, 3, 5, 3, 3, 6, 7}, 9, 21},
  };
  for (const numbered_file& file : numbered_files()) {
    SCOPED_TRACE(file.name);
    oxel::test::cout_capture quiet;
    const std::string path = file.make(folder.path());
    ASSERT_FALSE(path.empty());
    for (const auto& rule : rules) {
      SCOPED_TRACE("mode " + std::to_string(rule.mode) + " speed " + std::to_string(rule.speed) + " in " +
                   std::to_string(rule.in));
      row->stop();
      row->containers.clear();
      const auto clip = add_clip(path, seconds(10.0));
      clip->set_default_value(18, rule.mode);
      clip->set_default_value(15, rule.speed);
      clip->state.os.from_frames(rule.in);
      clip->state.oe.from_frames(rule.out);
      const int seeks_before = seeks();
      std::size_t next = 0;
      for (int frame = 0; frame <= at.back(); ++frame) {
        clock.advance_us(1e6 / 30.0);
        render_at(frame / 30.0);
        if (frame == 0) {
          ASSERT_TRUE(row->player->is_open());
        }
        if (next == at.size() || frame != at[next]) continue;
        EXPECT_EQ(numbered_frame_of(layer_pixel()), rule.frames[next]) << "at show frame " << at[next];
        ++next;
      }
      // One seek a pass at most, and one to start the play.
      const int range = rule.out > 0 ? (rule.out - rule.in) / 3 + 1 : numbered_frames - rule.in / 3;
      const int passes = static_cast<int>(at.back() / 3 * std::abs(rule.speed)) / range + 1;
      EXPECT_LE(seeks() - seeks_before, 1 + passes) << "seeks";
    }
  }
}

// The sound of a clip with sound goes back to the start with its picture
// when the clip repeats its file.
TEST_F(media_clip_playback, a_repeating_clips_sound_follows_its_picture_across_the_seam) {
  oxel::test::cout_capture quiet;
  const std::string path = oxel::test::clip_with_sound("loop_sound.mp4", "aac");  // 4 s
  ASSERT_FALSE(path.empty());
  add_clip(path, seconds(10.0));
  const auto sound = [this]() -> const platform::media::sound* {
    auto* decoder = dynamic_cast<video::wmf_media_file_decoder*>(
        static_cast<media_show_player&>(*row->player).get_media_player().get_decoder());
    return decoder != nullptr ? decoder->get_sound() : nullptr;
  };
  // The sound takes its moves on its own thread; without an audio device
  // here it stands where it was last moved.
  const auto seconds_of_sound = [&] { return static_cast<double>(sound()->get_position()) * 1e-7; };
  render_at(3.5);
  ASSERT_NE(sound(), nullptr);
  EXPECT_TRUE(oxel::test::eventually([&] { return std::abs(seconds_of_sound() - 3.5) < 0.2; }))
      << "before the seam the sound stands at " << seconds_of_sound() << " s";
  for (int frame = 106; frame <= 135; ++frame) {
    clock.advance_us(1e6 / 30.0);
    render_at(frame / 30.0);
  }
  // 0.5 s into the second pass: the sound went back to the file's start.
  EXPECT_TRUE(oxel::test::eventually([&] { return seconds_of_sound() < 0.6; }))
      << "after the seam the sound stands at " << seconds_of_sound() << " s";
}

// A still has one frame: every mode shows it at any time.
TEST_F(media_clip_playback, a_still_shows_its_picture_in_every_play_mode) {
  oxel::test::cout_capture quiet;
  const std::string path = oxel::test::media_clip("numbered_still.png", "-f lavfi -i color=c=0x6C6C6C:s=64x48 -frames:v 1");
  ASSERT_FALSE(path.empty());
  for (const int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    row->stop();
    row->containers.clear();
    add_clip(path, seconds(10.0))->set_default_value(18, mode);
    for (const double t : {0.5, 3.0, 7.5}) {
      render_at(t);
      EXPECT_TRUE(shows(layer_pixel(), {108, 108, 108})) << "at " << t << " s";
    }
  }
}

// The show as the program runs it: the play command starts the master
// clock, each frame's update follows it, and an MP4 clip moves on with it;
// the pause command holds both.
class playing_show : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    if (HasFatalFailure()) return;
    timing::set_frame_rate_milli(30000);
    timing::set_time_source(clock.function());
    time_engine::set_default_sync_port(0);
    next_generate_sub_sequence_id = 1;
    next_generate_layer_id = 1;
    next_generate_container_id = 1;
    layer::set_media_library(&library);
    show = std::make_unique<show_interface>();
    show->ui_id_base = base;
    show->get_time_line().ui_id_base = base;
  }
  void TearDown() override {
    show.reset();
    singleton<system::folder_registry>::get_instance()->unregister_folder(media_folder_id);
    layer::set_media_library(nullptr);
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<color_correction_interface>::destroy_instance();
    timing::set_time_source(nullptr);
    time_engine::set_default_sync_port(60031);
    video::yuv_hw_converter::release_all_programs();
    // Compiled in this test's GL context when an earlier suite left the
    // effects registered: the next context compiles them again.
    media::fx::unload_layer_programs();
    texture_test::TearDown();
  }
  void command(int offset) {
    oglui::event e(0, base + offset);
    ASSERT_TRUE(show->oglui_callback(e));
  }
  // Frames of the program's loop, one show frame of the clock apart, until
  // the show time reaches `seconds` (at most that many frames and two more).
  void run_until(double seconds) {
    for (int frame = 0; frame < seconds * 30.0 + 2.0; ++frame) {
      if (show->get_time_line().time_current.get_usec() >= seconds * 1e6) return;
      clock.advance_us(1e6 / 30.0);
      show->render();
    }
    ADD_FAILURE() << "the show time stands at " << show->get_time_line().time_current.get_usec() << " us";
  }
  rgb layer_pixel(layer& row) {
    if (!row.output_texture.is_valid()) return {-1, -1, -1};
    const auto pixels = gl::test::read_texture_rgba(row.output_texture);
    const std::size_t at =
        (static_cast<std::size_t>(row.output_texture.get_height() / 2) * row.output_texture.get_width() +
         row.output_texture.get_width() / 2) *
        4;
    return {pixels[at], pixels[at + 1], pixels[at + 2]};
  }

  static constexpr int base = 7000;
  static constexpr std::int32_t media_folder_id = 92;
  oxel::test::fake_clock clock{5e6};
  media::media_library library;
  std::unique_ptr<show_interface> show;
};

TEST_F(playing_show, the_play_command_moves_an_mp4_clip_on_and_pause_holds_it) {
  oxel::test::cout_capture quiet;
  const std::string path = two_colour_clip("two_colours_h264.mp4",
                                           "-c:v libx264 -pix_fmt yuv420p -x264-params keyint=250:scenecut=0");
  ASSERT_FALSE(path.empty());
  const std::filesystem::path file(path);
  singleton<system::folder_registry>::get_instance()->set_folder(media_folder_id, (file.parent_path() / "").string());
  media::media item = media::media::make_named(file.filename().string());
  item.create_property(media::media_property_directory);
  item.set_property_value(media::media_property_directory, static_cast<std::uint32_t>(media_folder_id));
  library.add_media(item);
  sequence* current = show->get_sequence_interface().get_current_sequence();
  current->resolutions[-1] = {clip_w, clip_h};
  layer* row = current->sub_sequences.front()->add_layer(false);
  auto clip = row->create_container(row->id, seconds(0.0), clip_kind_media);
  clip->state.mn2 = file.filename().string();
  clip->duration = seconds(2.0);

  // A new show's clock has not started: its time and the clip stand still.
  for (int frame = 0; frame < 5; ++frame) {
    clock.advance_us(1e6 / 30.0);
    show->render();
  }
  EXPECT_EQ(row->player->get_play_speed(), 0.0);
  EXPECT_EQ(row->player->get_current_frame(true), 0);

  show->set_time(timing::time(0.0), 0, false);
  command(show_interface::pause_command_offset);
  show->render();
  EXPECT_TRUE(shows(layer_pixel(*row), first_colour)) << "paused at 0";
  command(show_interface::play_command_offset);
  run_until(0.5);
  EXPECT_TRUE(shows(layer_pixel(*row), first_colour)) << "playing at 0.5 s";
  run_until(1.5);
  EXPECT_TRUE(shows(layer_pixel(*row), second_colour)) << "playing at 1.5 s";
  EXPECT_EQ(row->player->get_play_speed(), 1.0);

  command(show_interface::pause_command_offset);
  const timing::time held = show->get_time_line().time_current;
  EXPECT_EQ(row->player->get_play_speed(), 0.0);
  for (int frame = 0; frame < 10; ++frame) {
    clock.advance_us(1e6 / 30.0);
    show->render();
  }
  EXPECT_EQ(show->get_time_line().time_current, held);
  EXPECT_TRUE(shows(layer_pixel(*row), second_colour)) << "paused at 1.5 s";
}

}  // namespace
}  // namespace oxel::show
