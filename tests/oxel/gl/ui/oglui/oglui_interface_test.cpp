/*
 * Exercises the interface singleton through its public calls: who owns registered containers, how
 * ids are looked up, where focus, popups and modal boxes go, how points and windows are placed on
 * the surface, and how key bindings replace one another. The fixture destroys the singleton before
 * and after each test, so the first call to ui() builds a new one and no state crosses between
 * tests. Most cases build probe containers and items, hand the containers over, make one change
 * and read the result back. States that would need a longer setup, such as dimming, dragging, zoom
 * and pan, are written directly through detail::interface_state. Containers given to the interface
 * must come from new, because it deletes them; those on the stack are used only as popups or as
 * strangers it must not adopt.
 */
#include "oxel/gl/ui/oglui/oglui_interface.h"

#include <gtest/gtest.h>

#include <thread>

#include "oglui_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::oglui {
namespace {

using test::oglui_fixture;
using test::probe_container;
using test::probe_item;
using test::ui;
using test::type_report_clock;

// Registered containers are handed to the interface, which deletes them with itself.
probe_container* registered(const std::string& name, int id, int type = type_widget) {
  // The container must come from new and must not be deleted by the test unless it is first taken
  // out or the test is about that deletion. Callers may give two containers the same id, as
  // nothing here checks it.
  auto* c = new probe_container(name, id, type);
  ui().add_container(c);
  return c;
}

using interface_registry = oglui_fixture;
using interface_lookup = oglui_fixture;
using interface_focus = oglui_fixture;
using interface_modal = oglui_fixture;
using interface_view = oglui_fixture;
using interface_shortcuts = oglui_fixture;

// The first registration may move the container: here y goes from 300 to 16 while x stays 40.
// Registering it again only shows it, so the later y of 80 survives and the list still has one
// entry. A null container is ignored.
TEST_F(interface_registry, registering_twice_keeps_one_entry_and_the_position) {
  auto* c = new probe_container("c", 1);
  c->set_position(40, 300);
  ui().add_container(c);
  EXPECT_EQ(c->get_position(), vector2i(40, 16));
  c->set_position(40, 80);
  c->hide();
  ui().add_container(c);
  EXPECT_EQ(ui().get_top_containers().size(), 1u);
  EXPECT_TRUE(c->is_visible());
  EXPECT_EQ(c->get_position(), vector2i(40, 80));
  ui().add_container(nullptr);
  EXPECT_EQ(ui().get_top_containers().size(), 1u);
}

// The list runs from back to front, so its last visible entry is the top container. Hiding changes
// the answer of get_top_container but not the order: once b is shown again it is on top without
// being moved.
TEST_F(interface_registry, the_last_registered_is_in_front) {
  EXPECT_EQ(ui().get_top_container(), nullptr);
  auto* a = registered("a", 1);
  auto* b = registered("b", 2);
  EXPECT_EQ(ui().get_top_container(), b);
  // A hidden window keeps its place but covers none: the one shown under it is in front.
  b->hide();
  EXPECT_EQ(ui().get_top_container(), a);
  a->hide();
  EXPECT_EQ(ui().get_top_container(), nullptr);
  b->show();
  EXPECT_EQ(ui().get_top_container(), b);
  EXPECT_EQ(ui().get_top_containers(), (std::vector<container*>{a, b}));
}

// One container sits in both the registered and the modal list, the others in one place each. Four
// objects must give a count of 4, so teardown has to recognise the shared pointer rather than
// delete per list.
TEST_F(interface_registry, the_interface_deletes_what_it_holds_once_each) {
  int destroyed = 0;
  auto* both = new probe_container("both", 1, type_widget, &destroyed);
  ui().add_container(both);
  ui().push_modal_container(both, false);
  ui().push_modal_container(new probe_container("modal", 2, type_widget, &destroyed), false);
  ui().set_top_bar(new probe_container("top", 3, type_menu_bar, &destroyed));
  ui().set_bottom_bar(new probe_container("bottom", 4, type_status_bar, &destroyed));
  // Destroyed here and not left to the fixture, because the counter is a local of this test and
  // has to be read after the deletions.
  singleton<oglui_interface>::destroy_instance();
  EXPECT_EQ(destroyed, 4);
}

TEST_F(interface_registry, removing_deletes_only_when_asked) {
  int destroyed = 0;
  auto* kept = new probe_container("k", 1, type_widget, &destroyed);
  auto* dropped = new probe_container("d", 2, type_widget, &destroyed);
  ui().add_container(kept);
  ui().add_container(dropped);
  // With false the container leaves the list and ownership returns to the caller, which is why the
  // test deletes it at the end. With true the interface deletes it, which accounts for the count
  // of 1.
  ui().remove_container(kept, false);
  ui().remove_container(dropped, true);
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(ui().get_top_containers().empty());
  // This one lives on the stack and was never registered. Asking for its deletion must therefore
  // do nothing, since deleting it would free memory that did not come from new.
  probe_container unregistered("u", 3);
  ui().remove_container(&unregistered, true);
  delete kept;
}

// The container is known in four ways here: registered, modal, popup and focus item, the last
// because pushing a modal box and opening a popup both give focus. Its destruction has to clear
// each of them, or the interface would keep dangling pointers and delete it a second time at
// teardown.
TEST_F(interface_registry, a_container_deleted_by_its_owner_leaves_every_list) {
  auto* c = registered("c", 1);
  ui().push_modal_container(c, false);
  ui().set_popup(c);
  delete c;
  EXPECT_TRUE(ui().get_top_containers().empty());
  EXPECT_TRUE(ui().get_modal_containers().empty());
  EXPECT_EQ(ui().get_popup(), nullptr);
  EXPECT_EQ(ui().get_focus_item(), nullptr);
}

TEST_F(interface_registry, a_replaced_bar_is_deleted_and_the_new_one_spans_the_surface) {
  int destroyed = 0;
  ui().set_surface_size(800, 600);
  ui().set_top_bar(new probe_container("old", 1, type_menu_bar, &destroyed));
  auto* bar = new probe_container("bar", 2, type_menu_bar);
  auto* entry = new probe_item("entry", 3);
  bar->add_item(entry);
  bar->set_position(30, 30);
  // Installing a bar deletes the previous one, moves the new one to the origin, stretches it to
  // the surface width and turns zooming off for the bar and the items already in it. That is why
  // the entry is added beforehand.
  ui().set_top_bar(bar);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(bar->get_position(), vector2i(0, 0));
  EXPECT_EQ(bar->get_width(), 800);
  EXPECT_FALSE(bar->is_zoomable());
  EXPECT_FALSE(entry->is_zoomable());
  // Replacement deletes the old bar, so the same pointer has to be recognised first; otherwise the
  // bar would be deleted and then kept.
  ui().set_top_bar(bar);
  EXPECT_EQ(ui().get_top_bar(), bar) << "setting the same bar again keeps it alive";

  auto* status = new probe_container("status", 4, type_status_bar);
  status->set_size(100, 20);
  // The bottom bar keeps its own height and sits on the lower edge: 600 - 20 = 580, and after the
  // resize below 768 - 20 = 748. Both bars follow the surface width on a resize without being set
  // again.
  ui().set_bottom_bar(status);
  EXPECT_EQ(status->get_position(), vector2i(0, 580));
  ui().set_surface_size(1024, 768);
  EXPECT_EQ(bar->get_width(), 1024);
  EXPECT_EQ(status->get_width(), 1024);
  EXPECT_EQ(status->get_position(), vector2i(0, 748));
}

TEST_F(interface_registry, hide_all_and_suspend_reach_every_window) {
  auto* a = registered("a", 1);
  auto* b = registered("b", 2);
  auto* modal = new probe_container("m", 3);
  ui().push_modal_container(modal, false);
  ui().hide_all_containers();
  EXPECT_FALSE(a->is_visible());
  EXPECT_FALSE(b->is_visible());
  // Both alphas are raised to 1 first, so that the zeros read below can only come from the
  // suspension. It covers the modal list as well as the registered one.
  a->set_fade_alpha(1.0f);
  modal->set_fade_alpha(1.0f);
  ui().set_suspended(true);
  EXPECT_TRUE(ui().is_suspended());
  EXPECT_FLOAT_EQ(a->get_fade_alpha(), 0.0f);
  EXPECT_FLOAT_EQ(modal->get_fade_alpha(), 0.0f);
}

TEST_F(interface_registry, another_thread_is_reported_and_still_served) {
  // The instance is created on this thread before the other one starts, so the second thread is
  // the foreign one. It gets the same pointer, and the misuse is logged once instead of being
  // refused.
  oglui_interface* main_instance = &ui();
  oxel::test::log_capture log;
  oglui_interface* seen = nullptr;
  {
    oxel::test::expect_assertions expected_assertions;
    std::thread other([&seen] { seen = singleton<oglui_interface>::get_instance(); });
    // Joining inside the block keeps the report within the lifetime of expected_assertions and
    // makes it valid to read seen afterwards.
    other.join();
  }
  EXPECT_EQ(seen, main_instance);
  EXPECT_EQ(log.count(ERROR, "single_thread_id_ == 0 ||"), 1);
}

// Id 2 belongs both to a child of holder and to a top-level container. Holder is brought to the
// front to give its child the best chance of being found first, yet the container with that id
// still wins.
TEST_F(interface_lookup, a_top_level_id_finds_the_container_itself) {
  auto* holder = registered("holder", 1);
  holder->add_item(new probe_item("child", 2));
  auto* target = registered("target", 2);
  ui().set_foreground_container(holder);
  EXPECT_EQ(ui().get_item(2, 0), target);
  EXPECT_EQ(ui().get_container(2, 0), target);
  EXPECT_EQ(ui().get_container(3, 0), nullptr);
}

TEST_F(interface_lookup, found_items_are_cached_by_container_except_anonymous_ones) {
  auto* a = registered("a", 10);
  auto* b = registered("b", 20);
  auto* item_in_a = new probe_item("x", 5);
  a->add_item(item_in_a);
  b->add_item(new probe_item("anon", invalid_id));
  EXPECT_EQ(ui().get_item(5, 0), item_in_a);
  const auto& cache = detail::interface_state::item_container_ids(ui());
  // The cache maps an item id to the id of the container that held it, here 5 to 10. The entry is
  // asserted first because at() throws on a missing key. Items with invalid_id share that value,
  // so a remembered container would say nothing about which one is meant; they are found but leave
  // no entry.
  ASSERT_EQ(cache.count(5), 1u);
  EXPECT_EQ(cache.at(5), 10);
  ui().set_foreground_container(a);
  EXPECT_EQ(ui().get_item(5, 0), item_in_a);
  ASSERT_NE(ui().get_item(invalid_id, 0), nullptr);
  EXPECT_EQ(cache.count(invalid_id), 0u);
}

// A requested type of 0 accepts whatever is found, while another value must equal the item's type.
// On a mismatch the lookup gives null and logs both numbers, and the item stays reachable for
// later lookups.
TEST_F(interface_lookup, a_type_mismatch_gives_null_and_is_reported) {
  auto* c = registered("c", 1);
  auto* label = new probe_item("label", 5, type_label);
  c->add_item(label);
  type_report_clock clock;
  // Reports are limited in time, so the window is opened and run out beforehand. Without this the
  // mismatch below would open the window itself and log nothing.
  clock.let_next_mismatch_report();
  oxel::test::log_capture log;
  {
    oxel::test::expect_assertions expected_assertions;
    EXPECT_EQ(ui().get_item(5, type_slider), nullptr);
  }
  EXPECT_EQ(log.count(ERROR, "Unexpected UI item type for item '5'. Expected type '4'. Actual type '21'"), 1);
  EXPECT_EQ(ui().get_item(5, 0), label);
  EXPECT_EQ(ui().get_item(5, type_label), label);
}

TEST_F(interface_lookup, type_mismatches_are_reported_at_most_every_five_seconds) {
  auto* c = registered("c", 1);
  c->add_item(new probe_item("label", 5, type_label));
  type_report_clock clock;
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  // The first mismatch starts the five-second window silently, and the other two fall inside it.
  // After 5001 ms the next mismatch is logged and starts a new window, so of the second three
  // lookups just one is reported.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ui().get_item(5, type_button), nullptr);
  EXPECT_EQ(log.count(ERROR, "Unexpected UI item type"), 0) << "the first failure opens the window";
  clock.clock.advance_ms(5001);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ui().get_item(5, type_button), nullptr);
  EXPECT_EQ(log.count(ERROR, "Unexpected UI item type"), 1);
}

