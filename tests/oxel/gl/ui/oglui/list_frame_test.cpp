/*
 * Checks that a frame draws just the rows of a long list that meet its window. Each row notes its
 * id in a set owned by the fixture when it draws, so a test renders a frame and compares the set
 * with the rows that the geometry puts in view. The set gathers ids across frames and has to be
 * emptied before a second frame is judged.
 */
#include <gtest/gtest.h>

#include <set>

#include "frame_test_support.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"

namespace oxel::oglui {
namespace {

using test::frame_fixture;
using test::ui;

// A list item that records which rows drew in the frame.
class counting_item : public list_item {
 public:
  counting_item(int custom_id, std::set<int>* drawn) : list_item("row", custom_id), drawn_(drawn) {}
  void draw(const vector2i& origin, float alpha) override {
    drawn_->insert(custom_id_);
    list_item::draw(origin, alpha);
  }

 private:
  std::set<int>* drawn_;
};

class list_frame : public frame_fixture {
 protected:
  // A list of `count` rows of 20 pixels (pitch 22) in a 100-pixel-high window at the origin.
  list* make_long_list(int count) {
    auto* l = new list("long", 3, true, false, false);
    ui().add_container(l);
    l->set_position(0, 0);
    l->set_items_size(100, 20);
    std::vector<list_item*> rows;
    // The custom id equals the row index, so the set can be read as row numbers.
    for (int i = 0; i < count; ++i) rows.push_back(new counting_item(i, &drawn));
    l->add_list_items(rows);
    l->set_max_size(150, 100);
    l->set_size(150, 100);
    return l;
  }
  std::set<int> drawn;
};

TEST_F(list_frame, only_the_rows_inside_the_list_are_drawn) {
  list* l = make_long_list(5000);
  ASSERT_TRUE(l->is_vertical_scroll_active());
  clear();
  ui().render_frame();
  // Rows at 2, 24, 46, 68, 90 meet the content box (1 to 99).
  EXPECT_EQ(drawn, (std::set<int>{0, 1, 2, 3, 4}));

  drawn.clear();
  l->set_vertical_scroll(0.5);
  clear();
  ui().render_frame();
  ASSERT_FALSE(drawn.empty());
  // A 20-pixel row meets the box with its top anywhere from -18 to 98, which is 117 places; at a
  // pitch of 22 at most 6 rows fit.
  EXPECT_LE(drawn.size(), 6u);
  const int offset = -l->get_items()[0]->get_display_offset().y();
  for (const int row : drawn) {
    const int top = 2 + row * 22 - offset;
    EXPECT_GT(top + 20, 1) << row;
    EXPECT_LT(top, 99) << row;
  }
}

TEST_F(list_frame, collapsed_rows_are_skipped_when_choosing_what_to_draw) {
  list* l = make_long_list(0);
  l->suspend_updates();
  l->insert_list_item(new counting_item(0, &drawn), 0, 0);
  for (int i = 1; i < 1000; ++i) l->insert_list_item(new counting_item(i, &drawn), i, 1);
  l->insert_list_item(new counting_item(1000, &drawn), 1000, 0);
  // Row 0 heads rows 1 to 999, so collapsing it brings row 1000 up from 2 + 1000 * 22 = 22002 to
  // 24, inside the window.
  l->get_list_item(0)->set_collapsed(true);
  l->resume_updates(true);
  clear();
  ui().render_frame();
  EXPECT_EQ(drawn, (std::set<int>{0, 1000}));
}

}  // namespace
}  // namespace oxel::oglui
