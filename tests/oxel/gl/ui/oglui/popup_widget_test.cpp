/*
 * Drives pop-ups through a live interface and checks when they close, who is told and which event
 * goes out. `set_popup` makes a pop-up the interface's current one and gives it the focus; from
 * then on presses, keys and focus moves decide its fate, and the fixture's `events` list shows the
 * hides that were sent. The interface gets a raw pointer, so a pop-up opened through `open_popup`
 * belongs to the test and has to live as long as the interface may reach it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/popup_widget.h"
#include "platform/window/virtual_keys.h"
#include "tests/oxel/gl/ui/oglui/input_test_support.h"
#include "tests/oxel/gl/ui/oglui/pointer_test_support.h"

namespace oxel::oglui::test {
namespace {

namespace vk = platform::window::vk;
using test::press;
using test::release;

// A window that notes each focus loss that reaches it.
class focus_panel : public widget {
 public:
  explicit focus_panel(int id) : widget("panel", id, true, false, true) {}
  // The loss is noted before the base class handles it, so the list keeps the order in which
  // losses arrive.
  void on_focus_lost(item* next) override {
    losses.push_back(next);
    widget::on_focus_lost(next);
  }
  std::vector<item*> losses;
};

// An 800 x 600 surface whose application records the events it receives.
class popup_test : public event_recording_fixture {
 protected:

  // A pop-up at (0, 0) of 100 x 50 with one item inside, opened as the interface's pop-up.
  std::unique_ptr<popup_widget> open_popup(int id, item* owner) {
    auto popup = std::make_unique<popup_widget>("popup", id, owner);
    popup->set_position(0, 0);
    popup->set_size(100, 50);
    child_at(*popup, id + 1, {10, 10}, {40, 20});
    ui().set_popup(popup.get());
    return popup;
  }

  // Sees only events already delivered to the application. After a bare `set_focus_item` the tests
  // call `deliver_events` first, or an empty result could mean a hide still in the queue.
  std::vector<event> hides() const {
    std::vector<event> found;
    for (const event& e : events)
      if (e.event_type == event_type::hide) found.push_back(e);
    return found;
  }

  fake_input keyboard;
};

TEST_F(popup_test, is_an_anonymous_or_named_fixed_box_without_title_bar) {
  probe_item owner("owner", 3);
  popup_widget anonymous(&owner);
  EXPECT_EQ(anonymous.get_type(), type_popup_widget);
  EXPECT_EQ(anonymous.get_id(), invalid_id);
  EXPECT_EQ(anonymous.get_owner(), &owner);
  EXPECT_FALSE(anonymous.has_title_bar());
  EXPECT_TRUE(anonymous.is_fixed());
  EXPECT_TRUE(anonymous.is_visible());
  EXPECT_EQ(anonymous.get_min_size(), vector2i(0, 16));
  popup_widget named("editor", 8, nullptr);
  EXPECT_EQ(named.get_id(), 8);
  EXPECT_EQ(named.get_label(), "editor");
}

TEST_F(popup_test, a_press_outside_closes_it_with_a_hide_event_and_a_press_inside_does_not) {
  input_panel* window = window_at(1, {300, 300}, {200, 200});
  child_at(*window, 11, {10, 10}, {50, 20});
  probe_item owner("owner", 3);
  std::unique_ptr<popup_widget> popup = open_popup(50, &owner);
  EXPECT_EQ(ui().get_focus_item(), popup.get()) << "opening gives it the focus";

  // With the box at (0, 0), the point (20, 20) lies in its child, which covers 10 to 50 across and
  // 10 to 30 down.
  ui().on_mouse_button(20, 20, 0, press);
  ui().on_mouse_button(20, 20, 0, release);
  EXPECT_EQ(ui().get_popup(), popup.get());
  EXPECT_TRUE(hides().empty());

  // (315, 315) is inside the window at (300, 300) and far outside the 100 x 50 box.
  ui().on_mouse_button(315, 315, 0, press);
  EXPECT_EQ(ui().get_popup(), nullptr);
  EXPECT_FALSE(popup->is_visible());
  ASSERT_EQ(hides().size(), 1u);
  EXPECT_EQ(hides()[0].id, 50);
  EXPECT_EQ(hides()[0].type, type_popup_widget);
}

TEST_F(popup_test, escape_or_another_popup_closes_it) {
  std::unique_ptr<popup_widget> first = open_popup(50, nullptr);
  // Only one pop-up can be current, so opening the second hides the first and its event, id 50,
  // comes before the one Escape causes.
  std::unique_ptr<popup_widget> second = open_popup(60, nullptr);
  EXPECT_FALSE(first->is_visible());
  EXPECT_EQ(ui().get_popup(), second.get());
  EXPECT_FALSE(ui().on_key(vk::escape, key_phases::first_press));
  EXPECT_EQ(ui().get_popup(), nullptr);
  EXPECT_FALSE(second->is_visible());
  const std::vector<event> closed = hides();
  ASSERT_EQ(closed.size(), 2u);
  EXPECT_EQ(closed[0].id, 50);
  EXPECT_EQ(closed[1].id, 60);
}

TEST_F(popup_test, a_focus_move_without_press_keeps_it_open_and_tells_parent_and_owner) {
  for (const bool with_owner : {true, false}) {
    SCOPED_TRACE(with_owner);
    auto* parent = new focus_panel(1);
    ui().add_container(parent);
    probe_item owner("owner", 3);
    auto* popup = new popup_widget(with_owner ? &owner : nullptr);
    parent->add_item(popup);
    probe_item elsewhere("elsewhere", 4);
    ui().set_focus_item(popup);
    // Drops whatever was noted while the focus moved to the pop-up, so that only the next move
    // counts.
    parent->losses.clear();

    ui().set_focus_item(&elsewhere);
    EXPECT_TRUE(popup->is_visible());
    EXPECT_FALSE(popup->is_focused());
    EXPECT_EQ(parent->losses, std::vector<item*>{&elsewhere});
    EXPECT_EQ(owner.calls, with_owner ? std::vector<std::string>{"lost"} : std::vector<std::string>{});
    // Takes the focus off `elsewhere`, a local of this round, before it is destroyed.
    ui().set_focus_item(nullptr);
    ui().remove_container(parent, true);
  }
}

TEST_F(popup_test, hiding_on_focus_loss_spares_its_children_and_popups_opened_from_it) {
  auto* other = new widget("other", 2, true, true, false);
  ui().add_container(other);
  child_at(*other, 21, {10, 20}, {50, 20});
  popup_widget nodes("nodes", 70, nullptr);
  input_probe* inside = child_at(nodes, 71, {10, 10}, {40, 20});
  nodes.set_hide_on_focus_loss(true);
  EXPECT_FALSE(nodes.is_visible()) << "switching the rule on hides it";
  nodes.show();
  ui().set_focus_item(&nodes);

  ui().set_focus_item(inside);
  EXPECT_TRUE(nodes.is_visible()) << "focus on its own child";
  // The owner is `inside`, whose parent is `nodes`. Through this chain from owner to parent, focus
  // in the editor still counts as focus within `nodes`.
  std::unique_ptr<popup_widget> editor = open_popup(80, inside);
  EXPECT_EQ(ui().get_focus_item(), editor.get());
  EXPECT_TRUE(nodes.is_visible()) << "focus in a pop-up its child opened";
  ui().deliver_events();
  // Covers the hide caused by switching the rule on as well: that one sends no event.
  EXPECT_TRUE(hides().empty());

  ui().set_focus_item(other->get_item_at_index(0));
  ui().deliver_events();
  EXPECT_FALSE(nodes.is_visible()) << "focus in another window";
  // The editor, id 80, never had the rule switched on, so losing the focus adds no second hide.
  ASSERT_EQ(hides().size(), 1u);
  EXPECT_EQ(hides()[0].id, 70);
  // The interface must let go of the editor before the `unique_ptr` deletes it.
  ui().set_popup(nullptr);
}

}  // namespace
}  // namespace oxel::oglui::test