// Two containers share id 1 and the later one answers for it. The search does not fall back to the
// first, so item 9 is not found although it exists there.
TEST_F(interface_lookup, in_container_the_last_container_of_the_id_answers) {
  auto* first = registered("first", 1);
  registered("second", 1);
  first->add_item(new probe_item("x", 9));
  EXPECT_EQ(ui().get_item_in_container(1, 9, 0), nullptr);
}

TEST_F(interface_lookup, special_containers_are_searched_after_the_registered_ones) {
  auto* c = registered("c", 1);
  auto* bar = new probe_container("bar", 2, type_menu_bar);
  auto* in_bar = new probe_item("in bar", 7);
  bar->add_item(in_bar);
  ui().set_top_bar(bar);
  auto* modal = new probe_container("modal", 3);
  auto* in_modal = new probe_item("in modal", 8);
  modal->add_item(in_modal);
  ui().push_modal_container(modal, false);
  EXPECT_EQ(ui().get_item(7, 0), in_bar);
  EXPECT_EQ(ui().get_item(8, 0), in_modal);
  // Item 7 was already found in the bar. Once a registered container also holds a 7 that one must
  // win, so the earlier result may not be remembered in a way that bypasses the registered
  // containers.
  auto* in_c = new probe_item("in c", 7);
  c->add_item(in_c);
  EXPECT_EQ(ui().get_item(7, 0), in_c);
}

