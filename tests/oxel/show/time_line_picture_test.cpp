// The timeline drawn by the toolkit under the test display: three layers of
// five clips compared with a stored picture, and the sound wave panel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <array>
#include <memory>
#include <string>

#include "oxel/font/font_manager.h"
#include "oxel/gl/tex_manager.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/gl_skin_texture.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/skin_style.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/log_level.h"
#include "oxel/media/media_library.h"
#include "oxel/picture/picture.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/oxel/show/show_test_support.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::show {
namespace {

using oxel::show::page_helpers::at_frame;

// The stored picture in the tests' data folder of the checkout: found from
// OXEL_SOURCE_DIR when set, else from the first folder up from the working
// folder (the build folder is inside the checkout) that has it.
std::string golden_path() {
  const std::filesystem::path relative = std::filesystem::path("tests") / "data" / "time_line_3x5.png";
  if (const char* root = std::getenv("OXEL_SOURCE_DIR")) return (std::filesystem::path(root) / relative).string();
  std::error_code ignored;
  for (std::filesystem::path folder = std::filesystem::current_path(); !folder.empty();
       folder = folder.parent_path()) {
    if (std::filesystem::is_directory(folder / "tests" / "data", ignored)) return (folder / relative).string();
    if (folder == folder.parent_path()) break;
  }
  return relative.string();
}

// Set OXEL_WRITE_GOLDEN=1 to store the drawn picture as the new golden one.
bool writing_golden() {
  const char* value = std::getenv("OXEL_WRITE_GOLDEN");
  return value != nullptr && std::string(value) == "1";
}

class time_line_picture_test : public gl::test::display_test {
 protected:
  void SetUp() override {
    display_test::SetUp();
    if (HasFatalFailure()) return;
    timing::set_time_source(clock.function());
    singleton<oglui::oglui_interface>::destroy_instance();
    window_ = gl::test::make_current_window();
    singleton<gl::tex_manager>::destroy_instance();
    singleton<font_manager>::destroy_instance();
    singleton<oglui::oglui_interface>::get_instance()->set_surface_size(780, 360);
    set_player_factory([](int option) { return std::make_unique<null_player>(option); });
  }
  void TearDown() override {
    timeline.destroy_window();
    data.reset();
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<font_manager>::destroy_instance();
    if (window_) singleton<gl::tex_manager>::get_instance()->gc();
    singleton<gl::tex_manager>::destroy_instance();
    window_.reset();
    set_player_factory(nullptr);
    timing::set_time_source(nullptr);
  }

