/*
 * Lets the application draw with plain GL into a view's own target and checks the resulting
 * texture, its place on the surface, and the view's saved record. Drawing goes between begin_draw
 * and end_draw, either directly or through the draw hook that render_content brackets; a later
 * frame then shows the finished picture. Picture and frame are separate steps: a new size shows in
 * the texture after the next drawing, whereas global brightness is applied when the frame is
 * rendered.
 */
#include "oxel/gl/ui/oglui/widget_gl.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "tests/oxel/gl/ui/oglui/frame_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui::test {
namespace {

// A GL widget without title bar, registered at (x, y) with the given size.
widget_gl* add_view(int x, int y, int width, int height) {
  // The fourth argument switches the title bar. With false, the content size equals the view's
  // size; with true, it is shorter by the height of the bar.
  auto* view = new widget_gl("view", 70, true, false, false);
  ui().add_container(view);
  view->set_position(x, y);
  view->set_size(width, height);
  return view;
}

// Renders into the view: a red background and a green quad over the first
// half of the y range in the view's own coordinates: the lower half with GL's
// projection (y up), the upper half with the flipped one (y down).
void render_half_green(widget_gl& view, bool flip, float green = 1.0f) {
  // The quad is drawn in immediate mode with the fixed pipeline, so a shader program left in use
  // would take over its colour and position.
  glUseProgram(0);
  // The clear colour has to be set ahead of begin_draw, which does the clearing; there is no
  // glClear here.
  glClearColor(1, 0, 0, 1);
  view.begin_draw(flip);
  // The view's coordinates are pixels of the client area, so the quad's corners come from the
  // content size.
  const float width = static_cast<float>(view.get_content_size().x());
  const float height = static_cast<float>(view.get_content_size().y());
  glColor4f(0, green, 0, 1);
  glBegin(GL_QUADS);
  glVertex2f(0, 0);
  glVertex2f(width, 0);
  glVertex2f(width, height / 2);
  glVertex2f(0, height / 2);
  glEnd();
  view.end_draw();
}

// Renders edges that cut pixels (a slanted triangle, a line and a quad at
// fractional positions) in white on black and returns the view's texture.
std::vector<std::uint8_t> render_edges(widget_gl& view, bool multisampled) {
  glUseProgram(0);
  glClearColor(0, 0, 0, 1);
  view.begin_draw(false, multisampled);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_TRIANGLES);
  glVertex2f(2.0f, 3.0f);
  glVertex2f(37.3f, 9.6f);
  glVertex2f(11.7f, 27.2f);
  glEnd();
  glBegin(GL_LINES);
  glVertex2f(1.2f, 30.7f);
  glVertex2f(38.6f, 22.1f);
  glEnd();
  glBegin(GL_QUADS);
  glVertex2f(20.5f, 14.25f);
  glVertex2f(33.75f, 14.25f);
  glVertex2f(33.75f, 29.5f);
  glVertex2f(20.5f, 29.5f);
  glEnd();
  view.end_draw();
  // Taken after end_draw, when the drawing has arrived in the texture that the view shows.
  const gl::texture_rectangle& shown = view.get_render_texture();
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(shown.get_width()) * shown.get_height() * 3);
  glBindTexture(GL_TEXTURE_RECTANGLE, shown.get_id());
  // Rows are packed without gaps to match the buffer of width x height x 3 bytes. With GL's
  // default alignment of 4, a width whose row is not a multiple of four bytes would be padded and
  // written past the end.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  return pixels;
}

using widget_gl_frame = frame_fixture;

TEST_F(widget_gl_frame, a_new_view_has_its_size_and_samples_and_no_picture_yet) {
  widget_gl view("view", 3, true, true, false);
  EXPECT_EQ(view.get_type(), 17);
  EXPECT_EQ(view.get_size(), vector2i(320, 240));
  EXPECT_EQ(view.get_render_target().get_samples(), 4);
  // The target exists from the start, but the texture becomes valid with the first drawing; until
  // then a frame has no picture to show.
  EXPECT_FALSE(view.get_render_texture().is_valid());
  EXPECT_EQ(view.get_content_size(), vector2i(320, 240 - view.get_bar_size().y()));
}

TEST_F(widget_gl_frame, without_title_bar_the_client_area_is_the_whole_view) {
  widget_gl* view = add_view(0, 0, 90, 70);
  EXPECT_EQ(view->get_content_size(), vector2i(90, 70));
}

