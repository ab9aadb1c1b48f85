/*
 * Checks how display modes are split into side-by-side screens by their width-to-height ratio. A
 * table of modes goes through list_for, and the resulting kind and rectangles are compared per
 * display. Further tests probe split_kind at exact ratios and the default list.
 */
#include "header/display_layout.h"

#include <gtest/gtest.h>

namespace {

using rect = display_layout::rectangle;

// One table row: kinds and screens run parallel to modes, one entry per display. A kind is the
// screen count less one, so 5760x1080 has kind 2 and three 1920x1080 rectangles, all holding the
// display's own origin.
struct layout_case {
  const char* name;
  std::vector<display_layout::display_mode> modes;
  std::vector<std::int32_t> kinds;
  std::vector<std::vector<rect>> screens;
};

}  // namespace

TEST(display_layout, splits_wide_displays_into_their_screens) {
  const layout_case cases[] = {
      {"triple 1080p", {{5760, 1080, 0, 0}}, {2}, {{{1920, 1080, 0, 0}, {1920, 1080, 0, 0}, {1920, 1080, 0, 0}}}},
      {"double 5:4", {{2560, 1024, 1920, 0}}, {1}, {{{1280, 1024, 1920, 0}, {1280, 1024, 1920, 0}}}},
      {"one 4k", {{3840, 2160, 0, 0}}, {0}, {{{3840, 2160, 0, 0}}}},
      {"16:10", {{1920, 1200, 0, 0}}, {0}, {{{1920, 1200, 0, 0}}}},
      {"quad 16:10", {{7680, 1200, 0, 0}}, {3}, {{{1920, 1200, 0, 0}, {1920, 1200, 0, 0}, {1920, 1200, 0, 0}, {1920, 1200, 0, 0}}}},
      // Four 4:3 screens read as three: a third of their ratio is a 16:9 one.
      {"quad 4:3", {{4096, 768, 0, 0}}, {2}, {{{1365, 768, 0, 0}, {1365, 768, 0, 0}, {1365, 768, 0, 0}}}},
      // A ratio no split explains stays one screen.
      {"odd", {{1000, 1000, 5, 6}}, {0}, {{{1000, 1000, 5, 6}}}},
      {"no height", {{1920, 0, 0, 0}}, {0}, {{{1920, 0, 0, 0}}}},
      {"two displays", {{1920, 1080, 0, 0}, {3840, 1080, 1920, 0}}, {0, 1},
       {{{1920, 1080, 0, 0}}, {{1920, 1080, 1920, 0}, {1920, 1080, 1920, 0}}}},
      {"none", {}, {}, {}},
  };
  for (const layout_case& c : cases) {
    const auto list = display_layout::list_for(c.modes);
    // Must stop the test on a mismatch, since the loop below indexes kinds and screens by the
    // list's size.
    ASSERT_EQ(list.size(), c.kinds.size()) << c.name;
    for (std::size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].kind, c.kinds[i]) << c.name;
      EXPECT_EQ(list[i].screens, c.screens[i]) << c.name;
    }
  }
}

TEST(display_layout, single_screen_ratios_include_their_bounds) {
  EXPECT_EQ(display_layout::split_kind(1.25), 0);
  EXPECT_EQ(display_layout::split_kind(4.0 / 3.0), 0);
  EXPECT_EQ(display_layout::split_kind(1.5625), 0);
  EXPECT_EQ(display_layout::split_kind(16.0 / 9.0), 0);
  EXPECT_EQ(display_layout::split_kind(1.4), 0);   // between the ranges: no split explains it
  // Half of 2.5 is 1.25, the lowest single-screen ratio tested above; likewise a third of 16:3 is
  // 16:9.
  EXPECT_EQ(display_layout::split_kind(2.5), 1);
  EXPECT_EQ(display_layout::split_kind(16.0 / 3.0), 2);
}

TEST(display_layout, default_list_is_one_1024_by_768_screen) {
  const auto list = display_layout::default_list();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].kind, 0);
  EXPECT_EQ(list[0].screens, (std::vector<rect>{{1024, 768, 0, 0}}));
}
