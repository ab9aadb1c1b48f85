// H.264 clips of the own format, written by the clip writer and played
// through the decoder (and the player), against libavcodec's decode of the
// same elementary stream.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "oxel/audio/aci_media_file_decoder.h"
#include "oxel/audio/audio_device_manager.h"
#include "oxel/config_singleton.h"
#include "oxel/singleton.h"
#include "oxel/media/player_impl.h"
#include "oxel/system/win32/file_facts.h"
#include "oxel/video/vci_info.h"
#include "oxel/video/vci_media_file_decoder.h"
#include "oxel/video/yuv_hw_converter.h"
#include "platform/media/h264_codec.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/oxel/video/h264_clip_support.h"
#include "tests/oxel/video/vci_clip_support.h"
#include "tests/support/cout_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::media {
namespace {

constexpr int option_vci_dual_pbo = 32;
constexpr int option_rgba_16bit_fp_timeline = 36;

class vci_h264_player_test : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    // Frames decoded when drawn: no reader thread races the checks.
    config_singleton::set_static_menu_state(option_vci_dual_pbo, true);
  }
  void TearDown() override {
    video::vci_media_file_decoder::release_h264_programs();
    video::yuv_hw_converter::release_programs();
    texture_test::TearDown();
  }

  // The reference pictures: libavcodec's decode of the writer's stream.
  static std::vector<platform::media::yuv420_picture> reference(const std::vector<std::uint8_t>& stream) {
    std::vector<platform::media::yuv420_picture> pictures;
    EXPECT_EQ(platform::media::decode_h264_stream(stream, pictures), platform::media::ok);
    return pictures;
  }

  // Overwrites 4 bytes of frame k's record in the clip's data file.
  void patch_record(const std::string& name, int k, std::size_t at, std::uint32_t value) {
    std::ifstream in(folder.file(name + ".vci"), std::ios::binary);
    video::vci_info info;
    in >> info;
    const std::uint64_t offset = info.get_h264_info()->frame_offsets[static_cast<std::size_t>(k)];
    std::fstream data(folder.file(name + "0.vcd"), std::ios::binary | std::ios::in | std::ios::out);
    data.seekp(static_cast<std::streamoff>(offset + at));
    char bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
    data.write(bytes, 4);
  }

  oxel::test::temp_folder folder;
};

struct clip_case {
  int w, h, frames, gop;
  bool alpha;
};

class vci_h264_clip_test : public vci_h264_player_test, public testing::WithParamInterface<clip_case> {};

// 320 x 180 is coded 320 x 192; 1920 x 1080 coded 1920 x 1088.
INSTANTIATE_TEST_SUITE_P(sizes, vci_h264_clip_test,
                         testing::Values(clip_case{320, 180, 6, 3, false}, clip_case{320, 180, 6, 3, true},
                                         clip_case{1920, 1080, 1, 25, false}));

TEST_P(vci_h264_clip_test, both_kinds_play_within_45_db_of_the_reference_decode) {
  {
    const clip_case& c = GetParam();
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << (c.alpha ? " with alpha" : ""));
    const std::string path = folder.file("clip" + std::to_string(c.w) + (c.alpha ? "a" : "") + ".vci");
    std::vector<std::uint8_t> stream;
    ASSERT_TRUE(video::clips::write_h264_clip(path, c.w, c.h, c.frames, c.gop, c.alpha, &stream, 16, 9));
    const auto pictures = reference(stream);
    ASSERT_EQ(static_cast<int>(pictures.size()), c.frames);
    player p(true);
    ASSERT_TRUE(p.open(path, false, true));
    EXPECT_EQ(p.get_duration_in_frame(), c.frames);
    EXPECT_EQ(p.get_width(), c.w);
    EXPECT_EQ(p.get_height(), c.h);
    p.set_frame_blending(false);
    gl::texture_rectangle target;
    for (int k = 0; k < c.frames; ++k) {
      ASSERT_TRUE(p.draw_frame_exact(target, k)) << k;
      ASSERT_EQ(target.get_width(), c.w);
      ASSERT_EQ(target.get_height(), c.h);
      const auto rgba = gl::test::read_texture_rgba(target);
      EXPECT_GE(video::clips::h264_psnr(rgba, pictures[static_cast<std::size_t>(k)], c.w > 1000 ? 5 : 1), 45.0)
          << "frame " << k;
      if (!c.alpha) continue;
      // Even frames carry a 16 x 9 ramp, odd ones a 0 x 0 plane: opaque.
      const auto plane = video::clips::h264_test_alpha(16, 9, k);
      for (const auto& [x, row] : {std::pair{0, 0}, std::pair{c.w - 1, c.h - 1}, std::pair{c.w / 2, 7}}) {
        const int y = c.h - 1 - row;  // drawn upright
        const int expected = k % 2 == 0 ? plane[static_cast<std::size_t>(y * 9 / c.h) * 16 + x * 16 / c.w] : 255;
        EXPECT_EQ(rgba[(static_cast<std::size_t>(row) * c.w + x) * 4 + 3], expected) << "frame " << k << " at " << x << ", " << row;
      }
    }
  }
}

