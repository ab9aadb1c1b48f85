// The scene presets' panels built in the toolkit: the preset list and its
// recall, the blending options and the projector blending parameters.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/gl_skin_texture.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/timing/clock.h"
#include "oxel/undo_manager.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/sg/led_processor.h"
#include "oxel/sg/led_processor_animation_key.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector_animation_key.h"
#include "platform/window/events.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace {

using oglui::test::ui;

// Ids of the built items are this number plus an offset, so offset 47 is item 120000547. A lookup
// through item() and an event made by event_of() agree because both add the same base.
constexpr int base = 120000500;

// A scene whose presets number their items from `base`, with the built panel
// registered as a top-level window of a fresh toolkit.
class preset_panels : public oglui::test::oglui_fixture {
 protected:
  // The toolkit is set up by the parent first. The id bases have to be in place before a test
  // calls one of the create functions, because the items take their ids from them while they are
  // built.
  void SetUp() override {
    oglui_fixture::SetUp();
    presets().ui_id_base = base;
    presets().editor_id_base = base - 500;
  }
  sg_animation_key_interface& presets() { return scene.get_scene_presets(); }
  // Hands back the pointer it was given, so a create call can be wrapped and its result kept.
  // item() searches the toolkit, so a panel passes through here before its items are asked for.
  oglui::container* shown(oglui::container* panel) {
    ui().add_container(panel);
    return panel;
  }
  // Gives null when nothing matches the id and type, or when the match is not of class T. Tests
  // that use the result at once rely on the panel having been built and registered before.
  template <class T>
  T* item(int offset, int type) {
    return dynamic_cast<T*>(ui().get_item(base + offset, type));
  }
  double slider_value(int offset) { return item<oglui::slider>(offset, oglui::type_slider)->get_value(); }
  // Fills in just the id and the event type. Whatever else a handler reads, such as string_id,
  // caller_id or one of the value fields, keeps its default until the test sets it.
  oglui::event event_of(int offset, int type) {
    oglui::event e;
    e.id = base + offset;
    e.event_type = type;
    return e;
  }

  // googletest makes a new fixture object for each test, so presets and primitives start afresh
  // here. The undo manager and the time source live outside the fixture, and tests that use them
  // clear or reset them themselves.
  scene_graph scene;
};

TEST_F(preset_panels, new_options_hide_the_compute_button_and_the_options_box_and_show_their_values) {
  oglui::container* panel = shown(presets().create_blending_options_panel(150));
  presets().refresh_blending_options_panel(panel);
  EXPECT_FALSE(item<oglui::item>(47, oglui::type_button)->is_visible());
  EXPECT_FALSE(item<oglui::item>(94, oglui::type_widget)->is_visible());
  EXPECT_TRUE(item<oglui::toggle>(44, oglui::type_toggle)->get_value());
  // The combo is selected by id, not by position: three entries are offered, yet the selected id
  // is 7.
  auto* types = item<oglui::combo>(46, oglui::type_combo);
  ASSERT_EQ(types->get_item_count(), 3) << "the types offered";
  EXPECT_EQ(types->get_item(0)->name, "p-space v3.4 (GPU)");
  EXPECT_EQ(types->get_selected_id(), 7);
  EXPECT_DOUBLE_EQ(slider_value(48), 512.0);
  EXPECT_DOUBLE_EQ(slider_value(49), 512.0);
  EXPECT_FALSE(item<oglui::toggle>(56, oglui::type_toggle)->get_value());

  struct row {
    int type;
    bool compute, options;
  };
  // The button and the box are shown independently, since type 8 has the first without the second.
  // Type 7 comes last on purpose: by then both have been visible, so the refresh must really hide
  // them again rather than leave them as they were built.
  for (const row r : {row{3, true, true}, row{6, true, true}, row{8, true, false}, row{7, false, false}}) {
    SCOPED_TRACE(r.type);
    presets().get_blending().options.blending_type = r.type;
    // The width differs with each row (303, 306, 308, 307), so a slider left at the value of the
    // row before would fail the check below.
    presets().get_blending().options.mask_width = 300 + r.type;
    presets().refresh_blending_options_panel(panel);
    EXPECT_EQ(item<oglui::item>(47, oglui::type_button)->is_visible(), r.compute);
    EXPECT_EQ(item<oglui::item>(94, oglui::type_widget)->is_visible(), r.options);
    EXPECT_DOUBLE_EQ(slider_value(48), 300.0 + r.type);
  }
}

TEST_F(preset_panels, the_options_items_edit_the_blending_options) {
  shown(presets().create_blending_options_panel(150));
  // A const reference to the live options: the test reads them through it, and the changes come
  // from process_event alone.
  const blending::blending_tools& o = presets().get_blending().options;
  oglui::event width = event_of(48, oglui::event_type::value_changed);
  // The fraction tells truncation from rounding: 1000.7 becomes 1000, where rounding would give
  // 1001.
  width.d_value = 1000.7;
  presets().process_event(width);
  EXPECT_EQ(o.mask_width, 1000) << "truncated";
  oglui::event type = event_of(46, oglui::event_type::selection_changed);
  type.i_value = 6;
  presets().process_event(type);
  EXPECT_EQ(o.blending_type, 6);
  oglui::event enable = event_of(44, oglui::event_type::value_changed);
  enable.b_value = false;
  presets().process_event(enable);
  EXPECT_FALSE(o.enable_blending);
  // This slider sits on the same panel but writes a fade value of the presets themselves, not one
  // of the blending options.
  oglui::event fade = event_of(75, oglui::event_type::value_changed);
  fade.d_value = 3.5;
  presets().process_event(fade);
  EXPECT_DOUBLE_EQ(presets().pfid, 3.5);
}

