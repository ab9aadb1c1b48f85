// The editor's toolkit side: the 3D Scene window and its strips, the key
// shortcuts, the menu bar, the primitive tree, the search window and the
// Transformations window, built in a fresh toolkit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "oxel/assert.h"
#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/gl/splines/editor/curve_editor_interface_impl.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/custom_item.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/menu_bar.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/sg/led_processor.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/panels/calibration_legend.h"
#include "oxel/sg/panels/overlay_texts.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/view_control.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "platform/window/events.h"
#include "tests/oxel/gl/ui/oglui/input_test_support.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/oxel/sg/editor_test_helpers.h"

namespace oxel::sg {
namespace {

using oglui::test::ui;
using oxel::sg::editor_helpers::base;
// Tests send this same phase again for a key that is held; the toolkit itself tells a repeat from
// a first press by the missing release in between.
constexpr int down = platform::window::key_phase::first_press;
constexpr int up = platform::window::key_phase::release;

// A scene whose editor built its window in a fresh 1920 x 1080 toolkit; the
// events that reach the application are kept.
class editor_panels : public oglui::test::oglui_fixture {
 protected:
  // The surface size and the callback are in place before the window is built, so the build
  // already works with 1920 x 1080 and whatever it sends would be recorded. Some tests count on
  // the build sending nothing, as the scene presets test does when it expects exactly one event.
  void SetUp() override {
    oglui_fixture::SetUp();
    ui().set_surface_size(1920, 1080);
    ui().set_event_callback([this](oglui::event& e) {
      events.push_back(e);
      return true;
    });
    editor().build_oglui(base, {7, 8});
  }
  // The model library is a singleton that tests here add models to and remove them from. Reloading
  // it keeps one test's models out of the next one's menus and combos.
  void TearDown() override {
    singleton<model_library>::get_instance()->reload();
    oglui_fixture::TearDown();
  }
  sg_ui& editor() { return scene.sg_ui_; }
  oglui::widget* window() { return dynamic_cast<oglui::widget*>(ui().get_item(base + 1, oglui::type_widget)); }
  template <class T>
  T* item(int offset, int type) {
    // Looks only inside the editor's window, by an offset from the id base and the item type
    // together. A missing item and one of another class both come back as null, which tests also
    // use to show that an item is absent.
    return dynamic_cast<T*>(ui().get_item_in_container(base + 1, base + offset, type));
  }
  // The labels of a menu's entries, sub-menus included, in order.
  static std::vector<std::string> labels(const oglui::contextual_menu& menu) {
    std::vector<std::string> out;
    // An entry without text gives an empty string and still takes its place, as the second entry
    // of the scene presets' menu does.
    for (oglui::item* entry : menu.get_items_widget()->get_items()) out.push_back(entry->get_label());
    return out;
  }
  oglui::contextual_menu* top_menu(const std::string& name) {
    // The first menu with the label wins, and null tells that there is none, so callers check the
    // result before they use it.
    for (oglui::contextual_menu* m : editor().editor_menu_bar->get_menus())
      if (m->get_label() == name) return m;
    return nullptr;
  }
  static oglui::contextual_menu* sub_menu(oglui::contextual_menu& menu, const std::string& name) {
    for (oglui::contextual_menu* m : menu.get_sub_menus())
      if (m->get_label() == name) return m;
    return nullptr;
  }
  oglui::menu_toggle* menu_toggle(int offset) {
    // The menu bar is searched instead of the window's container, as the check marks live in the
    // menus; of several finds the first is taken.
    const auto found = editor().editor_menu_bar->find_items(base + offset, oglui::type_menu_toggle);
    return found.empty() ? nullptr : dynamic_cast<oglui::menu_toggle*>(found.front());
  }
  std::vector<int> shortcut_commands() const {
    std::vector<int> ids;
    // Other kinds of event that the same keys may cause are left out. Ids are given as offsets
    // from the base, so an expected list reads as command numbers in the order they were sent.
    for (const oglui::event& e : events)
      if (e.event_type == oglui::event_type::shortcut_key) ids.push_back(e.id - base);
    return ids;
  }

  scene_graph scene;
  std::vector<oglui::event> events;
};

TEST_F(editor_panels, a_second_build_refills_the_one_window_with_the_same_ids) {
  oglui::widget* first = window();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->get_position(), oglui::vector2i(0, 60));
  EXPECT_EQ(first->get_bar_size().y(), 18);
  EXPECT_EQ(first->get_resize_grip_size(), oglui::vector2i(18, 18));
  EXPECT_TRUE(first->is_resizable()) << "its border resizes it";
  EXPECT_EQ(first->get_layer(), 0);
  // The first build's root is marked: a new root may take the freed one's
  // address, so the mark, not the address, tells them apart.
  oglui::item* old_root = item<oglui::item>(1102, oglui::type_widget);
  ASSERT_NE(old_root, nullptr);
  old_root->set_label("first build's root");
  editor().build_oglui(base, {7, 8});
  // Counting the top-level containers with the window's id shows a second window that a lookup by
  // id alone would hide.
  int windows = 0;
  for (oglui::container* c : ui().get_top_containers()) windows += c->get_id() == base + 1 ? 1 : 0;
  EXPECT_EQ(windows, 1);
  EXPECT_EQ(window(), first);
  EXPECT_EQ(first->get_item_count(), 1) << "only the new root";
  oglui::item* root = item<oglui::item>(1102, oglui::type_widget);
  ASSERT_NE(root, nullptr);
  EXPECT_NE(root->get_label(), "first build's root") << "the second build makes a new root";
  // A lookup needs the offset and the type together, so the main parts of the window are listed as
  // such pairs; the offset is printed when one is missing.
  for (const auto& [offset, type] : {std::pair{32, oglui::type_widget_gl}, std::pair{2346, oglui::type_widget},
                                     std::pair{2322, oglui::type_widget}, std::pair{3, oglui::type_list},
                                     std::pair{85, oglui::type_widget}, std::pair{1141, oglui::type_widget},
                                     std::pair{2351, oglui::type_widget}, std::pair{1115, oglui::type_widget},
                                     std::pair{2347, oglui::type_widget}, std::pair{58, oglui::type_widget}})
    EXPECT_NE(item<oglui::item>(offset, type), nullptr) << offset;
  EXPECT_EQ(root->get_min_size(), oglui::vector2i(800, 600));
  // The presets take an id range of their own, 500 above the editor's base, and still know the
  // editor's base. Their list, for instance, answers at base + 506.
  EXPECT_EQ(scene.get_scene_presets().ui_id_base, base + 500);
  EXPECT_EQ(scene.get_scene_presets().editor_id_base, base);
}

TEST_F(editor_panels, the_curve_editor_answers_from_1701_with_20_divisions_and_one_panel_after_a_rebuild) {
  // Counts the top-level containers with the curve panel's id. A result of 2 would mean that a
  // rebuild or another editor had left the earlier panel standing.
  const auto panels = [] {
    int n = 0;
    for (oglui::container* c : ui().get_top_containers()) n += c->get_id() == base + 1702 ? 1 : 0;
    return n;
  };
  ASSERT_TRUE(editor().curve_editor);
  EXPECT_EQ(editor().curve_editor->get_base_id(), base + 1701);
  auto* divisions = dynamic_cast<oglui::slider*>(ui().get_item(base + 1705, oglui::type_slider));
  ASSERT_NE(divisions, nullptr);
  EXPECT_EQ(divisions->get_value(), 20.0);
  EXPECT_EQ(editor().curve_editor->get_widget()->get_grid_divisions(), 20);
  oglui::widget* panel = editor().curve_editor->get_panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->is_visible()) << "shown only by Edit Curve";
  EXPECT_EQ(panels(), 1);

