// The item tree the program writes for the tests that run it, read back
// with their reader.
#include "header/item_tree_seam.h"

#include <gtest/gtest.h>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/menu_bar.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/status_bar.h"
#include "oxel/gl/ui/oglui/tree_graph.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/singleton.h"
#include "oxel/timing/frame_rate.h"
#include "tests/source/item_tree.h"

namespace {

using namespace oxel::oglui;

class item_tree_seam : public ::testing::Test {
 protected:
  // A fresh toolkit for the next case: a closed box stays on the modal stack
  // until a frame is drawn, and these cases draw none.
  void TearDown() override { oxel::singleton<oglui_interface>::destroy_instance(); }
  static oglui_interface& ui() { return *oxel::singleton<oglui_interface>::get_instance(); }
};

TEST_F(item_tree_seam, lists_the_displayed_items_with_their_places_under_their_windows) {
  auto* window = new widget("Two\nlines", 501, true, true, false, vector2i(100, 50));
  auto* shown = new button("shown", 502);
  auto* hidden = new button("hidden", 503);
  hidden->set_visible(false);
  window->add_item(shown);
  window->add_item(hidden);
  ui().add_container(window);
  auto* folded = new widget("Folded", 504, true, true, false, vector2i(400, 50));
  folded->add_item(new button("inside", 505));
  ui().add_container(folded);
  folded->minimize();

  const oxel::test::item_tree tree(describe_item_tree(ui()));
  const auto* w = tree.find(501);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->depth, 0);
  EXPECT_EQ(w->label, "Two\\nlines");
  EXPECT_EQ(w->type, type_widget);
  EXPECT_EQ(w->area.x, window->get_absolute_position().x());
  EXPECT_EQ(w->area.y, window->get_absolute_position().y());
  EXPECT_EQ(w->area.width, window->get_width());
  EXPECT_GT(window->get_bar_size().y(), 0);
  EXPECT_EQ(w->client.y, w->area.y + window->get_bar_size().y()) << "the client area starts below the title bar";
  EXPECT_EQ(w->client.bottom(), w->area.bottom());

  const auto* b = tree.find(502);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(tree.parent_of(*b), w);
  EXPECT_EQ(b->area.x, shown->get_absolute_position().x());
  EXPECT_EQ(b->area.y, shown->get_absolute_position().y());
  EXPECT_EQ(b->area.width, shown->get_width());
  EXPECT_TRUE(w->client.holds(b->area));
  EXPECT_EQ(b->client.y, b->area.y) << "no title bar";

  EXPECT_EQ(tree.find(503), nullptr) << "hidden";
  ASSERT_NE(tree.find(504), nullptr);
  EXPECT_EQ(tree.find(505), nullptr) << "inside a minimised window";

  ui().set_ui_visible(false);
  EXPECT_TRUE(describe_item_tree(ui()).empty());
  ui().set_ui_visible(true);
}

// A modal box (a dialog, a question) is listed with its items after the windows.
TEST_F(item_tree_seam, lists_an_open_modal_box_after_the_windows) {
  ui().add_container(new widget("Window", 601, true, true, false, vector2i(10, 10)));
  auto* box = open_confirmation_box(602, "", "Sure?", 1, 0, "Yes", "Cancel", true);
  const oxel::test::item_tree tree(describe_item_tree(ui()));
  const auto* yes = tree.find_label("Yes");
  ASSERT_NE(yes, nullptr) << "the box's button is not listed";
  ASSERT_NE(tree.find(601), nullptr);
  const auto* top = yes;
  while (tree.parent_of(*top) != nullptr) top = tree.parent_of(*top);
  EXPECT_EQ(top->label, box->get_label());
  EXPECT_GT(tree.index_of(top), tree.index_of(tree.find(601))) << "listed before the windows";
  box->hide();
  EXPECT_EQ(describe_item_tree(ui()).find("Yes"), std::string::npos) << "a closed box is not listed";
}