TEST_F(preset_panels, the_projector_blending_widget_follows_the_editors_device) {
  shown(presets().create_blending_panel());
  auto* device = dynamic_cast<projector*>(scene.add_primitive("Projector", nullptr));
  primitive* camera = scene.add_primitive("Camera", nullptr);
  // The pointer leads to the parameters the presets keep for this device, so the edits made by
  // events further down are visible through it without fetching it again.
  blending::blending_parameters_data* p = presets().get_blending_parameters(device->get_id());
  ASSERT_NE(p, nullptr);
  p->alpha_contrast = 0.5;
  p->alpha_gamma_new = 1.8;
  p->alpha_blend_1 = 3.0;
  p->black_level = 0.02;
  p->black_level_gamma = 4.0;
  oglui::item* widget = ui().get_item(base + 58, oglui::type_widget);

  scene.sg_ui_.selected_sg_model = device->get_id();
  presets().refresh_blending_parameters_panel();
  // Two sliders show a scaled value: a contrast of 0.5 reads 50 (times 100) and a black level of
  // 0.02 reads 20 (times 1000). The other three show the stored number as it is.
  EXPECT_DOUBLE_EQ(slider_value(59), 50.0);
  EXPECT_DOUBLE_EQ(slider_value(60), 1.8);
  EXPECT_DOUBLE_EQ(slider_value(61), 3.0);
  EXPECT_DOUBLE_EQ(slider_value(64), 20.0);
  EXPECT_DOUBLE_EQ(slider_value(65), 4.0);
  EXPECT_TRUE(widget->is_visible());
  EXPECT_TRUE(widget->is_enabled());
  EXPECT_TRUE(item<oglui::item>(59, oglui::type_slider)->is_enabled());

  // A slider step acts on the device its items name; "Reset" restores the defaults.
  oglui::event step = event_of(59, oglui::event_type::value_changed);
  // The string id is what ties the event to the projector. The step then applies the slider's
  // scale backwards, so 80 is stored as 0.8.
  step.string_id = item<oglui::item>(59, oglui::type_slider)->get_string_id();
  step.d_value = 80.0;
  EXPECT_TRUE(presets().process_event(step));
  EXPECT_DOUBLE_EQ(p->alpha_contrast, 0.8);
  oglui::event reset = event_of(93, oglui::event_type::button_pressed);
  reset.string_id = step.string_id;
  EXPECT_TRUE(presets().process_event(reset));
  EXPECT_EQ(*p, blending::blending_parameters_data());
  // The reset changes the parameters; this refresh brings the sliders up to date. The default
  // contrast reads 100 on its scale of 100, and the others read their plain defaults.
  presets().refresh_blending_parameters_panel();
  EXPECT_DOUBLE_EQ(slider_value(59), 100.0);
  EXPECT_DOUBLE_EQ(slider_value(60), 2.2);
  EXPECT_DOUBLE_EQ(slider_value(61), 1.0) << "func";
  EXPECT_DOUBLE_EQ(slider_value(64), 0.0) << "black level";
  EXPECT_DOUBLE_EQ(slider_value(65), 2.0) << "max projector";

  // A camera chosen for calibration hides the widget.
  scene.sg_ui_.task_mode = 1;
  // The projector is still the editor's selected model at this point. That the widget hides all
  // the same shows that in this mode the display chosen for calibration decides.
  scene.sg_ui_.selected_calibration_display_id = camera->get_id();
  presets().refresh_blending_parameters_panel();
  EXPECT_FALSE(widget->is_visible());
  // No device: shown, disabled, and its items name no primitive.
  scene.sg_ui_.task_mode = 0;
  scene.sg_ui_.selected_sg_model = -1;
  presets().refresh_blending_parameters_panel();
  EXPECT_TRUE(widget->is_visible());
  EXPECT_FALSE(widget->is_enabled());
  EXPECT_FALSE(item<oglui::item>(60, oglui::type_slider)->is_enabled());
  // The string id has to be read again, because step still holds the one naming the projector. The
  // refresh without a device gave the slider a new one, and an event carrying it is not handled.
  step.string_id = item<oglui::item>(59, oglui::type_slider)->get_string_id();
  EXPECT_FALSE(presets().process_event(step));
}

