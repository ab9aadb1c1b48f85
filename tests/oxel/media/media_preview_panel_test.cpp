// The preview panel of the media manager window under a GL context: the mode
// follows the library's selection, the player's controls, the fitted copy of
// an RGBA frame, the kept preview of a locked media and the framed model.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/icon.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/view_control_widget.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/media.h"
#include "oxel/media/media_32_bits_task_manager.h"
#include "oxel/media/media_controller.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_view.h"
#include "oxel/sg/model_library.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/threading/main_thread_dispatcher.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/oxel/media/media_panel_helpers.h"
#include "tests/support/media_clips.h"
#include "tests/support/temp_folder.h"

namespace oxel::media {
namespace {

using oxel::media::panel_helpers::base;
constexpr std::uint32_t folder_id = 83;

using oxel::oglui::test::ui;

// A built window over a library holding a clip, a still, a sound and two
// models in one media folder, with a GL context current.
class media_preview_panel : public gl::test::display_test {
 protected:
  void SetUp() override {
    display_test::SetUp();
    if (HasFatalFailure()) return;
    window_ = gl::test::make_current_window();
    singleton<oglui::oglui_interface>::destroy_instance();
    ui().set_surface_size(1920, 1080);
    singleton<system::folder_registry>::get_instance()->set_folder(folder_id, folder.path() + "/");
    const std::string clip = test::media_clip(
        "preview_turn_32x24.mp4",
        "-f lavfi -i color=c=0x28C850:size=32x24:rate=10:d=0.3 -f lavfi -i color=c=0x3C28DC:size=32x24:rate=10:d=1 "
        "-filter_complex concat=n=2:v=1:a=0 -c:v libx264 -pix_fmt yuv420p -g 3");
    const std::string still =
        test::media_clip("preview_still_32x24.png", "-f lavfi -i color=c=0xC81E5A:size=32x24 -frames:v 1");
    ASSERT_FALSE(clip.empty() || still.empty()) << "ffmpeg made no media";
    std::filesystem::copy_file(clip, folder.file("clip.mp4"));
    std::filesystem::copy_file(still, folder.file("still.png"));
    std::filesystem::copy_file(clip, folder.file("tone.mp4"));
    std::ofstream(folder.file("frame.obj")) << "o one\nv -1 0 0\nv 3 0 0\nv 1 1 0\nf 1 2 3\n"
                                             << "o two\nv 1 2 0\nv 1 1 4\nv 0 1 0\nf 4 5 6\n";
    std::ofstream(folder.file("broken.obj")) << "v 0 0 0\nf 1 2 9\n";
    std::ofstream(folder.file("broken.mp4")) << "not a clip";
    for (const char* name : {"clip.mp4", "still.png", "tone.mp4", "frame.obj", "broken.obj", "broken.mp4"}) {
      media item;
      ASSERT_TRUE(fill_file_properties(item, name, folder_id)) << name;
      if (item.get_name() == "tone.mp4") {  // a file of sound alone
        item.create_property(media_property_audio);
        item.set_property_value(media_property_audio, 1u);
        item.create_property(media_property_video);
        item.set_property_value(media_property_video, 0u);
      }
      system.get_media_library().add_media(item);
    }
    singleton<sg::model_library>::get_instance()->remove_model("frame.obj");
    system.get_controller().register_commands(base);
    root = new oglui::widget("File Manager", 3000, true, true, false);
    root->add_item(view().build(base));
    ui().add_container(root);
  }
  void TearDown() override {
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<sg::model_library>::get_instance()->remove_model("frame.obj");
    singleton<system::folder_registry>::get_instance()->unregister_folder(folder_id);
  }

  media_view& view() { return system.get_view(); }
  media_view_preview& preview() { return view().preview; }
  // Selects the names as a finished selection task would, then the update.
  void select(const std::set<std::string>& names) {
    system.get_media_library().select_medias(names);
    refresh();
  }
  void refresh() {
    preview().dirty = true;
    view().update(true);
  }
  bool dispatch(int offset) {
    oglui::event e(0, base + offset);
    e.event_type = 0;
    return system.get_controller().dispatch(e);
  }

