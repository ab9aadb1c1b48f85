// The property panels' events on their targets: which rows a target's kind
// takes, which targets a row reaches (the named ones, the first only, the
// current object, the ticked devices in Calibration), the undo steps, the
// "Add Fixture" box and the fixtures it makes, and the fixture panels.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/io/artnet.h"
#include "oxel/io/dmx/artnet_fixture.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/morvane_primitive.h"
#include "oxel/sg/null_primitive.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"

namespace oxel::sg {
namespace {

using oglui::test::ui;

constexpr int base = 130000000;

undo_manager& undo() { return *singleton<undo_manager>::get_instance(); }
io::dmx::artnet_fixture_manager& fixtures() { return singleton<io::artnet>::get_instance()->get_fixture_manager(); }

class property_events : public oglui::test::oglui_fixture {
 protected:
  void SetUp() override {
    oglui_fixture::SetUp();
    ui().set_surface_size(1920, 1080);
    undo().clear();
    fixtures().clear();
    editor().ui_id_base = base;
    editor().ui_container_id = base + 1;
    scene.get_scene_presets().ui_id_base = base + 500;
    scene.get_scene_presets().editor_id_base = base;
  }
  void TearDown() override {
    undo().clear();
    fixtures().clear();
    oglui_fixture::TearDown();
  }
  sg_ui& editor() { return scene.sg_ui_; }
  projector* add(const std::string& kind) { return static_cast<projector*>(scene.add_primitive(kind, nullptr)); }
  void select(const std::vector<primitive*>& chosen) {
    scene.deselect_all();
    for (primitive* p : chosen) p->sel = true;
  }
  oglui::event row(int id, double d = 0.0, int i = 0, bool b = false, const std::string& ids = {}) {
    oglui::event e(0, base + id);
    e.d_value = d;
    e.i_value = i;
    e.b_value = b;
    e.string_id = ids;
    return e;
  }
  bool send(oglui::event e) { return editor().process_event(e); }
  scene_graph scene;
};

// One row per table: the target kind that takes it and what it writes.
TEST_F(property_events, each_table_writes_its_field_on_the_kind_it_names) {
  object* box = static_cast<object*>(scene.add_primitive("Box", nullptr));
  projector* device = add("Projector");
  projector* light = add("Moving Light");
  box->add_ps_item(ps_item{});
  box->select_ps_item(0);
  // Built tracking data with one vertex moved: a new marker id rebuilds them.
  singleton<model_library>::get_instance()->create_builtin_model("Cube Full", 24);
  primitive* cube = scene.add_primitive("Cube Full", nullptr);
  ASSERT_NE(cube, nullptr);
  cube->add_ps_item(ps_item{});
  cube->select_ps_item(0);
  cube->rebuild_vertex_info();
  const vector3 corner = cube->get_model_vertices().at(0);
  cube->move_vertex(0, corner + vector3{0.0, 0.0, 1.0});
  ASSERT_NE(cube->get_vertex_info_positions().at(0), corner);
  projector* camera = add("Camera");
  auto* null = dynamic_cast<null_primitive*>(scene.add_primitive("Null", nullptr));
  ASSERT_NE(null, nullptr);
  // A calibrated view's projection follows its field of view; an uncalibrated one's does not.
  projector* calibrated = add("Projector");
  calibrated->get_current_view_control().get_calib_interface().calibration_mode = 1;
  const auto projection = [](projector* p) {
    return p->get_current_view_control().get_calib_interface().get_depth_ranged_projection(0.1, 10.0);
  };
  // "Set Reference" on a moving light solves its calibration from its points first.
  projector* pointed = add("Moving Light");
  const std::vector<vector3> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
  const std::vector<vector3> pixels = {{0.5, 0.5, 1}, {0.8, 0.5, 1}, {0.5, 0.2, 1}, {0.4, 0.6, 1},
                                       {0.8, 0.2, 1}, {0.7, 0.6, 1}, {0.4, 0.3, 1}};
  calibration::calibration_3d_interface& pointed_calib = pointed->get_current_view_control().get_calib_interface();
  ASSERT_TRUE(pointed_calib.set_correspondences(points, pixels, std::vector<bool>(points.size(), true), false, false,
                                                false));
  ASSERT_FALSE(pointed_calib.has_computed_calibration());
  const auto calibrated_before = projection(calibrated);
  const auto uncalibrated_before = projection(device);
  const struct {
    int id;
    double d;
    int i;
    bool b;
    primitive* target;
    std::function<bool()> holds;
  } rows[] = {
      {10024, 0, 0, true, box, [&] { return box->get_model_culling(); }},
      {10075, 0, 0, false, box, [&] { return box->get_ps_items().empty() && box->get_selected_ps_item() == -1; }},
      {10186, 3.5, 0, false, box, [&] { return box->get_max_speed_t() == 3.5; }},
      {10186, -1.0, 0, false, box, [&] { return box->get_max_speed_t() == 3.5; }},  // never negative
      {11042, 640.7, 0, false, box, [&] { return box->get_pix_res_x() == 640; }},
      {10022, 0, 2, false, box, [&] { return box->blend_mode == 2u; }},
      {11019, 0.25, 0, false, box, [&] { return box->ambiant_c[1] == 0.25; }},
      {11016, 0, 2, false, box, [&] { return editor().material_type == 2; }},
      {10068, 1.25, 0, false, device, [&] { return device->get_current_view_control().view_aspect_ratio == 1.25; }},
      {11031, 7.0, 0, false, device, [&] { return device->projector_power == 7.0; }},
      {11033, 800.9, 0, false, device, [&] { return device->projector_resolution.second == 800; }},
      {11188, 0.4, 0, false, light, [&] { return light->mlf == 0.4; }},
      {11188, 0.4, 0, false, device, [&] { return device->mlf == 0.1; }},  // moving lights only
      {10206, 0, 0, false, device, [&] { return device->get_smd() == "notes"; }},
      {11167, 90.0, 0, false, device, [&] {
         return std::abs(device->get_current_view_control().get_calib_interface().lens_shift[0] - std::numbers::pi / 2) <
                1e-12;
       }},
      {11141, 0, 0, true, device, [&] { return device->get_current_projector_key()->get_twister().is_active(); }},
      {11145, 0.3, 0, false, device, [&] { return editor().twister_sigma == 0.3; }},
      {11003, 0, 7, false, cube, [&] {
         return cube->get_ps_items().at(0).tracker_id == 7 && cube->get_vertex_info_positions().at(0) == corner;
       }},
      {11112, 1.5, 0, false, device, [&] { return device->get_current_view_control().fmin == 1.5; }},
      {11113, 20.0, 0, false, device, [&] { return device->get_current_view_control().fmax == 20.0; }},
      {10073, 0, 3, false, camera, [&] {
         return camera->get_linked_camera_data_id() == 3 && camera->get_current_view_control().live_input;
       }},
      {10073, 0, -1, false, camera, [&] {
         return camera->get_linked_camera_data_id() == -1 && !camera->get_current_view_control().live_input;
       }},
      {10064, 40.0, 0, false, calibrated, [&] {
         return calibrated->get_current_view_control().get_view_fovy() == 40.0 &&
                projection(calibrated) != calibrated_before;
       }},
      {10064, 40.0, 0, false, device, [&] { return projection(device) == uncalibrated_before; }},
      {11154, 12.0, 0, false, null, [&] { return null->null_id == 12; }},
      {11152, 0, 0, false, pointed, [&] { return pointed_calib.has_computed_calibration(); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    oglui::event e = row(r.id, r.d, r.i, r.b, std::to_string(r.target->get_id()));
    e.s_value = "notes";
    EXPECT_TRUE(send(e));
    EXPECT_TRUE(r.holds());
  }
}

// The Properties panel's state-key list: choose, rename, move, remove, add.
TEST_F(property_events, the_state_key_list_chooses_renames_moves_and_removes_keys) {
  primitive* box = scene.add_primitive("Box", nullptr);
  primitive_animation_key_set& keys = box->get_animation_keys();
  while (keys.get_key_count() < 3) keys.add_key("");
  keys.get_key(0)->name = "a";
  keys.get_key(1)->name = "b";
  keys.get_key(2)->name = "c";
  const std::string id = std::to_string(box->get_id());
  const auto list_event = [&](int kind, int index, const std::string& text = {}, double to = 0.0) {
    oglui::event e = row(10192, 0.0, index, false, id);
    e.event_type = kind;
    e.s_value = text;
    e.a_data = to;
    e.c_data = 0.0;
    EXPECT_TRUE(send(e));
  };
  const auto names = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < keys.get_key_count(); ++i) out.push_back(keys.get_key(i)->name);
    return out;
  };
  list_event(oglui::event_type::selection_changed, 1);
  EXPECT_EQ(keys.current_id, keys.get_key(1)->id);
  list_event(oglui::event_type::selection_changed, 7);
  EXPECT_EQ(keys.current_id, keys.get_key(1)->id) << "no such row";
  list_event(oglui::event_type::rename, 2, "finale");
  list_event(oglui::event_type::selection_moved, 0, {}, 3.0);
  EXPECT_EQ(names(), (std::vector<std::string>{"b", "finale", "a"})) << "to the end, a step at a time";
  list_event(oglui::event_type::button_pressed, 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"finale", "a"}));
  EXPECT_TRUE(send(row(10193, 0.0, 0, false, id)));
  ASSERT_EQ(keys.get_key_count(), 3);
  EXPECT_EQ(keys.get_current_key()->name, "") << "the added key is current and unnamed";
}

