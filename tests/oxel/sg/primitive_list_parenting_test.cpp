// The scene primitives list makes primitives children of another: with Ctrl
// a drop lands on the row under the pointer, and the editor moves the
// dropped primitives under that row's primitive, where they keep their
// place in the world, in one step that undo takes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/mouse_state.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/gl/ui/oglui/input_test_support.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/oxel/sg/editor_test_helpers.h"

namespace oxel::sg {
namespace {

using vector3 = math::vector<3, double>;
using oglui::test::ui;
using oxel::sg::editor_helpers::base;
using oxel::sg::editor_helpers::undo;

class primitive_list_parenting : public oglui::test::event_recording_fixture {
 protected:
  void SetUp() override {
    event_recording_fixture::SetUp();
    undo().clear();
    editor().ui_id_base = base;
  }
  void TearDown() override {
    undo().clear();
    event_recording_fixture::TearDown();
  }
  sg_ui& editor() { return scene.sg_ui_; }
  primitive* add(const char* label, const vector3& at) {
    primitive* p = scene.add_primitive("Null", nullptr);
    p->set_label(label);
    p->set_translation(at, true);
    return p;
  }
  // The panel's tree list, registered at the surface origin, with one row
  // per primitive given.
  oglui::list* tree_with_rows(const std::vector<primitive*>& rows) {
    oglui::container* panel = editor().create_scene_primitives_panel();
    ui().add_container(panel);
    panel->set_position(0, 0);
    auto* tree = dynamic_cast<oglui::list*>(panel->find_item(base + 3, oglui::type_list));
    EXPECT_NE(tree, nullptr);
    if (tree == nullptr) return nullptr;
    for (std::size_t i = 0; i < rows.size(); ++i)
      tree->insert_list_item(new oglui::list_item(rows[i]->get_label(), rows[i]->get_id()), static_cast<int>(i), 0);
    panel->update_layout();
    return tree;
  }
  oglui::test::fake_input keyboard;
  scene_graph scene;
};

TEST_F(primitive_list_parenting, a_ctrl_drop_on_a_row_makes_the_rows_its_children_and_undo_takes_them_back) {
  primitive* rig = add("Rig", {1.0, 2.0, 3.0});
  primitive* lamp = add("Lamp", {4.0, 0.0, -1.0});
  oglui::list* tree = tree_with_rows({rig, lamp});
  ASSERT_NE(tree, nullptr);
  tree->select_item(1);
  oglui::drag_data own;
  own.source_item = tree;
  // The point the toolkit gives a drop: in the list's own coordinates.
  const oglui::list_item* rig_row = tree->get_list_item(0);
  const oglui::vector2i on_rig = rig_row->get_absolute_position() - tree->get_absolute_position() +
                                 oglui::vector2i(10, rig_row->get_height() / 2);
  keyboard.hold(true, false, false);
  ASSERT_TRUE(tree->accepts_drop(own, on_rig)) << "Ctrl: a drop onto the row";
  tree->on_drop(own, on_rig);
  keyboard.hold(false, false, false);
  ui().deliver_events();
  const oglui::event* moved = nullptr;
  for (const oglui::event& e : events)
    if (e.id == base + 3 && e.event_type == oglui::event_type::selection_moved) moved = &e;
  ASSERT_NE(moved, nullptr) << "the list reports the move";
  EXPECT_EQ(moved->d_data, 1.0) << "onto the row";

  // The editor gets the list's event as the toolkit delivers it.
  oglui::event e = *moved;
  EXPECT_TRUE(editor().process_event(e));
  ASSERT_EQ(lamp->get_parent(), rig) << "the lamp is the rig's child";
  EXPECT_EQ(scene.get_root_children(), (std::vector<primitive*>{rig}));
  const vector3 world = lamp->get_world_matrix(true).transform_point({0.0, 0.0, 0.0});
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(world[i], (vector3{4.0, 0.0, -1.0})[i], 1e-9) << "kept in the world";

  undo().undo();
  ASSERT_EQ(scene.get_root_children().size(), 2u) << "undo takes the lamp back to the root";
  primitive* lamp_again = scene.get_root_children()[1];
  EXPECT_EQ(lamp_again->get_label(), "Lamp");
  EXPECT_EQ(lamp_again->get_parent(), &scene.get_root());
  EXPECT_EQ(scene.get_root_children()[0]->get_child_count(), 0u);
}

}  // namespace
}  // namespace oxel::sg