TEST_F(widget_gl_frame, draws_nothing_of_its_own_until_the_application_rendered) {
  add_view(20, 30, 100, 60);
  clear();
  ui().render_frame();
  EXPECT_EQ(pixel(70, 60)[1], 0);
  EXPECT_LT(red(70, 60), 60) << "only the window background, no picture";
}

struct flip_case {
  const char* name;
  // The quad covers y from 0 to half the height. Unflipped, y = 0 is the bottom edge and green
  // ends up below; flipped, it is the top edge.
  bool flip;
  bool green_on_top;
};

class widget_gl_flip : public frame_fixture, public ::testing::WithParamInterface<flip_case> {};

TEST_P(widget_gl_flip, the_rendered_picture_fills_the_client_area_the_right_way_up) {
  widget_gl* view = add_view(20, 30, 100, 60);
  render_half_green(*view, GetParam().flip);
  ASSERT_TRUE(view->get_render_texture().is_valid());
  EXPECT_EQ(view->get_render_texture().get_width(), 100);
  EXPECT_EQ(view->get_render_texture().get_height(), 60);

  clear();
  ui().render_frame();
  // The view covers rows 30 to 89, so rows 40 and 80 lie well inside the upper and lower half,
  // away from the border at row 60.
  const gl::test::rgba top = pixel(70, 40);
  const gl::test::rgba bottom = pixel(70, 80);
  const gl::test::rgba& green = GetParam().green_on_top ? top : bottom;
  const gl::test::rgba& red_part = GetParam().green_on_top ? bottom : top;
  EXPECT_GT(green[1], 200);
  EXPECT_LT(green[0], 30);
  EXPECT_GT(red_part[0], 200);
  EXPECT_LT(red_part[1], 30);
  EXPECT_EQ(pixel(10, 40), (gl::test::rgba{0, 0, 0, 0})) << "nothing outside the view";
}