// Unlike get_item, this lookup collects matches from several places, and the bar and the popup
// come before the registered containers. The labels record that order.
TEST_F(interface_lookup, items_by_id_come_from_bars_modals_popup_then_registered) {
  auto* c = registered("c", 1);
  c->add_item(new probe_item("registered", 7));
  auto* bar = new probe_container("bar", 2, type_status_bar);
  bar->add_item(new probe_item("bottom", 7));
  ui().set_bottom_bar(bar);
  probe_container popup("popup", 3);
  popup.add_item(new probe_item("popup", 7, type_button));
  ui().set_popup(&popup);
  std::vector<std::string> labels;
  for (item* it : ui().get_items_by_id(7, 0)) labels.push_back(it->get_label());
  EXPECT_EQ(labels, (std::vector<std::string>{"bottom", "popup", "registered"}));
  {
    // The filter drops (and reports) the two items of another type.
    type_report_clock clock;
    clock.let_next_mismatch_report();
    oxel::test::log_capture log;
    oxel::test::expect_assertions expected_assertions;
    // Only the popup's item is a button, so one of three remains. The other two both mismatch, but
    // the time limit merges them into a single report.
    EXPECT_EQ(ui().get_items_by_id(7, type_button).size(), 1u);
    EXPECT_EQ(log.count(ERROR, "Unexpected UI item type for item '7'"), 1) << "reported once per five seconds";
  }
  // The popup is on the stack, so the interface lets go of it before it goes out of scope.
  ui().set_popup(nullptr);
}

// Both the numeric id and the string id have to match: 7 with "none" gives null rather than the
// first 7. The last check shows that a container can itself be the match, not just its items.
TEST_F(interface_lookup, string_ids_pick_among_equal_ids) {
  auto* c = registered("c", 1);
  auto* left = new probe_item("l", 7);
  left->set_string_id("left");
  auto* right = new probe_item("r", 7);
  right->set_string_id("right");
  c->add_item(left);
  c->add_item(right);
  EXPECT_EQ(ui().get_item_by_string_id(7, "right", 0), right);
  EXPECT_EQ(ui().get_item_by_string_id(7, "left", 0), left);
  EXPECT_EQ(ui().get_item_by_string_id(7, "none", 0), nullptr);
  c->set_string_id("panel");
  EXPECT_EQ(ui().get_item_by_string_id(1, "panel", 0), c);
}

