#include <GL/glew.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/fx/freeze_frame_fx.h"
#include "oxel/picture/picture.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"
#include "tests/support/expect_assertions.h"

namespace oxel::media::fx {
namespace {

using test::rect_texture;
using test::rgba_f;
using test::shader_target;

constexpr int base = 2000;
constexpr int size = 8;

class freeze_frame_test : public test::time_fx_test {
 protected:
  void SetUp() override {
    time_fx_test::SetUp();
    if (HasFatalFailure()) return;
    singleton<oglui::oglui_interface>::destroy_instance();
    fx.set_ui_id_base(base);
  }
  void TearDown() override {
    fx.release_gl_resources();
    singleton<oglui::oglui_interface>::destroy_instance();
    time_fx_test::TearDown();
  }

  void press(int offset) {
    oglui::event e(0, base + offset);
    std::vector<fx_parameter*> changed;
    fx.on_panel_event(e, changed);
  }
  // One frame with an input of frame colour k.
  std::vector<rgba_f> frame(int k) {
    const rect_texture input(size, size, test::flat(size, size, test::frame_colour(k)));
    feed(fx, input, size, size);
    shader_target target(size, size, false);
    fx.process(size, size);
    return target.read();
  }
  // The delete buttons of the panel's second column, by label.
  std::vector<std::pair<std::string, int>> delete_buttons() {
    std::vector<std::pair<std::string, int>> found;
    auto* column = dynamic_cast<oglui::container*>(panel.find_item(base + 91, oglui::type_widget));
    if (column == nullptr) return found;
    for (const oglui::item* it : column->get_items())
      if (it->get_label().rfind("delete_freeze_frame_", 0) == 0) found.emplace_back(it->get_label(), it->get_id());
    return found;
  }