TEST_F(vci_h264_player_test, surfaces_cycle_and_scrubbing_shows_the_last_intra_frame) {
  const std::string path = folder.file("gop.vci");
  std::vector<std::uint8_t> stream;
  ASSERT_TRUE(video::clips::write_h264_clip(path, 64, 48, 12, 5, false, &stream));
  const auto pictures = reference(stream);
  ASSERT_EQ(pictures.size(), 12u);
  video::vci_media_file_decoder d;
  ASSERT_TRUE(d.open_read_file(path, false));
  d.pause();
  gl::texture_rectangle target;
  // Surfaces 1 ... 9, 0, 1 for eleven pictures in a row.
  const int surfaces[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1};
  for (int k = 0; k < 11; ++k) {
    ASSERT_TRUE(d.render_frame(target, k, false)) << k;
    EXPECT_EQ(d.get_surface_counter(), surfaces[k]) << k;
    EXPECT_EQ(d.get_last_decoded_frame(), k);
    EXPECT_GE(video::clips::h264_psnr(gl::test::read_texture_rgba(target), pictures[static_cast<std::size_t>(k)]), 45.0);
  }
  // Scrubbing back to frame 8 (intra frames 0, 5, 10): frame 5 is shown.
  ASSERT_TRUE(d.render_frame(target, 8, false));
  video::h264_display_record shown;
  ASSERT_TRUE(d.get_h264_slot(8, shown));
  EXPECT_EQ(shown.decoded_frame_number, 5);
  EXPECT_GE(video::clips::h264_psnr(gl::test::read_texture_rgba(target), pictures[5]), 45.0);
  // The successor of the last decoded frame decodes on from it.
  ASSERT_TRUE(d.render_frame(target, 6, false));
  ASSERT_TRUE(d.get_h264_slot(6, shown));
  EXPECT_EQ(shown.decoded_frame_number, 6);
  EXPECT_GE(video::clips::h264_psnr(gl::test::read_texture_rgba(target), pictures[6]), 45.0);

  // While playing with read ahead, a jump to a predicted frame gives nothing
  // until the next intra frame.
  video::vci_media_file_decoder playing;
  ASSERT_TRUE(playing.open_read_file(path, true));
  playing.set_play_speed(1.0);
  playing.fetch_h264_frame(7);
  EXPECT_FALSE(playing.get_h264_slot(7, shown));
  playing.fetch_h264_frame(5);
  playing.fetch_h264_frame(6);
  EXPECT_TRUE(playing.get_h264_slot(6, shown));
}