// A new projector lists no visible objects, so it gets no blend mask: its
// blending widget says so, and "Compute Mask" warns, naming it and what is
// missing; once its view lists a surface that blends both are quiet, and a
// listed object that does not blend is named as such.
TEST_F(preset_panels, a_projector_without_a_blending_surface_is_named_by_its_widget_and_by_compute_mask) {
  shown(presets().create_blending_panel());
  shown(presets().create_blending_options_panel(150));
  auto* plane = dynamic_cast<object*>(scene.add_primitive("Plane", nullptr));
  auto* device = dynamic_cast<projector*>(scene.add_primitive("Projector", nullptr));
  ASSERT_NE(plane, nullptr);
  ASSERT_NE(device, nullptr);
  // The warning quotes the label, so it is set to a known text that the search below can look for.
  device->set_label("Projector 3");
  scene.sg_ui_.selected_sg_model = device->get_id();
  // Refreshes before reading, so the answer belongs to the current state of the scene. A missing
  // label and a hidden one both count as "(none)", whatever text a hidden one still holds.
  const auto note = [&] {
    presets().refresh_blending_parameters_panel();
    const oglui::item* it = item<oglui::item>(98, oglui::type_label);
    return it != nullptr && it->is_visible() ? it->get_label() : std::string("(none)");
  };
  // The capture is local to the call, so every call returns just the warnings of its own button
  // press and nothing left from an earlier row.
  const auto compute_warnings = [&] {
    test::log_capture log;
    oglui::event compute = event_of(47, oglui::event_type::button_pressed);
    presets().process_event(compute);
    return log.texts(WARNING);
  };
  struct row {
    const char* name;
    std::function<void()> set_up;
    std::string note, warning;
  };
  // The rows build on each other and must run in this order: the second lists the plane and makes
  // it not blend, the third merely changes its blend mode and relies on the plane still being
  // listed.
  const row rows[] = {
      {"a new projector", [] {}, "No mask: no visible objects listed", "no visible objects listed"},
      {"a listed object that does not blend",
       [&] {
         device->get_current_view_control().add_visibility_id(plane->get_id());
         plane->blend_mode = blending_not_for_blending;
       },
       "No mask: no visible object takes part in blending", "no visible object takes part in blending"},
      {"a listed surface that blends", [&] { plane->blend_mode = blending_use_in_blending; }, "(none)", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    r.set_up();
    EXPECT_EQ(note(), r.note);
    const std::vector<std::string> warnings = compute_warnings();
    if (r.warning.empty()) {
      // googletest evaluates the streamed message only when the check fails, which here means that
      // there is at least one warning, so front() is never called on an empty vector.
      EXPECT_TRUE(warnings.empty()) << warnings.front();
    } else {
      ASSERT_EQ(warnings.size(), 1u);
      // A search for a part of the text, so the rest of the message may be worded freely. The part
      // covers the quoted label and the reason together.
      EXPECT_NE(warnings.front().find("\"Projector 3\" gets no blend mask: " + r.warning), std::string::npos)
          << warnings.front();
      EXPECT_NE(warnings.front().find("Objects Visibility"), std::string::npos) << "how to list them";
    }
  }
}

TEST_F(preset_panels, choosing_a_row_of_the_list_recalls_its_preset) {
  // The clock stands still for the whole test, so the camera's switch after update() cannot be
  // owed to time passing.
  timing::set_time_source([] { return 1.0e9; });
  primitive* camera = scene.add_primitive("Camera", nullptr);
  const std::int32_t second_key = camera->get_animation_keys().add_key("");
  // The camera starts on a key other than second_key; otherwise the check after the recall would
  // hold without any recall.
  camera->get_animation_keys().current_id = 1;
  presets().add_scene_preset("finale");
  // Adding a preset makes it the current one, so this writes to the entry of "finale". The next
  // line goes back to preset 0 before the panel is built, which leaves the recall something to do.
  presets().get_current_scene_preset()->find_entry(camera->get_id())->primitive_animation_key_id = second_key;
  presets().cur = 0;
  shown(presets().create_panel());
  presets().update_ui();
  auto* rows = item<oglui::list>(6, oglui::type_list);
  ASSERT_EQ(rows->get_row_count(), 2);
  EXPECT_EQ(rows->get_list_item(1)->get_label(), "finale");
  EXPECT_EQ(rows->get_list_item(1)->get_custom_id(), 1);
  EXPECT_EQ(rows->get_selected_index(), 0) << "the current preset's row";

  oglui::event chosen = event_of(6, oglui::event_type::selection_changed);
  // caller_id carries the custom id of the chosen row, which is the id of its preset.
  chosen.caller_id = 1;
  EXPECT_TRUE(presets().process_event(chosen));
  EXPECT_EQ(presets().cur, 1);
  // Choosing the row changes the current preset at once, but the camera's key follows in the
  // scene's update, so the update has to come before the check.
  scene.update();
  EXPECT_EQ(camera->get_animation_keys().current_id, second_key) << "a camera switches on the next update";
  EXPECT_EQ(rows->get_selected_index(), 1);

  // A rename relabels the row in place; the add button adds a row.
  oglui::event renamed = event_of(6, oglui::event_type::rename);
  renamed.caller_id = 1;
  renamed.s_value = "last look";
  presets().process_event(renamed);
  EXPECT_EQ(rows->get_list_item(1)->get_label(), "last look");
  oglui::event add = event_of(3, oglui::event_type::button_pressed);
  presets().process_event(add);
  EXPECT_EQ(rows->get_row_count(), 3);
  EXPECT_EQ(rows->get_selected_index(), 2) << "the new preset is current";
  // The time source is not part of the fixture. Without this line the fixed clock would stay in
  // force for the tests that run after this one.
  timing::set_time_source({});
}


TEST_F(preset_panels, delete_on_the_list_removes_the_current_preset_only_without_modifiers) {
  presets().add_scene_preset("b");
  presets().add_scene_preset("c");
  // Each added preset becomes current, so after two additions to the initial one the current id is
  // 2. That is the preset the key press is expected to remove.
  ASSERT_EQ(presets().cur, 2);
  oglui::event key = event_of(6, oglui::event_type::shortcut_key);
  key.i_value = 46;
  // The same event is sent twice and differs in c_data alone, so the held modifier is the one
  // reason why the first press removes nothing.
  key.a_data = key.b_data = 0.0;
  key.c_data = 1.0;  // Shift held
  presets().process_event(key);
  EXPECT_EQ(presets().get_scene_preset_count(), 3);
  key.c_data = 0.0;
  presets().process_event(key);
  EXPECT_EQ(presets().get_scene_preset_count(), 2);
  EXPECT_EQ(presets().find_scene_preset(2), nullptr);
}

TEST_F(preset_panels, a_moved_preset_lands_before_the_drop_position_going_down_and_becomes_current) {
  // Together with the preset a scene starts with this makes ids 0 to 4, in that order.
  for (const char* name : {"1", "2", "3", "4"}) presets().add_scene_preset(name);
  ASSERT_EQ(presets().get_scene_preset_count(), 5);
  const auto ids = [this] {
    std::vector<std::int32_t> out;
    for (int i = 0; i < presets().get_scene_preset_count(); ++i) out.push_back(presets().get_scene_preset(i)->id);
    return out;
  };
  // Upwards the row lands at the drop position: from 0 1 2 3 4, row 2 dropped at 1.0 gives 0 2 1 3
  // 4. The current value is the moved preset's id 2, although it now stands at index 1.
  oglui::event move = event_of(6, oglui::event_type::selection_moved);
  move.i_value = 2;
  move.a_data = 1.0;
  move.c_data = 0.0;
  presets().process_event(move);
  EXPECT_EQ(ids(), (std::vector<std::int32_t>{0, 2, 1, 3, 4}));
  EXPECT_EQ(presets().cur, 2);
  // Downwards the row lands before the drop position, which here works out as 3. Taking row 0 out
  // of 0 2 1 3 4 moves the rest up by one, so it ends at index 2: 2 1 0 3 4.
  move.i_value = 0;
  move.a_data = 2.5;
  move.c_data = 0.5;
  presets().process_event(move);
  EXPECT_EQ(ids(), (std::vector<std::int32_t>{2, 1, 0, 3, 4}));
  EXPECT_EQ(presets().cur, 0);
}

TEST_F(preset_panels, a_fade_slider_records_its_undo_only_at_the_end_of_the_drag) {
  undo_manager& undo = *singleton<undo_manager>::get_instance();
  // The undo manager is a singleton shared by the whole process. Actions left from another test
  // would spoil the counts below.
  undo.clear();
  presets().pfod = 1.5;
  // The event type is left at -1; the event is marked as a slider's by its type field. In b_value
  // it tells a step of the drag (false) from its end (true).
  oglui::event step = event_of(74, -1);
  step.type = oglui::type_slider;
  step.d_value = 4.0;
  step.b_value = false;
  presets().process_event(step);
  EXPECT_DOUBLE_EQ(presets().pfod, 4.0);
  EXPECT_EQ(undo.get_undo_count(), 0u) << "a step of the drag";
  step.d_value = 6.0;
  step.b_value = true;
  presets().process_event(step);
  ASSERT_EQ(undo.get_undo_count(), 1u);
  EXPECT_EQ(undo.get_last_undo_action()->get_name(), "scene_preset_undo");
  // Undo returns to the last step of the drag, 4.0, and not to the 1.5 from before it, because the
  // step at 4.0 changed the value without being recorded.
  undo.undo();
  EXPECT_DOUBLE_EQ(presets().pfod, 4.0) << "the <spi> written before the last change";
  undo.redo();
  EXPECT_DOUBLE_EQ(presets().pfod, 6.0);
  // The recorded action concerns this test's scene, which goes away with the fixture, so it is not
  // left behind in the shared manager.
  undo.clear();
}

TEST_F(preset_panels, pastes_from_the_network_do_nothing) {
  primitive* device = scene.add_primitive("Projector", nullptr);
  // With a device selected, the refusal cannot come from a lack of something to paste to. The
  // network flag is what makes the difference.
  scene.sg_ui_.selected_sg_model = device->get_id();
  oglui::event paste = event_of(34, oglui::event_type::paste);
  paste.network_event = true;
  EXPECT_FALSE(presets().process_event(paste));
  // A paste that had gone ahead as far as asking the user would have left a modal window here.
  EXPECT_TRUE(ui().get_modal_containers().empty());
}

TEST_F(preset_panels, an_led_processor_edits_its_output_mode_and_quads_on_its_page) {
  auto* processor = dynamic_cast<led_processor*>(scene.add_primitive("LED Processor", nullptr));
  ASSERT_NE(processor, nullptr);
  primitive* wall = scene.add_primitive("Null", nullptr);
  scene.deselect_all();
  scene.sg_ui_.selected_sg_model = processor->get_id();
  shown(presets().create_primitive_presets_window());
  presets().update_ui();
  EXPECT_TRUE(item<oglui::item>(100, oglui::type_widget)->is_visible());
  EXPECT_FALSE(item<oglui::item>(67, oglui::type_widget)->is_visible()) << "no fixture presets";
  EXPECT_DOUBLE_EQ(slider_value(104), 1920.0);
  auto* key = dynamic_cast<led_processor_animation_key*>(processor->get_current_key());
  ASSERT_NE(key, nullptr);
  // The count is read rather than assumed, since a new key may already hold quads. The checks
  // below count from it.
  const int quads = key->get_quad_count();
  // The string id names the processor. It is taken once from one of the page's sliders and reused
  // for all events, as they act on the same primitive.
  const std::string selection = item<oglui::item>(104, oglui::type_slider)->get_string_id();
  // The fill callback sets just the field its item uses, d_value for a slider and i_value for a
  // choice or a row. It is a template parameter because every lambda passed in has a type of its
  // own.
  const auto send = [&](int offset, int type, auto&& fill) {
    oglui::event e = event_of(offset, type);
    e.string_id = selection;
    fill(e);
    return presets().process_event(e);
  };
  EXPECT_TRUE(send(104, -1, [](oglui::event& e) { e.d_value = 640.0; }));
  // A negative offset is stored as given and is not clamped at zero.
  EXPECT_TRUE(send(107, -1, [](oglui::event& e) { e.d_value = -0.1; }));
  EXPECT_TRUE(send(103, -1, [](oglui::event& e) { e.i_value = 0; }));
  EXPECT_DOUBLE_EQ(processor->out_w, 640.0);
  EXPECT_DOUBLE_EQ(processor->h_off, -0.1);
  EXPECT_EQ(processor->coordinate_mode, 0);
  EXPECT_DOUBLE_EQ(slider_value(104), 640.0) << "the page shows it again";
  // The new quad goes to the end and becomes the current one. cur_q is an index, so it equals the
  // count from before: with one quad at the start, it would be 1.
  EXPECT_TRUE(send(101, 0, [](oglui::event&) {}));
  ASSERT_EQ(key->get_quad_count(), quads + 1);
  EXPECT_EQ(key->cur_q, quads);
  EXPECT_EQ(item<oglui::list>(102, oglui::type_list)->get_row_count(), quads + 1);
  // A button press that comes from the list is the delete icon of a row, with the row in i_value.
  // Removing row 0 brings the count back to where it began.
  EXPECT_TRUE(send(102, oglui::event_type::button_pressed, [](oglui::event& e) { e.i_value = 0; }));
  EXPECT_EQ(key->get_quad_count(), quads);
  // The event below carries no primitive of its own; it adds the one set here to the key, so this
  // has to be set first.
  presets().reference_primitive_id = wall->get_id();
  EXPECT_TRUE(send(39, 0, [](oglui::event&) {}));
  EXPECT_EQ(key->get_primitive_ids(), (std::vector<std::int32_t>{wall->get_id()}));
}

// Dragging a row of the "Quads" list moves that quad: down it lands just
// before the drop position, up at it.
TEST_F(preset_panels, a_dragged_quad_row_moves_its_quad_of_the_led_key) {
  auto* processor = dynamic_cast<led_processor*>(scene.add_primitive("LED Processor", nullptr));
  ASSERT_NE(processor, nullptr);
  scene.deselect_all();
  scene.sg_ui_.selected_sg_model = processor->get_id();
  shown(presets().create_primitive_presets_window());
  presets().update_ui();
  auto* key = dynamic_cast<led_processor_animation_key*>(processor->get_current_key());
  ASSERT_NE(key, nullptr);
  while (key->get_quad_count() < 4) key->add_quad(nullptr);
  // Returns the quads' ids in their current order, so a move shows as a changed sequence whatever
  // ids the key gave out.
  const auto order = [&] {
    std::vector<std::int32_t> ids;
    for (int i = 0; i < key->get_quad_count(); ++i) ids.push_back(key->get_quad(i)->id);
    return ids;
  };
  const std::vector<std::int32_t> before = order();
  const auto move = [&](int from, double to) {
    oglui::event e = event_of(102, oglui::event_type::selection_moved);
    e.string_id = item<oglui::item>(104, oglui::type_slider)->get_string_id();
    e.i_value = from;
    e.a_data = to;
    e.c_data = 0.0;
    return presets().process_event(e);
  };
  // With the ids a b c d, row 0 dropped at 3.0 goes in before d, which gives b c a d.
  EXPECT_TRUE(move(0, 3.0));
  EXPECT_EQ(order(), (std::vector<std::int32_t>{before[1], before[2], before[0], before[3]}));
  // The order is now b c a d. Row 3 dropped at 0.0 goes to the very front: d b c a.
  EXPECT_TRUE(move(3, 0.0));
  EXPECT_EQ(order(), (std::vector<std::int32_t>{before[3], before[1], before[2], before[0]}));
  // The event still counts as handled, so true is returned even though the order stays the same.
  EXPECT_TRUE(move(9, 0.0)) << "a row out of range moves nothing";
  EXPECT_EQ(order(), (std::vector<std::int32_t>{before[3], before[1], before[2], before[0]}));
  const auto* rows = item<oglui::list>(102, oglui::type_list);
  ASSERT_EQ(rows->get_row_count(), 4);
  EXPECT_EQ(rows->get_list_item(0)->get_custom_id(), before[3]) << "the list shows the new order";
}

// A projector with two keys and a fixture preset, its panels built and shown.
class primitive_preset_panel : public preset_panels {
 protected:
  // The order matters: keys and the fixture preset exist before the window is built, and the
  // device is selected before update_ui() fills the page for it. key() follows the current key, so
  // setting that to 1 puts "high" on the first key and not on "wide".
  void SetUp() override {
    preset_panels::SetUp();
    // The source reads now_us through this, so a test can move the time by assigning to it, and
    // TearDown has to remove the source before the fixture is destroyed.
    timing::set_time_source([this] { return now_us; });
    device = scene.add_primitive("Projector", nullptr);
    device->set_label("left");
    wide = device->get_animation_keys().add_key("wide");
    device->get_animation_keys().current_id = 1;
    key().add_fix_data()->name = "high";
    scene.sg_ui_.selected_sg_model = device->get_id();
    shown(presets().create_primitive_presets_window());
    presets().update_ui();
  }
  void TearDown() override {
    timing::set_time_source({});
    preset_panels::TearDown();
  }
  // Looks the current key up on every call, so it follows a change of current_id. It expects the
  // device to have a current projector key.
  projector_animation_key& key() { return *device->get_current_projector_key(); }
  // Copies the string id from the item itself, so the event names the device the page is showing.
  // Offsets 34 and 69 are looked up as lists and any other as a button, so it is not usable for
  // items of other types.
  oglui::event device_event(int offset, int type) {
    oglui::event e = event_of(offset, type);
    e.string_id = item<oglui::item>(offset, offset == 34 || offset == 69 ? oglui::type_list : oglui::type_button)
                      ->get_string_id();
    return e;
  }

  double now_us = 1.0e9;
  primitive* device = nullptr;
  std::int32_t wide = -1;
};

TEST_F(primitive_preset_panel, a_device_shows_its_page_with_its_keys_and_fixture_presets) {
  EXPECT_EQ(item<oglui::item>(42, oglui::type_widget)->get_label(), "Primitive Preset - left");
  EXPECT_TRUE(item<oglui::item>(18, oglui::type_widget)->is_visible());
  EXPECT_FALSE(item<oglui::item>(17, oglui::type_widget)->is_visible());
  EXPECT_TRUE(item<oglui::item>(51, oglui::type_widget) != nullptr);
  EXPECT_FALSE(item<oglui::item>(51, oglui::type_widget)->is_visible()) << "Art-Net is for moving lights";
  auto* keys = item<oglui::list>(34, oglui::type_list);
  ASSERT_EQ(keys->get_row_count(), 2);
  EXPECT_EQ(keys->get_list_item(1)->get_label(), "wide");
  EXPECT_EQ(keys->get_list_item(1)->get_custom_id(), wide);
  EXPECT_EQ(keys->get_selected_index(), 0);
  auto* fixtures = item<oglui::list>(69, oglui::type_list);
  // One fixture preset gives two rows, because the list starts with a fixed row for the reference
  // visibility. Fixture preset i therefore stands in row i + 1.
  ASSERT_EQ(fixtures->get_row_count(), 2);
  EXPECT_EQ(fixtures->get_list_item(0)->get_label(), "Reference Visibility");
  EXPECT_EQ(fixtures->get_list_item(1)->get_label(), "high");
  EXPECT_EQ(keys->get_string_id(), make_selection_string({device->get_id()}, ""));
  // Without a device the plain page shows, disabled.
  scene.sg_ui_.selected_sg_model = -1;
  // The scene's selection is cleared as well as the editor's device, so neither of them can name a
  // primitive for the page.
  scene.deselect_all();
  presets().update_ui();
  EXPECT_EQ(item<oglui::item>(42, oglui::type_widget)->get_label(), "Primitive Preset");
  EXPECT_TRUE(item<oglui::item>(17, oglui::type_widget)->is_visible());
  EXPECT_FALSE(item<oglui::item>(17, oglui::type_widget)->is_enabled());
  EXPECT_FALSE(item<oglui::item>(18, oglui::type_widget)->is_visible());
}

// The key and the fixture preset that the current scene preset names for the
// device carry the skin's mark; the other rows carry none, and the mark goes
// with the preset's entry.
TEST_F(primitive_preset_panel, the_key_and_fixture_preset_of_the_current_preset_carry_the_mark) {
  // Makes a GL context current before a texture is created. The variable keeps the window for the
  // rest of the test.
  auto window = gl::test::make_current_window(0, 0, 16);
  // marks() looks for a valid icon texture, so the skin needs one for the mark; with an empty skin
  // every row would read '-'.
  ui().get_skin().set_texture(oglui::make_gl_skin_texture(picture<4>(2, 2)), 50, 3, 0);
  oglui::event chosen = device_event(34, oglui::event_type::selection_changed);
  chosen.caller_id = wide;
  presets().process_event(chosen);
  scene_animation_key_data* entry = presets().get_current_scene_preset()->find_entry(device->get_id());
  ASSERT_NE(entry, nullptr);
  auto* keys = item<oglui::list>(34, oglui::type_list);
  auto* fixtures = item<oglui::list>(69, oglui::type_list);
  // One character per row, top to bottom: 'x' with a valid icon texture, '-' without. "-x" thus
  // means that the second row alone is marked.
  const auto marks = [](oglui::list* rows) {
    std::string text;
    for (int i = 0; i < rows->get_row_count(); ++i)
      text += rows->get_list_item(i)->get_icon_texture().is_valid() ? 'x' : '-';
    return text;
  };
  // The device's current key stays the first; the preset names "wide".
  device->get_animation_keys().current_id = keys->get_list_item(0)->get_custom_id();
  // The device stays on its first key while the entry names "wide", so "-x" for the keys shows
  // that the mark follows the preset and not the device's current key.
  entry->fix_preset_id = key().fix_presets.front().id;
  presets().update_ui();
  EXPECT_EQ(marks(keys), "-x");
  EXPECT_EQ(marks(fixtures), "-x") << "\"Reference Visibility\" is never marked";
  entry->primitive_animation_key_id = keys->get_list_item(0)->get_custom_id();
  // An id of -1 stands for no fixture preset, and it does not mark the reference row either.
  entry->fix_preset_id = -1;
  presets().update_ui();
  EXPECT_EQ(marks(keys), "x-");
  EXPECT_EQ(marks(fixtures), "--");
  presets().get_current_scene_preset()->remove_entry(device->get_id());
  presets().update_ui();
  EXPECT_EQ(marks(keys), "--") << "a preset without an entry marks nothing";
  // The skin gives up the GL texture here, while the window that it was made for still exists.
  ui().get_skin().clear();
}

// The "Hide/Show" toggles follow the fixture preset's visibility: checked when
// the entry or the object itself blocks; a blocking object's toggle, and every
// toggle of a view's list, cannot be switched; switching one sets its entry.
TEST_F(primitive_preset_panel, the_hide_show_toggles_show_and_switch_the_blockers_of_the_fixture_preset) {
  primitive* wall = scene.add_primitive("wall", nullptr);
  primitive* pillar = scene.add_primitive("pillar", nullptr);
  primitive* curtain = scene.add_primitive("curtain", nullptr);
  ASSERT_NE(dynamic_cast<object*>(curtain), nullptr);
  dynamic_cast<object*>(curtain)->blend_mode = blending_blocker;
  scene.deselect_all();  // the panel acts on the editor's device
  // The three objects cover the three cases: the wall does not block, the pillar blocks through
  // its entry in the fixture preset, and the curtain blocks through its own blend mode.
  for (primitive* p : {wall, pillar, curtain}) key().add_visibility_id(p->get_id());
  key().get_current_fix_data()->find_visibility_entry(pillar->get_id())->blocker = true;
  presets().update_ui();
  auto* box = item<oglui::container>(79, oglui::type_widget);
  ASSERT_NE(box, nullptr);
  // Per toggle: checked (x) or not, enabled (e) or not, its style.
  const auto states = [&] {
    std::string text;
    for (oglui::item* it : box->get_items()) {
      auto* toggle = dynamic_cast<oglui::toggle*>(it);
      text += std::string(toggle->get_value() ? "x" : "-") + (toggle->is_enabled() ? "e" : "d") +
              std::to_string(toggle->get_style()) + " ";
    }
    return text;
  };
  EXPECT_EQ(states(), "-e15 xe93 xd93 ");
  EXPECT_EQ(box->get_items().front()->get_label(), "b");
  oglui::event hide = event_of(80, oglui::event_type::value_changed);
  // The first toggle belongs to the wall, in the order in which the objects were listed. Its
  // string id goes into the event so that the handler acts on that object.
  hide.string_id = box->get_items().front()->get_string_id();
  hide.b_value = true;
  EXPECT_TRUE(presets().process_event(hide));
  EXPECT_TRUE(key().get_current_fix_data()->find_visibility_entry(wall->get_id())->blocker);
  // The curtain's toggle is checked, but its entry is still false: the check comes from the
  // object, and showing it does not write to the fixture preset.
  EXPECT_FALSE(key().get_current_fix_data()->find_visibility_entry(curtain->get_id())->blocker);
  presets().update_ui();
  EXPECT_EQ(states(), "xe93 xe93 xd93 ");
  // Without a fixture preset the toggles show the view's list, all fixed.
  key().cur_fd = -1;
  // Each pair is an object's id and whether it blocks. The curtain is left out, so the box must
  // drop from three toggles to two.
  key().get_current_view()->get_visibility_list() = {{wall->get_id(), false}, {pillar->get_id(), true}};
  presets().update_ui();
  EXPECT_EQ(states(), "-d15 xd93 ");
}

// The "Model Selection" combo of the visibility box offers "add primitive"
// and the scene's surfaces and always shows the first; choosing a surface
// makes it visible to the device, an id of no primitive changes nothing.
TEST_F(primitive_preset_panel, the_visibility_combo_offers_the_surfaces_and_adds_the_chosen_one) {
  primitive* wall = scene.add_primitive("wall", nullptr);
  primitive* pillar = scene.add_primitive("pillar", nullptr);
  scene.deselect_all();
  presets().update_ui();
  auto* additions = item<oglui::combo>(35, oglui::type_combo);
  ASSERT_NE(additions, nullptr);
  for (const int offset : {35, 36})
    EXPECT_EQ(item<oglui::combo>(offset, oglui::type_combo)->get_dropdown_max_height(), 240) << offset;
  const auto entries = [&] {
    std::string text;
    for (int i = 0; i < additions->get_item_count(); ++i)
      text += additions->get_item(i)->name + "=" + std::to_string(additions->get_item(i)->id) + " ";
    return text;
  };
  // The expected text is built from the ids the scene gave out. The projector is absent, as it is
  // no surface, and the first entry has the id -1 of no primitive.
  const std::string offered = "add primitive=-1 wall=" + std::to_string(wall->get_id()) +
                              " pillar=" + std::to_string(pillar->get_id()) + " ";
  EXPECT_EQ(entries(), offered);
  EXPECT_EQ(additions->get_selected_id(), -1);
  const auto visible = [&] {
    std::vector<std::int32_t> ids;
    for (const visibility_entry& v : key().get_current_fix_data()->visibility_list) ids.push_back(v.id);
    return ids;
  };
  oglui::event chosen = event_of(35, oglui::event_type::selection_changed);
  chosen.string_id = additions->get_string_id();
  // The combo reports the chosen primitive's id in i_value, not the position of the entry.
  chosen.i_value = pillar->get_id();
  EXPECT_TRUE(presets().process_event(chosen));
  EXPECT_EQ(visible(), (std::vector<std::int32_t>{pillar->get_id()}));
  EXPECT_EQ(additions->get_selected_id(), -1) << "back at its first entry";
  EXPECT_EQ(entries(), offered) << "refilled, not appended to";
  chosen.i_value = 9999;
  presets().process_event(chosen);
  EXPECT_EQ(visible(), (std::vector<std::int32_t>{pillar->get_id()}));
}

TEST_F(primitive_preset_panel, reference_visibility_leaves_the_key_without_a_fixture_preset) {
  ASSERT_EQ(key().cur_fd, 0);
  // Here i_value is the row, and the reference row comes first: row 0 sets the current index to -1
  // and row 1 sets it to 0, the first fixture preset.
  oglui::event chosen = device_event(69, oglui::event_type::selection_changed);
  chosen.i_value = 0;
  EXPECT_TRUE(presets().process_event(chosen));
  EXPECT_EQ(key().cur_fd, -1);
  chosen.i_value = 1;
  presets().process_event(chosen);
  EXPECT_EQ(key().cur_fd, 0);
  // Its delete icon removes no fixture preset and keeps the current one.
  oglui::event removed = device_event(69, oglui::event_type::button_pressed);
  removed.caller_id = -1;
  // The same row 0 as in the selection above, now as a press of its delete icon: it is handled,
  // yet neither removes a fixture preset nor deselects the current one.
  removed.i_value = 0;
  EXPECT_TRUE(presets().process_event(removed));
  EXPECT_EQ(key().fix_presets.size(), 1u);
  EXPECT_EQ(key().cur_fd, 0);
}

TEST_F(primitive_preset_panel, choosing_a_key_stores_it_in_the_preset_and_fades_the_device_to_it) {
  oglui::event chosen = device_event(34, oglui::event_type::selection_changed);
  chosen.caller_id = wide;
  EXPECT_TRUE(presets().process_event(chosen));
  EXPECT_EQ(presets().get_current_scene_preset()->find_entry(device->get_id())->primitive_animation_key_id, wide);
  EXPECT_NE(presets().get_transitions().find(device->get_id()), nullptr) << "the device fades to it";
  EXPECT_EQ(item<oglui::list>(34, oglui::type_list)->get_selected_index(), 1);
  // Locked presets keep their entry.
  presets().auto_save_locked = true;
  // Goes back to the first key while the presets are locked. Since the entry names "wide", a
  // change by this event would show.
  chosen.caller_id = 1;
  presets().process_event(chosen);
  EXPECT_EQ(presets().get_current_scene_preset()->find_entry(device->get_id())->primitive_animation_key_id, wide);
}

// A key chosen on the device page is undone and redone with the device's
// block and its entry of the current preset: exactly the text before and
// after, the device's child read back in place, never twice. A step of a
// slider on the primitives records too.
TEST_F(primitive_preset_panel, undo_and_redo_of_a_chosen_key_restore_the_device_and_its_entry_exactly) {
  undo_manager& undo = *singleton<undo_manager>::get_instance();
  undo.clear();
  primitive* lamp = scene.add_primitive("Virtual Camera", device);
  ASSERT_NE(lamp, nullptr);
  ASSERT_EQ(lamp->get_parent(), device);
  scene.deselect_all();
  presets().update_ui();
  // The device's saved text with its children, followed by the key its preset entry names. -2
  // stands for a missing entry, so that it differs from an entry holding -1.
  const auto state = [&] {
    std::ostringstream out;
    device->save(out);
    const scene_animation_key_data* entry = presets().get_current_scene_preset()->find_entry(device->get_id());
    out << "entry " << (entry != nullptr ? entry->primitive_animation_key_id : -2);
    return out.str();
  };
  const std::string before = state();
  oglui::event chosen = device_event(34, oglui::event_type::selection_changed);
  chosen.caller_id = wide;
  EXPECT_TRUE(presets().process_event(chosen));
  const std::string after = state();
  // Guards the rounds below: if choosing the key changed nothing in the text, undo and redo would
  // pass without having restored anything.
  ASSERT_NE(after, before);
  ASSERT_EQ(undo.get_undo_count(), 1u);
  EXPECT_EQ(undo.get_last_undo_action()->get_name(), "primitive_undo_action");
  // The second round starts from a state that redo has restored, so a small loss on each pass or a
  // child read twice would show up there.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    undo.undo();
    EXPECT_EQ(state(), before);
    EXPECT_EQ(device->get_animation_keys().current_id, 1);
    EXPECT_EQ(item<oglui::list>(34, oglui::type_list)->get_selected_index(), 0) << "the panel shows it";
    undo.redo();
    EXPECT_EQ(state(), after);
    ASSERT_EQ(device->get_children().size(), 1u) << "no subtree read twice";
    // Compares the pointer, not the contents: undo refills the existing child, so pointers held
    // elsewhere stay usable.
    EXPECT_EQ(device->get_children().front(), lamp) << "the child is read in place";
    EXPECT_EQ(scene.get_primitive_list().size(), 2u);
  }
  // Slider steps on the primitives record each.
  oglui::event step = event_of(24, oglui::event_type::value_changed);
  step.type = oglui::type_slider;
  step.string_id = make_selection_string({device->get_id()}, "");
  step.d_value = 250.0;
  // Recorded in spite of b_value being false. The fade sliders of the scene presets, by contrast,
  // wait for the end of the drag.
  step.b_value = false;
  EXPECT_TRUE(presets().process_event(step));
  EXPECT_EQ(undo.get_undo_count(), 2u);
  undo.undo();
  EXPECT_EQ(state(), after);
  undo.clear();
}