  freeze_frame_fx fx;
  oglui::widget panel{"panel", 1, true, false, true};
};

TEST_F(freeze_frame_test, the_first_press_appends_a_frame_and_captures_into_it_at_once) {
  // Pressed before the first frame, whose clear is still pending.
  press(3);
  EXPECT_TRUE(fx.is_capture_requested());
  frame(1);
  ASSERT_EQ(fx.get_frozen_frame_count(), 1u);
  gl::texture_rectangle kept = fx.get_frozen_frames()[0];
  const auto bytes = gl::test::read_texture_rgba(kept);
  const rgba_f expected = test::bytes_of(test::frame_colour(1));
  EXPECT_TRUE(test::near_colour({static_cast<float>(bytes[0]), static_cast<float>(bytes[1]),
                                 static_cast<float>(bytes[2]), static_cast<float>(bytes[3])},
                                expected, 1.0f));
  // The frozen picture is drawn over the live input, here with the maximum blend.
  fx.set_parameter_value(5, 3, true);
  const std::vector<rgba_f> out = frame(2);
  const rgba_f a = test::bytes_of(test::frame_colour(1));
  const rgba_f b = test::bytes_of(test::frame_colour(2));
  EXPECT_TRUE(test::near_colour(out[0], {std::max(a[0], b[0]), std::max(a[1], b[1]), std::max(a[2], b[2]), 255}, 1.0f));
}

TEST_F(freeze_frame_test, each_kept_frame_has_a_delete_button_and_the_middle_one_deletes_the_second_oldest) {
  frame(0);
  for (int k = 1; k <= 3; ++k) {
    press(3);
    frame(k);
  }
  ASSERT_EQ(fx.get_frozen_frame_count(), 3u);
  fx.build_panel(panel, false);
  EXPECT_EQ(delete_buttons(), (std::vector<std::pair<std::string, int>>{
                                  {"delete_freeze_frame_0", base + 6},
                                  {"delete_freeze_frame_1", base + 7},
                                  {"delete_freeze_frame_2", base + 8}}));
  press(7);
  EXPECT_EQ(fx.get_delete_index(), 1);
  frame(9);
  ASSERT_EQ(fx.get_frozen_frame_count(), 2u);
  EXPECT_EQ(fx.get_delete_index(), -1);
  for (std::size_t i = 0; i < 2; ++i) {
    gl::texture_rectangle kept = fx.get_frozen_frames()[i];
    const auto bytes = gl::test::read_texture_rgba(kept);
    const rgba_f expected = test::bytes_of(test::frame_colour(i == 0 ? 1 : 3));
    EXPECT_NEAR(bytes[0], expected[0], 1.0) << "frame " << i;
  }
  fx.refresh_panel(panel);
  EXPECT_EQ(delete_buttons().size(), 2u);

  // Offsets without a request of their own change no flag.
  for (int offset : {5, 26, 40}) {
    press(offset);
    EXPECT_FALSE(fx.is_capture_requested());
    EXPECT_FALSE(fx.is_clear_requested());
    EXPECT_EQ(fx.get_delete_index(), -1) << offset;
  }
  // GL release frees the pictures and keeps the entries with their buttons.
  fx.release_gl_resources();
  ASSERT_EQ(fx.get_frozen_frame_count(), 2u);
  EXPECT_FALSE(fx.get_frozen_frames()[0].is_valid());
  press(4);
  frame(10);
  EXPECT_EQ(fx.get_frozen_frame_count(), 0u);
}

TEST_F(freeze_frame_test, no_more_than_twenty_frames_and_the_export_holds_the_frame) {
  frame(0);
  for (int k = 0; k < 21; ++k) {
    press(3);
    frame(k);
  }
  EXPECT_EQ(fx.get_frozen_frame_count(), 20u);

  std::filesystem::create_directories("content");
  std::filesystem::remove("content/freeze_frame.png");
  fx.set_parameter_value(28, 1.0, true);
  press(3);
  frame(30);
  oxel::picture<4> written;
  ASSERT_TRUE(oxel::picture<4>::read_png("content/freeze_frame.png", written, true));
  ASSERT_EQ(written.width(), size);
  ASSERT_EQ(written.height(), size);
  gl::texture_rectangle newest = fx.get_frozen_frames().back();
  const auto bytes = gl::test::read_texture_rgba(newest);
  for (std::size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(written.data()[i], bytes[i]) << "byte " << i;
  EXPECT_NEAR(bytes[0], test::bytes_of(test::frame_colour(30))[0], 1.0);
}

TEST(freeze_frame_record, a_path_with_blanks_reads_back_and_the_toggles_follow) {
  freeze_frame_fx fx;
  fx.export_path = "content/my  frozen frame.png";
  fx.hide_source = true;
  fx.export_quality = 55;
  fx.blend_function = 0;
  std::ostringstream out;
  fx.write(out);
  freeze_frame_fx back;
  std::istringstream in(out.str());
  back.read(in);
  EXPECT_EQ(back.export_path, "content/my frozen frame.png");
  EXPECT_EQ(back.get_parameter(29).s_value, "content/my frozen frame.png");
  EXPECT_TRUE(back.hide_source);
  EXPECT_EQ(back.get_parameter(27).value, 1.0);
  EXPECT_EQ(back.get_parameter(30).value, 55);
  EXPECT_EQ(back.get_parameter(5).value, 0);
}

TEST(freeze_frame_record, a_flag_other_than_0_or_1_stops_the_read) {
  freeze_frame_fx fx;
  oxel::test::expect_assertions expected;
  std::istringstream in("<freeze_frame_fx>\n<quality> 40 </quality> <export> 2 </export> <quality> 70 </quality>\n"
                        "</freeze_frame_fx>\n");
  fx.read(in);
  EXPECT_EQ(fx.export_quality, 40);
  EXPECT_FALSE(fx.export_enabled);
  EXPECT_EQ(fx.get_parameter(30).value, 40);
}

}  // namespace
}  // namespace oxel::media::fx