  // The editor's command handler hands the range on: the divisions slider
  // moves the grid, an id of the range without an item is still taken.
  oglui::event slide;
  // The event is made by hand and the slider itself is not touched, so the new grid count can only
  // come from the editor passing d_value on to the curve editor.
  slide.id = base + 1705;
  slide.event_type = oglui::event_type::value_changed;
  slide.d_value = 7.0;
  EXPECT_TRUE(editor().process_event(slide));
  EXPECT_EQ(editor().curve_editor->get_widget()->get_grid_divisions(), 7);
  oglui::event unused;
  // This id lies 500 above the curve editor's base of 1701. True as the result means the event
  // counts as handled, although nothing in the toolkit answers to the id.
  unused.id = base + 2201;
  EXPECT_TRUE(editor().process_event(unused));

  // The grid stands at 7 divisions here, so the 20 expected after the rebuild shows that building
  // sets the count afresh, while the panel object stays the same.
  editor().build_oglui(base, {7, 8});
  EXPECT_EQ(editor().curve_editor->get_panel(), panel) << "the same editor keeps its panel";
  EXPECT_EQ(editor().curve_editor->get_widget()->get_grid_divisions(), 20);
  EXPECT_EQ(panels(), 1);

  // A project load makes a new editor, which takes the ids over.
  scene_graph other;
  // Both editors use the same id base. One panel in total, and that one belonging to the new
  // editor, shows that the older panel was replaced and not joined by a second.
  other.sg_ui_.build_oglui(base, {});
  EXPECT_EQ(panels(), 1);
  EXPECT_EQ(ui().get_item(base + 1702, oglui::type_widget), other.sg_ui_.curve_editor->get_panel());
}

TEST_F(editor_panels, the_camera_toolbar_reads_v_s_r_t_and_the_heat_chart_stands_at_x_320) {
  auto* bar = item<oglui::container>(1141, oglui::type_widget);
  ASSERT_NE(bar, nullptr);
  // The toggles sit in a container of their own, the second of the bar's two items, so the count
  // is asserted before index 1 is read.
  ASSERT_EQ(bar->get_item_count(), 2);
  auto* toggles = dynamic_cast<oglui::container*>(bar->get_items()[1]);
  ASSERT_NE(toggles, nullptr);
  std::vector<std::string> order;
  for (oglui::item* t : toggles->get_items()) {
    order.push_back(t->get_label());
    EXPECT_EQ(t->get_size(), oglui::vector2i(22, 22));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"V", "S", "R", "T"}));
  auto* chart = item<oglui::custom_item>(2352, oglui::type_custom_item);
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->get_size(), oglui::vector2i(100, 300));
  // The position is read from the surrounding widget 2351, the size from the chart item 2352
  // inside the strip.
  EXPECT_EQ(item<oglui::item>(2351, oglui::type_widget)->get_position().x(), 320);
}

TEST_F(editor_panels, at_the_minimum_size_the_task_strip_is_top_right_and_the_left_column_top_left) {
  auto* root = item<oglui::container>(1102, oglui::type_widget);
  // Positions are worked out by the layout pass, so after the new size it has to run before they
  // are read; without it the checks would see the places of the earlier size.
  root->set_size(800, 600);
  root->update_layout();
  const oglui::item* modes = item<oglui::item>(85, oglui::type_widget);
  const oglui::item* left = item<oglui::item>(26, oglui::type_widget);
  const int right_edge = root->get_content_size().x();
  // The strip's right end is its x plus its width. It is compared with the content's right edge
  // within the margin plus 20 pixels, so small changes of spacing do not break the test.
  EXPECT_NEAR(modes->get_position().x() + modes->get_width(), right_edge, root->get_margin() + 20);
  EXPECT_LE(modes->get_position().y(), root->get_margin() + 6);
  EXPECT_LE(left->get_position().x(), root->get_margin());
  EXPECT_LE(left->get_position().y(), root->get_margin());
}

TEST_F(editor_panels, the_task_and_transform_strips_follow_the_editors_modes) {
  // The modes are written straight into the editor, without a click; update_oglui is what carries
  // them over to the toggles.
  editor().task_mode = 2;
  editor().sg_tm = 1;
  editor().update_oglui();
  // Of the four task toggles only 1111 may be on for task mode 2, and of the three transform
  // toggles only 35 for sg_tm 1, so a toggle left on from the earlier mode is caught too.
  for (const auto& [offset, on] : {std::pair{1109, false}, std::pair{1111, true}, std::pair{1112, false},
                                   std::pair{1110, false}, std::pair{35, true}, std::pair{34, false},
                                   std::pair{37, false}})
    EXPECT_EQ(item<oglui::toggle>(offset, oglui::type_toggle)->get_value(), on) << offset;
  EXPECT_TRUE(item<oglui::item>(2352, oglui::type_custom_item)->is_visible()) << "the heat chart in projection study";
  editor().task_mode = 0;
  editor().update_oglui();
  EXPECT_FALSE(item<oglui::item>(2352, oglui::type_custom_item)->is_visible());
}