// With equal ids the earliest registered container is named, even though b is in front of a. This
// differs from get_item_in_container, where the last container of an id answers. An id held
// nowhere gives -1.
TEST_F(interface_lookup, the_owning_container_is_the_first_registered_holder) {
  auto* a = registered("a", 10);
  auto* b = registered("b", 20);
  a->add_item(new probe_item("x", 5));
  b->add_item(new probe_item("y", 5));
  EXPECT_EQ(ui().find_owning_container_id(5), 10);
  EXPECT_EQ(ui().find_owning_container_id(6), -1);
}

TEST_F(interface_focus, focus_moves_with_lost_before_gained) {
  probe_item a("a", 1);
  probe_item b("b", 2);
  // The probes log their own callbacks, so a shows one gain followed by one loss and b a single
  // gain. Setting the current focus item again must return early, or b would log a second gain.
  ui().set_focus_item(&a);
  ui().set_focus_item(&b);
  EXPECT_EQ(a.calls, (std::vector<std::string>{"gained", "lost"}));
  EXPECT_EQ(b.calls, (std::vector<std::string>{"gained"}));
  ui().set_focus_item(&b);
  EXPECT_EQ(b.calls.size(), 1u) << "the focus item again changes nothing";
  EXPECT_TRUE(b.is_focused());
  EXPECT_FALSE(a.is_focused());
  // The items are on the stack, so the focus is dropped while they still exist.
  ui().set_focus_item(nullptr);
}

// While dimmed, a null focus is ignored and the current item stays. Focusing an unknown id ends in
// the same null request, so it is refused too; once dimming is off the same call clears the focus,
// which also releases the stack item.
TEST_F(interface_focus, clearing_the_focus_is_refused_while_dimmed) {
  probe_item a("a", 1);
  ui().set_focus_item(&a);
  detail::interface_state::dimming(ui()) = true;
  ui().set_focus_item(nullptr);
  EXPECT_EQ(ui().get_focus_item(), &a);
  ui().set_focus_by_id(404);
  EXPECT_EQ(ui().get_focus_item(), &a) << "an id that finds nothing clears nothing either";
  detail::interface_state::dimming(ui()) = false;
  ui().set_focus_by_id(404);
  EXPECT_EQ(ui().get_focus_item(), nullptr);
}

TEST_F(interface_focus, focus_by_id_finds_the_item) {
  auto* c = registered("c", 1);
  auto* leaf = new probe_item("leaf", 2);
  c->add_item(leaf);
  ui().set_focus_by_id(2);
  EXPECT_EQ(ui().get_focus_item(), leaf);
}

TEST_F(interface_focus, bringing_to_front_moves_shows_and_focuses) {
  auto* a = registered("a", 1);
  auto* b = registered("b", 2);
  auto* c = registered("c", 3);
  // Hidden first, to prove that bringing to the front also shows the container. The order changes
  // from a, b, c to b, c, a, with a taking the focus.
  a->hide();
  ui().set_foreground_container(a);
  EXPECT_EQ(ui().get_top_containers(), (std::vector<container*>{b, c, a}));
  EXPECT_TRUE(a->is_visible());
  EXPECT_EQ(ui().get_focus_item(), a);
  probe_container stranger("s", 4);
  // A container that was never registered changes nothing, as the top stays a. A null one is also
  // refused, but is logged as an error.
  ui().set_foreground_container(&stranger);
  EXPECT_EQ(ui().get_top_container(), a);
  oxel::test::log_capture log;
  {
    oxel::test::expect_assertions expected_assertions;
    ui().set_foreground_container(nullptr);
  }
  EXPECT_EQ(log.count(ERROR, "oglui_interface::set_foreground_container : invalid top container"), 1);
}

// A window the program brings up by itself comes to the front and keeps the
// focus where it is; brought up under the pointer, it lets the pointer through
// to the window below until the pointer has left it.
TEST_F(interface_focus, a_window_brought_up_takes_neither_the_focus_nor_the_pointer_it_came_under) {
  auto* left = registered("left", 1);
  auto* right = registered("right", 2);
  auto* logs = registered("logs", 3);
  // With these sizes and positions left covers x 0 to 200, right 300 to 500 and logs 100 to 300. A
  // pointer at x 150 or 180 is thus over both left and logs, one at 50 over left alone, and one at
  // 400 over right alone.
  for (container* c : {left, right, logs}) c->set_size(200, 100);
  left->set_position(0, 100);
  right->set_position(300, 100);
  logs->set_position(100, 120);
  auto* leaf = new probe_item("leaf", 4);
  right->add_item(leaf);
  logs->hide();
  ui().set_focus_item(leaf);

  ui().on_mouse_move(400, 150);  // over "right" only
  ui().bring_up(*logs);
  EXPECT_TRUE(logs->is_visible());
  EXPECT_EQ(ui().get_top_container(), logs);
  EXPECT_EQ(ui().get_focus_item(), leaf) << "the gesture in progress keeps its target";
  EXPECT_EQ(ui().get_passed_through(), nullptr);

  logs->hide();
  // The pointer is placed while logs is hidden, because bring_up looks at where the pointer rests
  // at that moment to decide whether the window lets it through.
  ui().on_mouse_move(150, 150);  // over "left", where the window comes up
  ui().bring_up(*logs);
  EXPECT_EQ(ui().get_top_container(), logs);
  EXPECT_EQ(ui().find_item_at_pointer(item_query(), false), left) << "the pointer goes through";
  // One pixel away from where the pointer was, still within both windows. The press is passed to
  // left, which takes the focus and comes in front of logs.
  ui().on_mouse_button(151, 151, 0, 0);
  EXPECT_EQ(ui().get_focus_item(), left) << "a press where the pointer rests reaches the window below";
  ui().on_mouse_button(151, 151, 0, 1);
  EXPECT_EQ(ui().get_top_container(), left) << "which its press raised";

  // Right is put in front and logs hidden again, so the next bring_up starts afresh with the
  // pointer still over left and the place where logs appears.
  ui().set_foreground_container(right);
  logs->hide();
  ui().bring_up(*logs);
  ui().on_mouse_move(180, 150);
  EXPECT_EQ(ui().find_item_at_pointer(item_query(), false), left) << "moving over it still goes through";
  // At x 50 the pointer is outside logs, whose left edge is at 100. Leaving ends the pass-through,
  // so coming back to 180 hits logs as the frontmost window.
  ui().on_mouse_move(50, 150);   // off the window, still over "left"
  ui().on_mouse_move(180, 150);  // and back
  EXPECT_EQ(ui().find_item_at_pointer(item_query(), false), logs) << "back over it, the pointer is the window's";

  probe_container stranger("s", 5);
  ui().bring_up(stranger);
  EXPECT_EQ(ui().get_top_containers().size(), 3u) << "an unregistered container is left alone";
}

