// A window's background is filled only around the opaque pictures drawn over
// it (a GL view's texture, the keyframe editor's fill): the frame's pixels stay
// those of the full fill, with the covered fragments left out, and nothing is
// left out when the picture above is not exactly opaque.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/gl/ui/oglui/widget_gl.h"
#include "tests/oxel/gl/ui/oglui/frame_test_support.h"

namespace oxel::oglui::test {
namespace {

// The cover's size: the view or the keyframe editor.
constexpr int cover_width = 50;
constexpr int cover_height = 40;

// An item that draws nothing.
class blank_item : public item {
 public:
  blank_item() : item("blocker", 3) {}
  int get_type() const override { return type_custom_item; }
};

// The frame's pixels and how many fragments it wrote.
struct drawn_frame {
  std::vector<std::uint8_t> pixels;
  GLuint64 fragments = 0;
};

class opaque_cover_test : public frame_fixture {
 protected:
  drawn_frame draw_frame() {
    // A colour the backgrounds blend over, so that a missing fill shows.
    clear(0.5f, 0.25f, 0.0f);
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_SAMPLES_PASSED, query);
    ui().render_frame();
    glEndQuery(GL_SAMPLES_PASSED);
    drawn_frame frame;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &frame.fragments);
    glDeleteQueries(1, &query);
    frame.pixels.resize(static_cast<std::size_t>(surface_width) * surface_height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, surface_width, surface_height, GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels.data());
    return frame;
  }

  // A top-level window with a background, without a title bar unless `bar`.
  static widget* add_window(bool bar) {
    auto* w = new widget("window", 1, true, bar, false);
    w->set_force_draw_background(true);
    ui().add_container(w);
    w->set_position(10, 10);
    w->set_size(120, 90);
    return w;
  }

  static void place(container& parent, item* child, int x, int y, int width, int height) {
    parent.add_item(child);
    child->set_position_policy(0);
    child->set_position(x, y);
    child->set_size(width, height);
  }

  // A GL view whose texture is one opaque green.
  static widget_gl* green_view() {
    auto* view = new widget_gl("view", 2, true, false, true);
    view->set_size(cover_width, cover_height);
    view->update_content_size();
    view->begin_draw(false, false);
    glClearColor(0.0f, 0.8f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    view->end_draw();
    return view;
  }

  // Puts an item that draws nothing in front of `cover` in its parent, over
  // the same place: drawn between the background and the cover, it could
  // read the pixels there, so the background is filled in full.
  static void block(container& parent, const item& cover) {
    auto* blocker = new blank_item();
    parent.insert_item(0, blocker);
    blocker->set_position_policy(0);
    blocker->set_position(cover.get_position().x(), cover.get_position().y());
    blocker->set_size(cover_width, cover_height);
  }
};

struct cover_case {
  std::string name;
  // Builds the window and returns the cover's parent and the cover.
  std::pair<container*, item*> (*build)();
  // Backgrounds the cover lies on.
  int covered_backgrounds;
};

TEST_F(opaque_cover_test, covered_backgrounds_are_left_out_under_the_cover_and_the_pixels_stay_the_same) {
  const std::vector<cover_case> cases = {
      {"view in the window",
       [] {
         widget* w = add_window(false);
         widget_gl* view = green_view();
         place(*w, view, 20, 15, cover_width, cover_height);
         return std::pair<container*, item*>(w, view);
       },
       1},
      {"view in a box with a background, in a window with a title bar",
       [] {
         widget* w = add_window(true);
         auto* box = new container("box", 4, true, false, false, vector2i(0, 0));
         box->set_force_draw_background(true);
         place(*w, box, 10, 25, 80, 60);
         widget_gl* view = green_view();
         place(*box, view, 10, 5, cover_width, cover_height);
         return std::pair<container*, item*>(box, view);
       },
       2},
      {"keyframe editor in the window",
       [] {
         widget* w = add_window(false);
         auto* graph = new keyframe_editor_widget("graph", 5);
         place(*w, graph, 30, 20, cover_width, cover_height);
         return std::pair<container*, item*>(w, graph);
       },
       1},
  };
  for (const cover_case& c : cases) {
    SCOPED_TRACE(c.name);
    singleton<oglui_interface>::destroy_instance();
    ui().set_surface_size(surface_width, surface_height);
    auto [parent, cover] = c.build();
    const drawn_frame cut = draw_frame();
    block(*parent, *cover);
    const drawn_frame full = draw_frame();
    EXPECT_TRUE(cut.pixels == full.pixels) << "the cut fill changed the picture";
    EXPECT_EQ(full.fragments - cut.fragments,
              static_cast<GLuint64>(c.covered_backgrounds * cover_width * cover_height));
  }
}

TEST_F(opaque_cover_test, a_cover_that_is_not_exactly_opaque_or_not_in_whole_pixels_leaves_the_fill_whole) {
  struct loose_case {
    std::string name;
    void (*loosen)(item& cover);
    bool keyframe_editor;
  };
  const std::vector<loose_case> cases = {
      {"disabled view, drawn at half alpha", [](item& cover) { cover.set_enabled(false); }, false},
      {"disabled keyframe editor", [](item& cover) { cover.set_enabled(false); }, true},
      {"zoomed interface", [](item&) { ui().set_zui_zoom(1.5f); }, false},
      {"panned interface", [](item&) { ui().set_zui_pan(3, 2); }, true},
  };
  for (const loose_case& c : cases) {
    SCOPED_TRACE(c.name);
    singleton<oglui_interface>::destroy_instance();
    ui().set_surface_size(surface_width, surface_height);
    widget* w = add_window(false);
    item* cover = nullptr;
    if (c.keyframe_editor)
      cover = new keyframe_editor_widget("graph", 5);
    else
      cover = green_view();
    place(*w, cover, 20, 15, cover_width, cover_height);
    c.loosen(*cover);
    const drawn_frame loose = draw_frame();
    block(*w, *cover);
    const drawn_frame full = draw_frame();
    EXPECT_TRUE(loose.pixels == full.pixels);
    EXPECT_EQ(loose.fragments, full.fragments) << "part of the fill was left out";
  }
}

}  // namespace
}  // namespace oxel::oglui::test
