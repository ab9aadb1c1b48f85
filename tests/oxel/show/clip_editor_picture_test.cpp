// The Clip Editor drawn by the toolkit under the test display, one Media clip
// selected, compared with a stored picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "oxel/font/font_manager.h"
#include "oxel/gl/tex_manager.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/picture/picture.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_folder.h"

namespace oxel::show {
namespace {

// The stored picture in the tests' data folder of the checkout: found from
// OXEL_SOURCE_DIR when set, else from the first folder up from the working
// folder that has one.
std::string clip_editor_golden_path() {
  const std::filesystem::path relative = std::filesystem::path("tests") / "data" / "clip_editor_media.png";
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
bool writing_clip_editor_golden() {
  const char* value = std::getenv("OXEL_WRITE_GOLDEN");
  return value != nullptr && std::string(value) == "1";
}

class clip_editor_picture_test : public gl::test::display_test {
 protected:
  void SetUp() override {
    display_test::SetUp();
    if (HasFatalFailure()) return;
    timing::set_time_source(clock.function());
    singleton<oglui::oglui_interface>::destroy_instance();
    window_ = gl::test::make_current_window();
    singleton<gl::tex_manager>::destroy_instance();
    singleton<font_manager>::destroy_instance();
    singleton<oglui::oglui_interface>::get_instance()->set_surface_size(1600, 600);
    // The program's skin: styled items (the lock toggle, the scroll bars) take its pictures and sizes.
    singleton<oglui::oglui_interface>::get_instance()->load_skin(OXEL_INSTALLED_SKIN_FOLDER);
    set_player_factory([](int option) { return std::make_unique<null_player>(option); });
  }
  void TearDown() override {
    editor.reset();
    previews.reset();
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
  std::unique_ptr<preview_window_manager> previews;
  std::unique_ptr<layer_interface> editor;
};

TEST_F(clip_editor_picture_test, one_media_clip_selected_matches_the_stored_picture) {
  data = std::make_unique<show_data>();
  sequence* s = data->sequence_iface.get_current_sequence();
  timing::time length;
  length.from_frames(600);
  s->duration = length;
  sub_sequence* root = s->sub_sequences.front();
  layer* row = root->add_layer(false);
  auto clip = row->create_container(row->id, timing::time(2e6), clip_kind_media);
  clip->duration = timing::time(4e6);
  clip->name = "Intro";
  clip->selected = true;
  clip->set_default_value(0, 0.25);
  clip->set_default_value(5, 0.75);
  previews = std::make_unique<preview_window_manager>();
  previews->ui_id_base = 9000;
  previews->set_show_data(data.get());
  editor = std::make_unique<layer_interface>();
  editor->set_show_data(data.get());
  editor->set_preview_window_manager(previews.get());
  editor->build_oglui_interface(9000, nullptr);
  editor->update();
  clock.advance_ms(1000);  // past the windows' fade-in
  oglui::container* window = editor->get_clip_editor_window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(editor->get_page_area()->get_label(), "Media Properties");
  // The lock icon stands in the lower right corner of "In - Out", right of the
  // time rows, and the box needs no scroll bar for it.
  auto* times = static_cast<oglui::container*>(window->find_item(9000 + 22, oglui::type_widget));
  oglui::item* lock = window->find_item(9000 + 154, oglui::type_toggle);
  ASSERT_NE(times, nullptr);
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(lock->get_size(), oglui::vector2i(16, 16)) << "the skin's lock picture";
  const oglui::item* rows = times->get_items().front();
  EXPECT_GE(lock->get_position().x(), rows->get_position().x() + rows->get_width());
  EXPECT_LE(lock->get_position().x() + lock->get_width(), times->get_width());
  EXPECT_LE(lock->get_position().y() + lock->get_height(), times->get_height());
  EXPECT_FALSE(times->is_horizontal_scroll_active());

  // Drawn as the program draws it: the toolkit's window pictures, taken with
  // its shader program, go to "screenshots" in the working folder.
  ASSERT_EQ(singleton<oglui::oglui_interface>::get_instance()->get_top_container(), window);
  const oxel::test::temp_folder folder;
  const std::filesystem::path working = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  singleton<oglui::oglui_interface>::get_instance()->save_snapshots(false);
  std::filesystem::current_path(working);
  picture<3> drawn;
  // Both pictures are read and compared bottom row first, as they are stored.
  ASSERT_TRUE(picture<3>::read_png(folder.file("screenshots/_Clip_Editor.png"), drawn, true));
  ASSERT_EQ(drawn.width(), window->get_width());
  ASSERT_EQ(drawn.height(), window->get_height());
  if (writing_clip_editor_golden()) {
    ASSERT_TRUE(picture<3>::write_png(clip_editor_golden_path(), drawn));
    GTEST_SKIP() << "stored " << clip_editor_golden_path();
  }
  picture<3> golden;
  ASSERT_TRUE(picture<3>::read_png(clip_editor_golden_path(), golden, true)) << clip_editor_golden_path();
  ASSERT_EQ(golden.width(), drawn.width());
  ASSERT_EQ(golden.height(), drawn.height());

  // Small differences of text smoothing pass; a box moved, missing or of
  // another colour does not.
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
  EXPECT_GT(lit, static_cast<int>(drawn.byte_count() / 20)) << "the picture is not empty";
}

}  // namespace
}  // namespace oxel::show