// The Projector View's legend shows the calibration and pose errors of the
// display under calibration, in the Calibration task mode only.
TEST_F(editor_panels, the_calibration_legend_shows_the_errors_of_the_display_under_calibration) {
  auto* device = dynamic_cast<virtual_camera*>(scene.add_primitive("Projector", nullptr));
  ASSERT_NE(device, nullptr);
  calibration::calibration_3d_interface& record = device->get_current_view_control().get_calib_interface();
  // The record keeps its errors divided by 1024 and the legend multiplies them back: 0.5 / 1024 is
  // shown as 0.50.
  record.c_err = 0.5 / 1024.0;
  record.p_err = 0.0;
  editor().task_mode = 1;
  editor().set_selected_calibration_display(device->get_id());
  editor().update_oglui();
  auto* calib = item<oglui::label>(2204, oglui::type_label);
  auto* calib_swatch = item<oglui::toggle>(2205, oglui::type_toggle);
  auto* pose = item<oglui::label>(2206, oglui::type_label);
  ASSERT_TRUE(calib != nullptr && calib_swatch != nullptr && pose != nullptr);
  EXPECT_EQ(calib->get_label(), "Calib error : 0.50");
  EXPECT_TRUE(calib->is_visible());
  EXPECT_TRUE(calib_swatch->is_visible());
  // The swatch is coloured by the shown value and not by the stored fraction: 0.5 on the error
  // scale is half red with full green.
  EXPECT_EQ(calib_swatch->get_foreground_colors(), (oglui::color4{0.5, 1.0, 0.0, 1.0}));
  EXPECT_FALSE(pose->is_visible()) << "a pose error of 0 hides its row";
  EXPECT_EQ(pose->get_label(), "");

  // The row that was hidden at 0 has to come back at the next refresh. A value of 3.00 lies past
  // the point where the green has run out, so its swatch is plain red.
  record.p_err = 3.0 / 1024.0;
  editor().update_oglui();
  EXPECT_EQ(pose->get_label(), "Pose error : 3.00");
  EXPECT_EQ(item<oglui::toggle>(2207, oglui::type_toggle)->get_foreground_colors(), (oglui::color4{1.0, 0.0, 0.0, 1.0}));

  editor().task_mode = 0;
  editor().update_oglui();
  EXPECT_FALSE(calib->is_visible()) << "outside the Calibration task mode";
  EXPECT_FALSE(pose->is_visible());
}

TEST(calibration_legend, the_error_scale_runs_from_green_through_yellow_to_red) {
  struct scale_case {
    double v;
    std::array<double, 4> colour;
  };
  // Up to 1 the red grows with the value and the green stays full, so 0.25 gives {0.25, 1, 0}.
  // From there the green falls, so 1.5 gives {1, 0.5, 0}. The cases -1 and 2.5 show that both ends
  // are clamped.
  for (const scale_case& c : {scale_case{-1.0, {0.0, 1.0, 0.0, 1.0}}, scale_case{0.0, {0.0, 1.0, 0.0, 1.0}},
                              scale_case{0.25, {0.25, 1.0, 0.0, 1.0}}, scale_case{1.0, {1.0, 1.0, 0.0, 1.0}},
                              scale_case{1.5, {1.0, 0.5, 0.0, 1.0}}, scale_case{2.5, {1.0, 0.0, 0.0, 1.0}}})
    EXPECT_EQ(error_scale_colour(c.v), c.colour) << c.v;
  EXPECT_FALSE(calibration_legend_row_for("Calib error : ", 0.0).shown);
  // Times 1024 this is about 0.01, so the row is hidden for errors that are merely close to 0, not
  // just for 0 itself.
  EXPECT_FALSE(calibration_legend_row_for("Calib error : ", 0.00001).shown);
  EXPECT_FALSE(calibration_legend_row_for("Calib error : ", -1.0).shown) << "an unsolved record";
  // The text is rounded to two decimals after the scaling: 1.2345 becomes 1.23.
  EXPECT_EQ(calibration_legend_row_for("Calib error : ", 1.2345 / 1024.0).text, "Calib error : 1.23");
  // Without a record the rows still exist and can be indexed; they just carry no text.
  EXPECT_TRUE(calibration_legend_rows(nullptr)[0].text.empty());
}

// ---- Key shortcuts ----

TEST_F(editor_panels, the_window_holds_75_shortcuts_in_order_with_two_on_the_projector_view) {
  const std::vector<oglui::key_shortcut> on_window = ui().get_item_key_shortcuts()[base + 1];
  const std::vector<oglui::key_shortcut> on_view = ui().get_item_key_shortcuts()[base + 1115];
  // 73 on the window and 2 on the Projector View. A new binding replaces an earlier one on the
  // same item with the same key and an overlapping mask, so a clash between two shortcuts would
  // show up here as a lower count.
  EXPECT_EQ(on_window.size() + on_view.size(), 75u);
  ASSERT_EQ(on_view.size(), 2u);
  EXPECT_EQ(on_view[0].action, "Solo Display");
  EXPECT_EQ(on_view[1].action, "Hide Display");
  ASSERT_GE(on_window.size(), 73u);
  EXPECT_EQ(on_window.front().action, "Search");
  // The indices pin the order of registration: the arrow block begins at place 34 and its Down
  // entry stands at place 41, so a shortcut put in before them shifts both.
  EXPECT_EQ(on_window[34].action, "Move Calibration Point Up") << "the arrows follow Toggle Display Grid";
  EXPECT_EQ(on_window[41].action, "Move Calibration Point Down");
  EXPECT_EQ(on_window.back().action, "LED Add New Quad");
  for (const oglui::key_shortcut& s : on_window) EXPECT_EQ(s.group, "3D Scene");
}

TEST_F(editor_panels, holding_s_sends_the_momentary_view_while_it_repeats_and_its_end_on_release) {
  // The first press sends nothing yet, because it is still open whether the key will be held. Each
  // of the two repeats sends 2364, and the release sends 37.
  ui().on_key('S', down);
  ui().on_key('S', down);
  ui().on_key('S', down);
  ui().on_key('S', up);
  EXPECT_EQ(shortcut_commands(), (std::vector<int>{2364, 2364, 37}));
  events.clear();
  // Without a repeat in between, the release alone sends a command, so no momentary view has to be
  // ended.
  ui().on_key('S', down);
  ui().on_key('S', up);
  EXPECT_EQ(shortcut_commands(), (std::vector<int>{37})) << "a short press";
}

