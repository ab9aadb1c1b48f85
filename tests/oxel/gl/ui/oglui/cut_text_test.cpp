// How much of its text an item's drawing leaves out: what elision drops
// from a button, a toggle or a title, what a label's clipped line runs
// past its edge, and nothing for items that draw no text.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "oglui_test_support.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/custom_item.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"

namespace oxel::oglui {
namespace {

using test::oglui_fixture;
using cut_text = oglui_fixture;

const std::string text = "Check folder at time interval (min) :";

int width_of(const std::string& s) { return get_text_width(s, test::ui().get_default_font()); }

TEST_F(cut_text, each_kind_of_item_tells_the_pixels_of_its_text_it_leaves_out) {
  const int whole = width_of(text);
  struct sized_case {
    const char* what;
    std::function<std::unique_ptr<item>()> make;
    bool cut;
  };
  const auto sized = [](item* it, int width) {
    it->set_size(width, 16);
    return std::unique_ptr<item>(it);
  };
  const std::vector<sized_case> cases = {
      {"a button as wide as its text and its padding", [&] { return sized(new button(text, 1), whole + 8); }, false},
      {"a narrower button elides", [&] { return sized(new button(text, 1), whole / 2); }, true},
      {"a button of a picture style draws no text",
       [&] {
         auto* b = new button(text, 1);
         b->set_style(60);
         return sized(b, 24);
       },
       false},
      {"a left-aligned label that fits", [&] {
         auto* l = new label(text, 1);
         l->set_alignment(1, 0);
         return sized(l, whole + 8);
       },
       false},
      {"a left-aligned label clipped at its edge", [&] {
         auto* l = new label(text, 1);
         l->set_alignment(1, 0);
         return sized(l, whole);
       },
       true},
      {"a centred label too narrow", [&] { return sized(new label(text, 1), whole / 2); }, true},
      {"a narrow toggle elides", [&] { return sized(new toggle(text, 1, false), whole / 2); }, true},
      {"a window too narrow for its title", [&] { return sized(new widget(text, 1, true, true, false), 60); }, true},
      {"a box without a title bar shows no title", [&] { return sized(new widget(text, 1, true, false, true), 10); },
       false},
      {"a line draws no text", [&] { return sized(new line(text, 1), 10); }, false},
      {"a custom drawing draws no text", [&] { return sized(new custom_item(text, 1), 10); }, false},
  };
  for (const sized_case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<item> it = c.make();
    if (c.cut)
      EXPECT_GT(it->get_cut_text_width(), 0);
    else
      EXPECT_EQ(it->get_cut_text_width(), 0);
  }
}

TEST_F(cut_text, a_label_tells_how_far_its_line_runs_past_the_room_inside_its_edge) {
  label l(text, 1);
  l.set_alignment(1, 0);
  // The line starts 4 pixels in and is clipped 4 pixels before the right edge.
  for (const int missing : {1, 10, 40}) {
    l.set_size(width_of(text) + 8 - missing, 16);
    EXPECT_EQ(l.get_cut_text_width(), missing) << missing;
  }
}

TEST_F(cut_text, an_elided_button_tells_the_width_its_shown_text_lacks) {
  button b(text, 1);
  b.set_size(100, 16);
  ASSERT_NE(b.get_displayed_label(), b.get_label());
  EXPECT_EQ(b.get_cut_text_width(), width_of(text) - b.get_label_size().x());
}

// A window that sizes itself to a small content still shows its whole title
// beside every button of its bar (the maximise button counted).
TEST_F(cut_text, a_window_that_sizes_itself_shows_its_whole_title) {
  widget window("Texture Explorer", 1, true, true, false);
  window.set_close_button(true);
  window.set_minimize_button(true);
  window.set_fit_button(true);
  window.update_layout();
  EXPECT_EQ(window.get_cut_text_width(), 0) << window.get_width() << " wide";
  EXPECT_GE(window.get_width(), width_of("Texture Explorer") + 3 * 16 + 10);
}

}  // namespace
}  // namespace oxel::oglui