// Rows built afresh carry the delete icon (rows relabelled in place keep
// theirs); a click on the icon of a key's row, through the toolkit, removes
// that key and leaves the other.
TEST_F(primitive_preset_panel, a_click_on_the_delete_icon_of_a_key_row_removes_that_key) {
  ui().set_surface_size(1920, 1080);
  // An opaque picture for the delete icon, 16 * 16 * 4 = 1024 bytes of 255. It is set before the
  // lists are built again below, since rows that already exist do not pick it up.
  ui().get_skin().set_texture(
      oglui::make_picture_skin_texture(picture<4>(16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 255))), 23,
      oglui::skin_state_free, 0);
  shown(presets().create_panel())->set_position(1200, 0);  // beside the Primitive Presets
  // One more preset and one more key change the number of rows in both lists. That makes
  // update_ui() build the rows anew instead of relabelling them, and new rows take the icon.
  presets().add_scene_preset("second");
  const std::int32_t spare = device->get_animation_keys().add_key("spare");
  presets().update_ui();  // both lists are built again
  auto* keys = item<oglui::list>(34, oglui::type_list);
  auto* rows = item<oglui::list>(6, oglui::type_list);
  ASSERT_EQ(keys->get_row_count(), 3);
  ASSERT_EQ(rows->get_row_count(), 2);
  for (oglui::list* list : {keys, rows, item<oglui::list>(69, oglui::type_list)})
    for (int i = 0; i < list->get_row_count(); ++i) {
      EXPECT_TRUE(list->get_list_item(i)->is_icon_shown()) << list->get_id() - base << " row " << i;
      EXPECT_EQ(list->get_list_item(i)->get_icon_style(), 23);
    }
  std::vector<oglui::event> posted;
  // Events are copied and kept instead of handled inside the callback, so the list is changed
  // after the toolkit has finished delivering.
  ui().set_event_callback([&posted](oglui::event& e) {
    posted.push_back(e);
    return true;
  });
  oglui::list_item* row = keys->get_list_item(1);
  ASSERT_EQ(row->get_custom_id(), wide);
  // The point lies 12 from the right edge and halfway down the row. A row at x = 100 with a width
  // of 200 is clicked at x = 288.
  const oglui::vector2i at = row->get_absolute_position() +
                             oglui::vector2i(row->get_width() - 4 - 8, row->get_height() / 2);
  // The icon of a row that is not selected shows under the pointer.
  ui().on_mouse_move(at.x(), at.y());
  ui().on_mouse_button(at.x(), at.y(), 0, oglui::mouse_action::press);
  ui().on_mouse_button(at.x(), at.y(), 0, oglui::mouse_action::release);
  // The clicks have only queued events so far; the callback above gets them here.
  ui().deliver_events();
  ASSERT_FALSE(posted.empty()) << "the icon posts the row's delete";
  for (oglui::event& e : posted) presets().process_event(e);
  primitive_animation_key_set& set = device->get_animation_keys();
  ASSERT_EQ(set.get_key_count(), 2);
  EXPECT_EQ(set.find_key(wide), nullptr);
  // The spare key stands after the deleted one. Its survival shows that the key was picked by the
  // row clicked and not as the last one.
  EXPECT_NE(set.find_key(spare), nullptr);
  EXPECT_EQ(keys->get_row_count(), 2) << "the list shows it";
  ui().get_skin().clear();
}

