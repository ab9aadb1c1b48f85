/*
 * Drives undo_manager through small documents that register themselves on construction and record
 * each edit as an action holding the text it replaced. An undo asks the owner for an inverse from
 * its current text, lets it apply the stored text, and puts the inverse on the redo stack; a redo
 * does the same the other way. The tests check the two stacks, the running size estimate and its
 * limit, the order of registered objects, and the panel lines built from the stacks. The manager
 * is one shared instance, so it is destroyed around each test.
 */
#include "oxel/undo_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/oxel/root/undo_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel {
namespace {

using test::text_document;
using test::undo;

// Every test starts with a fresh manager and leaves none behind.
class undo_manager_test : public ::testing::Test {
 protected:
  // The old instance has to go before the body creates its documents, since they register with
  // whichever manager exists then. Documents local to a test are destroyed before TearDown runs,
  // while that manager is still there to take them off its list.
  void SetUp() override { singleton<undo_manager>::destroy_instance(); }
  void TearDown() override { singleton<undo_manager>::destroy_instance(); }
};

// An action whose estimate is exactly `bytes` (at least the cost of an empty value).
std::unique_ptr<undo_action> action_of_size(undoable_object* owner, std::int64_t bytes) {
  auto action = std::make_unique<undo_action>(owner, "big");
  // The parts are the name "big", a label that falls back to the name, the fixed part, and one
  // element costing 529 plus its one-letter tag. With a fixed part of 224 that makes 760, so a
  // request for 1000 bytes gives a text of 240 characters. A request below 760 would give a
  // negative length, which becomes a huge size_t.
  const std::int64_t overhead = 3 + 3 + undo_action::fixed_estimate + 529 + 1;
  action->set_undo_data(xml_stream::make_shared_element("t", std::string(bytes - overhead, 'x')));
  return action;
}

// Without a label the name stands in and is counted twice: "edit" gives 4 + 4 + 224 = 232. With a
// label both texts count, here 24 and 10 characters, and the undo and redo trees add their own
// estimates.
TEST(undo_action, estimate_counts_texts_fixed_part_and_both_trees) {
  undo_action bare(nullptr, "edit");
  EXPECT_EQ(bare.get_label(), "edit");
  EXPECT_EQ(bare.estimate_size(), 4 + 4 + 224);

  undo_action labelled(nullptr, "modify_containers_action", "Move clips");
  EXPECT_EQ(labelled.get_label(), "Move clips");
  auto tree = xml_stream::create("state");
  tree->add_child(xml_stream::make_shared_element("x", "12"));
  labelled.set_undo_data(tree);
  labelled.set_redo_data(xml_stream::make_shared_element("y", "abc"));
  EXPECT_EQ(labelled.get_undo_data(), tree);  // shared, not copied
  EXPECT_EQ(labelled.estimate_size(),
            24 + 10 + 224 + tree->estimate_size() + (529 + 1 + 3));
}

// The three edits store "", "a" and "b". Undoing the last one applies "b" and keeps "c" in the
// inverse, so the inverse must be made before the action is applied; made afterwards, it would
// hold "b" and the redo would bring back nothing.
TEST_F(undo_manager_test, undo_and_redo_walk_the_edits_back_and_forth) {
  text_document doc("Timeline");
  doc.edit("a");
  doc.edit("b");
  doc.edit("c");
  ASSERT_EQ(undo()->get_undo_count(), 3u);

  undo()->undo();
  EXPECT_EQ(doc.text(), "b");
  undo()->undo();
  EXPECT_EQ(doc.text(), "a");
  EXPECT_EQ(undo()->get_undo_count(), 1u);
  EXPECT_EQ(undo()->get_redo_count(), 2u);
  // The edit to c was undone first and the edit to b second, so the inverse of b is on top. It can
  // be recognised because make_inverse_action copies the label.
  EXPECT_EQ(undo()->get_last_redo_action()->get_label(), "edit b");

  undo()->redo();
  EXPECT_EQ(doc.text(), "b");
  // A redo goes through apply_redo, which an owner can override separately from apply_action; the
  // two undos before it left this counter at 0.
  EXPECT_EQ(doc.redone, 1);
  undo()->redo();
  EXPECT_EQ(doc.text(), "c");
  EXPECT_EQ(undo()->get_undo_count(), 3u);
  EXPECT_EQ(undo()->get_redo_count(), 0u);
  EXPECT_FALSE(undo()->is_processing());
}

// After the undo the text is "a" and one redo is waiting. Editing to "c" drops it, so the redo
// that follows finds an empty stack and the text stays "c"; the last undo returns to the "a"
// stored by that edit.
TEST_F(undo_manager_test, any_push_empties_the_redo_stack) {
  text_document doc("Timeline");
  doc.edit("a");
  doc.edit("b");
  undo()->undo();
  ASSERT_EQ(undo()->get_redo_count(), 1u);
  doc.edit("c");
  EXPECT_EQ(undo()->get_redo_count(), 0u);
  undo()->redo();
  EXPECT_EQ(doc.text(), "c");
  undo()->undo();
  EXPECT_EQ(doc.text(), "a");
}

// The sum follows the undo stack alone, so an action that moves to the redo stack no longer
// counts. The three actions cost 875, 975 and 1075, for example 11 + 7 + 224 + 529 + 4 + 100 for
// the first, which makes 2925, and 1850 after one undo.
TEST_F(undo_manager_test, estimated_size_is_the_sum_of_the_actions_on_the_undo_stack) {
  text_document doc("Timeline");
  std::int64_t expected = 0;
  for (int i = 0; i < 3; ++i) {
    auto action = std::make_unique<undo_action>(&doc, "edit_action", "label " + std::to_string(i));
    action->set_undo_data(xml_stream::make_shared_element("text", std::string(100 * (i + 1), 'x')));
    expected += action->estimate_size();
    undo()->push_action(std::move(action));
  }
  EXPECT_EQ(undo()->get_estimated_size(), expected);

  // Read before the undo, which takes this action off the stack.
  const std::int64_t top = undo()->get_last_undo_action()->estimate_size();
  undo()->undo();
  EXPECT_EQ(undo()->get_estimated_size(), expected - top);
  undo()->redo();
  // The redo pushed the inverse of the inverse: the text saved at that moment.
  EXPECT_EQ(undo()->get_estimated_size(), expected - top + undo()->get_last_undo_action()->estimate_size());
  undo()->clear();
  EXPECT_EQ(undo()->get_estimated_size(), 0);
  EXPECT_EQ(undo()->get_undo_count() + undo()->get_redo_count(), 0u);
}

// Actions are dropped from the old end only while the sum is above the limit. Two halves add up to
// the limit and both stay; the small edit pushes the sum over it, and dropping the first half is
// enough.
TEST_F(undo_manager_test, oldest_actions_leave_when_the_stack_exceeds_fifty_mebibytes) {
  text_document doc("Timeline");
  const std::int64_t half = undo_manager::default_max_size / 2;
  undo()->push_action(action_of_size(&doc, half));
  undo()->push_action(action_of_size(&doc, half));
  // Exactly at the limit is not over it.
  EXPECT_EQ(undo()->get_undo_count(), 2u);
  EXPECT_EQ(undo()->get_estimated_size(), undo_manager::default_max_size);

  doc.edit("small");
  EXPECT_EQ(undo()->get_undo_count(), 2u);
  EXPECT_EQ(undo()->get_estimated_size(), half + undo()->get_last_undo_action()->estimate_size());
}

// The newest action is kept even when it exceeds the limit by itself, so the latest edit can still
// be undone. Pushing it drops "a", and pushing "b" then drops the big one, because it is no longer
// the newest.
TEST_F(undo_manager_test, one_action_over_the_limit_stays_alone_until_the_next_push) {
  text_document doc("Timeline");
  doc.edit("a");
  undo()->push_action(action_of_size(&doc, undo_manager::default_max_size + 1));
  EXPECT_EQ(undo()->get_undo_count(), 1u);
  EXPECT_EQ(undo()->get_last_undo_action()->get_name(), "big");
  EXPECT_EQ(undo()->get_estimated_size(), undo_manager::default_max_size + 1);

  doc.edit("b");
  EXPECT_EQ(undo()->get_undo_count(), 1u);
  EXPECT_EQ(undo()->get_last_undo_action()->get_label(), "edit b");
  EXPECT_EQ(undo()->get_estimated_size(), undo()->get_last_undo_action()->estimate_size());
}

// Records an edit from inside its own apply, as a careless owner would.
class pushing_document : public text_document {
 public:
  using text_document::text_document;
  // edit() changes the text before it pushes, and a refused push does not undo that change. The
  // second apply puts the right text back, so the test can still compare it.
  void apply_action(const undo_action& action) override {
    text_document::apply_action(action);
    edit("pushed while applying");
    text_document::apply_action(action);
  }
};

// The undo and the redo each run the overridden apply_action once, since apply_redo calls it too,
// which gives the two reports counted below. A refused push must leave both stacks alone, or the
// redo would have nothing to work on.
TEST_F(undo_manager_test, pushes_made_while_undoing_or_redoing_are_refused) {
  pushing_document doc("Timeline");
  doc.edit("a");
  doc.edit("b");
  test::log_capture log;
  undo()->undo();
  EXPECT_EQ(doc.text(), "a");
  EXPECT_EQ(undo()->get_undo_count(), 1u);
  EXPECT_EQ(undo()->get_redo_count(), 1u);  // the refused push did not empty it
  undo()->redo();
  EXPECT_EQ(doc.text(), "b");
  EXPECT_EQ(undo()->get_undo_count(), 2u);
  EXPECT_EQ(log.count(ERROR, "Trying to push an action when processing an undo/redo."), 2);
  for (const auto& message : log.messages()) {
    if (message.level == ERROR) {
      EXPECT_NE(message.channel.find("undo_manager"), std::string::npos);
    }
  }

  doc.edit("c");  // outside an undo the same push is taken
  EXPECT_EQ(undo()->get_undo_count(), 3u);
}

// Editing and making the inverse work as in the base class; the exception comes when undo()
// applies the action, in the middle of processing.
class throwing_document : public text_document {
 public:
  using text_document::text_document;
  void apply_action(const undo_action&) override { throw std::runtime_error("broken state"); }
};

// The exception reaches the caller, and the processing state must end on that path as well. If it
// stayed set, the edit to "b" would be refused with an ERROR and would not be on top of the stack.
TEST_F(undo_manager_test, an_apply_that_throws_does_not_leave_pushes_refused) {
  throwing_document doc("Timeline");
  doc.edit("a");
  EXPECT_THROW(undo()->undo(), std::runtime_error);
  EXPECT_FALSE(undo()->is_processing());
  test::log_capture log;
  doc.edit("b");
  EXPECT_EQ(log.count(ERROR), 0);
  EXPECT_EQ(undo()->get_last_undo_action()->get_label(), "edit b");
}

// Being disabled does not block a push: the edit is reported once and lands on the stack. The null
// push comes while the manager is still disabled, so the unchanged ERROR count shows that null is
// dropped before that report.
TEST_F(undo_manager_test, push_while_disabled_is_reported_and_still_recorded) {
  text_document doc("Timeline");
  undo()->is_enable_ = false;
  test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  doc.edit("a");
  EXPECT_EQ(log.count(ERROR, "No action should be pushed when undo_manager is disabled."), 1);
  EXPECT_EQ(undo()->get_undo_count(), 1u);
  undo()->push_action(nullptr);  // nothing to report and nothing recorded
  EXPECT_EQ(log.count(ERROR), 1);
  EXPECT_EQ(undo()->get_undo_count(), 1u);
}

// The orphan on top has nobody to apply it, so undo() leaves the stack as it is. It does not skip
// to the edit below either, which is why the document's apply counter stays 0.
TEST_F(undo_manager_test, an_action_without_owner_is_neither_applied_nor_removed) {
  text_document doc("Timeline");
  doc.edit("a");
  undo()->push_action(std::make_unique<undo_action>(nullptr, "orphan"));
  undo()->undo();
  EXPECT_EQ(undo()->get_undo_count(), 2u);
  EXPECT_EQ(undo()->get_last_undo_action()->get_name(), "orphan");
  EXPECT_EQ(doc.applied, 0);
}

// Both documents are on the list before the explicit call, which therefore must not add a second
// "Timeline". Registration happens while the base class is constructed, before the name is set, so
// names have to be asked for at lookup. An unknown name gives null.
TEST_F(undo_manager_test, objects_register_once_and_are_found_by_name) {
  text_document timeline("Timeline");
  text_document color("Color Correction");
  undo()->register_object(&timeline);
  EXPECT_EQ(undo()->get_object_names(), (std::vector<std::string>{"Timeline", "Color Correction"}));
  EXPECT_EQ(undo()->get_object("Color Correction"), &color);
  EXPECT_EQ(undo()->get_object("Global"), nullptr);
  EXPECT_TRUE(color.is_undo_enabled());
}

// The list starts as Global, the old scene, Timeline, the next scene. The call moves the next
// scene directly before the old one, and since a lookup by name takes the first match, it finds
// the successor while both are registered.
TEST_F(undo_manager_test, a_successor_takes_the_place_of_the_object_it_replaces) {
  test::replaced_scene_editor objects;
  undo()->take_place_of(&objects.next_scene, objects.scene.get());
  EXPECT_EQ(undo()->get_object_names(), (std::vector<std::string>{"Global", "3D_Scene", "3D_Scene", "Timeline"}));
  EXPECT_EQ(undo()->get_object("3D_Scene"), &objects.next_scene) << "found before the one it replaces";
  objects.scene.reset();
  EXPECT_EQ(undo()->get_object_names(), (std::vector<std::string>{"Global", "3D_Scene", "Timeline"}));
  EXPECT_EQ(undo()->get_object("3D_Scene"), &objects.next_scene);
  // Already before the object named: nothing moves.
  undo()->take_place_of(&objects.next_scene, &objects.timeline);
  EXPECT_EQ(undo()->get_object_names(), (std::vector<std::string>{"Global", "3D_Scene", "Timeline"}));
}

// Each case breaks one condition of the call, and the order must stay as it was. The object named
// as its own predecessor is refused too, although it is registered.
TEST_F(undo_manager_test, taking_a_place_needs_two_registered_objects) {
  text_document global("Global");
  text_document scene("3D_Scene");
  text_document timeline("Timeline");
  text_document left("Cue_Editor");
  // The constructor registered it, so it has to be taken off the list to serve as the unregistered
  // object.
  undo()->unregister_object(&left);
  const std::vector<std::string> order{"Global", "3D_Scene", "Timeline"};
  const struct {
    const char* what;
    undoable_object* successor;
    const undoable_object* predecessor;
  } cases[] = {
      {"an unregistered successor", &left, &scene},
      {"an unregistered predecessor", &timeline, &left},
      {"no predecessor", &timeline, nullptr},
      {"no successor", nullptr, &scene},
      {"the object itself", &timeline, &timeline},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    undo()->take_place_of(c.successor, c.predecessor);
    EXPECT_EQ(undo()->get_object_names(), order);
  }
}

// The undo stack is a, x, b, y with two owners mixed, and undoing y moves its inverse to the redo
// stack. When the second document dies, x must leave from the middle of one stack and the inverse
// from the other, because their owner pointers would dangle. What remains is a and b in their old
// order.
TEST_F(undo_manager_test, a_destroyed_object_leaves_with_its_actions) {
  text_document kept("Timeline");
  kept.edit("a");
  {
    text_document gone("Cue_Editor");
    gone.edit("x");
    kept.edit("b");
    gone.edit("y");
    undo()->undo();  // y's inverse goes to the redo stack
    ASSERT_EQ(undo()->get_undo_count(), 3u);
    ASSERT_EQ(undo()->get_redo_count(), 1u);
  }
  EXPECT_EQ(undo()->get_object_names(), std::vector<std::string>{"Timeline"});
  EXPECT_EQ(undo()->get_undo_count(), 2u);
  EXPECT_EQ(undo()->get_redo_count(), 0u);
  undo()->undo();
  EXPECT_EQ(kept.text(), "a");
  undo()->undo();
  EXPECT_EQ(kept.text(), "");
  EXPECT_EQ(undo()->get_estimated_size(), 0);  // the dropped actions were taken off the sum
}

// The panel shows "No Action" first, then the undo stack from oldest to newest, then the redo
// stack from its top. With a, b, c and d recorded and two undone, b is the newest and c is the
// next redo. While the undo stack is empty, "No Action" itself has the newest colour.
TEST_F(undo_manager_test, panel_lists_the_stacks_with_their_colours) {
  using rgba = std::array<double, 4>;
  const rgba newest = {0, 0, 0.6, 1}, older = {0.4, 0.4, 0.4, 1}, redo = {0.2, 0.2, 0.2, 1};
  text_document doc("Timeline");
  undo()->update_oglui();  // no panel yet: nothing to build
  EXPECT_TRUE(undo()->get_panel_lines().empty());

  undo()->build_oglui(undo_manager::oglui_base_id_default);
  ASSERT_EQ(undo()->get_panel_lines().size(), 1u);
  EXPECT_EQ(undo()->get_panel_lines()[0].text, "No Action");
  EXPECT_EQ(undo()->get_panel_lines()[0].color, newest);

  doc.edit("a");
  doc.edit("b");
  doc.edit("c");
  doc.edit("d");
  undo()->undo();
  undo()->undo();
  // No update is called by hand here: the pushes and undos have refreshed the lines. The reference
  // is taken after the last of them.
  const auto& lines = undo()->get_panel_lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].text, "No Action");
  EXPECT_FALSE(lines[0].color.has_value());
  EXPECT_EQ(lines[1].text, "edit a");
  EXPECT_EQ(lines[1].color, older);
  EXPECT_EQ(lines[2].text, "edit b");
  EXPECT_EQ(lines[2].color, newest);
  EXPECT_EQ(lines[3].text, "edit c");  // the next one to redo comes first
  EXPECT_EQ(lines[3].color, redo);
  EXPECT_EQ(lines[4].text, "edit d");
  EXPECT_EQ(lines[4].color, redo);
}