TEST_F(property_events, the_lens_and_the_priors_take_their_units) {
  projector* device = add("Projector");
  view_control& view = device->get_current_view_control();
  calibration::calibration_3d_interface& calib = view.get_calib_interface();
  const std::string id = std::to_string(device->get_id());
  calib.priors_focal_mode = 1;
  EXPECT_TRUE(send(row(11173, 30.0, 0, false, id)));
  EXPECT_NEAR(calib.priors_focal_length, 0.5 / std::tan(30.0 * std::numbers::pi / 360.0), 1e-12) << "degrees of view";
  calib.priors_focal_mode = 2;
  send(row(11173, 1.8, 0, false, id));
  EXPECT_DOUBLE_EQ(calib.priors_focal_length, 1.8) << "a throw ratio as it stands";
  // Without a solved calibration only the view's lens moves.
  calib.set_shift_y(0.3);
  send(row(11051, 10.0, 0, false, id));
  EXPECT_DOUBLE_EQ(view.c_offset[0], 0.1);
  EXPECT_DOUBLE_EQ(calib.get_principal_point()[0], 0.0);
  calib.is_3D = true;
  calib.set_calibration_mode(0);
  send(row(11051, 10.0, 0, false, id));
  EXPECT_DOUBLE_EQ(calib.get_principal_point()[0], -0.1) << "the principal offset mirrors x";
  EXPECT_DOUBLE_EQ(calib.get_principal_point()[1], view.c_offset[1]);
}