  test::temp_folder folder;
  media_system system;
  oglui::widget* root = nullptr;

 private:
  std::unique_ptr<gl::gl_window> window_;
};

// The mode by what is selected, and the holders each shows; a file or a
// model that does not open shows "No Preview Available".
TEST_F(media_preview_panel, the_mode_follows_the_selection) {
  struct mode_case {
    std::set<std::string> selected;
    int mode;
    bool controls;
  };
  const mode_case cases[] = {
      {{"clip.mp4"}, 2, true},   {{"still.png"}, 1, false},           {{"tone.mp4"}, 3, true},
      {{"frame.obj"}, 4, false}, {{"clip.mp4", "still.png"}, 0, false}, {{}, 0, false},
      {{"broken.obj"}, 0, false}, {{"broken.mp4"}, 0, false},
  };
  for (const auto& c : cases) {
    select({"clip.mp4"});
    ASSERT_TRUE(preview().get_player().is_open());
    select(c.selected);
    SCOPED_TRACE(c.selected.size() == 1 ? *c.selected.begin() : std::to_string(c.selected.size()));
    EXPECT_EQ(preview().get_mode(), c.mode);
    EXPECT_EQ(preview().get_no_preview_holder()->is_visible(), c.mode == 0);
    EXPECT_EQ(preview().get_player_holder()->is_visible(), c.mode >= 1 && c.mode <= 3);
    EXPECT_EQ(preview().get_model_holder()->is_visible(), c.mode == 4);
    EXPECT_EQ(preview().get_control_bar()->is_visible(), c.controls);
    if (c.mode == 0) { EXPECT_FALSE(preview().get_player().is_open()) << "the previous file is closed"; }
  }
  // A sound shows its thumbnail.
  select({});
  system.get_media_library().set_thumbnail("tone.mp4", picture<3>(3, 2, std::vector<std::uint8_t>(18, 70)));
  select({"tone.mp4"});
  EXPECT_EQ(preview().get_picture()->get_texture().get_width(), 3);
  EXPECT_EQ(preview().get_picture()->get_texture().get_height(), 2);
}

// A fresh clip is paused at its first frame with the sound at 100; "Play"
// plays and pauses it again, "Mute Audio" silences and restores the sound.
TEST_F(media_preview_panel, play_and_mute_toggle_the_decoder) {
  select({"clip.mp4"});
  player& p = preview().get_player();
  ASSERT_TRUE(p.is_open());
  EXPECT_EQ(p.get_play_speed(), 0.0);
  EXPECT_EQ(p.get_audio_play_speed(), 100.0);
  EXPECT_TRUE(preview().get_big_play_icon()->is_visible());
  ASSERT_TRUE(dispatch(media_view_preview::play_offset));
  EXPECT_EQ(p.get_play_speed(), 1.0);
  refresh();
  EXPECT_EQ(preview().get_play_style(), 28) << "the pause picture while playing";
  EXPECT_FALSE(preview().get_big_play_icon()->is_visible()) << "the pointer is not over the picture";
  ASSERT_TRUE(dispatch(media_view_preview::play_offset));
  EXPECT_EQ(p.get_play_speed(), 0.0);
  refresh();
  EXPECT_EQ(preview().get_play_style(), 25);
  EXPECT_TRUE(preview().get_big_play_icon()->is_visible());

  ASSERT_TRUE(dispatch(media_view_preview::mute_offset));
  EXPECT_EQ(p.get_audio_play_speed(), 0.0);
  refresh();
  EXPECT_EQ(preview().get_mute_style(), 120);
  ASSERT_TRUE(dispatch(media_view_preview::mute_offset));
  EXPECT_EQ(p.get_audio_play_speed(), 100.0);
  refresh();
  EXPECT_EQ(preview().get_mute_style(), 119);

  // Without a file the commands do nothing.
  select({});
  EXPECT_TRUE(dispatch(media_view_preview::play_offset));
  EXPECT_EQ(p.get_play_speed(), 0.0);
}

// An RGBA frame is copied into an RGB texture fitted to the picture's
// width; an RGB frame is shown as it is.
TEST_F(media_preview_panel, an_rgba_frame_is_fitted_into_an_rgb_copy) {
  ASSERT_EQ(preview().get_picture()->get_size()[0], 520);
  ASSERT_EQ(preview().get_picture()->get_size()[1], 390);
  gl::texture_rectangle wide;
  wide.allocate(1920, 1080, GL_RGBA);
  const gl::texture_rectangle fitted = preview().fit_frame(wide);
  EXPECT_EQ(fitted.get_width(), 520);
  EXPECT_EQ(fitted.get_height(), 292);
  EXPECT_EQ(fitted.get_format(), GL_RGB);
  gl::texture_rectangle tall;
  tall.allocate(100, 400, GL_RGBA);
  const gl::texture_rectangle upright = preview().fit_frame(tall);
  EXPECT_EQ(upright.get_width(), 97);  // 100 * 390 / 400
  EXPECT_EQ(upright.get_height(), 390);
  gl::texture_rectangle rgb;
  rgb.allocate(64, 48, GL_RGB);
  EXPECT_TRUE(preview().fit_frame(rgb).shares_record_with(rgb));
}

// A media a running task holds is not opened: the previous preview stays;
// when the task lets go of the previewed file, the preview closes it and the
// next update opens it anew.
TEST_F(media_preview_panel, a_locked_media_keeps_the_previous_preview_until_the_lock_ends) {
  select({"still.png"});
  ASSERT_EQ(preview().get_mode(), 1);
  media_library& library = system.get_media_library();
  library.lock_media("clip.mp4");
  select({"clip.mp4"});
  EXPECT_EQ(preview().get_mode(), 1);
  EXPECT_EQ(preview().get_media_shown(), "still.png");
  library.unlock_media("clip.mp4");
  threading::main_thread_dispatcher::get_instance().execute();
  refresh();
  EXPECT_EQ(preview().get_mode(), 2);

  library.lock_media("clip.mp4");
  library.unlock_media("clip.mp4");
  threading::main_thread_dispatcher::get_instance().execute();
  EXPECT_EQ(preview().get_mode(), 0) << "the released file is closed";
  EXPECT_FALSE(preview().get_player().is_open());
  refresh();
  EXPECT_EQ(preview().get_mode(), 2);
}

// A model is looked at from its box's centre plus twice the half diagonal
// along x, the first time it is shown.
TEST_F(media_preview_panel, a_model_is_framed_from_its_bounding_box) {
  select({"frame.obj"});
  ASSERT_EQ(preview().get_mode(), 4);
  ASSERT_TRUE(singleton<sg::model_library>::get_instance()->find_model("frame.obj"));
  const auto target = preview().get_model_view()->get_target();
  const auto eye = preview().get_model_view()->get_eye();
  const double d = std::sqrt(2.0 * 2.0 + 1.0 + 2.0 * 2.0);  // half sizes 2, 1, 2
  EXPECT_NEAR(target[0], 1.0, 1e-9);
  EXPECT_NEAR(target[1], 1.0, 1e-9);
  EXPECT_NEAR(target[2], 2.0, 1e-9);
  EXPECT_NEAR(eye[0], 1.0 + 2.0 * d, 1e-6);
  EXPECT_NEAR(eye[1], 1.0, 1e-6);
  EXPECT_NEAR(eye[2], 2.0, 1e-6);
  preview().draw_model_preview();  // wireframe of both meshes; the fill mode comes back
  GLint modes[2] = {0, 0};
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_FILL);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace oxel::media