INSTANTIATE_TEST_SUITE_P(cases, widget_gl_flip,
                         ::testing::Values(flip_case{"y_up", false, false},
                                           flip_case{"y_down", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The hook runs inside the view's drawing bracket, so what it draws lands in the view's picture.
TEST_F(widget_gl_frame, the_draw_hook_renders_into_the_view) {
  widget_gl* view = add_view(0, 20, 100, 60);
  // Without a hook, render_content reports false and leaves the texture invalid, so the view goes
  // on showing no picture.
  EXPECT_FALSE(view->render_content()) << "no hook";
  EXPECT_FALSE(view->get_render_texture().is_valid());
  int calls = 0;
  view->set_draw_callback([&calls](widget_gl& drawn) {
    ++calls;
    EXPECT_TRUE(drawn.get_render_target().is_bound()) << "inside the bracket";
  });
  EXPECT_TRUE(view->render_content());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(view->get_render_texture().get_width(), 100);
  EXPECT_FALSE(view->get_render_target().is_bound()) << "released after";
}

// Without GL_MULTISAMPLE the samples of a pixel are all alike, so drawing
// single-sampled gives the same bytes; with it the edges are blended.
TEST_F(widget_gl_frame, single_sampled_drawing_matches_the_multisampled_one_while_multisampling_is_off) {
  widget_gl* view = add_view(0, 0, 40, 32);
  // Kept so that the setting can be put back at the end, as this test switches it both ways.
  const GLboolean was_on = glIsEnabled(GL_MULTISAMPLE);
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "multisampling on" : "multisampling off");
    if (on)
      glEnable(GL_MULTISAMPLE);
    else
      glDisable(GL_MULTISAMPLE);
    const std::vector<std::uint8_t> multisampled = render_edges(*view, true);
    // The drawing target is the one used by the latest drawing, so it has to be checked before the
    // next call replaces it.
    EXPECT_EQ(view->get_drawing_target().get_samples(), 4);
    const std::vector<std::uint8_t> single = render_edges(*view, false);
    EXPECT_EQ(view->get_drawing_target().get_samples(), 0);
    // The shapes are pure white on black, so a byte strictly between 0 and 255 comes from a pixel
    // whose samples were partly covered and then averaged.
    const auto partial = [](const std::vector<std::uint8_t>& p) {
      return std::count_if(p.begin(), p.end(), [](std::uint8_t v) { return v != 0 && v != 255; });
    };
    EXPECT_EQ(partial(single), 0) << "hard edges";
    // Counts bytes, three to a white pixel, so 300 stands for about 100 pixels. It rules out two
    // empty pictures passing as equal.
    EXPECT_GT(std::count(single.begin(), single.end(), std::uint8_t{255}), 300) << "the shapes were drawn";
    if (on) {
      EXPECT_GT(partial(multisampled), 20) << "blended edges";
    } else {
      EXPECT_EQ(multisampled, single);
    }
  }
  if (was_on == GL_TRUE)
    glEnable(GL_MULTISAMPLE);
  else
    glDisable(GL_MULTISAMPLE);
}

TEST_F(widget_gl_frame, a_resized_view_renders_at_its_new_size) {
  widget_gl* view = add_view(0, 20, 100, 60);
  render_half_green(*view, false);
  view->set_size(50, 40);
  // Resizing alone does not redraw the picture; the texture takes the new size from this second
  // drawing.
  render_half_green(*view, false);
  EXPECT_EQ(view->get_render_texture().get_width(), 50);
  EXPECT_EQ(view->get_render_texture().get_height(), 40);
}

TEST_F(widget_gl_frame, only_the_ignore_flag_decides_whether_global_brightness_lights_the_picture) {
  widget_gl* view = add_view(20, 30, 100, 60);
  // 0.4 leaves room for doubling: 0.4 x 255 = 102 becomes 204, while full green would be clipped
  // and show no difference.
  render_half_green(*view, true, 0.4f);
  ui().set_global_brightness(2.0f);

  clear();
  ui().render_frame();
  // The view starts out ignoring global brightness, so this first frame shows the picture as
  // drawn. The picture is not drawn again before the second frame.
  const int ignored = pixel(70, 40)[1];
  view->set_ignore_global_brightness(false);
  clear();
  ui().render_frame();
  const int applied = pixel(70, 40)[1];
  EXPECT_NEAR(ignored, 102, 4);
  EXPECT_NEAR(applied, 2 * ignored, 6);
}

using widget_gl_record = oglui_fixture;

TEST_F(widget_gl_record, another_class_element_is_left_in_the_stream) {
  widget_gl view("view", 3, true, true, false);
  std::istringstream in("<widget> <container_widget> </container_widget> </widget>");
  view.read(in);
  std::string token;
  in >> token;
  // The reader has to put back a tag that is not its own, so that whoever reads next finds the
  // element whole.
  EXPECT_EQ(token, "<widget>");
}

TEST_F(widget_gl_record, the_element_wraps_the_container_record_and_reads_back) {
  widget_gl source("Preview", 12, true, true, false);
  source.set_string_id("view.preview");
  std::ostringstream out;
  source.write(out);
  const std::string text = out.str();
  // Searching backwards from position 0 can match at the very start and nowhere else, which makes
  // this a test for the prefix.
  EXPECT_EQ(text.rfind("<widget_gl>\n<container_widget> ", 0), 0u);
  // The expected ending is 34 characters long, counting the spaces and the line feed.
  EXPECT_EQ(text.substr(text.size() - 34), " </container_widget> </widget_gl>\n");

  oxel::test::log_capture log;
  widget_gl copy("", 1, true, true, false);
  // The extra word shows where reading stopped: it must be the next token once the closing tag has
  // been consumed.
  std::istringstream in(text + "<after>");
  copy.read(in);
  EXPECT_EQ(copy.get_string_id(), "view.preview");
  EXPECT_EQ(copy.get_id(), 12);
  EXPECT_EQ(log.count(ERROR), 0);
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<after>");
}

TEST_F(widget_gl_record, a_missing_closing_tag_is_reported) {
  oxel::test::log_capture log;
  widget_gl view("view", 3, true, true, false);
  std::istringstream in(
      "<widget_gl> <container_widget> <container> <ci> <item> <id> 4 </id> </item> </ci> </container> "
      "</wrong> </widget_gl>");
  view.read(in);
  // The id was read before the wrong tag turned up and is kept, so a bad closing tag costs a
  // warning and not the values.
  EXPECT_EQ(view.get_id(), 4);
  EXPECT_EQ(log.count(WARNING, "toolkit item record <widget_gl> \"view\": the saved record has \"</wrong>\" where "
                               "</container_widget> belongs"),
            1);
  EXPECT_EQ(log.count(ERROR), 0);
}

}  // namespace
}  // namespace oxel::oglui::test