// The named targets (unknown ids dropped), the first target only for the
// array rows, the current object for the object rows, and the ticked
// devices for the second phase in Calibration.
TEST_F(property_events, each_row_reaches_the_targets_its_table_names) {
  object* a = static_cast<object*>(scene.add_primitive("Box", nullptr));
  object* b = static_cast<object*>(scene.add_primitive("Box", nullptr));
  projector* first = add("Projector");
  projector* second = add("Projector");
  select({a, b});
  const std::string named = std::to_string(a->get_id()) + " 99 " + std::to_string(b->get_id());
  EXPECT_TRUE(send(row(10048, 0.5, 0, false, named)));
  EXPECT_DOUBLE_EQ(a->get_silhouette_opacity(), 0.5);
  EXPECT_DOUBLE_EQ(b->get_silhouette_opacity(), 0.5);

  // "width" of the array: the first target alone.
  send(row(11133, 2.0, 0, false, std::to_string(first->get_id()) + " " + std::to_string(second->get_id())));
  EXPECT_EQ(first->array.ah, 2);
  EXPECT_EQ(second->array.ah, 1);

  // A first target that is no object takes the claim from the object rows;
  // the object after it still takes the value.
  const std::string camera_then_box = std::to_string(second->get_id()) + " " + std::to_string(a->get_id());
  EXPECT_FALSE(send(row(10207, 0, 0, true, camera_then_box))) << "the presets see it";
  EXPECT_TRUE(a->ignore_blending);
  EXPECT_TRUE(send(row(10213, 0, 0, true, std::to_string(a->get_id()) + " " + std::to_string(second->get_id()))));
  EXPECT_TRUE(a->splitting);

  // "Gain" in Calibration: the ticked camera's capture settings, not the
  // selected one's.
  projector* ticked = add("Camera");
  projector* selected = add("Camera");
  scene_state_key* preset = scene.get_scene_presets().get_current_scene_preset();
  ASSERT_NE(preset, nullptr);
  for (projector* c : {ticked, selected}) preset->add_entry(scene_animation_key_data(c->get_id(), -1, -1));
  for (primitive* p : scene.get_primitive_list()) p->sel_anim = false;
  ticked->sel_anim = true;
  select({selected});
  editor().task_mode = 1;
  EXPECT_TRUE(send(row(11078, 4.5)));
  EXPECT_DOUBLE_EQ(preset->find_slac_preset_data(ticked->get_id())->input_settings.gain, 4.5);
  EXPECT_DOUBLE_EQ(preset->find_slac_preset_data(selected->get_id())->input_settings.gain, 0.0);
  EXPECT_TRUE(send(row(11120, 33.0)));
  EXPECT_EQ(preset->find_slac_preset_data(ticked->get_id())->recon_settings.frame_rate, 33) << "whole frames";
}

