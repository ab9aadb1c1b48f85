/*
 * Checks what the decoder base class answers when a subclass overrides next to nothing, and what
 * the concrete decoders answer before anything is open. A minimal subclass goes through each
 * command and then each query, and a second one counts renders to show that drawing by frame or by
 * position ends in the virtual render_current_frame. The remaining tests hand real decoders a file
 * that is no clip, or no file at all, and check their kind and closed state. No render here
 * reaches OpenGL, so the tests run without a context.
 */
#include "oxel/video/media_file_decoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "oxel/audio/aci_media_file_decoder.h"
#include "oxel/gl/texture.h"
#include "oxel/video/image_media_file_decoder.h"
#include "oxel/video/vc4_media_file_decoder.h"
#include "oxel/video/vci_media_file_decoder.h"
#include "tests/support/temp_folder.h"

namespace oxel::video {
namespace {

// Only what every decoder must answer; the rest stays the base's.
class bare_decoder : public media_file_decoder {
 public:
  // The number itself is not checked by any test here.
  int get_type() const override { return 2; }
};

// Counts how the base's frame operations reach render_current_frame.
class counting_decoder : public bare_decoder {
 public:
  bool render_current_frame(gl::texture&) override {
    ++current_renders;
    return true;
  }
  // Overridden so that the stored size can be seen to follow these virtual calls instead of a
  // constant in the base.
  int get_width() override { return 640; }
  int get_height() override { return 360; }
  int current_renders = 0;
};

// Every query of the base answers its neutral value and every command does nothing.
void expect_neutral(media_file_decoder& d) {
  // The commands run before the queries, and with values that differ from the neutral ones, so a
  // base that stored any of them would be caught: set_in_point(4) is followed by an in point of 0,
  // set_volume(50.0) by a volume of 0.0.
  d.close();
  d.play();
  d.pause();
  d.stop();
  d.step_backward(3);
  d.step_forward(3);
  d.set_play_speed(2.0);
  d.seek(0.5);
  d.seek_time(1.0);
  d.set_current_frame(12, false);
  d.set_looping(true);
  d.set_in_point(4);
  d.set_out_point(9);
  d.set_frame_rate(50.0);
  d.set_pixel_format(3);
  d.set_loop_mode(2);
  d.set_open_option(true);
  d.set_visible_area(0.1, 0.1, 0.9, 0.9);
  d.set_max_level(3);
  d.set_volume(50.0);
  d.set_channel_map({{0, 1}});
  d.set_output_volumes({{0, 0.5f}});
  d.set_audio_sync_tolerance(0.2);

  EXPECT_FALSE(d.is_open());
  EXPECT_FALSE(d.is_playing());
  EXPECT_EQ(d.get_play_speed(), 0.0);
  EXPECT_EQ(d.get_position(), 0.0);
  EXPECT_EQ(d.get_time(), 0.0);
  EXPECT_EQ(d.get_current_frame(false), 0);
  EXPECT_EQ(d.get_current_frame(true), 0);
  EXPECT_EQ(d.get_frame_fraction(), 0.0);
  EXPECT_EQ(d.wrap_frame(77, false), 0);
  EXPECT_FALSE(d.is_looping());
  EXPECT_EQ(d.get_in_point(), 0);
  EXPECT_EQ(d.get_out_point(), 0);
  EXPECT_EQ(d.get_frame_rate(), 0.0);
  EXPECT_EQ(d.get_duration_in_frame(), 0);
  EXPECT_EQ(d.get_duration_in_second(), 0.0);
  EXPECT_FALSE(d.has_video());
  EXPECT_EQ(d.get_width(), 0);
  EXPECT_EQ(d.get_height(), 0);
  EXPECT_EQ(d.get_stored_width(), 0);
  EXPECT_EQ(d.get_stored_height(), 0);
  // For encoding, pixel format and loop mode the neutral answer is -1, not 0, so a caller must not
  // take 0 as the sign that a decoder has none.
  EXPECT_EQ(d.get_encoding(), -1);
  EXPECT_EQ(d.get_pixel_format(), -1);
  EXPECT_EQ(d.get_loop_mode(), -1);
  EXPECT_FALSE(d.has_frame_region());
  EXPECT_EQ(d.get_frame_region(), frame_region{});
  EXPECT_FALSE(d.get_open_option());
  EXPECT_EQ(d.get_max_level(), 0);
  EXPECT_FALSE(d.has_audio());
  EXPECT_EQ(d.get_audio_channel_count(), 0);
  EXPECT_EQ(d.get_volume(), 0.0);
  EXPECT_TRUE(d.get_channel_map().empty());
  EXPECT_TRUE(d.get_output_volumes().empty());
  EXPECT_EQ(d.get_audio_sync_tolerance(), 0.0);
  std::shared_ptr<audio::audio_block> block;
  // Starts as true so that a base that wrote false into it would show; a refused call must leave
  // the caller's variables as they were.
  bool is_float = true;
  EXPECT_FALSE(d.get_waveform("clip", block, is_float));
  EXPECT_EQ(block, nullptr);
  EXPECT_TRUE(is_float);
  // Given a size beforehand for the same reason: the width checks below would fail if a refused
  // call emptied the pictures.
  picture<4> rgba(2, 2);
  picture<3> rgb(2, 2);
  EXPECT_FALSE(d.get_picture_rgba(rgba));
  EXPECT_FALSE(d.get_picture_rgb(rgb));
  EXPECT_EQ(rgba.width(), 2);
  EXPECT_EQ(rgb.width(), 2);
}

TEST(media_file_decoder, base_answers_neutral_values_and_draws_nothing) {
  bare_decoder d;
  expect_neutral(d);
  EXPECT_FALSE(d.open_file("anything.vci"));
  gl::texture_rectangle target;  // never touched: no GL needed
  EXPECT_FALSE(d.render_current_frame(target));
  EXPECT_FALSE(d.render_frame(target, 5, true));
  EXPECT_FALSE(d.render_position(target, 0.5));
}

TEST(media_file_decoder, frame_and_position_renders_fall_back_to_the_current_frame) {
  counting_decoder d;
  gl::texture_rectangle target;
  EXPECT_TRUE(d.render_frame(target, 17, false));
  // Even a negative frame number is accepted, as the fallback ignores the frame and the flag.
  EXPECT_TRUE(d.render_frame(target, -3, true));
  EXPECT_TRUE(d.render_position(target, 0.75));
  // Three calls, three renders: none is skipped and none draws twice.
  EXPECT_EQ(d.current_renders, 3);
  // The stored size is the delivered size unless a decoder knows better.
  EXPECT_EQ(d.get_stored_width(), 640);
  EXPECT_EQ(d.get_stored_height(), 360);
}

TEST(media_file_decoder, later_decoders_have_their_kind_and_open_nothing_yet) {
  oxel::test::temp_folder folder;
  const std::string file = folder.file("clip.bin");
  // The file has to exist, so that the refusals below are caused by its contents and not by a
  // missing path.
  std::ofstream(file) << "not a clip";
  // The tiled clip decoder: a file without its magic does not open.
  vc4_media_file_decoder vc4;
  EXPECT_EQ(vc4.get_type(), 8);
  EXPECT_FALSE(vc4.open_file(file));
  EXPECT_FALSE(vc4.is_open());
  gl::texture_rectangle target;  // never touched: no GL needed
  EXPECT_FALSE(vc4.render_frame(target, 0, false));
  // The own audio decoder opens only through its own call, never open_file.
  audio::aci_media_file_decoder aci;
  EXPECT_EQ(aci.get_type(), 1);
  EXPECT_FALSE(aci.open_file(file));
  EXPECT_FALSE(aci.is_open());
  // True although nothing is open: the answer tells what kind of decoder this is, not whether a
  // clip with sound is loaded.
  EXPECT_TRUE(aci.has_audio());
  // The own clip decoder is a real one now: a file that is no clip still does not open.
  vci_media_file_decoder vci;
  EXPECT_EQ(vci.get_type(), 0);
  EXPECT_FALSE(vci.open_read_file(file, true));
  EXPECT_FALSE(vci.open_file(file));
  EXPECT_FALSE(vci.is_open());
}

TEST(media_file_decoder, still_image_decoder_answers_neutral_values_where_it_has_no_own) {
  image_media_file_decoder d;
  EXPECT_EQ(d.get_type(), 4);
  EXPECT_TRUE(d.has_video());
  EXPECT_FALSE(d.is_open());
  EXPECT_FALSE(d.is_playing());
  EXPECT_EQ(d.get_duration_in_frame(), 0);
  EXPECT_EQ(d.get_duration_in_second(), 0.0);
  EXPECT_EQ(d.get_loop_mode(), -1);
  EXPECT_EQ(d.get_encoding(), -1);
  EXPECT_EQ(d.get_in_point(), 0);
  EXPECT_EQ(d.get_out_point(), 0);
  EXPECT_FALSE(d.has_audio());
  EXPECT_FALSE(d.is_looping());
  EXPECT_EQ(d.get_play_speed(), 0.0);
  EXPECT_EQ(d.get_current_frame(true), 0);
  // Format 9 and the rate of 29.97 are answered without a picture, while the durations above stay
  // 0; a caller should ask is_open and not infer it from a rate.
  EXPECT_EQ(d.get_pixel_format(), 9);
  EXPECT_NEAR(d.get_frame_rate(), 29.97, 1e-9);
  // A still has one frame, so moving about in it is accepted and leaves the position at 0.
  d.seek(0.5);
  d.set_current_frame(3, true);
  EXPECT_EQ(d.get_position(), 0.0);
}

}  // namespace
}  // namespace oxel::video