// The revision number shows whether the panel was refreshed. Comparing the lines alone could not,
// since a rebuild from empty stacks gives the same single "No Action" line.
TEST_F(undo_manager_test, undo_and_redo_on_empty_stacks_change_nothing_and_do_not_refresh) {
  undo()->build_oglui(undo_manager::oglui_base_id_default);
  const std::uint64_t revision = undo()->get_panel_revision();
  undo()->undo();
  undo()->redo();
  EXPECT_EQ(undo()->get_panel_revision(), revision);
  EXPECT_EQ(undo()->get_estimated_size(), 0);
  EXPECT_EQ(undo()->get_panel_lines().size(), 1u);
}

// Asking for visibility before a panel exists has no effect and is not remembered. Building a
// panel shows it; building again with the same id keeps the existing one and its hidden state,
// while another id replaces it and shows the new one.
TEST_F(undo_manager_test, panel_is_built_once_per_id_and_shown_only_when_it_exists) {
  undo()->set_panel_visible(true);
  EXPECT_FALSE(undo()->is_panel_visible());
  EXPECT_EQ(undo()->get_oglui_base_id(), undo_manager::oglui_anonymous_id);

  undo()->build_oglui(120300000);
  EXPECT_TRUE(undo()->has_panel());
  EXPECT_TRUE(undo()->is_panel_visible());
  undo()->set_panel_visible(false);
  undo()->build_oglui(120300000);  // the same panel, still hidden
  EXPECT_FALSE(undo()->is_panel_visible());
  undo()->build_oglui(120300500);  // a new panel replaces it
  EXPECT_EQ(undo()->get_oglui_base_id(), 120300500);
  EXPECT_TRUE(undo()->is_panel_visible());
}

}  // namespace
}  // namespace oxel