TEST_F(primitive_preset_panel, add_preset_dialog_adds_a_key_named_as_typed_on_enter) {
  oglui::event open = device_event(132, oglui::event_type::button_pressed);
  EXPECT_TRUE(presets().process_event(open));
  auto* dialog = item<oglui::container>(133, oglui::type_widget);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->is_visible());
  EXPECT_EQ(dialog->get_label(), "Add Preset...");
  oglui::event typed = event_of(134, oglui::event_type::rename);
  typed.string_id = item<oglui::item>(134, oglui::type_any)->get_string_id();
  typed.s_value = "close up";
  // Typing just stores the name. The key is added later, when Apply is pressed, and takes the name
  // from there.
  presets().process_event(typed);
  EXPECT_EQ(presets().new_preset_name, "close up");
  std::vector<oglui::event> posted;
  ui().set_event_callback([&posted](oglui::event& e) {
    posted.push_back(e);
    return true;
  });
  // Enter goes through the toolkit and not straight to the presets, so the test also covers that
  // the dialog turns it into a press of its button at offset 135.
  ui().on_key(13, platform::window::key_phase::first_press);
  ui().deliver_events();
  ASSERT_FALSE(posted.empty()) << "Enter chooses Apply";
  EXPECT_EQ(posted.front().id, base + 135);
  presets().process_event(posted.front());
  primitive_animation_key_set& keys = device->get_animation_keys();
  ASSERT_EQ(keys.get_key_count(), 3);
  EXPECT_EQ(keys.get_key(2)->name, "close up");
  EXPECT_EQ(keys.current_id, keys.get_key(2)->id);
  // The dialog is hidden rather than destroyed, so the pointer found earlier can still be asked.
  EXPECT_FALSE(dialog->is_visible());
}