TEST_F(editor_panels, ctrl_4_enables_calibration_and_4_only_chooses_the_mode) {
  oglui::test::fake_input keyboard;
  ui().on_key('4', down);
  ui().on_key('4', up);
  // Ctrl is both held in the fake keyboard and sent as a key of its own, so the toolkit sees it
  // whether it asks for the modifier state or follows the key events.
  keyboard.hold(true, false, false);
  ui().on_key(17, down);
  ui().on_key('4', down);
  ui().on_key('4', up);
  ui().on_key(17, up);
  // Exactly one command for each of the two strokes: with Ctrl held, the plain binding of the same
  // key must not fire as well.
  EXPECT_EQ(shortcut_commands(), (std::vector<int>{1110, 1154}));
}

TEST_F(editor_panels, a_binding_of_the_same_key_and_an_overlapping_mask_replaces_the_first) {
  // The size is taken before the new binding is added. An equal size afterwards means that one
  // shortcut went as the other came, and the key press below shows which of the two is left.
  const std::size_t before = ui().get_item_key_shortcuts()[base + 1].size();
  ui().add_key_shortcut(base + 1, oglui::key_shortcut("Other", "3D Scene", 'W', base + 9, bit_field<std::uint32_t>(6u),
                                                      false));
  EXPECT_EQ(ui().get_item_key_shortcuts()[base + 1].size(), before);
  ui().on_key('W', down);
  EXPECT_EQ(shortcut_commands(), (std::vector<int>{9}));
}

TEST_F(editor_panels, ctrl_alt_shift_left_is_taken_by_the_fitting_on_its_first_press_and_down_is_not) {
  oglui::test::fake_input keyboard;
  keyboard.hold(true, true, true);
  // The three modifiers are pressed before the arrow, in addition to being held in the fake
  // keyboard, as they would be when a user holds them down first.
  for (int modifier : {17, 18, 16}) ui().on_key(modifier, down);
  ui().on_key(37, down);
  EXPECT_TRUE(shortcut_commands().empty()) << "the first press fits the window";
  // The arrow was not released, so this second press counts as a repeat. The fitting acts on first
  // presses only and lets it through to the shortcut.
  ui().on_key(37, down);
  EXPECT_EQ(shortcut_commands(), (std::vector<int>{1162})) << "the repeat reaches the shortcut";
  ui().on_key(37, up);
  // The list is emptied so that the next check sees the down arrow alone. That key has no fitting
  // attached, so its very first press already gives its command.
  events.clear();
  ui().on_key(40, down);
  EXPECT_EQ(shortcut_commands(), (std::vector<int>{1161}));
}

// ---- Menus ----

TEST_F(editor_panels, library_models_land_in_the_nested_menus_of_their_kind) {
  model_library& library = *singleton<model_library>::get_instance();
  library.create_builtin_model("X.OBJ", 0);
  library.create_builtin_model("plain", 0);
  // The bar made in SetUp is older than the two models, so it is built again here to pick them up.
  editor().create_menu_bar(window());
  oglui::contextual_menu* primitive_menu = top_menu("Primitive");
  ASSERT_NE(primitive_menu, nullptr);
  const auto entries = [&](const char* group) {
    oglui::contextual_menu* m = sub_menu(*primitive_menu, group);
    // The placeholder text makes a missing sub-menu fail as a readable comparison instead of a
    // null access.
    return m != nullptr ? labels(*m) : std::vector<std::string>{"(missing)"};
  };
  const std::vector<std::string> input = entries("Input");
  EXPECT_EQ(input, (std::vector<std::string>{"Camera", "Auto Create Cameras"}));
  EXPECT_EQ(entries("OBJ"), (std::vector<std::string>{"X.OBJ"}));
  const std::vector<std::string> defaults = entries("Default Objects");
  // The library brings default models of its own, so the test looks for single names here; the
  // kinds with a fixed content are compared as whole lists.
  EXPECT_NE(std::find(defaults.begin(), defaults.end(), "plain"), defaults.end());
  EXPECT_NE(std::find(defaults.begin(), defaults.end(), "Cube"), defaults.end());
  const std::vector<std::string> display = entries("Display");
  EXPECT_EQ(display, (std::vector<std::string>{"Virtual Projector", "Projector", "Moving Light", "LED Processor"}));
  // One comparison covers both directions: Input must not have the maximum height of 480, and each
  // of the other sub-menus must have it.
  for (oglui::contextual_menu* m : primitive_menu->get_sub_menus())
    EXPECT_EQ(m->get_max_size().y() == 480, m->get_label() != "Input") << m->get_label();
  // Every model entry adds its model by its string id.
  oglui::contextual_menu* input_menu = sub_menu(*primitive_menu, "Input");
  // Index 1 is the second entry of the Input list compared above.
  oglui::item* auto_cameras = input_menu->get_items_widget()->get_items()[1];
  EXPECT_EQ(auto_cameras->get_id(), base + 15);
  EXPECT_EQ(auto_cameras->get_string_id(), "Auto Create Cameras");
}

TEST_F(editor_panels, the_check_marks_follow_the_editor_and_a_new_model_shows_on_the_next_refresh) {
  editor().get_active_view_control().set_view_fovy(30.0);
  editor().rendering_mode = 2;
  editor().v3vwm = 3;
  editor().show_grid = false;
  editor().update_oglui();
  // The list mixes marks that must be on with marks that must be off, so a refresh that sets all
  // of them, or none, fails.
  for (const auto& [offset, on] : {std::pair{2308, true}, std::pair{2309, false}, std::pair{1145, true},
                                   std::pair{1142, false}, std::pair{1136, true}, std::pair{1133, false},
                                   std::pair{43, false}, std::pair{1139, true}}) {
    ASSERT_NE(menu_toggle(offset), nullptr) << offset;
    EXPECT_EQ(menu_toggle(offset)->get_value(), on) << offset;
  }
  EXPECT_TRUE(item<oglui::item>(58, oglui::type_widget)->is_visible()) << "Transformations with v3vwm 3";
  // Here create_menu_bar is not called again: the refresh itself has to notice that the library
  // has grown.
  singleton<model_library>::get_instance()->create_builtin_model("late model", 0);
  editor().update_oglui();
  const std::vector<std::string> defaults = labels(*sub_menu(*top_menu("Primitive"), "Default Objects"));
  EXPECT_NE(std::find(defaults.begin(), defaults.end(), "late model"), defaults.end());
  // A refresh may put a new bar in place of the old one. The window and the editor must then point
  // at the same bar, or the editor would update menus that are not shown.
  EXPECT_EQ(window()->get_menu_bar(), editor().editor_menu_bar);
}

