// The "Undo Stack" window: one label per line of the undo manager's panel,
// rebuilt when the stacks change, shown and hidden by its menu entry.
#include "header/undo_stack_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/root/undo_test_support.h"

namespace {

using oxel::undo_manager;
namespace oglui = oxel::oglui;

class undo_stack_window_test : public ::testing::Test {
 protected:
  void SetUp() override {
    oxel::singleton<undo_manager>::destroy_instance();
    oxel::singleton<oglui::oglui_interface>::destroy_instance();
    ui().set_surface_size(1280, 720);
    oxel::test::undo()->build_oglui(undo_manager::oglui_base_id_default);
    window.build(ui());
  }
  void TearDown() override {
    oxel::singleton<oglui::oglui_interface>::destroy_instance();
    oxel::singleton<undo_manager>::destroy_instance();
  }
  static oglui::oglui_interface& ui() { return *oxel::singleton<oglui::oglui_interface>::get_instance(); }
  static oglui::container* shown() {
    for (oglui::container* c : ui().get_top_containers())
      if (c->get_id() == undo_manager::oglui_base_id_default) return c;
    return nullptr;
  }
  // The texts of the window's labels, top to bottom.
  static std::vector<std::string> texts() {
    std::vector<std::string> out;
    if (oglui::container* c = shown())
      for (oglui::item* it : c->get_items()) out.push_back(it->get_label());
    return out;
  }

  undo_stack_window window;
};

TEST_F(undo_stack_window_test, lists_the_stacks_of_the_undo_manager_as_they_change) {
  oglui::container* c = shown();
  ASSERT_NE(c, nullptr) << "the window is registered with the toolkit";
  EXPECT_EQ(c->get_label(), "Undo Stack");
  EXPECT_FALSE(window.is_displayed()) << "hidden until asked for";
  EXPECT_EQ(texts(), (std::vector<std::string>{"No Action"}));

  oxel::test::text_document doc("Timeline");
  doc.edit("a");
  doc.edit("b");
  doc.edit("c");
  oxel::test::undo()->undo();
  EXPECT_EQ(texts(), (std::vector<std::string>{"No Action"})) << "rebuilt by the refresh only";
  window.refresh();
  EXPECT_EQ(texts(), (std::vector<std::string>{"No Action", "edit a", "edit b", "edit c"}));
  // Each label takes the colour the manager gives its line: the newest undo
  // step, the redo step below it.
  const auto* newest = dynamic_cast<oglui::label*>(c->get_items()[2]);
  const auto* redo = dynamic_cast<oglui::label*>(c->get_items()[3]);
  ASSERT_NE(newest, nullptr);
  ASSERT_NE(redo, nullptr);
  EXPECT_EQ(newest->get_foreground_colors(), oglui::color4(0.0, 0.0, 0.6, 1.0));
  EXPECT_EQ(redo->get_foreground_colors(), oglui::color4(0.2, 0.2, 0.2, 1.0));
  // One line under the other.
  EXPECT_GT(c->get_items()[1]->get_position().y(), c->get_items()[0]->get_position().y());
  EXPECT_EQ(c->get_items()[1]->get_position().x(), c->get_items()[0]->get_position().x());

  window.show(true);
  EXPECT_TRUE(window.is_displayed());
  EXPECT_TRUE(oxel::test::undo()->is_panel_visible());
  oxel::test::undo()->clear();
  window.refresh();
  EXPECT_EQ(texts(), (std::vector<std::string>{"No Action"}));
  window.show(false);
  EXPECT_FALSE(window.is_displayed());
}

}  // namespace