// "Reset" of a moving light's page takes every correspondence of its current
// view and keeps the solved pose; a projector's page has no such button, and
// its view keeps its points.
TEST_F(preset_panels, reset_takes_a_moving_lights_correspondences_and_keeps_its_pose) {
  primitive* light = scene.add_primitive("Moving Light", nullptr);
  primitive* lens = scene.add_primitive("Projector", nullptr);
  const matrix4 pose = matrix4::translation(1.0, 2.0, 3.0);
  // Both primitives get the same points and pose, so a difference after the reset comes from the
  // kind of primitive alone.
  for (primitive* p : {light, lens}) {
    calibration::calibration_3d_interface& c = p->get_current_projector_key()->get_current_view()->get_calib_interface();
    // Has to come first: it makes room for the pixels and flags of the three points, and the lines
    // below write to index 1 of them.
    c.set_points({{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}}, false);
    c.pixels[1] = {0.5, 0.5, 1.0};
    c.is_active[1] = true;
    // Set to the last point so that the check for 0 after the reset proves a change.
    c.current_point = 2;
    c.set_affine_matrix(pose);
  }
  for (primitive* p : {light, lens}) {
    scene.deselect_all();
    scene.sg_ui_.selected_sg_model = p->get_id();
    shown(presets().create_primitive_presets_window());
    presets().update_ui();
    oglui::event reset = event_of(131, oglui::event_type::button_pressed);
    reset.string_id = item<oglui::item>(131, oglui::type_button)->get_string_id();
    const bool taken = presets().process_event(reset);
    const calibration::calibration_3d_interface& c =
        p->get_current_projector_key()->get_current_view()->get_calib_interface();
    SCOPED_TRACE(p->get_label());
    if (p == light) {
      EXPECT_TRUE(taken);
      EXPECT_TRUE(c.points_3d.empty());
      EXPECT_TRUE(c.pixels.empty());
      EXPECT_TRUE(c.is_active.empty());
      EXPECT_TRUE(c.point_attributes.empty());
      EXPECT_EQ(c.current_point, 0);
    } else {
      // The projector's event is reported as not handled, and the points and the flag set above
      // are untouched.
      EXPECT_FALSE(taken);
      EXPECT_EQ(c.points_3d.size(), 3u);
      EXPECT_TRUE(c.is_active[1]);
    }
    // Checked for both: on the light the reset empties the correspondences but leaves the matrix
    // solved from them.
    EXPECT_EQ(c.affine_matrix, pose) << "the solved pose stays";
  }
}

}  // namespace
}  // namespace oxel::sg