// ---- Scene primitives ----

TEST_F(editor_panels, rows_follow_the_tree_with_tooltips_and_toggles_of_the_shown_rows) {
  // The tree is a Null holding a cube that holds another cube, followed by a projector and a
  // hidden cube. In tree order that gives rows 0 to 4, with the innermost cube in row 2.
  primitive* group = scene.add_primitive("Null", nullptr);
  primitive* inside = scene.add_primitive("Cube", group);
  scene.add_primitive("Cube", inside);
  primitive* device = scene.add_primitive("Projector", nullptr);
  primitive* hidden = scene.add_primitive("Cube", nullptr);
  hidden->set_opacity(0.0, false);
  // Collapsing hides the innermost cube but leaves its row in the list, which is why there are
  // five rows and only four toggles in each column.
  inside->children_collapsed = true;
  // The flag asks for a rebuild of the rows; update_oglui clears it once that is done, as the last
  // check shows.
  editor().dirty = true;
  editor().update_oglui();
  auto* tree = item<oglui::list>(3, oglui::type_list);
  ASSERT_NE(tree, nullptr);
  std::vector<int> rows;
  for (oglui::list_item* row : tree->get_list_items()) rows.push_back(row->get_custom_id());
  ASSERT_EQ(rows.size(), 5u) << "every primitive has its row";
  EXPECT_EQ(rows[0], group->get_id());
  EXPECT_EQ(rows[1], inside->get_id());
  // The second line of the tooltip depends on the kind: a Null states its type, a cube its model
  // and a projector its display type. The projector is row 3, because the collapsed child still
  // takes row 2.
  EXPECT_EQ(tree->get_list_item(0)->get_tooltip(), "Name : " + group->get_label() + "\nType : Null");
  EXPECT_EQ(tree->get_list_item(1)->get_tooltip(), "Name : " + inside->get_label() + "\nModel : Cube");
  EXPECT_EQ(tree->get_list_item(3)->get_tooltip(), "Name : " + device->get_label() + "\nDisplay Type : Projector");
  auto* presence = item<oglui::container>(48, oglui::type_widget);
  auto* visibility = item<oglui::container>(49, oglui::type_widget);
  // The collapsed cube keeps its own toggles; its child has none.
  ASSERT_EQ(presence->get_item_count(), 4);
  ASSERT_EQ(visibility->get_item_count(), 4);
  std::vector<std::string> ids;
  // The presence toggles all share the id base + 50, so it is the string id, the primitive's id as
  // text, that tells which primitive a toggle belongs to.
  for (oglui::item* t : presence->get_items()) {
    EXPECT_EQ(t->get_id(), base + 50);
    ids.push_back(t->get_string_id());
  }
  EXPECT_EQ(ids, (std::vector<std::string>{std::to_string(group->get_id()), std::to_string(inside->get_id()),
                                           std::to_string(device->get_id()), std::to_string(hidden->get_id())}));
  // Toggles are counted without the collapsed child, so index 2 is the projector, although its row
  // in the list is 3.
  EXPECT_TRUE(dynamic_cast<oglui::toggle*>(visibility->get_items()[2])->get_value());
  EXPECT_FALSE(dynamic_cast<oglui::toggle*>(visibility->get_items()[3])->get_value()) << "opacity 0";
  EXPECT_EQ(visibility->get_items()[3]->get_id(), base + 51);
  EXPECT_FALSE(editor().dirty);
}

// A search text lists its matches flat (a deleted match has no row); a
// primitive hidden later turns its toggle off at the next refresh without a
// rebuild, and the column's title counts the rows, the selected and the shown.
TEST_F(editor_panels, a_search_lists_its_matches_flat_and_the_title_counts_the_shown_rows) {
  primitive* group = scene.add_primitive("Null", nullptr);
  primitive* a = scene.add_primitive("Cube", group);
  primitive* b = scene.add_primitive("Cube", nullptr);
  primitive* gone = scene.add_primitive("Cube", nullptr);
  scene.deselect_all();
  a->sel = true;
  editor().search_filter = "cube";
  // The matches are written in by hand, so no search runs here. One of the ids is removed from the
  // scene right after, which leaves a stale entry that the list has to skip.
  editor().filtered_primitive_ids = {a->get_id(), gone->get_id(), b->get_id()};
  scene.remove_primitive(gone->get_id());
  editor().dirty = true;
  editor().update_oglui();
  auto* tree = item<oglui::list>(3, oglui::type_list);
  ASSERT_NE(tree, nullptr);
  std::vector<int> rows;
  for (oglui::list_item* row : tree->get_list_items()) rows.push_back(row->get_custom_id());
  EXPECT_EQ(rows, (std::vector<int>{a->get_id(), b->get_id()})) << "flat, in match order";
  EXPECT_FALSE(tree->are_items_draggable());
  // The selection holds row numbers and not primitive ids; a stands in row 0 of the flat list.
  EXPECT_EQ(tree->get_selection(), std::vector<int>{0}) << "the selected primitive's row";
  auto* column = item<oglui::item>(2346, oglui::type_widget);
  ASSERT_NE(column, nullptr);
  // The total counts the rows of the search result: the Null above a is in the scene but not in
  // the list, so it is 2 and not 3.
  EXPECT_EQ(column->get_label(), "Scene Primitives|Total:2|Selected:1|Visible:2");
  EXPECT_EQ(item<oglui::label>(2334, oglui::type_label)->get_label(), "cube");

  auto* visibility = item<oglui::container>(49, oglui::type_widget);
  oglui::item* toggle_of_b = visibility->get_items()[1];
  // This time dirty is not set, so the refresh has to work on the existing toggles; the pointer
  // taken before shows whether they were made anew.
  b->set_opacity(0.0, false);
  editor().update_oglui();
  EXPECT_EQ(visibility->get_items()[1], toggle_of_b) << "no rebuild";
  EXPECT_FALSE(dynamic_cast<oglui::toggle*>(toggle_of_b)->get_value());
  EXPECT_EQ(column->get_label(), "Scene Primitives|Total:2|Selected:1|Visible:1");
  // Without the search text the tree comes back.
  editor().search_filter.clear();
  editor().dirty = true;
  editor().update_oglui();
  EXPECT_EQ(tree->get_row_count(), 3);
  EXPECT_TRUE(tree->are_items_draggable());
}

