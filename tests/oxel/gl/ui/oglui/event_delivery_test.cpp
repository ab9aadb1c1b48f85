/*
 * Tests how events travel from items to the application. Posting an event completes it and puts it
 * in a queue, which deliver_events() or the end of a window message empties, while
 * dispatch_event() hands one over at once. An item's own callback takes its events before the
 * application's callback can see them. Other tests apply events back to containers, or check which
 * events come from shortcuts, drops, popups, focus changes and page selectors. The last test asks
 * for a slider's value, where a provider goes before the slider itself.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "oglui_test_support.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/paged_container.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "platform/os/input.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

using test::held_keys;
using test::oglui_fixture;
using test::probe_container;
using test::probe_item;
using test::ui;

// Collects what reaches the application's event callback.
class delivery : public oglui_fixture {
 protected:
  // The callback gets a reference to the event, so a copy is kept for the checks that follow
  // delivery. Tests that need another reaction replace this callback with their own.
  void SetUp() override {
    oglui_fixture::SetUp();
    ui().set_event_callback([this](event& e) {
      received.push_back(e);
      return true;
    });
  }
  std::vector<event> received;
};

TEST_F(delivery, a_posted_event_is_completed_and_reaches_the_application_at_delivery) {
  held_keys keys({true, false, true});
  probe_item it("Gain", 5);
  it.set_string_id("mixer");
  event e(type_slider, 5, 0.5);
  e.event_type = event_type::value_changed;
  it.post_event(e);
  EXPECT_TRUE(received.empty()) << "nothing is delivered before the next delivery";
  // The mouse state is changed between the two posts. If it were read at delivery, both events
  // would carry 3; the expected 1 and 3 show that each is stamped when it is queued.
  detail::interface_state::mouse(ui()).state = 3;
  it.post_event(event(type_slider, 5, 0.75));
  ui().deliver_events();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].event_name, "Gain");
  EXPECT_EQ(received[0].string_id, "mixer");
  EXPECT_EQ(received[0].key_modifiers_state, (key_modifiers_state{true, false, true}));
  EXPECT_EQ(received[0].mouse_state, 1) << "stamped with the mouse state when queued";
  EXPECT_EQ(received[1].mouse_state, 3);
  EXPECT_DOUBLE_EQ(received[1].d_value, 0.75);
}

// The item's callback takes the event over completely: it is seen once there, and the
// application's list stays empty.
TEST_F(delivery, an_item_with_its_own_callback_keeps_its_events) {
  probe_item it("x", 5);
  std::vector<int> seen;
  item::set_event_callback(&it, [&seen](const event& e) { seen.push_back(e.i_value); });
  it.post_event(event(type_label, 5, 1));
  ui().deliver_events();
  EXPECT_EQ(seen, (std::vector<int>{1}));
  EXPECT_TRUE(received.empty());
}

// With a and b queued, the callback for a posts "follow". It must run ahead of b although b was
// queued earlier, so an event's consequences are finished before the next unrelated event starts.
TEST_F(delivery, events_queued_by_an_item_callback_run_before_the_next_queued_one) {
  probe_item first("first", 1);
  probe_item second("second", 2);
  std::vector<std::string> order;
  item::set_event_callback(&first, [&](const event& e) {
    order.push_back("first " + e.s_value);
    if (e.s_value == "a") {
      event follow(type_label, 1);
      follow.s_value = "follow";
      first.post_event(follow);
    }
  });
  item::set_event_callback(&second, [&](const event& e) { order.push_back("second " + e.s_value); });
  event a(type_label, 1);
  a.s_value = "a";
  first.post_event(a);
  event b(type_label, 2);
  b.s_value = "b";
  second.post_event(b);
  ui().deliver_events();
  EXPECT_EQ(order, (std::vector<std::string>{"first a", "first follow", "second b"}));
}

// The same order holds when the application's callback does the posting: handling 1 queues 10,
// which is delivered before the 2 that was already waiting.
TEST_F(delivery, events_posted_by_the_application_follow_their_cause) {
  probe_item it("x", 1);
  std::vector<int> order;
  ui().set_event_callback([&](event& e) {
    order.push_back(e.i_value);
    if (e.i_value == 1) it.post_event(event(type_label, 1, 10));
    return true;
  });
  it.post_event(event(type_label, 1, 1));
  it.post_event(event(type_label, 1, 2));
  ui().deliver_events();
  EXPECT_EQ(order, (std::vector<int>{1, 10, 2}));
}

TEST_F(delivery, anonymous_events_never_reach_the_application) {
  probe_item anonymous("x", invalid_id);
  anonymous.post_event(event(type_label, invalid_id, 1));
  ui().deliver_events();
  EXPECT_TRUE(received.empty());
}

// The program's own events reach the application like any other, marked as
// the program's only while they are handled: an event the handler raises in
// turn through the ordinary path is not, nor is anything after a throw.
TEST_F(delivery, an_event_the_program_raises_is_marked_as_its_own_only_while_it_is_handled) {
  struct seen {
    int id;
    bool by_program;
  };
  std::vector<seen> order;
  // Event 1 is raised by the program and its handler raises 2 the same way, so both are marked.
  // The handler of 2 posts 3 by the ordinary path, which must arrive unmarked, as must 5, which is
  // dispatched directly. Event 4 is recorded before its handler throws, so it comes last in the
  // list and still counts as marked.
  ui().set_event_callback([&](event& e) {
    order.push_back({e.id, ui().is_dispatching_program_event()});
    if (e.id == 1) ui().dispatch_program_event(event(type_slider, 2));
    if (e.id == 2) ui().post_event(event(type_slider, 3));
    if (e.id == 4) throw std::runtime_error("handler failed");
    return true;
  });
  EXPECT_FALSE(ui().is_dispatching_program_event());
  ui().dispatch_program_event(event(type_slider, 1));
  EXPECT_FALSE(ui().is_dispatching_program_event()) << "a nested one ends with its own";
  ui().deliver_events();
  ui().dispatch_event(event(type_slider, 5));
  EXPECT_THROW(ui().dispatch_program_event(event(type_slider, 4)), std::runtime_error);
  EXPECT_FALSE(ui().is_dispatching_program_event()) << "a throwing handler ends the mark too";
  ASSERT_EQ(order.size(), 5u);
  const std::vector<std::pair<int, bool>> expected{{1, true}, {2, true}, {3, false}, {5, false}, {4, true}};
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(order[i].id, expected[i].first) << "event " << i;
    EXPECT_EQ(order[i].by_program, expected[i].second) << "event " << order[i].id;
  }
}

// The request is handled inside dispatch_event(), so no delivery is needed. The container is
// fitted first, to the 1000 x 800 screen, and the application hears of the resize before it gets
// the request itself.
TEST_F(delivery, a_fit_request_fits_the_container_and_reports_its_new_size) {
  ui().set_surface_size(1000, 800);
  ui().add_screen({0, 0, 1000, 800});
  auto* window = new probe_container("w", 30);
  window->set_fit_button(true);
  ui().add_container(window);
  event request(type_widget, 30);
  request.event_type = event_type::fit_request;
  ui().dispatch_event(request);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].event_type, event_type::resize);
  EXPECT_EQ(received[0].id, 30);
  EXPECT_DOUBLE_EQ(received[0].a_data, 1000.0);
  EXPECT_DOUBLE_EQ(received[0].b_data, 800.0);
  EXPECT_EQ(received[1].event_type, event_type::fit_request);
}

// Both windows share the id 30, so the string id has to decide: only "deck" is renamed. The second
// part shows that applying an event with the invalid id is logged as a failed assertion.
TEST_F(delivery, applying_an_event_reaches_items_of_its_id_and_string_id) {
  auto* window = new probe_container("w", 30);
  window->set_string_id("deck");
  ui().add_container(window);
  auto* other = new probe_container("other", 30);
  other->set_string_id("other deck");
  ui().add_container(other);
  event rename(type_widget, 30);
  rename.event_type = event_type::rename;
  rename.string_id = "deck";
  rename.s_value = "Deck A";
  ui().apply_event(rename);
  EXPECT_EQ(window->get_label(), "Deck A");
  EXPECT_EQ(other->get_label(), "other");

  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  ui().apply_event(event(type_widget, invalid_id));
  EXPECT_EQ(log.count(ERROR, "e.id != ::oxel::oglui::invalid_id"), 1);
}

// One row gives the event type to apply and the state expected afterwards. The size is not
// compared when the container ends up minimized.
struct apply_case {
  int event_type;
  bool visible;
  bool minimized;
  vector2i size;
};

class container_apply : public oglui_fixture, public ::testing::WithParamInterface<apply_case> {};

// The event is applied straight to the container, without queue or dispatch. Its size fields are
// doubles and lose their fractions, so 123.9 and 45.2 give 123 x 45. The closing part sends a
// close to id 9, which the container with id 8 must ignore.
TEST_P(container_apply, acts_on_events_that_name_it) {
  probe_container c("c", 8, type_widget, nullptr, true);
  c.set_size(50, 60);
  event e(type_widget, 8);
  e.event_type = GetParam().event_type;
  e.a_data = 123.9;
  e.b_data = 45.2;
  c.apply_event(e);
  EXPECT_EQ(c.is_visible(), GetParam().visible);
  EXPECT_EQ(c.is_minimized(), GetParam().minimized);
  if (!c.is_minimized()) {
    EXPECT_EQ(c.get_size(), GetParam().size);
  }
  e.id = 9;
  e.event_type = event_type::close;
  c.apply_event(e);
  EXPECT_EQ(c.is_visible(), GetParam().visible) << "an event for another id changes nothing";
}

// The value_changed row is the control case: the container stays visible, not minimized and 50 x
// 60, so the changes in the other rows come from their event types.
INSTANTIATE_TEST_SUITE_P(types, container_apply,
                         ::testing::Values(apply_case{event_type::resize, true, false, {123, 45}},
                                           apply_case{event_type::close, false, false, {50, 60}},
                                           apply_case{event_type::minimize, true, true, {50, 60}},
                                           apply_case{event_type::value_changed, true, false, {50, 60}}));

// The caller supplies only the event type. The rest is read from the item: its type, both ids, its
// label in s_value, and its 40 x 20 size in a_data and b_data.
TEST_F(delivery, a_simple_event_carries_the_items_identity_and_size) {
  probe_item it("Play", 3, type_button);
  it.set_string_id("transport");
  it.set_size(40, 20);
  it.post_simple_event(event_type::hide);
  ui().deliver_events();
  ASSERT_EQ(received.size(), 1u);
  const event& e = received[0];
  EXPECT_EQ(e.type, type_button);
  EXPECT_EQ(e.id, 3);
  EXPECT_EQ(e.string_id, "transport");
  EXPECT_EQ(e.event_type, event_type::hide);
  EXPECT_EQ(e.s_value, "Play");
  EXPECT_DOUBLE_EQ(e.a_data, 40.0);
  EXPECT_DOUBLE_EQ(e.b_data, 20.0);
}

// Builds a binding that differs only in what the tests vary. The tests pass the mask 2, with which
// key phase 1 fires and phase 2 does not. A target of invalid_id makes the event carry the id of
// the item that holds the binding.
key_shortcut binding(int key, bool ctrl, std::uint32_t mask, int target) {
  return key_shortcut("act", "Panel", key, ctrl, false, false, target, bit_field<std::uint32_t>(mask), false);
}

// 'D' has no target of its own, so its event reports the item's id 4 and its type. 'E' names item
// 99, whose type the sending item does not fill in. 'F' has no binding and is left unhandled, as
// on_key() tells by returning false.
TEST_F(delivery, an_items_binding_posts_a_shortcut_event) {
  held_keys keys({true, false, false});
  probe_item it("x", 4, type_button);
  it.set_key_shortcuts({binding('D', true, 2, invalid_id), binding('E', true, 2, 99)});
  EXPECT_FALSE(it.on_key('D', 2)) << "the binding fires on the first press only";
  EXPECT_FALSE(it.on_key('F', 1));
  EXPECT_TRUE(it.on_key('D', 1));
  EXPECT_TRUE(it.on_key('E', 1));
  ui().deliver_events();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].event_type, event_type::shortcut_key);
  EXPECT_EQ(received[0].id, 4);
  EXPECT_EQ(received[0].type, type_button);
  EXPECT_EQ(received[0].i_value, 'D');
  EXPECT_DOUBLE_EQ(received[0].a_data, 1.0);
  EXPECT_DOUBLE_EQ(received[0].b_data, 0.0);
  EXPECT_EQ(received[1].id, 99);
  EXPECT_EQ(received[1].type, 0) << "a binding for another item leaves the type unset";
}

// The binding asks for one modifier while two are held. The extra one is enough to stop it, so a
// binding cannot fire on a larger combination that merely contains its own.
TEST_F(delivery, bindings_need_the_exact_modifiers) {
  held_keys keys({true, true, false});
  probe_item it("x", 4);
  it.set_key_shortcuts({binding('D', true, 2, invalid_id)});
  EXPECT_FALSE(it.on_key('D', 1));
}

// The first 'C' comes before copying is enabled and must be left unhandled. Afterwards phase 1
// posts an event for either key, while phase 3 is ignored, so one stroke gives one event.
TEST_F(delivery, copy_and_paste_need_the_item_to_allow_them) {
  held_keys keys({true, false, false});
  probe_item it("x", 4, type_label);
  EXPECT_FALSE(it.on_key('C', 1));
  it.set_copy_paste_enabled(true);
  EXPECT_TRUE(it.on_key('C', 1));
  EXPECT_TRUE(it.on_key('V', 1));
  EXPECT_FALSE(it.on_key('C', 3));
  ui().deliver_events();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].event_type, event_type::copy);
  EXPECT_EQ(received[1].event_type, event_type::paste);
  EXPECT_EQ(received[1].type, type_label);
}

// The target accepts a drag by source id 1 or by source name "library"; the stranger matches
// neither and posts nothing. The reported position is that of the drop, 7, not the 5 of the
// earlier drag over it. A match by id leaves the event's type at 0, while a match by name fills in
// the target's type.
TEST_F(delivery, a_drop_reports_the_drag_and_by_name_also_the_type) {
  probe_item target("t", 6, type_list);
  target.set_drop_ids({1});
  target.set_drop_strings({"library"});
  drag_data by_id;
  by_id.source_id = 1;
  by_id.source_string_id = "playlist";
  by_id.kind_id = 12;
  by_id.kind = "clip a|clip b";
  by_id.values = {3, 4};
  by_id.value_ids = {30, 40};
  target.on_drag_over(by_id, vector2i(5, 6));
  target.on_drop(by_id, vector2i(7, 8));
  drag_data by_name;
  by_name.source_string_id = "library";
  target.on_drop(by_name, vector2i(1, 1));
  drag_data stranger;
  stranger.source_id = 2;
  target.on_drop(stranger, vector2i(1, 1));
  EXPECT_FALSE(target.is_drop_highlighted());
  ui().deliver_events();
  ASSERT_EQ(received.size(), 2u);
  const event& dropped = received[0];
  EXPECT_EQ(dropped.event_type, event_type::drop);
  EXPECT_EQ(dropped.type, 0);
  EXPECT_EQ(dropped.caller_id, 12);
  EXPECT_EQ(dropped.caller_string_id, "clip a|clip b");
  EXPECT_EQ(dropped.i_value, 1);
  EXPECT_EQ(dropped.s_value, "playlist");
  EXPECT_DOUBLE_EQ(dropped.a_data, 7.0);
  EXPECT_EQ(dropped.l_value, (std::vector<int>{3, 4}));
  EXPECT_EQ(dropped.l_value_ids, (std::vector<int>{30, 40}));
  EXPECT_EQ(received[1].type, type_list);
}

TEST_F(delivery, a_replaced_popup_reports_that_it_hid) {
  probe_container first("menu", 11, type_contextual_menu);
  probe_container second("other", 12, type_contextual_menu);
  ui().set_popup(&first);
  ui().set_popup(&second);
  ui().deliver_events();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].event_type, event_type::hide);
  EXPECT_EQ(received[0].id, 11);
  // The popups are local objects, so the interface has to let go of the second one before it is
  // destroyed.
  ui().set_popup(nullptr);
}

// Moving the focus from the panel to another item hides the panel and posts a single hide event;
// the earlier show() posts none. The focus is cleared at the end because both items are local.
TEST_F(delivery, a_container_that_hides_on_focus_loss_reports_it) {
  probe_container panel("Nodes", 40);
  panel.set_hide_on_focus_loss(true);
  panel.show();
  probe_item elsewhere("e", 41);
  ui().set_focus_item(&panel);
  ui().set_focus_item(&elsewhere);
  ui().deliver_events();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].event_type, event_type::hide);
  EXPECT_EQ(received[0].s_value, "Nodes");
  ui().set_focus_item(nullptr);
}

// No test code delivers the queue here: the first mouse move does it as it ends. Listeners hear
// both key phases, and the mouse event carries the 640 x 480 surface size beside the position. A
// listener lasts as long as its handle, so the handles are kept in variables until one is dropped
// on purpose.
TEST_F(delivery, window_messages_reach_the_listeners_and_deliver_the_queue) {
  ui().set_surface_size(640, 480);
  std::vector<mouse_event> mice;
  std::vector<std::pair<int, int>> keys;
  auto mouse_handle = ui().get_mouse_listeners().add_callback([&](const mouse_event& m) { mice.push_back(m); });
  auto key_handle = ui().get_key_listeners().add_callback([&](int k, int a) { keys.emplace_back(k, a); });
  probe_item it("x", 1);
  it.post_event(event(type_label, 1));
  ui().on_mouse_move(10, 20);
  EXPECT_EQ(received.size(), 1u) << "each message ends with a delivery";
  ui().on_mouse_button(11, 21, 0, 0);
  ui().on_key(65, 1);
  ui().on_key(65, 3);
  ASSERT_EQ(mice.size(), 2u);
  EXPECT_EQ(mice[0], mouse_event(10, 20, 640, 480, -1, 2, 0, "", false, false, false));
  EXPECT_EQ(mice[1].button, 0);
  EXPECT_EQ(mice[1].state, 0);
  EXPECT_EQ(ui().get_mouse_state(), 0) << "the press";
  EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{65, 1}, {65, 3}}));
  mouse_handle.reset();
  ui().on_mouse_move(1, 1);
  EXPECT_EQ(mice.size(), 2u) << "a dropped handle stops the listener";
}

// Paging follows the sender's item type; a table's column command (whose
// event type shares the number) must not switch pages.
TEST_F(delivery, a_page_selector_event_pages_the_owning_container) {
  struct sender {
    int type;
    int event_type;
    bool pages;
  };
  for (const sender s : {sender{38, event_type::value_changed, true},
                         sender{type_table_widget, event_type::column_command, false}}) {
    auto* pager = new paged_container("pager", 50, true, false, false);
    auto* page_a = new widget("a", 51, true, false, true);
    auto* page_b = new widget("b", 52, true, false, true);
    pager->add_page(page_a);
    pager->add_page(page_b);
    // Both pages are made visible beforehand, so the first page alone tells the outcome: switching
    // to 52, the id of the second page, hides it, and an ignored event leaves it showing.
    page_b->set_visible(true);
    ui().add_container(pager);
    event command(s.type, 60);
    command.event_type = s.event_type;
    command.i_value = 52;
    ui().dispatch_event(command);
    EXPECT_EQ(page_a->is_visible(), !s.pages) << "sender type " << s.type;
    EXPECT_TRUE(page_b->is_visible());
    // Both rounds use the same ids, so the pager of one round has to be gone before the next is
    // added.
    ui().remove_container(pager, true);
  }
}

}  // namespace
}  // namespace oxel::oglui

namespace oxel::oglui {
namespace {

using slider_value_request = test::oglui_fixture;

// Without a provider the value comes from the slider that matches the id, and a string id that
// differs, such as "other", finds nothing. Once a provider is set, its 0.9 wins over the slider's
// 0.25.
TEST_F(slider_value_request, the_provider_answers_before_the_slider) {
  auto* window = new test::probe_container("w", 1);
  test::ui().add_container(window);
  auto* s = new slider("s", 7, 0.25, 0.0, 1.0);
  s->set_string_id("master");
  window->add_item(s);
  EXPECT_EQ(test::ui().get_slider_value(7, "master"), std::make_pair(true, 0.25));
  EXPECT_EQ(test::ui().get_slider_value(7, ""), std::make_pair(true, 0.25));
  EXPECT_FALSE(test::ui().get_slider_value(7, "other").first);
  std::vector<event> requests;
  test::ui().set_value_provider([&requests](event& request) {
    // The request is stored before the answer is written into it, so the checks below see it as it
    // was sent. Returning false declines it: for id 8 the 0.9 is ignored, and as no slider has
    // that id the lookup fails.
    requests.push_back(request);
    request.d_value = 0.9;
    return request.id == 7;
  });
  EXPECT_EQ(test::ui().get_slider_value(7, "master"), std::make_pair(true, 0.9));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].string_id, "master");
  EXPECT_EQ(requests[0].event_type, -1) << "a request carries only the id and the string id";
  EXPECT_FALSE(test::ui().get_slider_value(8, "").first);
}

}  // namespace
}  // namespace oxel::oglui