TEST_F(interface_focus, a_new_popup_hides_the_old_one_and_takes_the_focus) {
  probe_container first("first", 1);
  probe_container second("second", 2);
  ui().set_popup(&first);
  EXPECT_EQ(ui().get_popup(), &first);
  EXPECT_EQ(ui().get_focus_item(), &first);
  // There is one popup at a time: opening the second hides the first and moves the focus. Passing
  // null hides the current one without a successor.
  ui().set_popup(&second);
  EXPECT_FALSE(first.is_visible());
  EXPECT_TRUE(second.is_visible());
  EXPECT_EQ(ui().get_focus_item(), &second);
  ui().set_popup(nullptr);
  EXPECT_FALSE(second.is_visible());
  EXPECT_EQ(ui().get_popup(), nullptr);
  ui().set_focus_item(nullptr);
}

// A refused drag reports false and must not overwrite the data of the running one, so the source
// id stays 1.
TEST_F(interface_focus, a_second_drag_leaves_the_first_in_place) {
  drag_data first;
  first.source_id = 1;
  drag_data second;
  second.source_id = 2;
  EXPECT_TRUE(ui().start_drag(first));
  EXPECT_FALSE(ui().start_drag(second));
  EXPECT_EQ(ui().get_drag().source_id, 1);
  EXPECT_TRUE(ui().is_dragging());
}

// A character climbs from the focus item through its parents until one accepts it. For 'a', leaf
// records and declines, then inner accepts. For 'b' nobody accepts, so the result is false, yet
// leaf has now seen two.
TEST_F(interface_focus, characters_go_to_the_focus_item_and_then_its_parents) {
  auto* c = registered("c", 1);
  auto* inner = new probe_container("inner", 2);
  auto* leaf = new probe_item("leaf", 3);
  c->add_item(inner);
  inner->add_item(leaf);
  inner->takes_chars = true;
  ui().set_focus_item(leaf);
  EXPECT_TRUE(ui().on_char('a'));
  EXPECT_EQ(leaf->chars.size(), 1u);
  EXPECT_EQ(inner->chars.size(), 1u);
  inner->takes_chars = false;
  EXPECT_FALSE(ui().on_char('b'));
  detail::interface_state::dragging(ui()) = true;
  EXPECT_FALSE(ui().on_char('c'));
  EXPECT_EQ(leaf->chars.size(), 2u) << "no character reaches an item during a drag";
}

TEST_F(interface_modal, pushing_focuses_closes_the_popup_and_stacks) {
  probe_container popup("popup", 1);
  ui().set_popup(&popup);
  // Menu tracking is switched on by hand to show that a modal box ends it together with the popup.
  // Later boxes are added at the end and take the focus, and a null box is ignored even when
  // centring is asked for.
  detail::interface_state::menu_tracking(ui()) = true;
  auto* first = new probe_container("first", 2);
  auto* second = new probe_container("second", 3);
  ui().push_modal_container(first, false);
  ui().push_modal_container(second, false);
  EXPECT_EQ(ui().get_modal_containers(), (std::vector<container*>{first, second}));
  EXPECT_EQ(ui().get_focus_item(), second);
  EXPECT_EQ(ui().get_popup(), nullptr);
  EXPECT_FALSE(popup.is_visible());
  EXPECT_FALSE(detail::interface_state::menu_tracking(ui()));
  EXPECT_FALSE(ui().is_dimming());
  ui().push_modal_container(nullptr, true);
  EXPECT_EQ(ui().get_modal_containers().size(), 2u);
}

TEST_F(interface_modal, centring_uses_the_default_position) {
  ui().set_surface_size(800, 600);
  auto* box = new probe_container("box", 1);
  box->set_size(200, 100);
  ui().push_modal_container(box, true);
  // The middle of the surface minus half the box: 400 - 100 = 300 and 300 - 50 = 250.
  EXPECT_EQ(box->get_position(), vector2i(300, 250));
}

