// The editor's selection: the primitive list's events, the pick in the 3D
// view, the calibration device list, the list filters and the scene search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/artnet.h"
#include "oxel/sg/led_processor.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/sg/editor_test_helpers.h"
#include "tests/support/dmx_fixture.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"

namespace oxel::sg {
namespace {

using oglui::test::ui;
using vector3 = math::vector<3, double>;

using oxel::sg::editor_helpers::base;
using oxel::sg::editor_helpers::undo;

// The tests drive the editor as the interface does, by handing events to process_event(), and then
// look at the scene, the editor's members and the undo history.
class editor_selection : public oglui::test::oglui_fixture {
 protected:
  void SetUp() override {
    oglui_fixture::SetUp();
    ui().set_surface_size(1920, 1080);
    // Some tests count undo entries or step back through them, so each must start with an empty
    // history. It is emptied again in TearDown so that nothing recorded here outlives its scene.
    undo().clear();
    // command() adds its number to the same base. If the two differed, the editor would not
    // recognise the events as its own.
    editor().ui_id_base = base;
    editor().ui_container_id = base + 1;
  }
  void TearDown() override {
    undo().clear();
    // The fixture manager belongs to a singleton and outlives the test. Without this, the numbered
    // fixture from the search test would still be there for later ones.
    singleton<io::artnet>::get_instance()->get_fixture_manager().clear();
    oglui_fixture::TearDown();
  }
  sg_ui& editor() { return scene.sg_ui_; }
  primitive* add(const char* kind, const char* label, primitive* parent = nullptr) {
    primitive* p = scene.add_primitive(kind, parent);
    p->set_label(label);
    return p;
  }
  // The event goes in by reference because a handler may write into it. The hide command for
  // marked devices does so, and its test reads the result.
  bool send(oglui::event& e) { return editor().process_event(e); }
  oglui::event command(int c, int event_type = 0) {
    oglui::event e(0, base + c);
    e.event_type = event_type;
    return e;
  }
  std::vector<std::int32_t> selected() { return scene.get_selected_primitive_ids(); }
  // The editor's window with the primitive list (3), made on first use,
  // holding one row per primitive in the scene's order.
  void refill_primitive_list() {
    if (list_ == nullptr) {
      auto* window = new oglui::widget("3D Scene", base + 1, true, true, false);
      ui().add_container(window);
      list_ = new oglui::list("Scene Primitives", base + 3, true, false, true);
      window->add_item(list_);
    }
    // The rows are made anew from the scene, each with its primitive's id as the row id. That id
    // is what an event's caller_id refers to.
    list_->clear();
    for (const primitive* p : scene.get_primitive_list()) list_->add_item(new oglui::list_item(p->get_label(), p->get_id()));
  }
  oglui::list* list_ = nullptr;
  scene_graph scene;
};

// With rows A, B, C and B selected, removing B selects C. C is then the last row, so removing it
// selects A.
TEST_F(editor_selection, the_remove_button_of_the_selected_row_selects_the_row_below_or_else_above) {
  primitive* a = add("Null", "A");
  primitive* b = add("Null", "B");
  primitive* c = add("Null", "C");
  // The ids are kept apart from the pointers, since a removed primitive can only be asked for by
  // id.
  const std::int32_t ids[] = {a->get_id(), b->get_id(), c->get_id()};
  refill_primitive_list();
  editor().select_primitives({ids[1]});
  oglui::event remove = command(3, 0);
  remove.caller_id = ids[1];
  EXPECT_TRUE(send(remove));
  EXPECT_EQ(scene.get_primitive(ids[1]), nullptr);
  EXPECT_EQ(selected(), (std::vector<std::int32_t>{ids[2]})) << "the row below";
  EXPECT_EQ(editor().selected_sg_model, ids[2]);
  // The test keeps the list in step by hand. After this the rows are A and C, so the row above C
  // is A and not the removed B.
  refill_primitive_list();
  remove.caller_id = ids[2];
  EXPECT_TRUE(send(remove));
  EXPECT_EQ(selected(), (std::vector<std::int32_t>{ids[0]})) << "the last row: the row above";
  EXPECT_EQ(editor().selected_sg_model, ids[0]);
  // A row that is not the single selection deletes only its primitive.
  refill_primitive_list();
  editor().select_primitives({});
  remove.caller_id = ids[0];
  EXPECT_TRUE(send(remove));
  EXPECT_TRUE(scene.get_primitive_list().empty());
  EXPECT_EQ(undo().get_undo_count(), 0u) << "no undo is recorded for the remove button";
}

TEST_F(editor_selection, list_events_rename_select_fold_and_move_rows) {
  primitive* a = add("Null", "A");
  primitive* b = add("Null", "B");
  primitive* b_child = add("Null", "B child", b);
  // The three offsets lie on different axes and none is zero, so a lost or doubled parent
  // transform shows up in the world matrices below.
  a->set_translation({1.0, 0.0, 0.0}, true);
  b->set_translation({0.0, 2.0, 0.0}, true);
  b_child->set_translation({0.0, 0.0, 3.0}, true);

  oglui::event rename = command(3, 7);
  rename.caller_id = a->get_id();
  rename.s_value = "Stage";
  EXPECT_TRUE(send(rename));
  EXPECT_EQ(a->get_label(), "Stage");
  undo().undo();
  EXPECT_EQ(scene.get_primitive(a->get_id())->get_label(), "A") << "the rename undoes";
  a = scene.get_primitive(a->get_id());

  // Type 13 carries the complete set of selected rows in l_value_ids and the clicked row in
  // caller_id. The set becomes the selection, and the clicked row becomes the current model if it
  // is part of the set.
  oglui::event pick = command(3, 13);
  pick.l_value_ids = {a->get_id(), b->get_id()};
  pick.caller_id = b->get_id();
  EXPECT_TRUE(send(pick));
  EXPECT_EQ(selected(), (std::vector<std::int32_t>{a->get_id(), b->get_id()}));
  EXPECT_EQ(editor().selected_sg_model, b->get_id());
  pick.caller_id = 999;
  EXPECT_TRUE(send(pick));
  EXPECT_EQ(editor().selected_sg_model, -1) << "the clicked row is not among the selected";

  // Type 19 folds a row and type 20 unfolds it again.
  oglui::event fold = command(3, 19);
  fold.caller_id = b->get_id();
  EXPECT_TRUE(send(fold));
  EXPECT_TRUE(b->children_collapsed);
  fold.event_type = 20;
  EXPECT_TRUE(send(fold));
  EXPECT_FALSE(b->children_collapsed);

  // Onto its own child nothing moves.
  undo().clear();
  // l_value_ids holds the dragged rows and b_data the id of the row they are dropped on. A
  // primitive placed under its own child would cut both off from the root, so this drop has to be
  // refused, though the event counts as handled.
  oglui::event drop = command(3, 14);
  drop.l_value_ids = {b->get_id()};
  drop.b_data = b_child->get_id();
  drop.d_data = 1.0;
  EXPECT_TRUE(send(drop));
  EXPECT_EQ(b_child->get_parent(), b);
  EXPECT_EQ(b->get_parent(), &scene.get_root());
  // Rows dropped as children of A keep their place in the world.
  const math::matrix<4, 4, double> b_world = b->get_world_matrix(true);
  const math::matrix<4, 4, double> child_world = b_child->get_world_matrix(true);
  drop.b_data = a->get_id();
  EXPECT_TRUE(send(drop));
  ASSERT_EQ(b->get_parent(), a);
  const math::matrix<4, 4, double> b_after = b->get_world_matrix(true);
  const math::matrix<4, 4, double> child_after = b_child->get_world_matrix(true);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(b_after(r, c), b_world(r, c), 1e-12) << r << c;
      EXPECT_NEAR(child_after(r, c), child_world(r, c), 1e-12) << r << c;
    }
  // The id is read before the undo and the primitive fetched again by it, so the check doesn't
  // depend on the undo keeping the same object.
  const std::int32_t b_id = b->get_id();
  undo().undo();
  EXPECT_EQ(scene.get_primitive(b_id)->get_parent(), &scene.get_root()) << "one undo puts the rows back";
}

TEST_F(editor_selection, picks_replace_or_toggle_the_selection_and_aim_a_selected_camera) {
  primitive* a = add("Null", "A");
  primitive* b = add("Null", "B");
  editor().select_primitives({});
  // For a pick, i_value is the primitive hit. Here a_data of -1 means selecting and 1 means
  // aiming, while b_data of 0 replaces the selection and 1 toggles the hit primitive in it.
  oglui::event pick = command(56, 13);
  pick.a_data = -1.0;
  pick.b_data = 0.0;
  pick.i_value = a->get_id();
  EXPECT_TRUE(send(pick));
  EXPECT_EQ(selected(), (std::vector<std::int32_t>{a->get_id()}));
  EXPECT_EQ(editor().selected_sg_model, a->get_id());
  // Each row starts from the selection the row before left, so their order matters: {A} becomes
  // {A, B}, then {B}, and the last pick can't empty it.
  const struct {
    std::int32_t picked;
    std::vector<std::int32_t> after;
  } adding[] = {
      {b->get_id(), {a->get_id(), b->get_id()}},  // added
      {a->get_id(), {b->get_id()}},               // toggled off
      {b->get_id(), {b->get_id()}},               // the last one stays
  };
  for (const auto& c : adding) {
    oglui::event toggle = command(56, 13);
    toggle.a_data = -1.0;
    toggle.b_data = 1.0;
    toggle.i_value = c.picked;
    EXPECT_TRUE(send(toggle));
    EXPECT_EQ(selected(), c.after) << c.picked;
  }
  // One replacing pick and three toggles make four, so the last toggle is recorded too although
  // the selection stayed the same. Two undos then lead from {B} over {B} back to {A, B}.
  EXPECT_EQ(undo().get_undo_count(), 4u) << "one selection undo per pick";
  undo().undo();
  undo().undo();
  EXPECT_EQ(selected(), (std::vector<std::int32_t>{a->get_id(), b->get_id()}));

  // An aim pick: the selected camera turns towards the picked primitive.
  auto* camera = dynamic_cast<virtual_camera*>(add("Virtual Camera", "Eye"));
  camera->set_translation({0.0, 0.0, 5.0}, true);
  b->set_translation({3.0, 0.0, 0.0}, true);
  // The camera that turns is the editor's current model. It is set directly here, without a
  // selection event.
  editor().selected_sg_model = camera->get_id();
  oglui::event aim = command(56, 13);
  aim.a_data = 1.0;
  aim.i_value = b->get_id();
  EXPECT_TRUE(send(aim));
  // From (0, 0, 5) to B at (3, 0, 0) the direction is (3, 0, -5), about (0.51, 0, -0.86) at length
  // one. Both vectors are normalised because only the direction is asked for, not how far ahead
  // the look-at point lies.
  vector3 direction = camera->get_current_view_control().get_look_at_point() - vector3{0.0, 0.0, 5.0};
  math::normalize(direction);
  vector3 expected = vector3{3.0, 0.0, -5.0};
  math::normalize(expected);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(direction[i], expected[i], 1e-6) << i;
  oglui::event other = command(56, 5);
  other.i_value = a->get_id();
  other.a_data = -1.0;
  const std::vector<std::int32_t> before = selected();
  EXPECT_TRUE(send(other));
  EXPECT_EQ(selected(), before) << "another event type of 56 does nothing";
}

TEST_F(editor_selection, the_device_list_marks_solos_and_hides_devices) {
  auto* first = static_cast<projector*>(add("Projector", "P1"));
  auto* second = static_cast<projector*>(add("Projector", "P2"));
  auto* panel = static_cast<led_processor*>(add("LED Processor", "Wall"));
  const std::string ids = std::to_string(first->get_id()) + "|" + std::to_string(panel->get_id());
  // l_value_ids are the devices that carry a mark after the click, and caller_id is the clicked
  // one. Clicking can take a mark away, so the clicked device is chosen only if it is in the list.
  oglui::event marks = command(1113, 13);
  marks.l_value_ids = {second->get_id()};
  marks.caller_id = first->get_id();
  EXPECT_TRUE(send(marks));
  EXPECT_EQ(editor().selected_calibration_display_id, -1) << "the clicked device carries no mark";
  marks.caller_id = second->get_id();
  EXPECT_TRUE(send(marks));
  EXPECT_FALSE(first->selected_for_calibration);
  EXPECT_TRUE(second->selected_for_calibration);
  EXPECT_EQ(editor().selected_calibration_display_id, second->get_id());

  oglui::event solo = command(2342);
  solo.string_id = std::to_string(first->get_id());
  solo.b_value = true;
  EXPECT_TRUE(send(solo));
  EXPECT_EQ(editor().solo_display_id, first->get_id());
  // Unlike the toggling command below, this one sets the state given in b_value. It also ends the
  // solo, although the solo device is the projector and the hidden one is the panel.
  oglui::event hide_one = command(2340);
  hide_one.string_id = std::to_string(panel->get_id());
  hide_one.b_value = true;
  EXPECT_TRUE(send(hide_one));
  EXPECT_TRUE(panel->calibration_hidden);
  EXPECT_EQ(editor().solo_display_id, -1);
  // Each device in the list is flipped by itself: the projector was visible and gets hidden, the
  // panel was hidden and comes back.
  oglui::event hide_many = command(2343);
  hide_many.string_id = ids;
  EXPECT_TRUE(send(hide_many));
  EXPECT_TRUE(first->calibration_hidden);
  EXPECT_FALSE(panel->calibration_hidden) << "toggled back";
  // The marked devices, written into the event so that a replay toggles the same.
  oglui::event hide_marked = command(2378);
  EXPECT_TRUE(send(hide_marked));
  EXPECT_EQ(hide_marked.string_id, std::to_string(second->get_id()));
  EXPECT_TRUE(second->calibration_hidden);
  // Solo of the calibration display toggles.
  editor().task_mode = 1;
  editor().set_selected_calibration_display(second->get_id());
  // The solo is off at this point. The first command turns it on for the chosen display and the
  // second one off again, back to -1.
  for (const std::int32_t expected : {second->get_id(), -1}) {
    oglui::event toggle = command(2377);
    EXPECT_TRUE(send(toggle));
    EXPECT_EQ(editor().solo_display_id, expected);
  }
}

// The Null comes first in the scene and must be passed over, as it is no device. The second
// projector shows that the earliest device is taken.
TEST_F(editor_selection, calibration_mode_chooses_the_first_device_when_none_is_chosen) {
  add("Null", "N");
  auto* device = static_cast<projector*>(add("Projector", "P"));
  add("Projector", "Q");
  oglui::event calibration = command(1110);
  EXPECT_TRUE(send(calibration));
  EXPECT_EQ(editor().selected_calibration_display_id, device->get_id());
  EXPECT_TRUE(device->selected_for_calibration);
}

TEST_F(editor_selection, the_search_and_the_filters_need_every_word_in_a_primitive_search_text) {
  auto* fixtures = &singleton<io::artnet>::get_instance()->get_fixture_manager();
  // The projector's key refers to fixture 40, and that fixture carries the number 12. The
  // projector is therefore found by "12" although neither its label nor its key contains it.
  io::dmx::artnet_fixture numbered(40, "", 0);
  numbered.fix_id = 12;
  test::add_fixture(*fixtures, numbered);
  primitive* stage = add("Projector", "Stage left");
  stage->get_current_projector_key()->fix_id = 40;
  primitive* unnumbered = add("Projector", "Stage right");
  primitive* camera = add("Camera", "Cam 12");
  primitive* model = scene.add_primitive("hall.obj", nullptr);
  primitive* wall = add("Null", "Wall 12");
  // The query and both filters are set on each call, so nothing is left over from the one before.
  // A type of -1 and "All Types" leave the filters open.
  const auto results = [&](const std::string& query, std::int32_t type, const std::string& format) {
    editor().scene_search.query = query;
    editor().scene_search.type_filter = type;
    editor().scene_search.format_filter = format;
    editor().update_search_results();
    return editor().scene_search.results;
  };
  // Both words must be found. The second projector has no 12, and the camera and the wall have the
  // 12 but not "proj".
  EXPECT_EQ(results("proj 12", -1, "All Types"), (std::vector<std::int32_t>{stage->get_id()}));
  EXPECT_EQ(results("", projector_type, "All Types"), (std::vector<std::int32_t>{stage->get_id(), unnumbered->get_id()}));
  // The same field accepts a format such as "OBJ" or a model's name. is_model_name_filter(),
  // checked below, tells the two apart.
  EXPECT_EQ(results("", default_object_type, "OBJ"), (std::vector<std::int32_t>{model->get_id()}));
  EXPECT_EQ(results("", default_object_type, "hall.obj"), (std::vector<std::int32_t>{model->get_id()}))
      << "a model name picks the objects of that model";
  EXPECT_EQ(results("12", -1, "All Types"), (std::vector<std::int32_t>{stage->get_id(), camera->get_id(), wall->get_id()}));
  // The two words of the next query come from different places, "point" from this text and "12"
  // from the label. Words are thus matched against the search text as a whole.
  wall->set_smd("Rigging POINT");
  EXPECT_EQ(results("point 12", -1, "All Types"), (std::vector<std::int32_t>{wall->get_id()}))
      << "the metadata text, lower-cased";
  EXPECT_FALSE(sg_ui::is_model_name_filter("FBX"));
  EXPECT_TRUE(sg_ui::is_model_name_filter("hall.obj"));

  // The filter finds "Stage left" and "Stage right" whatever the case of the letters, but
  // search_filter keeps the text as it was typed.
  oglui::event filter = command(2334);
  filter.s_value = "STAGE";
  EXPECT_TRUE(send(filter));
  EXPECT_EQ(editor().filtered_primitive_ids, (std::vector<std::int32_t>{stage->get_id(), unnumbered->get_id()}));
  EXPECT_EQ(editor().search_filter, "STAGE");
  oglui::event devices = command(2336);
  devices.s_value = "12";
  EXPECT_TRUE(send(devices));
  EXPECT_EQ(editor().filtered_display_ids, (std::vector<std::int32_t>{stage->get_id(), camera->get_id()}))
      << "the Null is no device";
}

TEST_F(editor_selection, go_to_next_wraps_and_starts_at_the_first_result_without_a_selected_row) {
  primitive* a = add("Null", "A");
  primitive* b = add("Null", "B");
  oglui::event open = command(408);
  EXPECT_TRUE(send(open));
  // The table is looked up by id and type, as the test has no pointer to a window that the editor
  // made itself.
  auto* table = dynamic_cast<oglui::table_widget*>(ui().get_item(base + 407, oglui::type_table_widget));
  ASSERT_NE(table, nullptr) << "the search window was made";
  // Two primitives give a table of ten rows, so the row count doesn't tell the number of results.
  // B, the second result, is in row 1.
  EXPECT_EQ(table->get_row_count(), 10);
  EXPECT_EQ(table->get_cell(1, 1).text, "B");
  // 405 steps forward and 406 back. With nothing selected the first step goes to A, then to B, and
  // from the end round to A. One step back from A goes round to B.
  const struct {
    int command;
    std::int32_t current;
  } steps[] = {{405, a->get_id()}, {405, b->get_id()}, {405, a->get_id()}, {406, b->get_id()}};
  for (const auto& s : steps) {
    oglui::event go = command(s.command);
    EXPECT_TRUE(send(go));
    EXPECT_EQ(editor().selected_sg_model, s.current) << s.command;
    EXPECT_EQ(selected(), (std::vector<std::int32_t>{s.current}));
  }
  // s_data lists the selected rows joined by "|", and s_value is the clicked one. With shift held
  // and the last row clicked, the current model is the other end of the range, here A.
  oglui::event rows = command(407, 13);
  rows.s_data = std::to_string(a->get_id()) + "|" + std::to_string(b->get_id());
  rows.s_value = std::to_string(b->get_id());
  rows.key_modifiers_state.shift = true;
  EXPECT_TRUE(send(rows));
  EXPECT_EQ(selected(), (std::vector<std::int32_t>{a->get_id(), b->get_id()}));
  EXPECT_EQ(editor().selected_sg_model, a->get_id()) << "shift with the clicked last row: the first";
}

}  // namespace
}  // namespace oxel::sg