// A drag of the array's width sends many values in one frame: the next frame
// builds the array once, at the last value, with labels that follow on; a
// new spacing places the same copies again.
TEST_F(property_events, array_edits_of_one_frame_build_the_array_once_at_the_last_values) {
  projector* device = add("Projector");
  device->set_label("Projector");
  const std::string id = std::to_string(device->get_id());
  for (const double width : {2.0, 3.0, 4.0}) EXPECT_TRUE(send(row(11132, width, 0, false, id)));
  EXPECT_TRUE(send(row(11133, 2.0, 0, false, id)));
  EXPECT_EQ(device->get_child_count(), 0u) << "nothing is built before the frame";
  const primitive* probe = scene.add_primitive("Null", nullptr);
  const std::int32_t ids_before = probe->get_id();
  scene.remove_primitive(probe->get_id());

  editor().build_requested_projector_arrays();
  ASSERT_EQ(device->get_child_count(), 7u) << "4 x 2 - 1 copies";
  std::vector<std::string> labels;
  for (const primitive* copy : device->get_children()) labels.push_back(copy->get_label());
  EXPECT_EQ(labels, (std::vector<std::string>{"Projector 1", "Projector 2", "Projector 3", "Projector 4",
                                              "Projector 5", "Projector 6", "Projector 7"}));
  EXPECT_EQ(device->get_children().back()->get_id(), ids_before + 7) << "one build took ids";
  editor().build_requested_projector_arrays();
  EXPECT_EQ(device->get_children().back()->get_id(), ids_before + 7) << "nothing asked, nothing built";

  // A new spacing moves the copies there are: the same copies, further apart.
  auto* corner = dynamic_cast<virtual_camera*>(device->get_children().back());
  ASSERT_NE(corner, nullptr);
  const auto before = corner->get_current_view_control().get_position();
  EXPECT_TRUE(send(row(11134, 3.0, 0, false, id)));
  editor().build_requested_projector_arrays();
  ASSERT_EQ(device->get_child_count(), 7u);
  EXPECT_EQ(device->get_children().back(), corner) << "placed again, not made again";
  const auto after = corner->get_current_view_control().get_position();
  EXPECT_GT(std::abs(after[0] - before[0]) + std::abs(after[1] - before[1]) + std::abs(after[2] - before[2]), 1e-6)
      << "further apart";
}

TEST_F(property_events, one_undo_step_per_edit_and_an_event_without_targets_is_still_taken) {
  std::vector<primitive*> boxes;
  for (int i = 0; i < 3; ++i) boxes.push_back(scene.add_primitive("Box", nullptr));
  select(boxes);
  EXPECT_TRUE(send(row(10006, 1.5)));
  for (primitive* p : boxes) EXPECT_DOUBLE_EQ(p->get_translation().x(), 1.5);
  EXPECT_EQ(undo().get_undo_count(), 1u);
  undo().undo();
  for (primitive* p : boxes) EXPECT_DOUBLE_EQ(p->get_translation().x(), 0.0);
  // A slider's steps record nothing until its release.
  undo().clear();
  oglui::event drag = row(10045, 0.4);
  drag.type = 4;
  send(drag);
  EXPECT_EQ(undo().get_undo_count(), 0u);
  drag.b_value = true;
  send(drag);
  EXPECT_EQ(undo().get_undo_count(), 1u);
  // No target at all: taken, the presets never see it.
  scene.deselect_all();
  const int presets = scene.get_scene_presets().get_scene_preset_count();
  EXPECT_TRUE(send(row(10005)));
  EXPECT_TRUE(send(row(10999)));
  EXPECT_EQ(scene.get_scene_presets().get_scene_preset_count(), presets);
  // A row no table has goes on to the presets when there are targets.
  select(boxes);
  EXPECT_FALSE(send(row(10999)));
}

