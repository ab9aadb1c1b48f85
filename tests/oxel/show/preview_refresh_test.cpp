// The preview windows draw their canvas from the screen's or the layer's
// picture when that picture changed, and leave it as it is otherwise.
#include <GL/glew.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget_gl.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/transform_shader_sources.h"
#include "oxel/media/media.h"
#include "oxel/media/media_library.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/media_show_player.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/timing/clock.h"
#include "oxel/timing/frame_rate.h"
#include "oxel/video/uncompressed_vci_encoder.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::show {
namespace {

using rgb = std::array<int, 3>;

// Converts a frame number to show time. At the 30000 rate set by the fixture, frame 30 is one
// second, time 1e6, so the result means what the cases expect only once SetUp has run.
timing::time frame_time(std::int64_t n) {
  timing::time t;
  t.from_frames(n);
  return t;
}

// Builds a one-layer show and one preview window on a fresh toolkit, then lets a case step the
// program by hand. Each call of frame() renders the show at frame `at` and refreshes the previews;
// canvas_draws, output_revision and the pixels read back tell whether anything was drawn.
class preview_refresh_test : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    // A fatal failure in the base SetUp leaves just that function, so without this check the GL
    // work below would run on a setup that failed.
    if (HasFatalFailure()) return;
    timing::set_frame_rate_milli(30000);
    timing::set_time_source(clock.function());
    // Set before show_data is created below, because the show brings its own clock engine and this
    // is the default for new ones.
    time_engine::set_default_sync_port(0);
    // The id counters are global. Restarting them gives each case the same ids, whatever ran
    // before it.
    next_generate_sub_sequence_id = 1;
    next_generate_layer_id = 1;
    next_generate_container_id = 1;
    set_player_factory([](int option) { return std::make_unique<media_show_player>(option); });
    layer::set_media_library(&library);
    singleton<media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
    // Dropping the old instance first gives an empty toolkit, so the search for item 9000 + 127
    // further down cannot find a view left by another case.
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<oglui::oglui_interface>::get_instance()->set_surface_size(1200, 800);
    data = std::make_unique<show_data>();
    // A picture this small keeps the pixel read-backs cheap. It is set before the layer is added
    // and before the first render.
    seq().resolutions[-1] = {32, 16};
    row = seq().sub_sequences.front()->add_layer(false);
    interface().force_cross_fade = false;
    // The base has to be in place before the build, since the panel's item ids are counted from
    // it: the canvas view becomes 9000 + 127.
    previews.ui_id_base = 9000;
    previews.set_show_data(data.get());
    ASSERT_NE(previews.build_oglui_interface(nullptr, -1), nullptr);
    view = dynamic_cast<oglui::widget_gl*>(
        singleton<oglui::oglui_interface>::get_instance()->get_item(9000 + 127, oglui::type_widget_gl));
    ASSERT_NE(view, nullptr);
  }
  void TearDown() override {
    // The show goes first, while the media library, player factory and time source that its layers
    // may use are still installed. The global hooks are taken back after it.
    data.reset();
    singleton<oglui::oglui_interface>::destroy_instance();
    config_singleton::reset_static_menu_states();
    singleton<mapping::mapping_manager>::get_instance()->remove_all_mappings();
    singleton<system::folder_registry>::get_instance()->unregister_folder(media_folder_id);
    layer::set_media_library(nullptr);
    set_player_factory(nullptr);
    timing::set_time_source(nullptr);
    time_engine::set_default_sync_port(60031);
    // The effects go with the case: a filled factory lists them in every later module picker.
    singleton<media::fx::light_fx_factory>::destroy_instance();
    // The layer programs are GL objects, so they are released before the base class ends its own
    // part of the case.
    media::fx::unload_layer_programs();
    texture_test::TearDown();
  }
  sequence_interface& interface() { return data->sequence_iface; }
  sequence& seq() { return *interface().get_current_sequence(); }
  sub_sequence& root() { return *seq().sub_sequences.front(); }

  // A clip in the program's own format, 8 x 8, frames [0, 20) red and
  // [20, 40) green, known to the media library by its file name.
  std::string add_two_colour_clip(const std::string& file) {
    // Writes the file, then makes it findable: the folder is registered under media_folder_id, and
    // the library item carries the file name and that folder id. If the encoder fails, an empty
    // name is returned, and the case stops at its check that the player is open.
    const std::string path = folder.file(file);
    video::uncompressed_vci_encoder encoder;
    if (!encoder.open(path, 1)) return {};
    encoder.set_frame_rate(30.0);
    encoder.set_expected_frame_count(40);
    encoder.set_source_size(8, 8);
    for (int k = 0; k < 40; ++k) {
      // Blue, green, red.
      const std::array<std::uint8_t, 3> bgr = k < 20 ? std::array<std::uint8_t, 3>{0, 0, 200}
                                                     : std::array<std::uint8_t, 3>{0, 200, 0};
      std::vector<std::uint8_t> frame;
      // One frame is 8 x 8 = 64 pixels of three bytes, 192 bytes in all.
      for (int i = 0; i < 64; ++i) frame.insert(frame.end(), bgr.begin(), bgr.end());
      if (!encoder.write_frame(8, 8, frame.data(), 0, false)) return {};
    }
    // The file is finished before the library learns of it, so that a player opens a complete
    // clip.
    encoder.close();
    singleton<system::folder_registry>::get_instance()->set_folder(
        media_folder_id, (std::filesystem::path(path).parent_path() / "").string());
    media::media item = media::media::make_named(file);
    item.create_property(media::media_property_directory);
    item.set_property_value(media::media_property_directory, static_cast<std::uint32_t>(media_folder_id));
    library.add_media(item);
    return file;
  }
  // A Media clip of the two-colour clip on the layer, from show frame 0.
  std::shared_ptr<layer_container> add_clip() {
    // The clip covers show frames 0 to 39 from the start of the show, so a show frame number is
    // also the clip's frame number: `at` 10 is red and `at` 25 is green.
    auto clip = row->create_container(row->id, frame_time(0), clip_kind_media);
    clip->duration = frame_time(40);
    clip->state.mn2 = add_two_colour_clip("two_colours.vci");
    return clip;
  }
  // One program frame at show frame `at`: the show renders, the previews refresh.
  void frame() {
    // The order matters: the render brings the screen's picture and its revision up to date, and
    // the refresh then decides from them whether the canvas has to be drawn.
    interface().render(frame_time(at));
    previews.update_oglui_interface();
  }
  // The colour at the middle of the preview's canvas, of the screen's output.
  rgb canvas_centre() { return centre_of(const_cast<gl::texture_rectangle&>(view->get_render_texture())); }
  rgb output_centre() { return centre_of(root().output_texture); }
  // Reads the whole texture back and takes the middle pixel, four bytes per pixel with alpha
  // dropped. For a 32 x 16 picture the offset is (8 * 32 + 16) * 4 = 1088.
  static rgb centre_of(gl::texture_rectangle& shown) {
    const auto pixels = gl::test::read_texture_rgba(shown);
    const std::size_t at =
        (static_cast<std::size_t>(shown.get_height() / 2) * shown.get_width() + shown.get_width() / 2) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2]};
  }

  // One id ties three places together: the registry entry, the directory property of the media
  // item, and the removal in TearDown.
  static constexpr std::int32_t media_folder_id = 92;
  oxel::test::fake_clock clock{5e6};
  oxel::test::temp_folder folder;
  media::media_library library;
  std::unique_ptr<show_data> data;
  preview_window_manager previews;
  layer* row = nullptr;
  oglui::widget_gl* view = nullptr;
  // The show frame that the next frame() renders. It starts inside the red part, and the cases
  // move it past 20 to reach green.
  std::int64_t at = 10;
};

