/*
 * Drives the freeze frame effect through button events and rendered frames, then reads back both
 * the drawn output and the pictures it keeps. A press only leaves a request; the next frame that
 * has an input carries it out, so the tests alternate presses and frames. A fresh effect clears
 * its list on its first frame, which is why most GL tests render once before the first press.
 * Colours are compared as bytes from 0 to 255, mostly with a tolerance of one level. The last two
 * tests need no rendering and check how the effect's text record is written and read. GLEW has to
 * be included before any other OpenGL header.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_level.h"
#include "oxel/media/fx/freeze_frame_fx.h"
#include "oxel/picture/picture.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::media::fx {
namespace {

using test::rect_texture;
using test::rgba_f;
using test::shader_target;

constexpr int base = 2000;
constexpr int size = 8;

// Googletest builds a new fixture object for each test, so fx and panel start fresh every time.
// The interface singleton outlives the fixture and is therefore destroyed both before and after a
// test, so that none of its state carries over.
class freeze_frame_test : public test::time_fx_test {
 protected:
  void SetUp() override {
    time_fx_test::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so this one has to
    // check for it and stop by itself.
    if (HasFatalFailure()) return;
    singleton<oglui::oglui_interface>::destroy_instance();
    fx.set_ui_id_base(base);
  }
  void TearDown() override {
    // The effect's GL objects go first, while what the base SetUp prepared still stands; fx itself
    // is destroyed only after TearDown, with the fixture.
    fx.release_gl_resources();
    singleton<oglui::oglui_interface>::destroy_instance();
    time_fx_test::TearDown();
  }

  // Acts as a click on the control at this offset from the panel's id base: 3 asks for a freeze, 4
  // for a clear, and 6 + i for deleting kept frame i. Nothing is drawn here, so the effect of a
  // press shows after the next frame().
  void press(int offset) {
    oglui::event e(0, base + offset);
    std::vector<fx_parameter*> changed;
    fx.on_panel_event(e, changed);
  }
  // One frame with an input of frame colour k.
  std::vector<rgba_f> frame(int k) {
    const rect_texture input(size, size, test::flat(size, size, test::frame_colour(k)));
    feed(fx, input, size, size);
    // process() is given only a size, not a target, so the target has to exist before the call and
    // be read before it goes out of scope.
    shader_target target(size, size, false);
    fx.process(size, size);
    return target.read();
  }
  // The delete buttons of the panel's second column, by label.
  std::vector<std::pair<std::string, int>> delete_buttons() {
    std::vector<std::pair<std::string, int>> found;
    // dynamic_cast turns a null pointer into null, so an absent column and an item of another type
    // both end in the empty list below.
    auto* column = dynamic_cast<oglui::container*>(panel.find_item(base + 91, oglui::type_widget));
    if (column == nullptr) return found;
    for (const oglui::item* it : column->get_items())
      if (it->get_label().rfind("delete_freeze_frame_", 0) == 0) found.emplace_back(it->get_label(), it->get_id());
    return found;
  }

  freeze_frame_fx fx;
  oglui::widget panel{"panel", 1, true, false, true};
};

// The first byte of every pixel of a kept picture, with its G and B.
rgba_f kept_colour(const gl::texture_rectangle& frame) {
  // The picture comes in as const, so a local copy is what gets handed to the read helper.
  gl::texture_rectangle kept = frame;
  const auto bytes = gl::test::read_texture_rgba(kept);
  return {static_cast<float>(bytes[0]), static_cast<float>(bytes[1]), static_cast<float>(bytes[2]),
          static_cast<float>(bytes[3])};
}

TEST_F(freeze_frame_test, the_first_press_appends_a_frame_and_captures_into_it_at_once) {
  frame(0);  // the first frame empties the list
  press(3);
  EXPECT_TRUE(fx.is_capture_requested());
  frame(1);
  ASSERT_EQ(fx.get_frozen_frame_count(), 1u);
  EXPECT_FALSE(fx.is_capture_requested());
  EXPECT_TRUE(test::near_colour(kept_colour(fx.get_frozen_frames()[0]), test::bytes_of(test::frame_colour(1)), 1.0f));
  // The frozen picture is drawn over the live input, here with the maximum blend.
  fx.set_parameter_value(5, 3, true);
  const std::vector<rgba_f> out = frame(2);
  const rgba_f a = test::bytes_of(test::frame_colour(1));
  const rgba_f b = test::bytes_of(test::frame_colour(2));
  EXPECT_TRUE(test::near_colour(out[0], {std::max(a[0], b[0]), std::max(a[1], b[1]), std::max(a[2], b[2]), 255}, 1.0f));
}

TEST_F(freeze_frame_test, requests_apply_as_add_delete_clear_and_wait_for_an_input) {
  // A press before the first frame: the slot is added, then the pending clear empties the list.
  press(3);
  frame(1);
  EXPECT_EQ(fx.get_frozen_frame_count(), 0u);
  // "Clear" and "Freeze Frame" before one frame: the list ends empty, nothing is grabbed.
  press(3);
  frame(2);
  ASSERT_EQ(fx.get_frozen_frame_count(), 1u);
  // The clear is pressed before the freeze, yet the order of presses does not matter: the frame
  // adds first, going from 1 to 2, and clears last, going to 0. The capture request is dropped as
  // well, so no later frame grabs a picture by surprise.
  press(4);
  press(3);
  frame(3);
  EXPECT_EQ(fx.get_frozen_frame_count(), 0u);
  EXPECT_FALSE(fx.is_capture_requested());
  EXPECT_FALSE(fx.is_clear_requested());
  // Without an input nothing happens; the press waits for the next picture.
  press(3);
  {
    shader_target target(size, size, false);
    // An empty texture replaces the input left over from the previous frame; without this line the
    // effect would still have a picture to grab.
    fx.set_input(0, gl::texture_rectangle());
    fx.process(size, size);
  }
  EXPECT_EQ(fx.get_frozen_frame_count(), 0u);
  EXPECT_TRUE(fx.is_add_frame_requested());
  frame(4);
  ASSERT_EQ(fx.get_frozen_frame_count(), 1u);
  // Colour 4 proves that the waiting press took the new picture and not the one from frame 3.
  EXPECT_TRUE(test::near_colour(kept_colour(fx.get_frozen_frames()[0]), test::bytes_of(test::frame_colour(4)), 1.0f));
}

TEST_F(freeze_frame_test, each_kept_frame_has_a_delete_button_and_deleting_renumbers_them) {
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
  // Offset 7 is the button of index 1, as 7 - 6 = 1. The kept colours 1, 2, 3 become 1, 3, and
  // colour 9 is not stored because that frame had no freeze request.
  press(7);
  EXPECT_EQ(fx.get_delete_index(), 1);
  frame(9);
  ASSERT_EQ(fx.get_frozen_frame_count(), 2u);
  EXPECT_EQ(fx.get_delete_index(), -1);
  for (std::size_t i = 0; i < 2; ++i) {
    const rgba_f expected = test::bytes_of(test::frame_colour(i == 0 ? 1 : 3));
    EXPECT_NEAR(kept_colour(fx.get_frozen_frames()[i])[0], expected[0], 1.0) << "frame " << i;
  }
  fx.refresh_panel(panel);
  EXPECT_EQ(delete_buttons().size(), 2u);

  // Deleting the first of the two moves the other to position 0; the panel
  // then holds one button, numbered 0, at base + 6.
  press(6);
  frame(10);
  ASSERT_EQ(fx.get_frozen_frame_count(), 1u);
  EXPECT_NEAR(kept_colour(fx.get_frozen_frames()[0])[0], test::bytes_of(test::frame_colour(3))[0], 1.0);
  fx.refresh_panel(panel);
  EXPECT_EQ(delete_buttons(), (std::vector<std::pair<std::string, int>>{{"delete_freeze_frame_0", base + 6}}));

  // Offsets without a request of their own change no flag.
  for (int offset : {5, 26, 40}) {
    press(offset);
    EXPECT_FALSE(fx.is_capture_requested());
    EXPECT_FALSE(fx.is_clear_requested());
    EXPECT_EQ(fx.get_delete_index(), -1) << offset;
  }
  // GL release drops the pictures and the list; the refresh drops the buttons.
  fx.release_gl_resources();
  EXPECT_EQ(fx.get_frozen_frame_count(), 0u);
  fx.refresh_panel(panel);
  EXPECT_TRUE(delete_buttons().empty());
}

TEST_F(freeze_frame_test, deleting_frame_0_of_3_rebuilds_the_panel_with_two_buttons) {
  frame(0);
  for (int k = 1; k <= 3; ++k) {
    press(3);
    frame(k);
  }
  fx.build_panel(panel, false);
  // Removing index 0 shifts both survivors down: colours 1, 2, 3 become 2, 3, so an off-by-one in
  // the deletion would show in the two colour checks.
  press(6);
  frame(8);
  ASSERT_EQ(fx.get_frozen_frame_count(), 2u);
  EXPECT_NEAR(kept_colour(fx.get_frozen_frames()[0])[0], test::bytes_of(test::frame_colour(2))[0], 1.0);
  EXPECT_NEAR(kept_colour(fx.get_frozen_frames()[1])[0], test::bytes_of(test::frame_colour(3))[0], 1.0);
  fx.refresh_panel(panel);
  EXPECT_EQ(delete_buttons(), (std::vector<std::pair<std::string, int>>{{"delete_freeze_frame_0", base + 6},
                                                                        {"delete_freeze_frame_1", base + 7}}));
}

TEST_F(freeze_frame_test, kept_pictures_blend_over_the_input_or_over_black) {
  // Two kept pictures and a live input whose pixels all differ.
  std::mt19937 random = gl::test::seeded_generator("freeze frame blends");
  // With levels up to 140, two pictures can add up to 280 and three to 420, so the Add rows can
  // reach the limit of 255 while smaller sums stay below it.
  std::uniform_int_distribution<int> level(0, 140);
  const auto picture = [&] {
    std::vector<rgba_f> texels;
    for (int i = 0; i < size * size; ++i)
      texels.push_back({level(random) / 255.0f, level(random) / 255.0f, level(random) / 255.0f, 1.0f});
    return texels;
  };
  // A braced list evaluates its elements from left to right, so the seeded generator gives the
  // same three pictures on every run.
  const std::vector<std::vector<rgba_f>> pictures = {picture(), picture(), picture()};
  const auto show = [&](const std::vector<rgba_f>& texels) {
    const rect_texture input(size, size, texels);
    feed(fx, input, size, size);
    shader_target target(size, size, false);
    fx.process(size, size);
    return target.read();
  };
  // Uses up the initial clear. The loop then keeps pictures 0 and 1, while picture 2 is saved as
  // the live input for the table below.
  show(pictures[0]);
  for (int k = 0; k < 2; ++k) {
    press(3);
    show(pictures[static_cast<std::size_t>(k)]);
  }
  ASSERT_EQ(fx.get_frozen_frame_count(), 2u);
  // One blend setting and the result it should give for a single channel, worked out in levels
  // from 0 to 255. The arguments come in drawing order: live input, older kept picture, newer kept
  // picture.
  struct row {
    const char* what;
    int blend;
    bool hide;
    std::function<float(float input, float first, float second)> expected;
  };
  const row rows[] = {
      {"Max over the input", 3, false, [](float i, float a, float b) { return std::max({i, a, b}); }},
      {"Add over the input", 6, false, [](float i, float a, float b) { return std::min(i + a + b, 255.0f); }},
      {"Add over black", 6, true, [](float, float a, float b) { return std::min(a + b, 255.0f); }},
      {"None: the newest kept picture covers", 0, false, [](float, float, float b) { return b; }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // The blend is stored without applying it; the next call passes true, so both settings take
    // effect together.
    fx.set_parameter_value(5, r.blend, false);
    fx.set_parameter_value(27, r.hide ? 1 : 0, true);
    const std::vector<rgba_f> out = show(pictures[2]);
    for (std::size_t i = 0; i < out.size(); ++i)
      for (std::size_t c = 0; c < 3; ++c) {
        // Brings a texel back to its whole level, as level / 255 * 255 may miss it slightly in
        // float.
        const auto byte = [&](std::size_t p) { return std::round(pictures[p][i][c] * 255.0f); };
        ASSERT_NEAR(out[i][c], r.expected(byte(2), byte(0), byte(1)), 1.0f) << "pixel " << i << " channel " << c;
      }
    // The blend equation belongs to the GL context, not to the effect, so a leftover GL_MAX would
    // change whatever is drawn next.
    GLint equation = 0;
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
    EXPECT_EQ(equation, GL_FUNC_ADD) << "the maximum does not outlive the effect";
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "blending as the host left it";
  }
}

TEST_F(freeze_frame_test, a_hidden_source_is_black_and_still_grabbed) {
  fx.set_parameter_value(27, 1.0, true);
  // Nothing is kept yet, so the output is the bare background, and black can be compared exactly.
  const std::vector<rgba_f> empty = frame(5);
  for (const rgba_f& p : empty) ASSERT_EQ(p, (rgba_f{0, 0, 0, 255}));
  press(3);
  frame(6);
  ASSERT_EQ(fx.get_frozen_frame_count(), 1u);
  EXPECT_TRUE(test::near_colour(kept_colour(fx.get_frozen_frames()[0]), test::bytes_of(test::frame_colour(6)), 1.0f))
      << "the grab holds the input, not the black";
}

TEST_F(freeze_frame_test, no_more_than_twenty_frames_and_the_export_holds_the_frame) {
  frame(0);
  // 21 grabs with colours 0 to 20. Index 18 holds colour 18; index 19 first gets colour 19 and is
  // then overwritten by colour 20.
  for (int k = 0; k < 21; ++k) {
    press(3);
    frame(k);
  }
  ASSERT_EQ(fx.get_frozen_frame_count(), 20u);
  EXPECT_NEAR(kept_colour(fx.get_frozen_frames()[18])[0], test::bytes_of(test::frame_colour(18))[0], 1.0);
  EXPECT_NEAR(kept_colour(fx.get_frozen_frames()[19])[0], test::bytes_of(test::frame_colour(20))[0], 1.0)
      << "the 21st grab replaced the 20th";

  std::filesystem::create_directories("content");
  // A file left by an earlier run could otherwise satisfy the checks below even if nothing was
  // exported.
  std::filesystem::remove("content/freeze_frame.png");
  EXPECT_EQ(fx.export_path, "content/freeze_frame.png");
  fx.set_parameter_value(28, 1.0, true);
  // The list is still full, so this grab also lands in the last slot, and back() is the picture
  // that was exported.
  press(3);
  frame(30);
  oxel::picture<3> written;
  ASSERT_TRUE(oxel::picture<3>::read_png("content/freeze_frame.png", written, true));
  ASSERT_EQ(written.width(), size);
  ASSERT_EQ(written.height(), size);
  gl::texture_rectangle newest = fx.get_frozen_frames().back();
  const auto bytes = gl::test::read_texture_rgba(newest);
  // The file has three bytes per pixel and the texture four, hence the two strides: blue of pixel
  // 2 is byte 8 in one and byte 10 in the other. PNG is lossless, so the values must match
  // exactly.
  for (std::size_t i = 0; i < static_cast<std::size_t>(size * size); ++i)
    for (std::size_t c = 0; c < 3; ++c) ASSERT_EQ(written.data()[i * 3 + c], bytes[i * 4 + c]) << "pixel " << i;
  EXPECT_NEAR(bytes[0], test::bytes_of(test::frame_colour(30))[0], 1.0);
}

TEST_F(freeze_frame_test, an_unwritable_export_path_is_reported_and_the_grab_still_happens) {
  oxel::test::temp_folder folder;
  // Nothing creates the subfolder, so the file cannot be opened for writing.
  const std::string path = folder.file("missing folder/frame.png");
  fx.set_parameter_value(28, 1.0, false);
  fx.set_parameter_string(29, path, true);
  frame(0);
  oxel::test::log_capture log;
  press(3);
  frame(7);
  EXPECT_EQ(log.count(WARNING, "Freeze Frame FX : Failed to export frame to png : " + path), 1);
  ASSERT_EQ(fx.get_frozen_frame_count(), 1u);
  EXPECT_TRUE(test::near_colour(kept_colour(fx.get_frozen_frames()[0]), test::bytes_of(test::frame_colour(7)), 1.0f));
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
  // The two blanks in a row come back as one, so a path survives the record only up to the width
  // of its gaps. The field and parameter 29 must agree after the read.
  EXPECT_EQ(back.export_path, "content/my frozen frame.png");
  EXPECT_EQ(back.get_parameter(29).s_value, "content/my frozen frame.png");
  EXPECT_TRUE(back.hide_source);
  EXPECT_EQ(back.get_parameter(27).value, 1.0);
  EXPECT_EQ(back.get_parameter(30).value, 55);
  EXPECT_EQ(back.get_parameter(5).value, 0);
}

TEST(freeze_frame_record, a_flag_other_than_0_or_1_stops_the_read) {
  freeze_frame_fx fx;
  const oxel::test::log_capture log;
  // Quality appears on both sides of the bad flag. 40 is read, 2 is refused, and 70 is never
  // reached, so a final value of 40 shows where reading stopped.
  std::istringstream in("<freeze_frame_fx>\n<quality> 40 </quality> <export> 2 </export> <quality> 70 </quality>\n"
                        "</freeze_frame_fx>\n");
  fx.read(in);
  // The failed value ends what can be read: one warning names the record.
  EXPECT_EQ(log.count(WARNING, "effect record <freeze_frame_fx>: the saved record ends before </export>"), 1)
      << ::testing::PrintToString(log.texts(WARNING));
  EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
  EXPECT_EQ(fx.export_quality, 40);
  EXPECT_FALSE(fx.export_enabled);
  // Even after a read that broke off, the parameter follows the field that was already loaded.
  EXPECT_EQ(fx.get_parameter(30).value, 40);
}

}  // namespace
}  // namespace oxel::media::fx