TEST_F(vci_h264_player_test, the_reader_thread_decodes_ahead_of_the_play_head) {
  const std::string path = folder.file("ahead.vci");
  std::vector<std::uint8_t> stream;
  ASSERT_TRUE(video::clips::write_h264_clip(path, 64, 48, 8, 4, false, &stream));
  const auto pictures = reference(stream);
  config_singleton::set_static_menu_state(option_vci_dual_pbo, false);
  video::vci_media_file_decoder d;
  ASSERT_TRUE(d.open_read_file(path, true));
  d.pause();
  d.set_current_frame(0, false);
  // The reader fills the pool with the frames after the head.
  video::h264_display_record shown;
  for (int i = 0; i < 2000 && !d.get_h264_slot(3, shown); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(d.get_h264_slot(3, shown));
  EXPECT_EQ(shown.decoded_frame_number, 3);
  gl::texture_rectangle target;
  for (int k = 0; k < 4; ++k) {
    ASSERT_TRUE(d.render_frame(target, k, false)) << k;
    EXPECT_GE(video::clips::h264_psnr(gl::test::read_texture_rgba(target), pictures[static_cast<std::size_t>(k)]), 45.0);
  }
  d.close();
}

// A pass of the reader fetches the next missing frame of the window at speed
// 1, nothing at speed 3 or backwards.
TEST_F(vci_h264_player_test, the_reader_fetches_ahead_only_at_speeds_from_0_to_2) {
  const std::string path = folder.file("speeds.vci");
  ASSERT_TRUE(video::clips::write_h264_clip(path, 64, 48, 40, 4, false));
  config_singleton::set_static_menu_state(option_vci_dual_pbo, false);
  video::vci_media_file_decoder d;
  ASSERT_TRUE(d.open_read_file(path, false));
  d.pause();
  gl::texture_rectangle target;
  ASSERT_TRUE(d.render_frame(target, 20, false));  // the play head
  for (const double speed : {3.0, -1.0, 1.0}) {
    SCOPED_TRACE(speed);
    d.set_play_speed(speed);
    const std::int32_t next = d.next_h264_frame();
    ASSERT_GE(next, 0);
    d.h264_reader_pass();
    video::h264_display_record shown;
    EXPECT_EQ(d.get_h264_slot(next, shown), speed == 1.0);
    EXPECT_EQ(d.next_h264_frame() == next, speed != 1.0);
  }
  d.close();
}

TEST_F(vci_h264_player_test, bad_records_are_undecodable_and_free_their_slot_while_the_others_play) {
  // Intra frames 0, 3, 6 and 9; frames 2, 5 and 8 broken, one way each.
  ASSERT_TRUE(video::clips::write_h264_clip(folder.file("bad.vci"), 64, 48, 11, 3, false));
  patch_record("bad", 2, 24, 0x7ffffff0);  // L past the end
  patch_record("bad", 5, 28, 5000000);     // S past the end
  patch_record("bad", 8, 40, 0);           // not a record of ours
  // Alpha clip: the alpha width of frame 2 (after the bitstream and the slice offsets) negative.
  ASSERT_TRUE(video::clips::write_h264_clip(folder.file("bada.vci"), 64, 48, 5, 3, true, nullptr, 8, 6));
  {
    std::ifstream in(folder.file("bada.vci"), std::ios::binary);
    video::vci_info info;
    in >> info;
    const auto& offsets = info.get_h264_info()->frame_offsets;
    const std::string bytes = video::clips::read_file(folder.file("bada0.vcd"));
    std::uint32_t length = 0;
    for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<std::uint8_t>(bytes[offsets[2] + 24 + static_cast<std::size_t>(i)]);
    patch_record("bada", 2, 4256 + length + 4, 0xfffffff0u);
  }
  struct clip_case {
    const char* name;
    std::vector<int> broken;
  };
  for (const auto& c : {clip_case{"bad", {2, 5, 8}}, clip_case{"bada", {2}}}) {
    SCOPED_TRACE(c.name);
    video::vci_media_file_decoder d;
    ASSERT_TRUE(d.open_read_file(folder.file(std::string(c.name) + ".vci"), false));
    d.pause();
    gl::texture_rectangle target;
    for (const int k : c.broken) {
      // From the intra frame before it, in order: the broken record itself is read.
      ASSERT_TRUE(d.render_frame(target, k - 2, false)) << k - 2;
      ASSERT_TRUE(d.render_frame(target, k - 1, false)) << k - 1;
      {
        oxel::test::cout_capture console;
        EXPECT_FALSE(d.render_frame(target, k, false));
        EXPECT_NE(console.text().find("Cannot decode h264 frame : " + std::to_string(k)), std::string::npos)
            << console.text();
      }
      video::h264_display_record shown;
      EXPECT_FALSE(d.get_h264_slot(k, shown));
      // The next intra frame and its successor play.
      EXPECT_TRUE(d.render_frame(target, k + 1, false));
      EXPECT_TRUE(d.render_frame(target, k + 2, false));
    }
  }

  // A data file cut inside the last record.
  ASSERT_TRUE(video::clips::write_h264_clip(folder.file("cut.vci"), 64, 48, 3, 3, false));
  const std::string data = folder.file("cut0.vcd");
  const std::string bytes = video::clips::read_file(data);
  video::clips::write_text_file(data, bytes.substr(0, bytes.size() - 20));
  video::vci_media_file_decoder d;
  ASSERT_TRUE(d.open_read_file(folder.file("cut.vci"), false));
  gl::texture_rectangle target;
  EXPECT_TRUE(d.render_frame(target, 0, false));
  EXPECT_TRUE(d.render_frame(target, 1, false));
  oxel::test::cout_capture console;
  EXPECT_FALSE(d.render_frame(target, 2, false));
  EXPECT_NE(console.text().find("Cannot decode h264 frame : 2"), std::string::npos);
}

TEST_F(vci_h264_player_test, opening_touches_no_gl_and_the_fp_option_gives_a_float_target) {
  const std::string path = folder.file("thread.vci");
  ASSERT_TRUE(video::clips::write_h264_clip(path, 64, 48, 2, 2, false));
  // Opened on a thread without a GL context, drawn on this one.
  video::vci_media_file_decoder d;
  bool opened = false;
  std::thread([&] { opened = d.open_read_file(path, false); }).join();
  ASSERT_TRUE(opened);
  config_singleton::set_static_menu_state(option_rgba_16bit_fp_timeline, true);
  gl::texture_rectangle target;
  ASSERT_TRUE(d.render_frame(target, 0, false));
  EXPECT_EQ(target.get_format(), GL_RGBA16F);
}

TEST_F(vci_h264_player_test, a_clip_plays_with_its_sound) {
  const std::string path = folder.file("sound.vci");
  std::vector<std::uint8_t> stream;
  ASSERT_TRUE(video::clips::write_h264_clip(path, 64, 48, 4, 2, false, &stream));
  // 48 kHz mono float: sample f is f.
  {
    std::ofstream(folder.file("sound.aci")) << "<sample_rate> 48000 </sample_rate> <channels> 1 </channels> "
                                               "<frame_count> 8000 </frame_count> <bytes_per_frame> 4 </bytes_per_frame>";
    std::ofstream data(folder.file("sound.acd"), std::ios::binary);
    for (int f = 0; f < 8000; ++f) {
      const float v = static_cast<float>(f);
      data.write(reinterpret_cast<const char*>(&v), 4);
    }
  }
  auto* devices = singleton<audio::audio_device_manager>::get_instance();
  devices->start_device(48000, 32, audio::audio_device_manager::device_clock::caller);
  std::vector<float> heard;
  {
    player p(true);
    ASSERT_TRUE(p.open(path, false, true));
    p.set_frame_blending(false);
    p.set_volume(100.0);
    auto* clip = dynamic_cast<video::vci_media_file_decoder*>(p.get_decoder());
    ASSERT_TRUE(clip);
    auto* sound = dynamic_cast<audio::aci_media_file_decoder*>(clip->get_companion());
    ASSERT_TRUE(sound);
    const auto pictures = reference(stream);
    // The sound's thread has found the device once it queues blocks.
    for (int i = 0; i < 2000 && sound->get_queue().get_queued_count() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gl::texture_rectangle target;
    ASSERT_TRUE(p.draw_frame_exact(target, 0));
    ASSERT_TRUE(p.draw_frame_exact(target, 1));
    EXPECT_GE(video::clips::h264_psnr(gl::test::read_texture_rgba(target), pictures[1]), 45.0);
    // Frame 3 is 0.16 s in, beyond the tolerance from the sound at 0.04 s:
    // the sound moves there.
    p.pause();
    ASSERT_TRUE(p.draw_frame_exact(target, 3));
    p.play();
    devices->set_play_observer([&](const audio::audio_device_manager::played_block& b) {
      if (b.queue != &sound->get_queue()) return;
      for (std::int64_t i = 0; i < b.block->frame_count; ++i) {
        float v = 0;
        std::memcpy(&v, b.block->bytes.data() + i * 4, 4);
        heard.push_back(v);
      }
    });
    for (int i = 0; i < 2000 && heard.size() < 64; ++i) {
      devices->tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    devices->set_play_observer(nullptr);
  }
  devices->stop_device();
  ASSERT_GE(heard.size(), 64u);
  // Consecutive samples of the file from where the picture moved the sound:
  // 0.16 s of the 8000 / 48000 s, frame 7679 of 0 ... 7999.
  for (std::size_t i = 1; i < 64; ++i) EXPECT_EQ(heard[i], heard[i - 1] + 1.0f) << i;
  EXPECT_NEAR(heard[0], 7679.0, 2.0);
}

}  // namespace
}  // namespace oxel::media