// Each channel may be off by 3, which leaves room for rounding in the video and blending steps:
// 200 accepts 197 to 203.
MATCHER_P(near_colour, expected, "") {
  for (std::size_t k = 0; k < 3; ++k)
    if (arg[k] < expected[k] - 3 || arg[k] > expected[k] + 3) return false;
  return true;
}

TEST_F(preview_refresh_test, a_changed_picture_is_drawn_at_the_next_frame_and_an_unchanged_one_is_not_drawn_again) {
  oxel::test::cout_capture quiet;
  auto clip = add_clip();
  frame();
  ASSERT_TRUE(row->player->is_open());
  ASSERT_EQ(previews.canvas_draws, 1u);
  ASSERT_THAT(canvas_centre(), near_colour(rgb{200, 0, 0}));
  // Taken after the first draw. The two idle frames that follow must leave this number as well as
  // the draw count alone.
  const std::uint64_t shown = root().output_revision;
  frame();
  frame();
  EXPECT_EQ(previews.canvas_draws, 1u) << "nothing changed: the canvas stays as drawn";
  EXPECT_EQ(root().output_revision, shown);
  EXPECT_THAT(output_centre(), near_colour(rgb{200, 0, 0})) << "the screen's output kept its picture";

  // One row of the table: a change to make and the colour it must lead to. The functions capture
  // by reference, so they act on the live show when called, not when the table is built.
  struct change {
    const char* what;
    std::function<void()> make;
    rgb expected;
  };
  // The changes add up, so their order matters. The alpha of 0.5 stays in force after its row,
  // which is why the layer shown again reads 100 instead of 200, and the return to the red frames
  // gives {100, 0, 0}.
  const std::vector<change> changes = {
      {"the show moved on to a frame of another colour", [&] { at = 25; }, {0, 200, 0}},
      {"the clip's alpha", [&] { clip->set_default_value(5, 0.5); }, {0, 100, 0}},
      {"the layer hidden", [&] { row->visible = false; }, {0, 0, 0}},
      {"the layer shown", [&] { row->visible = true; }, {0, 100, 0}},
      {"the view zoomed", [&] { previews.preview_windows[0].zoom = 0.5; }, {0, 100, 0}},
      {"the show back to the first colour", [&] { at = 12; }, {100, 0, 0}},
  };
  for (const change& c : changes) {
    SCOPED_TRACE(c.what);
    // The count is read before the change, so the row requires exactly one draw over the three
    // frames that follow, and none from the second or third.
    const std::uint64_t before = previews.canvas_draws;
    c.make();
    frame();
    EXPECT_EQ(previews.canvas_draws, before + 1);
    EXPECT_THAT(canvas_centre(), near_colour(c.expected));
    frame();
    EXPECT_THAT(output_centre(), near_colour(c.expected)) << "and kept it";
    frame();
    EXPECT_EQ(previews.canvas_draws, before + 1) << "drawn once for one change";
  }
}