// A hidden window is left as it is; an editor that built none refreshes
// without finding anything. The "Models" combo holds the library's models
// by their place in it, without the built-in kinds.
TEST_F(editor_panels, the_refresh_leaves_a_hidden_window_and_lists_only_true_models) {
  // A refresh in mode 0 first brings the chart into the hidden state, so that a chart still hidden
  // later proves that the refresh skipped the window.
  editor().task_mode = 0;
  editor().update_oglui();
  window()->set_visible(false);
  editor().task_mode = 2;
  editor().update_oglui();
  auto* chart = item<oglui::item>(2352, oglui::type_custom_item);
  ASSERT_NE(chart, nullptr);
  EXPECT_FALSE(chart->is_visible()) << "the hidden window keeps the Modeling state";
  // The mode was changed while the window was hidden; it is not lost but taken up by the first
  // refresh after the window is shown again.
  window()->set_visible(true);
  editor().update_oglui();
  EXPECT_TRUE(chart->is_visible()) << "the heat chart in Projection Study";

  scene_graph bare;
  // These ids lie far from those of the window built in SetUp, so the lookups of this editor find
  // nothing and cannot hit the other editor's items by chance.
  bare.sg_ui_.ui_id_base = base + 1000000;
  bare.sg_ui_.ui_container_id = base + 1000001;
  // The count is compared with its value before the call, since assertions reported earlier in the
  // process are part of it.
  const std::uint64_t assertions = reported_assertion_count();
  bare.sg_ui_.update_oglui();
  EXPECT_EQ(reported_assertion_count(), assertions);

  model_library& library = *singleton<model_library>::get_instance();
  library.create_builtin_model("Camera", 0);
  library.create_builtin_model("late model", 0);
  editor().update_oglui();
  auto* models = dynamic_cast<oglui::combo*>(ui().get_item(base + 10499, oglui::type_combo));
  ASSERT_NE(models, nullptr);
  const std::vector<std::string> names = library.get_model_names();
  bool late = false;
  // An entry's id is its index in the library's list of names. Leaving out a kind such as Camera
  // therefore leaves a gap in the ids and must not move the later ones down, or choosing an entry
  // would pick another model.
  for (int i = 0; i < models->get_item_count(); ++i) {
    const oglui::combo_item* entry = models->get_item(i);
    for (const char* kind : {"Camera", "Projector", "Morvane", "Kalvex", "Volumetric_FX", "Moving Light"})
      EXPECT_NE(entry->name, kind);
    ASSERT_GE(entry->id, 0);
    ASSERT_LT(entry->id, static_cast<int>(names.size()));
    EXPECT_EQ(names[static_cast<std::size_t>(entry->id)], entry->name) << "the value is the library place";
    // Keeps the answer true once the name was met, so that a loop that found only other models, or
    // none, fails below.
    late = late || entry->name == "late model";
  }
  EXPECT_TRUE(late);
}

TEST_F(editor_panels, the_presence_toggles_show_the_current_presets_members) {
  scene.add_primitive("Cube", nullptr);
  primitive* outside = scene.add_primitive("Cube", nullptr);
  // The new preset starts with the primitives that are in the scene; taking one out leaves the
  // first cube as a member and the second as none.
  scene.get_scene_presets().add_scene_preset("first").remove_entry(outside->get_id());
  editor().dirty = true;
  editor().update_oglui();
  auto* presence = item<oglui::container>(48, oglui::type_widget);
  ASSERT_EQ(presence->get_item_count(), 2);
  EXPECT_TRUE(dynamic_cast<oglui::toggle*>(presence->get_items()[0])->get_value());
  EXPECT_FALSE(dynamic_cast<oglui::toggle*>(presence->get_items()[1])->get_value());
}

TEST_F(editor_panels, ctrl_d_on_the_list_duplicates_and_delete_deletes) {
  oglui::test::fake_input keyboard;
  // The list gets the focus first, so that Delete and Ctrl+D are taken as its own keys. Delete
  // comes first in the test, hence 16 before 24.
  ui().set_focus_item(item<oglui::item>(3, oglui::type_list));
  ui().on_key(46, down);
  ui().on_key(46, up);
  keyboard.hold(true, false, false);
  ui().on_key(17, down);
  ui().on_key(68, down);
  EXPECT_EQ(shortcut_commands(), (std::vector<int>{16, 24}));
}

// ---- Scene presets ----

TEST_F(editor_panels, the_scene_presets_list_keeps_one_menu_and_sends_its_own_id_on_delete) {
  // Holding the shared pointer keeps the first menu alive over the second build, so equal pointers
  // mean the same menu and not a new one at a freed address.
  const std::shared_ptr<oglui::contextual_menu> menu = scene.get_scene_presets().preset_menu;
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(labels(*menu), (std::vector<std::string>{"Delete", "", "Add All Primmitives", "Remove All Primitives"}));
  editor().build_oglui(base, {});
  EXPECT_EQ(scene.get_scene_presets().preset_menu, menu) << "made by the first build only";
  auto* presets = dynamic_cast<oglui::list*>(ui().get_item(base + 506, oglui::type_list));
  ASSERT_NE(presets, nullptr);
  EXPECT_TRUE(presets->are_items_draggable());
  EXPECT_TRUE(presets->allows_internal_drops());
  ui().set_focus_item(presets);
  ui().on_key(46, down);
  // Exactly one event: neither the two builds nor the focus change has sent anything. It carries
  // the id of the presets' list itself, so the receiver can tell it from Delete in the primitive
  // list.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, base + 506);
  EXPECT_EQ(events[0].event_type, oglui::event_type::shortcut_key);
}

// ---- Search window ----