// A time-code slider's time code follows its label, which keeps a tab of its
// own as "\t"; other items have no value.
TEST_F(item_tree_seam, lists_the_time_code_a_time_code_slider_shows) {
  const std::int64_t rate = oxel::timing::get_frame_rate_milli();
  oxel::timing::set_frame_rate_milli(25000);
  auto* window = new widget("Editor", 801, true, true, false, vector2i(10, 10));
  auto* times = new slider_ltc("Out", 802, 45.0, 0.0, 1000.0);
  times->set_show_value(false);
  window->add_item(times);
  window->add_item(new button("a\tb", 803));
  ui().add_container(window);

  const oxel::test::item_tree tree(describe_item_tree(ui()));
  oxel::timing::set_frame_rate_milli(rate);
  const auto* shown = tree.find(802);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->label, "Out");
  EXPECT_EQ(shown->value, "00:00:01:20") << "45 frames at 25 frames a second";
  const auto* tabbed = tree.find(803);
  ASSERT_NE(tabbed, nullptr);
  EXPECT_EQ(tabbed->label, "a\\tb");
  EXPECT_EQ(tabbed->value, "");
}

// A graph view's boxes, which are drawn and are no items, are listed under
// the view where they are on the surface, with their module's id and title;
// the status bar's texts come last.
TEST_F(item_tree_seam, lists_a_graph_view_s_boxes_under_it_and_the_status_bar_last) {
  auto* window = new widget("Editor", 701, true, true, false, vector2i(30, 40));
  auto* view = new tree_graph("Graph", 702);
  view->set_size(300, 200);
  view->set_view_offset(vector2i(100, 50));
  tree_graph_box box;
  box.id_ = 7;
  box.title_ = "Sin~";
  box.position_ = vector2i(130, 90);
  box.update_size();
  view->add_box(box);
  window->add_item(view);
  ui().add_container(window);
  auto* status = new status_bar("", 703);
  status->set_status_text("Cannot link");
  ui().set_bottom_bar(status);

  const oxel::test::item_tree tree(describe_item_tree(ui()));
  const auto* shown_view = tree.find(702);
  ASSERT_NE(shown_view, nullptr);
  const auto* shown_box = tree.find_label("Sin~");
  ASSERT_NE(shown_box, nullptr);
  EXPECT_EQ(shown_box->type, item_tree_graph_box_type);
  EXPECT_EQ(shown_box->id, 7);
  EXPECT_EQ(tree.parent_of(*shown_box), shown_view);
  EXPECT_EQ(shown_box->area.x, view->get_absolute_position().x() + 30) << "the canvas point less the view's offset";
  EXPECT_EQ(shown_box->area.y, view->get_absolute_position().y() + 40);
  EXPECT_EQ(shown_box->area.width, view->get_boxes().front().size_.x());
  const auto* text = tree.find_label("Cannot link");
  ASSERT_NE(text, nullptr) << "the status bar's text is not listed";
  EXPECT_GT(tree.index_of(text), tree.index_of(shown_box));
  ui().set_bottom_bar(nullptr);
}

// The menu bar comes after everything else, with a button per menu where it
// stands on the surface, so that a test can point at "System" and open it.
TEST_F(item_tree_seam, lists_the_menu_bar_last_with_its_menus_buttons) {
  ui().add_container(new widget("Editor", 701, true, true, false, vector2i(30, 40)));
  auto* bar = new menu_bar("", 710);
  bar->insert_menu(new contextual_menu("File", 711));
  bar->insert_menu(new contextual_menu("System", 712));
  ui().set_top_bar(bar);
  ui().set_bottom_bar(new status_bar("", 703));
  bar->update_layout();

  const oxel::test::item_tree tree(describe_item_tree(ui()));
  const auto* shown_bar = tree.find(710);
  ASSERT_NE(shown_bar, nullptr) << "the menu bar is not listed";
  EXPECT_EQ(shown_bar->depth, 0);
  EXPECT_GT(tree.index_of(shown_bar), tree.index_of(tree.find(703))) << "after the status bar";
  const auto* file = tree.find_label("File", tree.index_of(shown_bar));
  const auto* system = tree.find_label("System", tree.index_of(shown_bar));
  ASSERT_NE(file, nullptr);
  ASSERT_NE(system, nullptr);
  EXPECT_GT(system->area.x, file->area.x) << "side by side, in their order";
  EXPECT_GT(system->area.width, 0);
  ui().set_top_bar(nullptr);
  ui().set_bottom_bar(nullptr);
}

}  // namespace