// An undoable control's finished edit carries its previous value for the
// toolkit's own undo; through the toolkit's dispatch the edit is still one
// step, and one undo gives the value back.
TEST_F(property_events, an_undoable_controls_edit_through_the_toolkit_is_one_undo_step) {
  projector* device = add("Projector");
  select({device});
  ui().set_event_callback([this](oglui::event& e) { return editor().process_event(e); });
  oglui::event typed = row(11032, 1280.0, 0, true);
  typed.type = 4;
  typed.undo_event = std::make_unique<oglui::event>(row(11032, 1920.0, 0, true));
  typed.redo_event = std::make_unique<oglui::event>(row(11032, 1280.0, 0, true));
  ui().dispatch_event(std::move(typed));
  ui().set_event_callback(nullptr);
  EXPECT_EQ(device->projector_resolution.first, 1280);
  EXPECT_EQ(undo().get_undo_count(), 1u);
  undo().undo();
  EXPECT_EQ(static_cast<projector*>(scene.get_primitive(device->get_id()))->projector_resolution.first, 1920);
}

// "New..." in "fixture list" opens the box and changes nothing; "Add" makes
// one fixture per projector, moving light or Morvane primitive it lists.
TEST_F(property_events, add_fixture_asks_for_the_kind_and_makes_fixtures_for_the_devices_only) {
  projector* device = add("Projector");
  projector* camera = add("Camera");
  device->set_label("Left");
  select({device, camera});
  projector_animation_key* key = device->get_current_projector_key();
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(send(row(14002, 0, -2)));
  ASSERT_EQ(ui().get_modal_containers().size(), 1u);
  auto* box = dynamic_cast<oglui::message_box*>(ui().get_modal_containers().back());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->get_title(), "Add Fixture");
  EXPECT_EQ(box->get_message(), "What type of fixture would you like to add ?");
  EXPECT_EQ(key->fix_id, -1) << "nothing else changed";
  EXPECT_EQ(singleton<io::artnet>::get_instance()->get_fixture_count(), 0u);
  const oglui::event add_event = box->get_buttons()[0].event;
  EXPECT_EQ(add_event.l_value_ids, std::vector<std::int32_t>{device->get_id()}) << "devices only";

  oglui::event answer = row(2376, 0, 1);
  answer.l_value_ids = {camera->get_id(), device->get_id()};
  EXPECT_TRUE(send(row(2375, 0, -1))) << "a Blizzard";
  EXPECT_TRUE(send(answer));
  ASSERT_EQ(singleton<io::artnet>::get_instance()->get_fixture_count(), 1u);
  EXPECT_EQ(singleton<io::artnet>::get_instance()->get_fixture_names(), std::vector<std::string>{"Left"});
  EXPECT_EQ(key->fix_id, singleton<io::artnet>::get_instance()->get_fixture_ids().front());
  for (const view_control& v : key->get_views()) EXPECT_EQ(v.get_calib_interface().linked_fixture_id, key->fix_id);
  answer.i_value = 0;
  send(answer);
  EXPECT_EQ(singleton<io::artnet>::get_instance()->get_fixture_count(), 1u) << "\"Cancel\" makes none";

  // The fixture's panel events reach it through the selected device: the
  // Blizzard's "Pan/Tilt" (offset 4) moves it; with the save mode 0 the
  // preset keeps what it had.
  oglui::event pan_tilt = row(14003 + 4);
  pan_tilt.a_data = 65535.0;
  pan_tilt.b_data = 0.0;
  EXPECT_TRUE(send(pan_tilt));
  const auto made = std::dynamic_pointer_cast<io::dmx::blizzard>(
      singleton<io::artnet>::get_instance()->get_fixture_clone(key->fix_id));
  ASSERT_NE(made, nullptr) << "a Blizzard";
  EXPECT_EQ(made->pan, 65535);
  EXPECT_EQ(made->tilt, 0);
  const auto* kept = dynamic_cast<const io::dmx::blizzard*>(fixtures().get_current_preset()->find_fixture(key->fix_id));
  ASSERT_NE(kept, nullptr);
  EXPECT_NE(kept->pan, 65535) << "saved by hand only";
  // An offset the Blizzard's panel does not have is not taken.
  EXPECT_FALSE(send(row(14003 + 50 + 2, 128.0, 0, false, std::to_string(key->fix_id) + " 1 2")));
  select({camera});
  EXPECT_FALSE(send(pan_tilt)) << "no linked device selected";
}

}  // namespace
}  // namespace oxel::sg