TEST_F(interface_modal, a_box_centred_before_the_surface_has_a_size_is_centred_when_it_comes) {
  // Without a surface the middle is (0, 0), so the box lands at (-100, -50) and its centring stays
  // pending. It is settled by the first surface with both a width and a height, and after that
  // resizes no longer touch the box.
  ui().set_surface_size(0, 0);
  auto* box = new probe_container("box", 1);
  box->set_size(200, 100);
  auto* placed = new probe_container("placed", 2);
  placed->set_size(200, 100);
  placed->set_position(10, 20);
  ui().push_modal_container(box, true);
  ui().push_modal_container(placed, false);
  ui().set_surface_size(800, 0);
  EXPECT_EQ(box->get_position(), vector2i(-100, -50)) << "a surface without a height has no middle yet";
  ui().set_surface_size(800, 600);
  EXPECT_EQ(box->get_position(), vector2i(300, 250));
  EXPECT_EQ(placed->get_position(), vector2i(10, 20)) << "a box not asked to be centred stays where it was put";
  // Once placed, the box stays where the user drags it.
  box->set_position(5, 5);
  ui().set_surface_size(1024, 768);
  EXPECT_EQ(box->get_position(), vector2i(5, 5));
}

TEST_F(interface_modal, a_modal_pushed_while_the_interface_is_hidden_fades_in_from_zero) {
  detail::interface_state::ui_visible(ui()) = false;
  auto* box = new probe_container("box", 1);
  ui().push_modal_container(box, false);
  EXPECT_FLOAT_EQ(box->get_fade_alpha(), 0.0f);
}

// Only the expected x is stored, since the expected y is half the height in each case.
struct default_position_case {
  int width, height, expected_x;
};

class interface_default_position : public oglui_fixture,
                                   public ::testing::WithParamInterface<default_position_case> {};

TEST_P(interface_default_position, two_screen_surfaces_centre_on_the_left_half) {
  ui().set_surface_size(GetParam().width, GetParam().height);
  EXPECT_EQ(ui().get_default_position(), vector2i(GetParam().expected_x, GetParam().height / 2));
}

// Very wide surfaces are taken as two screens side by side, giving a quarter of the width: 3840 /
// 1080 is about 3.6 and yields 960, and 2880 / 1080 is about 2.7 and yields 720. At 1920 / 1080,
// about 1.8, it is half the width. The last case has height 0 and must still give half the width,
// with no division by zero.
INSTANTIATE_TEST_SUITE_P(ratios, interface_default_position,
                         ::testing::Values(default_position_case{3840, 1080, 960},
                                           default_position_case{1920, 1080, 960},
                                           default_position_case{3200, 1000, 800},
                                           default_position_case{2880, 1080, 720},
                                           default_position_case{1280, 1024, 640},
                                           default_position_case{100, 0, 50}));

TEST_F(interface_view, zoom_and_pan_round_trip_through_the_window) {
  ui().set_surface_size(800, 600);
  detail::interface_state::zoom(ui()) = 2.0f;
  detail::interface_state::pan(ui()) = vector2i(10, -20);
  const vector2i window(500, 100);
  // Zoom works around the middle of the surface and pan is then subtracted. For x, (500 - 400) / 2
  // + 400 - 10 = 440; for y, (100 - 300) / 2 + 300 + 20 = 220. The way back gives 500 and 100 plus
  // the extra pixel, which is absent at zoom 1, where the round trip is exact even with a pan.
  const vector2i toolkit = ui().screen_to_ui(window);
  EXPECT_EQ(toolkit, vector2i(440, 220));
  const vector2i back = ui().to_window_position(toolkit);
  EXPECT_EQ(back, vector2i(501, 101)) << "one pixel added while zoomed";
  detail::interface_state::zoom(ui()) = 1.0f;
  EXPECT_EQ(ui().to_window_position(ui().screen_to_ui(window)), window);
}

TEST_F(interface_view, unzoomed_points_ignore_zoom_and_pan) {
  ui().set_surface_size(800, 600);
  detail::interface_state::zoom(ui()) = 3.0f;
  detail::interface_state::pan(ui()) = vector2i(50, 50);
  EXPECT_EQ(ui().screen_to_unzoomed(vector2i(123, 45)), vector2i(123, 45));
  EXPECT_EQ(ui().to_unzoomed_window_position(vector2i(123, 45)), vector2i(123, 45));
}

// The system zoom divides from the top left corner instead of the middle, so (0, 0) stays put and
// (800, 600) becomes (400, 300). It applies to unzoomed points too, unlike the ordinary zoom.
TEST_F(interface_view, the_system_zoom_keeps_the_origin_at_the_top_left) {
  ui().set_surface_size(800, 600);
  ui().set_system_zoom(0.5f);
  EXPECT_FLOAT_EQ(ui().get_system_zoom(), 1.0f) << "never below 1";
  ui().set_system_zoom(2.0f);
  EXPECT_EQ(ui().screen_to_unzoomed(vector2i(0, 0)), vector2i(0, 0));
  EXPECT_EQ(ui().screen_to_unzoomed(vector2i(800, 600)), vector2i(400, 300));
  EXPECT_EQ(ui().screen_to_ui(vector2i(800, 600)), vector2i(400, 300));
}

TEST_F(interface_view, fitting_places_the_container_over_the_largest_output) {
  ui().set_surface_size(3000, 1200);
  ui().add_screen({0, 0, 1000, 800});
  ui().add_screen({1000, 0, 2000, 1200});
  auto* bar = new probe_container("menu", 9, type_menu_bar);
  bar->set_size(100, 20);
  ui().set_top_bar(bar);
  auto* c = registered("c", 1);
  c->set_fit_button(true);
  c->set_auto_size(true);
  // A step of 0 picks the output with the largest area, here 2000 x 1200 starting at x 1000. The
  // top bar takes 20 from its upper edge, leaving y 20 and a height of 1200 - 20 = 1180.
  ui().fit_container(c, 0);
  EXPECT_EQ(c->get_position(), vector2i(1000, 20));
  EXPECT_EQ(c->get_size(), vector2i(2000, 1180));
  EXPECT_TRUE(c->is_auto_size()) << "the automatic-size setting is put back";
}

