#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "oglui_test_support.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/menu_bar.h"

namespace oxel::oglui {
namespace {

using item_sizes = test::oglui_fixture;

// The widest row follows the rows as they are now, not as they were.
TEST_F(item_sizes, the_widest_row_is_the_widest_row_item) {
  list rows("rows", 3, true, false, false);
  rows.set_items_size(40, 20);
  rows.update_widest_row();
  EXPECT_EQ(rows.get_widest_row(), 0) << "no rows";

  std::vector<list_item*> items{new list_item("a", 1), new list_item("b", 2), new list_item("c", 3)};
  rows.add_list_items(items);
  struct widths {
    std::vector<int> rows;
    int widest;
  };
  for (const widths& w : {widths{{30, 70, 50}, 70}, widths{{90, 10, 10}, 90}, widths{{5, 5, 5}, 5}}) {
    for (std::size_t i = 0; i < items.size(); ++i) items[i]->set_size(w.rows[i], 20);
    rows.update_widest_row();
    EXPECT_EQ(rows.get_widest_row(), w.widest);
  }
}

TEST_F(item_sizes, a_linked_container_is_kept_until_replaced) {
  test::probe_container editor_item("node", 1, type_minimap);
  test::probe_container panel("panel", 2);
  EXPECT_EQ(editor_item.get_linked_container(), nullptr);
  editor_item.set_linked_container(&panel);
  EXPECT_EQ(editor_item.get_linked_container(), &panel);
  editor_item.set_linked_container(nullptr);
  EXPECT_EQ(editor_item.get_linked_container(), nullptr);
}

}  // namespace
}  // namespace oxel::oglui

namespace oxel::oglui {
namespace {

using container_slots = test::oglui_fixture;

TEST_F(container_slots, a_new_menu_bar_is_shared_parented_and_laid_out) {
  test::probe_container holder("holder", 1);
  auto bar = std::make_shared<menu_bar>("bar", 2);
  holder.layouts = 0;
  holder.set_menu_bar(bar);
  EXPECT_EQ(holder.get_menu_bar(), bar);
  EXPECT_EQ(bar->get_parent(), &holder);
  EXPECT_EQ(holder.layouts, 1);
  holder.set_menu_bar(bar);
  EXPECT_EQ(holder.layouts, 1) << "the same bar changes nothing";
  holder.set_menu_bar(nullptr);
  EXPECT_EQ(holder.get_menu_bar(), nullptr);
  EXPECT_EQ(holder.layouts, 2);

  holder.set_background_texture(nullptr);
  EXPECT_EQ(holder.layouts, 3) << "the background texture lays out";
  EXPECT_EQ(holder.get_background_texture(), nullptr);
}

}  // namespace
}  // namespace oxel::oglui
