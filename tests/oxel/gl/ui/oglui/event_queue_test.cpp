/*
 * Pins the order in which deliver_events hands out queued events: events of an item with its own
 * callback go to that callback, the rest to the application. Both kinds of receiver append to one
 * shared list, so a single comparison covers them. Tests post first and deliver afterwards, since
 * a post outside delivery only queues.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "oglui_test_support.h"
#include "oxel/gl/ui/oglui/event.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

using test::probe_item;
using test::ui;

// Carries n twice: as i_value, which the callbacks branch on, and as s_value, which is what the
// recorded order shows.
event numbered(int n) {
  event e(type_label, 1, n);
  e.s_value = std::to_string(n);
  return e;
}

// Records, in order, what each item callback and the application receive.
class event_queue : public test::oglui_fixture {
 protected:
  void SetUp() override {
    test::oglui_fixture::SetUp();
    ui().set_event_callback([this](event& e) {
      // Recorded before the hook runs, so whatever the hook posts can only appear after its cause.
      order.push_back("app " + e.s_value);
      if (on_application) on_application(e);
      return true;
    });
  }
  std::vector<std::string> order;
  std::function<void(const event&)> on_application;
};

TEST_F(event_queue, item_callbacks_run_before_the_application_and_each_cause_precedes_its_effects) {
  probe_item own("own", 1);
  probe_item plain("plain", 2);
  item::set_event_callback(&own, [&](const event& e) {
    order.push_back("own " + e.s_value);
    if (e.i_value == 1) plain.post_event(numbered(11));
  });
  on_application = [&](const event& e) {
    if (e.i_value == 2) plain.post_event(numbered(20));
    if (e.i_value == 20) plain.post_event(numbered(200));
  };
  // Trace: own 1 runs first and puts 11 behind 2 and 3. Then app 2 posts 20 and that posts 200,
  // both going ahead of the waiting 3.
  plain.post_event(numbered(2));
  own.post_event(numbered(1));
  plain.post_event(numbered(3));
  ui().deliver_events();
  EXPECT_EQ(order, (std::vector<std::string>{"own 1", "app 2", "app 20", "app 200", "app 3", "app 11"}))
      << "an event posted by the application comes right after its cause";
}

TEST_F(event_queue, an_item_event_queued_by_the_application_runs_in_the_same_delivery) {
  probe_item own("own", 1);
  item::set_event_callback(&own, [&](const event& e) { order.push_back("own " + e.s_value); });
  on_application = [&](const event& e) {
    // Unlike an application event, this one does not jump ahead: app 2 still comes first.
    if (e.i_value == 1) own.post_event(numbered(10));
  };
  probe_item plain("plain", 2);
  plain.post_event(numbered(1));
  plain.post_event(numbered(2));
  ui().deliver_events();
  EXPECT_EQ(order, (std::vector<std::string>{"app 1", "app 2", "own 10"}));
  order.clear();
  ui().deliver_events();
  EXPECT_TRUE(order.empty()) << "every queue was emptied";
}

TEST_F(event_queue, events_keep_the_mouse_state_of_when_they_were_queued) {
  probe_item own("own", 1);
  std::vector<int> states;
  item::set_event_callback(&own, [&](const event& e) { states.push_back(e.mouse_state); });
  detail::interface_state::mouse(ui()).state = 0;
  own.post_event(numbered(1));
  detail::interface_state::mouse(ui()).state = 2;
  own.post_event(numbered(2));
  // This is the state during delivery; it must not show up in the list.
  detail::interface_state::mouse(ui()).state = 1;
  ui().deliver_events();
  EXPECT_EQ(states, (std::vector<int>{0, 2}));
}

TEST_F(event_queue, a_missing_callback_is_no_error) {
  ui().set_event_callback(nullptr);
  oxel::test::log_capture log;
  probe_item plain("plain", 2);
  plain.post_event(numbered(1));
  ui().post_internal_event(numbered(2), nullptr);
  ui().deliver_events();
  EXPECT_EQ(log.count(ERROR), 0);
  EXPECT_EQ(ui().get_toggle_value(2, "").first, false) << "a request without provider or item answers false";
}

}  // namespace
}  // namespace oxel::oglui