// The fit button maximises a window and, pressed again while the window is
// still where it put it, puts it back; one moved meanwhile is fitted again.
TEST_F(interface_view, fitting_again_puts_the_container_back_unless_it_moved) {
  ui().set_surface_size(1000, 800);
  ui().add_screen({0, 0, 1000, 800});
  auto* c = registered("c", 1);
  c->set_fit_button(true);
  c->set_size(300, 200);
  c->set_position(40, 50);
  ui().fit_container(c, 0);
  ASSERT_EQ(c->get_size(), vector2i(1000, 800));
  // The second call finds the window exactly where the first put it and restores the saved
  // position and size. After the third call it is moved to (10, 10), so the fourth no longer
  // counts as a repeat and maximises again.
  ui().fit_container(c, 0);
  EXPECT_EQ(c->get_position(), vector2i(40, 50));
  EXPECT_EQ(c->get_size(), vector2i(300, 200));
  ui().fit_container(c, 0);
  c->set_position(10, 10);
  ui().fit_container(c, 0);
  EXPECT_EQ(c->get_size(), vector2i(1000, 800)) << "moved after the fit: fitted again";
  EXPECT_EQ(c->get_position(), vector2i(0, 0));
}

TEST_F(interface_view, fitting_steps_between_outputs_and_stops_at_the_ends) {
  ui().set_surface_size(2000, 800);
  ui().add_screen({0, 0, 1000, 800});
  ui().add_screen({1000, 0, 1000, 800});
  auto* c = registered("c", 1);
  c->set_fit_button(true);
  c->set_size(100, 100);
  c->set_position(1400, 300);
  // The window starts at x 1400, on the second output. Stepping right finds no further output and
  // leaves it where it is, with no wrap to the first; stepping left fills the first output.
  ui().fit_container(c, +1);
  EXPECT_EQ(c->get_position(), vector2i(1400, 300)) << "already on the last output";
  ui().fit_container(c, -1);
  EXPECT_EQ(c->get_position(), vector2i(0, 0));
  EXPECT_EQ(c->get_size(), vector2i(1000, 800));
}

TEST_F(interface_view, fitting_needs_the_fit_button_and_outputs) {
  ui().set_surface_size(1000, 800);
  auto* c = registered("c", 1);
  c->set_position(5, 6);
  c->set_fit_button(true);
  // The two conditions are tried one at a time: first a fit button without outputs, then an output
  // without the fit button. Either one missing leaves the container unmoved.
  ui().fit_container(c, 0);
  EXPECT_EQ(c->get_position(), vector2i(5, 6)) << "no outputs";
  ui().add_screen({0, 0, 1000, 800});
  c->set_fit_button(false);
  ui().fit_container(c, 0);
  EXPECT_EQ(c->get_position(), vector2i(5, 6)) << "no fit button";
  ui().clear_screens();
  EXPECT_TRUE(ui().get_screens().empty());
}

TEST_F(interface_view, gathering_brings_every_container_back_inside) {
  ui().set_surface_size(800, 600);
  auto* bar = new probe_container("menu", 9, type_menu_bar);
  bar->set_size(100, 20);
  ui().set_top_bar(bar);
  auto* left = registered("left", 1);
  left->set_size(100, 100);
  left->set_position(-50, 5);
  auto* right = registered("right", 2);
  right->set_size(100, 100);
  right->set_position(750, 550);
  // Left is clamped to the left edge and to the underside of the 20-pixel bar. Right would reach
  // 850 and 650, so it goes back to 800 - 100 = 700 and 600 - 100 = 500.
  ui().gather_containers();
  EXPECT_EQ(left->get_position(), vector2i(0, 20));
  EXPECT_EQ(right->get_position(), vector2i(700, 500));
}

