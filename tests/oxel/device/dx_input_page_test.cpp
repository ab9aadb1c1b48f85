// The joystick module's page of the I/O Manager: its items, their refresh and
// its events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/dx_input.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"

namespace {

namespace oglui = oxel::oglui;

class dx_input_page : public oglui::test::oglui_fixture {
 protected:
  static constexpr int m = 10166000;
  void SetUp() override {
    oglui_fixture::SetUp();
    page = new oglui::widget("DirectInput", m, true, false, true);
    oglui::test::ui().add_container(page);
  }
  template <class T>
  T* item(int id, int type) {
    return dynamic_cast<T*>(oglui::test::ui().get_item(id, type));
  }
  void send(int id, auto set) {
    oglui::event e;
    e.id = id;
    set(e);
    input.on_ui_event(e);
  }

  dx_input input;
  oglui::widget* page = nullptr;
};

TEST_F(dx_input_page, the_page_holds_the_switch_the_camera_choice_and_the_table) {
  page->add_item(new oglui::label("left over", m + 50));
  input.set_camera_list({7, 9}, {"front", "oculus rig"});
  input.controlled_camera = 9;
  input.build_ui(page);
  EXPECT_EQ(input.get_base_id(), m);
  EXPECT_EQ(page->get_item_count(), 3) << "the page's former items are gone";
  auto* on = item<oglui::toggle>(m + 2, oglui::type_toggle);
  ASSERT_NE(on, nullptr);
  EXPECT_EQ(on->get_label(), "enable");
  EXPECT_FALSE(on->get_value());
  auto* cameras = item<oglui::combo>(m + 4, oglui::type_combo);
  ASSERT_NE(cameras, nullptr);
  EXPECT_EQ(cameras->get_label(), "oculus rig") << "a combo shows its choice";
  ASSERT_EQ(cameras->get_item_count(), 3);
  EXPECT_EQ(cameras->get_item(0)->id, -1);
  EXPECT_EQ(cameras->get_item(0)->name, "no selection");
  EXPECT_EQ(cameras->get_item(2)->name, "oculus rig");
  EXPECT_EQ(cameras->get_selected_id(), 9);
  auto* table = item<oglui::widget>(m + 6, oglui::type_widget);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->get_label(), "");
  EXPECT_EQ(table->get_item_count(), 0);
}

TEST_F(dx_input_page, events_switch_the_module_and_choose_the_camera) {
  input.build_ui(page);
  send(m + 2, [](oglui::event& e) { e.b_value = true; });
  EXPECT_TRUE(input.are_controllers_enabled());
  EXPECT_TRUE(item<oglui::toggle>(m + 2, oglui::type_toggle)->get_value());
  // A camera list that arrives later refills the combo at the next step.
  input.set_camera_list({3}, {"side"});
  EXPECT_EQ(item<oglui::combo>(m + 4, oglui::type_combo)->get_item_count(), 1);
  input.update();
  EXPECT_EQ(item<oglui::combo>(m + 4, oglui::type_combo)->get_item_count(), 2);
  EXPECT_EQ(item<oglui::combo>(m + 4, oglui::type_combo)->get_selected_id(), 3) << "the first camera is flown";
  send(m + 4, [](oglui::event& e) { e.i_value = -1; });
  EXPECT_EQ(input.controlled_camera, -1);
  // Network events and events before the page was built change nothing.
  send(m + 2, [](oglui::event& e) {
    e.b_value = false;
    e.network_event = true;
  });
  EXPECT_TRUE(input.are_controllers_enabled());
  dx_input unbuilt;
  oglui::event e;
  e.id = m + 2;
  e.b_value = true;
  unbuilt.on_ui_event(e);
  EXPECT_FALSE(unbuilt.are_controllers_enabled());
}

}  // namespace