TEST_F(editor_panels, the_search_filters_list_the_librarys_kinds_and_reuse_the_window) {
  model_library& library = *singleton<model_library>::get_instance();
  // The library is changed before the window opens, because both filters are filled from it.
  // Without the Camera model the type filter offers no Camera entry.
  library.remove_model("Camera");
  // The three models stand for three cases of the object filter: a kind is left out, a model with
  // the .FBX ending is not listed by its own name, and a plain model is listed once.
  library.create_builtin_model("Kalvex", 0);
  library.create_builtin_model("shape.FBX", 0);
  library.create_builtin_model("prop", 0);
  // The type filter is set before the opening, so the combo has to start on that type and not on
  // its first entry.
  editor().scene_search.type_filter = projector_type;
  editor().open_scene_search();
  oglui::container* search = ui().get_container(base + 401, oglui::type_widget);
  ASSERT_NE(search, nullptr);
  auto* types = dynamic_cast<oglui::combo*>(search->find_item(base + 403, oglui::type_combo));
  auto* objects = dynamic_cast<oglui::combo*>(search->find_item(base + 404, oglui::type_combo));
  ASSERT_NE(types, nullptr);
  ASSERT_NE(objects, nullptr);
  std::vector<std::string> type_names, object_names;
  for (int i = 0; i < types->get_item_count(); ++i) type_names.push_back(types->get_item(i)->name);
  for (int i = 0; i < objects->get_item_count(); ++i) object_names.push_back(objects->get_item(i)->name);
  EXPECT_EQ(type_names.front(), "All Types");
  EXPECT_EQ(type_names[1], "3D Model");
  EXPECT_EQ(std::count(type_names.begin(), type_names.end(), "Camera"), 0) << "no camera model";
  EXPECT_EQ(std::count(type_names.begin(), type_names.end(), "Virtual Camera/Projector"), 1);
  EXPECT_EQ(types->get_selected_id(), projector_type);
  EXPECT_EQ(std::count(object_names.begin(), object_names.end(), "Kalvex"), 0);
  EXPECT_EQ(std::count(object_names.begin(), object_names.end(), "shape.FBX"), 0);
  EXPECT_EQ(std::count(object_names.begin(), object_names.end(), "prop"), 1);
  EXPECT_EQ(std::count(object_names.begin(), object_names.end(), "Particle System"), 1);
  // The FBX models are covered by this one entry at the end of the filter instead of an entry for
  // each model.
  EXPECT_EQ(object_names.back(), "FBX");
  EXPECT_EQ(objects->get_selected_index(), 0);
  auto* table = dynamic_cast<oglui::table_widget*>(search->find_item(base + 407, oglui::type_table_widget));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->get_column_count(), 3);
  // The table has its ten rows from the start, before a search has run.
  EXPECT_EQ(table->get_row_count(), 10);
  EXPECT_EQ(table->get_column_header(0), "#");
  EXPECT_EQ(table->get_column(0).width, 40);
  EXPECT_EQ(table->get_column_header(2), "Model Name");
  EXPECT_EQ(table->get_column(2).width, 200);
  // The operator picks "LED Processor": the editor keeps it, and the next
  // opening shows it again in the same window.
  oglui::event chosen;
  // The choice is made by hand as an event, with the type's id in i_value; the combo's own
  // selection is not changed by it.
  chosen.id = base + 403;
  chosen.event_type = oglui::event_type::selection_changed;
  chosen.i_value = led_processor_type;
  editor().process_event(chosen);
  EXPECT_EQ(editor().scene_search.type_filter, led_processor_type);
  // The combo is moved away on purpose. If the next opening left it alone it would keep this other
  // choice, so the right selection afterwards must come from the filter that the editor kept.
  types->set_selected_by_id(-1);
  editor().open_scene_search();
  EXPECT_EQ(types->get_selected_id(), led_processor_type);
  int windows = 0;
  for (oglui::container* c : ui().get_top_containers()) windows += c->get_id() == base + 401 ? 1 : 0;
  EXPECT_EQ(windows, 1);
  // The same container as in the first opening: the window is reused, so the pointers to its
  // combos taken above are still good.
  EXPECT_EQ(ui().get_container(base + 401, oglui::type_widget), search);
}

// ---- Transformations ----

TEST_F(editor_panels, the_transformation_sliders_follow_the_world_size) {
  // With the scene's starting world size the six sliders share one range, from -40 to 40.
  for (int offset : {10006, 10007, 10008, 10009, 10010, 10011}) {
    auto* s = item<oglui::slider>(offset, oglui::type_slider);
    ASSERT_NE(s, nullptr) << offset;
    EXPECT_DOUBLE_EQ(s->get_min_value(), -40.0) << offset;
    EXPECT_DOUBLE_EQ(s->get_max_value(), 40.0) << offset;
    EXPECT_EQ(s->get_width(), 180);
  }
  EXPECT_EQ(item<oglui::item>(8, oglui::type_widget), nullptr) << "no texture transfer without the option";
  auto* panel = item<oglui::container>(58, oglui::type_widget);
  int minimised = 0;
  // Only children that are containers and are minimized count. Each of them must carry one of the
  // two names, and the count below asks for two of them.
  for (oglui::item* child : panel->get_items())
    if (auto* box = dynamic_cast<oglui::container*>(child); box != nullptr && box->is_minimized()) {
      ++minimised;
      EXPECT_TRUE(box->get_label() == "Offsets" || box->get_label() == "Object Center") << box->get_label();
    }
  EXPECT_EQ(minimised, 2);
  // Three unequal sides make the ranges differ from slider to slider: 10007 now ends at 20 while
  // 10009 begins at -10.
  scene.set_world_size({5.0, 10.0, 20.0});
  // The option and the new size are set before the build, which makes the sliders and adds the
  // texture transfer part; item 8 was missing from the first build because the option was off
  // then.
  editor().tex_transfer_enabled = true;
  editor().build_oglui(base, {});
  EXPECT_DOUBLE_EQ(item<oglui::slider>(10007, oglui::type_slider)->get_max_value(), 20.0);
  EXPECT_DOUBLE_EQ(item<oglui::slider>(10009, oglui::type_slider)->get_min_value(), -10.0);
  EXPECT_NE(item<oglui::item>(8, oglui::type_widget), nullptr);
}

}  // namespace
}  // namespace oxel::sg