TEST_F(preview_refresh_test, a_canvas_showing_the_selected_clips_frame_or_the_layer_view_follows_its_own_picture) {
  oxel::test::cout_capture quiet;
  auto clip = add_clip();
  frame();
  ASSERT_TRUE(row->player->is_open());
  // The frame of a selected clip is drawn every frame: it follows the pointer.
  clip->selected = true;
  // With a selected clip nothing else changes between the two frames, yet both must draw, which
  // gives before + 2.
  const std::uint64_t before = previews.canvas_draws;
  frame();
  frame();
  EXPECT_EQ(previews.canvas_draws, before + 2);
  clip->selected = false;
  // "Layer View" shows the current layer's own picture and its revision.
  previews.preview_windows[0].preview_mode = 1;
  // The layer view takes its picture from the current layer, so one has to be chosen before the
  // frame is drawn.
  root().current_layer_id = row->id;
  frame();
  // Taken after the first frame in the new mode, so the draw caused by the switch itself is not
  // counted.
  const std::uint64_t drawn = previews.canvas_draws;
  EXPECT_THAT(canvas_centre(), near_colour(rgb{200, 0, 0}));
  frame();
  EXPECT_EQ(previews.canvas_draws, drawn);
  at = 30;
  frame();
  EXPECT_EQ(previews.canvas_draws, drawn + 1);
  EXPECT_THAT(canvas_centre(), near_colour(rgb{0, 200, 0}));
}

// Multisampling off, the picture-only canvas draws straight into the view's
// texture (the same pixels, without a resolve); when it is on, and for the 3D
// view, whose scene may turn it on, the canvas keeps its samples.
TEST_F(preview_refresh_test, the_picture_canvas_keeps_its_samples_only_while_multisampling_is_on) {
  oxel::test::cout_capture quiet;
  add_clip();
  struct step {
    const char* what;
    bool multisample_on;
    int mode;
    int samples;
  };
  const step steps[] = {
      {"off, the screen's picture", false, 0, 0},
      {"on, the screen's picture", true, 0, 4},
      {"off, the layer's picture", false, 1, 0},
      {"off, the 3D view", false, 2, 4},
  };
  // The switch is global GL state. It is remembered here and put back after the loop, so later
  // cases find it as it was.
  const GLboolean was_on = glIsEnabled(GL_MULTISAMPLE);
  std::uint64_t drawn = previews.canvas_draws;
  for (const step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.multisample_on)
      glEnable(GL_MULTISAMPLE);
    else
      glDisable(GL_MULTISAMPLE);
    previews.preview_windows[0].preview_mode = s.mode;
    // A new zoom makes the canvas draw again.
    previews.preview_windows[0].zoom = 1.0 - 0.1 * static_cast<double>(drawn % 4);
    frame();
    // Without a fresh draw the sample count below would still be that of the previous step, so the
    // case stops here if the canvas was not drawn.
    ASSERT_EQ(previews.canvas_draws, drawn + 1);
    drawn = previews.canvas_draws;
    EXPECT_EQ(view->get_drawing_target().get_samples(), s.samples);
    if (s.mode != 2) { EXPECT_THAT(canvas_centre(), near_colour(rgb{200, 0, 0})); }
  }
  if (was_on == GL_TRUE)
    glEnable(GL_MULTISAMPLE);
  else
    glDisable(GL_MULTISAMPLE);
}

}  // namespace
}  // namespace oxel::show