  oxel::test::fake_clock clock;
  std::unique_ptr<gl::gl_window> window_;
  std::unique_ptr<show_data> data;
  time_line timeline;
};

TEST_F(time_line_picture_test, three_layers_of_five_clips_match_the_stored_picture) {
  data = std::make_unique<show_data>();
  sequence* s = data->sequence_iface.get_current_sequence();
  s->duration = at_frame(600);
  sub_sequence* root = s->sub_sequences.front();
  for (int r = 0; r < 3; ++r) {
    layer* row = root->add_layer(false);
    // Named here: the layer names are drawn, and new ids depend on what the process made before.
    row->name = "row " + std::to_string(r);
    for (int c = 0; c < 5; ++c) {
      auto clip = row->create_container(row->id, at_frame(c * 120 + r * 20), clip_kind_fx_stack);
      clip->duration = at_frame(80 - r * 10);
      clip->name = "C" + std::to_string(r) + std::to_string(c);
      clip->selected = r == 1 && c == 2;
    }
  }
  time_region region;
  region.name = "Intro";
  region.start = at_frame(60);
  region.duration = at_frame(120);
  root->add_time_region(region, true);
  timeline.ui_id_base = 7000;
  timeline.set_show_data(data.get());
  timeline.show_current_region = true;
  timeline.build_window(760, 360);
  timeline.set_current_time(at_frame(300));
  clock.advance_ms(1000);  // past the windows' fade-in

  const oxel::test::temp_folder folder;
  timeline.window->save_snapshot(folder.file("shot"));
  picture<3> drawn;
  // Both pictures are read and compared bottom row first, as they are stored.
  ASSERT_TRUE(picture<3>::read_png(folder.file("shot_Timeline.png"), drawn, true));
  ASSERT_EQ(drawn.width(), 760);
  ASSERT_EQ(drawn.height(), 360);
  if (writing_golden()) {
    ASSERT_TRUE(picture<3>::write_png(golden_path(), drawn));
    GTEST_SKIP() << "stored " << golden_path();
  }
  picture<3> golden;
  ASSERT_TRUE(picture<3>::read_png(golden_path(), golden, true)) << golden_path();
  ASSERT_EQ(golden.width(), drawn.width());
  ASSERT_EQ(golden.height(), drawn.height());

  // Small differences of text smoothing pass; a block moved, missing or of
  // another colour (one clip is some 400 pixels) does not.
  long long total = 0;
  int far_off = 0;
  int lit = 0;
  for (std::size_t i = 0; i < drawn.byte_count(); ++i) {
    const int d = std::abs(static_cast<int>(drawn.data()[i]) - static_cast<int>(golden.data()[i]));
    total += d;
    if (d > 48) ++far_off;
    if (drawn.data()[i] > 40) ++lit;
  }
  const double mean = static_cast<double>(total) / static_cast<double>(drawn.byte_count());
  EXPECT_LT(mean, 1.0);
  EXPECT_LT(far_off, static_cast<int>(drawn.byte_count() / 2000)) << "bytes far from the stored picture";
  EXPECT_GT(lit, static_cast<int>(drawn.byte_count() / 10)) << "the picture is not empty";
}

// A composition's tab carries the skin's composition picture (drawn from its
// GL texture); other sequences' tabs carry none, and a sequence that stops
// being a composition loses it at the next refresh.
TEST_F(time_line_picture_test, a_composition_tab_carries_the_skin_composition_picture) {
  singleton<oglui::oglui_interface>::get_instance()->get_skin().set_texture(
      oglui::make_gl_skin_texture(picture<4>(8, 8)), 118, oglui::skin_state_free, 0);
  data = std::make_unique<show_data>();
  sequence* composition = data->sequence_iface.add_sequence(true);
  ASSERT_NE(composition, nullptr);
  timeline.ui_id_base = 7000;
  timeline.set_show_data(data.get());
  timeline.build_window(760, 360);
  const oglui::tab_widget* tabs = timeline.sequences_tab_w;
  ASSERT_EQ(tabs->get_tab_count(), 2);
  EXPECT_FALSE(tabs->has_tab_icon(0));
  EXPECT_TRUE(tabs->has_tab_icon(1));
  composition->is_compo = false;
  timeline.toolbar_refresh_requested = true;
  timeline.update_toolbar_oglui();
  EXPECT_FALSE(tabs->has_tab_icon(1));
}

// An own-format sound of `points` overview points (441 frames each) at
// 44100 frames per second: channel 0 rises from -0.5 to 0.5 over the sound,
// channel 1 holds `second_level`.
std::string write_sound(const oxel::test::temp_folder& folder, int points, float second_level) {
  const std::string base = folder.file("sound");
  const int frames = points * 441;
  std::ofstream(base + ".aci") << "<aci_info>\n<sample_rate>\n44100\n</sample_rate>\n<channels>\n2\n</channels>\n"
                               << "<frame_count>\n" << frames << "\n</frame_count>\n<bytes_per_frame>\n4\n"
                               << "</bytes_per_frame>\n</aci_info>\n";
  std::ofstream data(base + ".acd", std::ios::binary);
  for (int f = 0; f < frames; ++f) {
    const float levels[2] = {static_cast<float>(f) / static_cast<float>(frames) - 0.5f, second_level};
    data.write(reinterpret_cast<const char*>(levels), sizeof levels);
  }
  return base;
}

TEST(wave_viewer_load, the_overview_of_the_chosen_channel_and_its_extremes_are_kept) {
  const oxel::test::temp_folder folder;
  const std::string base = write_sound(folder, 20, 0.0f);
  wave_viewer wave;
  ASSERT_TRUE(wave.load(base));
  ASSERT_EQ(wave.samples.size(), 20u) << "channel -1 reads the first";
  EXPECT_FLOAT_EQ(wave.samples[0], -0.5f);
  EXPECT_NEAR(wave.maximum, 0.45, 1e-6);
  EXPECT_DOUBLE_EQ(wave.minimum, -0.5);
  EXPECT_NEAR(wave.seconds, 0.2, 1e-9);

  // A silent channel keeps extremes of -1 and 1, so nothing divides by 0.
  wave.channel = 1;
  ASSERT_TRUE(wave.load(base));
  EXPECT_DOUBLE_EQ(wave.minimum, -1.0);
  EXPECT_DOUBLE_EQ(wave.maximum, 1.0);

  EXPECT_FALSE(wave.load(folder.file("missing")));
  EXPECT_TRUE(wave.samples.empty());
}

TEST_F(time_line_picture_test, the_wave_panel_shows_the_selected_clips_part_of_its_sound) {
  data = std::make_unique<show_data>();
  sequence* s = data->sequence_iface.get_current_sequence();
  s->duration = at_frame(600);
  layer* row = s->sub_sequences.front()->add_layer(false);
  auto clip = row->create_container(row->id, at_frame(30), clip_kind_media);
  clip->state.mn2 = "song";
  clip->duration = at_frame(30);  // the first half of a 2 s sound
  clip->selected = true;
  timeline.ui_id_base = 7000;
  timeline.set_show_data(data.get());
  // The wave panel 256 pixels wide, so that its grid lines fall on the points looked at.
  timeline.build_window(773, 280);
  ASSERT_EQ(timeline.wave_view->get_width(), 256);
  // The sound as loaded: a flat line 20.5 pixels under the panel's top.
  timeline.wave.loaded_media = "song";
  timeline.wave.samples.assign(200, static_cast<float>(-1.0 + 2.0 * (1.0 - 20.5 / 120.0)));
  timeline.wave.minimum = -1.0;
  timeline.wave.maximum = 1.0;
  timeline.wave.seconds = 2.0;
  data->master_clock.set_play_speed(0.0);
  data->master_clock.set_time(at_frame(60));  // 1 s into the clip, the middle of the sound
  clock.advance_ms(1000);

  const oxel::test::temp_folder folder;
  timeline.window->save_snapshot(folder.file("shot"));
  picture<3> drawn;
  ASSERT_TRUE(picture<3>::read_png(folder.file("shot_Timeline.png"), drawn, false));
  // Where the panel lies in the window (it stands in the centre area of the sequence's tab page).
  const oglui::vector2i at = timeline.wave_view->get_absolute_position() - timeline.window->get_absolute_position();
  const int w = timeline.wave_view->get_width();
  const int h = timeline.wave_view->get_height();
  const auto rgb = [&](int x, int y) {
    const std::uint8_t* p = drawn.data() + (static_cast<std::size_t>(y) * drawn.width() + x) * 3;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // Sample points off the grid lines.
  const int row_y = at.y() + h / 4 + 3;
  EXPECT_EQ(rgb(at.x() + w / 4 + 3, row_y), (std::array<int, 3>{0, 0, 0})) << "the clip's part: black";
  const std::array<int, 3> outside = rgb(at.x() + 3 * w / 4 + 3, row_y);
  EXPECT_NEAR(outside[0], 77, 3) << "the rest: grey";
  EXPECT_EQ(outside[0], outside[2]);
  const std::array<int, 3> centre = rgb(at.x() + w / 8 + 3, at.y() + h / 2);
  EXPECT_GT(centre[0], 200) << "red centre line";
  EXPECT_LT(centre[1], 40);
  const std::array<int, 3> head = rgb(at.x() + w / 2, at.y() + h / 4 + 3);
  EXPECT_GT(head[0], 200) << "red play head in the middle of the sound";
  EXPECT_LT(head[1], 40);
  ASSERT_EQ(h, 120);
  const std::array<int, 3> wave_line = rgb(at.x() + w / 8 + 3, at.y() + 20);
  EXPECT_GT(wave_line[1], 150) << "the samples between their extremes";
  const std::array<int, 3> grid = rgb(at.x() + w / 4, at.y() + h / 4 + 3);
  EXPECT_EQ(grid[0], 0);
  EXPECT_GT(grid[1], 40) << "dark green grid";
}

// The wave panel of a selected clip whose media has no sound draws no wave
// and says nothing; one whose sound has no overview is reported once.
TEST_F(time_line_picture_test, a_clip_without_sound_has_no_wave_and_no_warning) {
  data = std::make_unique<show_data>();
  sequence* s = data->sequence_iface.get_current_sequence();
  layer* row = s->sub_sequences.front()->add_layer(false);
  auto clip = row->create_container(row->id, at_frame(0), clip_kind_media);
  clip->duration = at_frame(30);
  clip->selected = true;
  media::media_library library;
  media::media still = media::media::make_named("still.png");
  library.add_media(still);
  media::media song = media::media::make_named("song.mov");
  song.create_property(media::media_property_audio);
  song.set_property_value(media::media_property_audio, std::uint32_t{2});
  library.add_media(song);
  layer::set_media_library(&library);
  wave_viewer wave;
  wave.data = data.get();
  const oxel::test::log_capture log;
  clip->state.mn2 = "still.png";
  wave.draw(0, 0, 64, 32, 1.0f);
  wave.draw(0, 0, 64, 32, 1.0f);
  EXPECT_TRUE(wave.samples.empty());
  EXPECT_EQ(log.count(WARNING, "no sound wave"), 0) << "a picture has no sound";
  clip->state.mn2 = "song.mov";
  wave.draw(0, 0, 64, 32, 1.0f);
  wave.draw(0, 0, 64, 32, 1.0f);
  EXPECT_EQ(log.count(WARNING, "no sound wave for song.mov"), 1);
  layer::set_media_library(nullptr);
}

}  // namespace
}  // namespace oxel::show