// A window opens inside the surface, between the menu bar and the status
// bar: when it is shown, and for every shown one when the surface changes
// size; one the user moved off while shown stays where it was put.
TEST_F(interface_view, a_shown_window_is_kept_inside_the_surface_between_the_bars) {
  ui().set_surface_size(800, 600);
  auto* bar = new probe_container("menu", 9, type_menu_bar);
  bar->set_size(100, 20);
  ui().set_top_bar(bar);
  auto* status = new probe_container("status", 10, type_widget);
  status->set_size(100, 30);
  ui().set_bottom_bar(status);
  auto* wide = registered("wide", 1);
  wide->set_size(300, 200);
  wide->set_position(700, 500);
  auto* hidden = registered("hidden", 2);
  hidden->set_size(100, 100);
  hidden->set_position(-40, 0);
  hidden->hide();
  // The room lies between y 20 and y 570, because the bars are 20 and 30 high. Wide therefore ends
  // at 800 - 300 = 500 and 570 - 200 = 370.
  ui().keep_shown_containers_on_surface();
  EXPECT_EQ(wide->get_position(), vector2i(500, 370)) << "shown: right edge and status bar";
  EXPECT_EQ(hidden->get_position(), vector2i(-40, 0)) << "a hidden window is not moved";

  wide->set_position(650, 10);
  ui().keep_shown_containers_on_surface();
  EXPECT_EQ(wide->get_position(), vector2i(650, 10)) << "moved off by the user while shown";
  hidden->show();
  ui().keep_shown_containers_on_surface();
  EXPECT_EQ(hidden->get_position(), vector2i(0, 20)) << "shown again: left edge and menu bar";
  wide->hide();
  // This call, made while wide is hidden, lets the interface notice the hiding. Only then does the
  // next show count as a new appearance and pull the window back from (650, 10).
  ui().keep_shown_containers_on_surface();
  wide->show();
  ui().keep_shown_containers_on_surface();
  EXPECT_EQ(wide->get_position(), vector2i(500, 20));
  // Its content grows it past the edge while shown: moved back inside.
  wide->set_size(400, 200);
  // A change of size is also a reason to move a shown window: 500 + 400 would end at 900, so x
  // becomes 400.
  ui().keep_shown_containers_on_surface();
  EXPECT_EQ(wide->get_position(), vector2i(400, 20));

  // A smaller surface: a window larger than the room between the bars takes
  // that room (and scrolls), and its owner hears of its new size.
  auto* big = registered("big", 3);
  big->set_size(700, 500);
  ui().keep_shown_containers_on_surface();
  std::vector<std::pair<int, vector2i>> resized;
  // Installed after big has had its first placement, so the list holds just the resize events that
  // follow from the smaller surface. Other event types are accepted and ignored.
  ui().set_event_callback([&](event& e) {
    if (e.event_type == event_type::resize)
      resized.emplace_back(e.id, vector2i(static_cast<int>(e.a_data), static_cast<int>(e.b_data)));
    return true;
  });
  ui().set_surface_size(640, 400);
  // The room is now 640 wide and 400 - 20 - 30 = 350 high. Big exceeds it both ways and is shrunk,
  // giving one event. Wide still fits, so it only moves to 640 - 400 = 240 and sends none.
  ui().keep_shown_containers_on_surface();
  EXPECT_EQ(big->get_size(), vector2i(640, 350));
  EXPECT_EQ(big->get_position(), vector2i(0, 20));
  EXPECT_EQ(resized, (std::vector<std::pair<int, vector2i>>{{3, vector2i(640, 350)}}));
  EXPECT_EQ(wide->get_position(), vector2i(240, 20));
}

// The mask is a set of bits for the key phases in which the binding fires; the two modifier flags
// after ctrl stay false.
key_shortcut binding(int key, bool ctrl, std::uint32_t mask, int target, const std::string& action) {
  return key_shortcut(action, "Global", key, ctrl, false, false, target,
                      bit_field<std::uint32_t>(mask), false);
}

std::vector<std::string> actions(const std::vector<key_shortcut>& list) {
  std::vector<std::string> names;
  for (const key_shortcut& s : list) names.push_back(s.action);
  return names;
}

// Bindings are equal when key and modifiers match and their masks share a bit; target and action
// do not count. Masks 6 and 2 share bit 2, so "save" is dropped and its successor is appended
// after "open". Masks 8 and 2 share none, and a missing ctrl makes another binding, so both of
// those are added.
TEST_F(interface_shortcuts, an_equal_binding_replaces_the_old_one_at_the_end) {
  ui().add_global_key_shortcut(binding('S', true, 6, 1, "save"));
  ui().add_global_key_shortcut(binding('O', true, 2, 2, "open"));
  ui().add_global_key_shortcut(binding('S', true, 2, 3, "save again"));
  EXPECT_EQ(actions(ui().get_global_key_shortcuts()), (std::vector<std::string>{"open", "save again"}));
  ui().add_global_key_shortcut(binding('S', true, 8, 4, "on release"));
  EXPECT_EQ(ui().get_global_key_shortcuts().size(), 3u) << "phases that do not overlap live side by side";
  ui().add_global_key_shortcut(binding('S', false, 2, 5, "plain"));
  EXPECT_EQ(ui().get_global_key_shortcuts().size(), 4u);
}

TEST_F(interface_shortcuts, item_bindings_are_kept_per_item_and_listed_by_target) {
  ui().add_key_shortcut(30, binding('D', false, 2, 7, "delete"));
  ui().add_key_shortcut(30, binding('D', false, 6, 7, "delete twice"));
  ui().add_key_shortcut(10, binding('X', false, 2, 7, "cut"));
  ui().add_global_key_shortcut(binding('Q', true, 2, 7, "quit"));
  ui().add_global_key_shortcut(binding('W', true, 2, 8, "other"));
  EXPECT_EQ(ui().get_item_key_shortcuts()[30].size(), 1u);
  // Global bindings come first, then those of items in order of item id, so 10 precedes 30
  // although it was added later. "other" has target 8 and is left out, and "delete" was already
  // replaced by the overlapping binding on the same item.
  EXPECT_EQ(actions(ui().get_key_shortcuts(7)), (std::vector<std::string>{"quit", "cut", "delete twice"}));
}

}  // namespace
}  // namespace oxel::oglui

namespace oxel::oglui {
namespace {

using interface_skin = test::oglui_fixture;

// Loading from a folder without pictures still succeeds in recording the folder, so the path and
// the texture count are checked separately.
TEST_F(interface_skin, the_interface_loads_its_skin_from_a_folder) {
  oxel::test::temp_folder folder;
  test::ui().load_skin(folder.path());
  EXPECT_EQ(test::ui().get_skin().get_folder(), folder.path());
  EXPECT_EQ(test::ui().get_skin().get_texture_count(), 0) << "an empty folder gives no pictures";
}

}  // namespace
}  // namespace oxel::oglui