namespace oxel::sg {
namespace {

// Texts measured at 10 pixels per character.
int ten_per_character(const std::string& text, int) { return static_cast<int>(text.size()) * 10; }

// Gives null for a null primitive and for one whose current key is of another class, so tests
// assert the result before they write to the key.
projector_animation_key* device_key(primitive* p) {
  return p != nullptr ? dynamic_cast<projector_animation_key*>(p->get_current_key()) : nullptr;
}

// Takes the texts in the order of the plan, so a comparison also checks that the locked banner
// stands before a caption.
std::vector<std::string> texts_of(const projector_view_overlay& plan) {
  std::vector<std::string> out;
  for (const overlay_text& t : plan.texts) out.push_back(t.text);
  return out;
}

TEST(projector_view_overlay_plan, the_locked_banner_is_grey_in_calibration_and_red_otherwise) {
  scene_graph scene;
  primitive* device = scene.add_primitive("Projector", nullptr);
  // Each case holds a task mode with the red and green expected for it: equal halves give the grey
  // of mode 1, and full red without green stands for the two other modes.
  for (const auto& [mode, red, green] : {std::tuple{1, 0.5f, 0.5f}, std::tuple{0, 1.0f, 0.0f}, std::tuple{3, 1.0f, 0.0f}}) {
    const projector_view_overlay plan =
        plan_projector_view_overlay(device, true, mode, 10, 20, 400, 300, 1.0f, ten_per_character);
    ASSERT_TRUE(plan.banner) << mode;
    EXPECT_FLOAT_EQ(plan.banner_colour[0], red) << mode;
    EXPECT_FLOAT_EQ(plan.banner_colour[1], green) << mode;
    EXPECT_FLOAT_EQ(plan.banner_colour[3], 0.2f);
    ASSERT_FALSE(plan.texts.empty());
    const overlay_text& banner = plan.texts.front();
    EXPECT_EQ(banner.text, "CONTROLS LOCKED");
    // The banner has 15 characters, 150 pixels at 10 each, and is centred in the width of 400: 10
    // + 125 = 135.
    EXPECT_EQ(banner.x, 10 + (400 - 150) / 2);
    EXPECT_EQ(banner.y, 20 + 300 - 5) << "5 pixels above the bottom";
  }
  EXPECT_FALSE(plan_projector_view_overlay(device, false, 1, 0, 0, 100, 100, 1.0f, ten_per_character).banner);
  primitive* cube = scene.add_primitive("Cube", nullptr);
  // Controls are locked and the mode is 1, as in the first case above, so the kind of primitive
  // alone keeps the banner away.
  EXPECT_FALSE(plan_projector_view_overlay(cube, true, 1, 0, 0, 100, 100, 1.0f, ten_per_character).banner)
      << "no banner over an object";
}

TEST(projector_view_overlay_plan, captions_name_the_fixture_control_the_real_time_calibration_and_the_led_view) {
  scene_graph scene;
  primitive* device = scene.add_primitive("Projector", nullptr);
  ASSERT_NE(device_key(device), nullptr);
  // The caption is chosen from the current key of the device, so the test writes to the key and
  // not to the primitive.
  device_key(device)->fix_vc = 2;
  const projector_view_overlay projector_plan =
      plan_projector_view_overlay(device, false, 0, 0, 0, 400, 300, 0.5f, ten_per_character);
  EXPECT_EQ(texts_of(projector_plan), (std::vector<std::string>{"Fixture Pan Control"}));
  EXPECT_FLOAT_EQ(projector_plan.texts[0].colour[3], 0.4f);
  primitive* camera = scene.add_primitive("Camera", nullptr);
  ASSERT_NE(device_key(camera), nullptr);
  device_key(camera)->fix_rt_calib = true;
  const projector_view_overlay camera_plan =
      plan_projector_view_overlay(camera, false, 0, 0, 0, 400, 300, 1.0f, ten_per_character);
  ASSERT_EQ(texts_of(camera_plan), (std::vector<std::string>{"RT Calib"}));
  EXPECT_EQ(camera_plan.texts[0].y, 300 - 2) << "at the bottom";
  auto* led = dynamic_cast<led_processor*>(scene.add_primitive("LED Processor", nullptr));
  ASSERT_NE(led, nullptr);
  // The LED caption names the coordinate mode: 0 gives Texture and 1 gives Output.
  led->coordinate_mode = 0;
  EXPECT_EQ(texts_of(plan_projector_view_overlay(led, false, 0, 0, 0, 400, 300, 1.0f, ten_per_character)),
            (std::vector<std::string>{"Texture"}));
  // With the controls locked both texts are planned, the banner first and the caption after it;
  // one does not replace the other.
  led->coordinate_mode = 1;
  EXPECT_EQ(texts_of(plan_projector_view_overlay(led, true, 2, 0, 0, 400, 300, 1.0f, ten_per_character)),
            (std::vector<std::string>{"CONTROLS LOCKED", "Output"}));
  // A null primitive is accepted and gives an empty plan, even with the controls locked.
  EXPECT_TRUE(plan_projector_view_overlay(nullptr, true, 1, 0, 0, 400, 300, 1.0f, ten_per_character).texts.empty());
}

TEST(heat_chart_legend, six_lux_labels_run_from_the_blue_end_to_the_red_end) {
  const std::vector<overlay_text> labels = plan_heat_chart_labels(500.0, 320, 40, 100, 300, 1.0f);
  ASSERT_EQ(labels.size(), 6u);
  const char* expected[] = {"0 Lux", "100 Lux", "200 Lux", "300 Lux", "400 Lux", "500 Lux"};
  // Six labels leave five steps, so label j shows j * 500 / 5 lux. They share one x, 320 + 33 + 10
  // = 363, and differ in height only.
  for (std::size_t j = 0; j < labels.size(); ++j) {
    EXPECT_EQ(labels[j].text, expected[j]);
    EXPECT_EQ(labels[j].x, 320 + 33 + 10);
  }
  // The chart begins at y 40 and is 300 high, so the lowest label stands at 340 and y falls
  // towards the red end.
  EXPECT_EQ(labels.front().y, 340) << "at the bottom, the blue end";
  EXPECT_EQ(labels.back().y, 40 + 11) << "11 pixels below the red end";
  // One fifth of 1234.5 is 246.9: a decimal is printed where there is one, while the whole numbers
  // above go without.
  EXPECT_EQ(plan_heat_chart_labels(1234.5, 0, 0, 100, 300, 1.0f)[1].text, "246.9 Lux");
}

}  // namespace
}  // namespace oxel::sg
