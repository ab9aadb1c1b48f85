// The Projector View window of the editor: its view area, tool column and
// hosted windows as built, which of them show for each task mode and kind
// of device, the LED options read from the current quad, the view's
// callbacks, and the primitive presets window inside it.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/mouse_state.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/view_control_widget.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/sg/led_processor.h"
#include "oxel/sg/led_processor_animation_key.h"
#include "oxel/sg/panels/projector_view_visibility.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/view_control.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/sg/sg_animation_key_interface.h"
#include "oxel/sg/sg_ui.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/oxel/sg/editor_test_helpers.h"

namespace oxel::sg {
namespace {

using oglui::test::ui;
using oxel::sg::editor_helpers::base;

// Fixture for the window tests. GoogleTest makes a new object for each test, so scene, selection
// and editor settings start fresh. build() is left to the test because stored view sizes, slider
// values and the world size are set before it where the built widgets must show them.
class projector_view : public oglui::test::oglui_fixture {
 protected:
  void SetUp() override {
    oglui_fixture::SetUp();
    ui().set_surface_size(1920, 1080);
    // Takes what the toolkit raises on its own without passing it to the editor. The tests hand
    // their events straight to process_event, so each effect they check comes from a call they
    // make.
    ui().set_event_callback([](oglui::event&) { return true; });
  }
  sg_ui& editor() { return scene.sg_ui_; }
  void build() { editor().build_oglui(base, {}); }
  // Looks an item up by its offset from base and its type, then casts it. An item of another class
  // comes back as null, so check the result before use wherever the lookup itself is part of what
  // is tested.
  template <class T = oglui::item>
  T* item(int offset, int type) {
    return dynamic_cast<T*>(ui().get_item_in_container(base + 1, base + offset, type));
  }
  oglui::container* box(int offset) { return item<oglui::container>(offset, oglui::type_widget); }
  // Dereferences the lookup unchecked: the offset must name a container that build() has made,
  // whether it is showing or not.
  bool shown(int offset) { return box(offset)->is_visible(); }
  primitive* add(const std::string& kind) { return scene.add_primitive(kind, nullptr); }
  // Gives the children in order with base taken off their ids. A child without an id stays in the
  // list as -1, so comparing the whole list also notices an unnamed extra item.
  static std::vector<int> child_ids(const oglui::container& c) {
    std::vector<int> ids;
    for (const oglui::item* it : c.get_items()) ids.push_back(it->get_id() == oglui::invalid_id ? -1 : it->get_id() - base);
    return ids;
  }
  // Keeps the combo's own order, so one comparison covers order, names and ids together.
  static std::vector<std::pair<std::string, int>> entries(const oglui::combo& c) {
    std::vector<std::pair<std::string, int>> out;
    for (int i = 0; i < c.get_item_count(); ++i) out.emplace_back(c.get_item(i)->name, c.get_item(i)->id);
    return out;
  }

  // Destroyed with the fixture, after TearDown has run. It holds the editor and the primitives, so
  // the raw pointers from add() are for use inside one test only.
  scene_graph scene;
};

TEST_F(projector_view, the_window_holds_the_selection_the_view_area_and_the_tool_column_then_the_presets) {
  // Set before build() so that the first layout already has to raise 100 x 100 to the minimum of
  // 440 x 342.
  editor().set_fvs({100, 100});
  build();
  oglui::container* window = box(1115);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->get_item_count(), 2);
  const auto* main_row = oglui::as_container(window->get_items()[0]);
  EXPECT_EQ(window->get_items()[1]->get_id(), base + 500);
  ASSERT_NE(main_row, nullptr);
  ASSERT_EQ(main_row->get_item_count(), 3);
  EXPECT_EQ(main_row->get_items()[0]->get_id(), base + 2338) << "the projector selection first";
  oglui::container* area = box(54);
  EXPECT_EQ(main_row->get_items()[1], area);
  // A stored size below the minimum gives the minimum.
  EXPECT_EQ(area->get_width(), 440);
  EXPECT_EQ(area->get_height(), 342);
  EXPECT_EQ(child_ids(*area)[0], 1114);
  EXPECT_EQ(child_ids(*area)[1], 53);
  EXPECT_NE(item<oglui::view_control_widget>(1114, oglui::type_view_control), nullptr);

  const auto* tools = oglui::as_container(main_row->get_items()[2]);
  ASSERT_NE(tools, nullptr);
  EXPECT_EQ(tools->get_width(), 144);
  EXPECT_EQ(tools->get_height(), 342);
  // Order matters here, and hidden windows count: 11030 is in the column although it does not
  // show. Hiding a tool window changes its visibility and leaves its place among the children
  // alone.
  EXPECT_EQ(child_ids(*tools), (std::vector<int>{11074, 11140, 11063, 11030, 1149, 12000, 2319}));
  EXPECT_FALSE(box(11030)->is_visible()) << "Projector Stats starts hidden";
  // The presets window inside "Primitives Presets".
  EXPECT_EQ(child_ids(*box(500)), (std::vector<int>{542}));

  // A larger stored size is the view area's, and the view and overlay follow.
  editor().set_fvs({800, 500});
  // Applies the new stored size to the widgets that exist. The window is not built again, which is
  // why the area pointer taken earlier is still read below.
  editor().layout_view_panel();
  EXPECT_EQ(area->get_width(), 800);
  EXPECT_EQ(item(53, oglui::type_custom_item)->get_width(), 800);
  EXPECT_EQ(item(1114, oglui::type_view_control)->get_height(), 500);
}

TEST_F(projector_view, without_a_scene_graph_the_primitives_presets_window_is_empty) {
  // An editor outside any scene graph. build_oglui is not called, so the id base is set by hand,
  // and the tree it returns is owned by the test and searched directly through find_item.
  sg_ui lone;
  lone.ui_id_base = base;
  std::unique_ptr<oglui::container> window(lone.create_tool_windows());
  const auto* presets = oglui::as_container(window->find_item(base + 500, oglui::type_widget));
  ASSERT_NE(presets, nullptr);
  EXPECT_EQ(presets->get_item_count(), 0);
}

// The LED options show a quad in pixels with y from the top edge: a quad
// from 0.25 to 0.75 of a 1000-pixel source starts 250 pixels down; a source
// primitive that is gone counts as 1 x 1.
TEST(projector_view_visibility, the_led_options_show_the_quad_in_pixels_from_the_top) {
  led_processor_quad quad;
  quad.src_pos = {0.1, 0.25};
  quad.src_size = {0.5, 0.5};
  quad.dst_pos = {0.0, 0.5};
  quad.dst_size = {0.25, 0.25};
  const led_options_values v = led_options_values_for(quad, {2000.0, 1000.0}, {1920.0, 1080.0});
  EXPECT_EQ(v.texture_max, (std::array<double, 2>{2000.0, 1000.0}));
  EXPECT_DOUBLE_EQ(v.texture_position[0], 200.0);
  EXPECT_DOUBLE_EQ(v.texture_position[1], 250.0);
  EXPECT_DOUBLE_EQ(v.texture_size[1], 500.0);
  // The output rectangle makes the change of direction visible. Its bottom is at 0.5 and its
  // height is 0.25, so its top lies 1 - 0.5 - 0.25 = 0.25 down: 270 of 1080 pixels, where the
  // stored 0.5 taken as it stands would give 540.
  EXPECT_DOUBLE_EQ(v.output_position[1], 1080.0 * 0.25);
  EXPECT_DOUBLE_EQ(v.output_size[0], 480.0);
  EXPECT_EQ(led_quad_source_resolution(nullptr), (std::array<double, 2>{1.0, 1.0}));
}

// Tests the decision alone, without building any widget: task mode, viewed primitive, display and
// the presets switch go in, a set of flags comes out. The modes are 0 Modeling, 1 Calibration, 2
// Projection Study and 3 Operation, as the row names say.
TEST(projector_view_visibility, each_window_shows_for_its_task_modes_and_kinds_of_device) {
  scene_graph scene;
  const primitive& pj = *scene.add_primitive("Projector", nullptr);
  const primitive& cam = *scene.add_primitive("Camera", nullptr);
  const primitive& led = *scene.add_primitive("LED Processor", nullptr);
  const primitive& cube = *scene.add_primitive("Cube", nullptr);
  const primitive& light = *scene.add_primitive("Moving Light", nullptr);
  struct visibility_case {
    const char* name;
    int mode;
    const primitive* viewed;
    const primitive* display;
    projector_view_visibility expected;
  };
  const auto v = [](bool view, bool presets, bool presets_enabled, bool stats, bool input, bool orientation,
                    bool twister, bool fixture, bool preview, bool led_options, bool toggles) {
    // The flags are filled by position, so their order here, in the parameter list and in the
    // struct must agree. A field added in the middle of the struct shifts the meaning of every
    // table row after that column.
    return projector_view_visibility{view,    presets, presets_enabled, stats,       input,  orientation,
                                     twister, fixture, preview,         led_options, toggles};
  };
  // The Calibration rows leave the viewed primitive null, so the display alone decides there; the
  // other rows pass the same primitive for both. With no display, Calibration still shows the view
  // and the toggles but disables the presets. Twister shows in each Operation row, even for a
  // cube, while the view itself does not.
  const visibility_case cases[] = {
      {"calibration, projector", 1, nullptr, &pj, v(1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1)},
      {"calibration, no display", 1, nullptr, nullptr, v(1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1)},
      {"calibration, camera", 1, nullptr, &cam, v(1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 1)},
      {"calibration, LED processor", 1, nullptr, &led, v(1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1)},
      {"calibration, moving light", 1, nullptr, &light, v(1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 1)},
      {"modeling, projector viewed", 0, &pj, &pj, v(1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0)},
      {"modeling, cube viewed", 0, &cube, &cube, v(0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0)},
      {"modeling, nothing viewed", 0, nullptr, nullptr, v(0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0)},
      {"projection study, projector", 2, &pj, &pj, v(1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0)},
      {"projection study, camera", 2, &cam, &cam, v(1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0)},
      {"operation, cube", 3, &cube, &cube, v(0, 1, 1, 0, 0, 0, 1, 0, 1, 0, 0)},
      {"operation, camera", 3, &cam, &cam, v(1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0)},
      {"operation, projector", 3, &pj, &pj, v(1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0)},
  };
  for (const visibility_case& c : cases) {
    const projector_view_visibility got = projector_view_visibility_for(c.mode, c.viewed, c.display, false);
    const projector_view_visibility& want = c.expected;
    // Compared field by field, so that a failure names both the flag and the row instead of just
    // saying that two structs differ.
    EXPECT_EQ(got.projector_view, want.projector_view) << c.name;
    EXPECT_EQ(got.primitives_presets, want.primitives_presets) << c.name;
    EXPECT_EQ(got.primitives_presets_enabled, want.primitives_presets_enabled) << c.name;
    EXPECT_EQ(got.projector_stats, want.projector_stats) << c.name;
    EXPECT_EQ(got.input_tools, want.input_tools) << c.name;
    EXPECT_EQ(got.orientation, want.orientation) << c.name;
    EXPECT_EQ(got.twister, want.twister) << c.name;
    EXPECT_EQ(got.fixture_control, want.fixture_control) << c.name;
    EXPECT_EQ(got.preview, want.preview) << c.name;
    EXPECT_EQ(got.led_options, want.led_options) << c.name;
    EXPECT_EQ(got.calibration_toggles, want.calibration_toggles) << c.name;
  }
  // The "Primitive Presets Window" switch shows it for a plain primitive too.
  EXPECT_TRUE(projector_view_visibility_for(0, &cube, &cube, true).projector_view);
  // The switch needs a primitive to act on: with nothing viewed it does not open the window.
  EXPECT_FALSE(projector_view_visibility_for(0, nullptr, nullptr, true).projector_view);
}

TEST_F(projector_view, the_refresh_shows_the_windows_of_the_calibrated_projector_and_hides_them_after) {
  build();
  primitive* device = add("Projector");
  editor().task_mode = 1;
  editor().set_selected_calibration_display(device->get_id());
  editor().update_oglui();
  EXPECT_TRUE(shown(1115));
  EXPECT_TRUE(shown(11074)) << "Orientation";
  EXPECT_TRUE(shown(11140)) << "Twister";
  EXPECT_FALSE(shown(11063)) << "Input Tools";
  EXPECT_TRUE(shown(500));
  EXPECT_TRUE(box(500)->is_enabled());
  EXPECT_TRUE(item(1159, oglui::type_toggle)->is_visible());
  EXPECT_TRUE(item(1150, oglui::type_toggle)->is_visible());

  editor().task_mode = 0;
  // The calibration display is still set at this point. The window hides because Modeling goes by
  // the selected model, and -1 selects none.
  editor().selected_sg_model = -1;
  editor().update_oglui();
  EXPECT_FALSE(shown(1115)) << "Modeling without a camera-family primitive";
  EXPECT_FALSE(shown(500));
  EXPECT_FALSE(item(1159, oglui::type_toggle)->is_visible());
}

TEST_F(projector_view, a_resize_of_the_view_area_sizes_the_view_and_the_presets_switch_shows_it_for_a_cube) {
  build();
  // The operator's drag of the grip resizes the area, which then reports it.
  box(54)->set_size(600, 400);
  oglui::event resize;
  resize.id = base + 54;
  // The report carries the new width in a_data and the height in b_data. They match the size just
  // given to the area, as they would after a real drag.
  resize.event_type = 9;
  resize.a_data = 600;
  resize.b_data = 400;
  editor().process_event(resize);
  // The reported size becomes the stored view size, and the same event also resizes the view
  // (1114) and the overlay (53), with no refresh in between.
  EXPECT_EQ(editor().get_fvs(), (std::array<std::int32_t, 2>{600, 400}));
  EXPECT_EQ(item(1114, oglui::type_view_control)->get_width(), 600);
  EXPECT_EQ(item(53, oglui::type_custom_item)->get_height(), 400);

  primitive* cube = add("Cube");
  editor().selected_sg_model = cube->get_id();
  editor().update_oglui();
  // The cube is hidden first, so the check after the switch shows that the switch, and not the
  // selection, opened the window.
  EXPECT_FALSE(shown(1115));
  oglui::event presets_window;
  presets_window.id = base + 1158;
  presets_window.event_type = oglui::event_type::button_pressed;
  editor().process_event(presets_window);
  editor().update_oglui();
  EXPECT_TRUE(shown(1115)) << "\"Primitive Presets Window\" shows it for a plain primitive";
}

// The Projector View keeps the shown device's proportions: in an area of
// 600 x 400 a 16:9 projector's picture (and the overlay over it) is 600 x
// 338 in the middle of the area, the same lens in portrait 225 x 400, an
// LED processor's 1000 x 1000 output 400 x 400; a plain camera with no
// lens ratio fills the area.
TEST_F(projector_view, the_picture_keeps_the_devices_proportions_centred_in_the_view_area) {
  build();
  box(54)->set_size(600, 400);
  oglui::event resize;
  resize.id = base + 54;
  resize.event_type = 9;
  resize.a_data = 600;
  resize.b_data = 400;
  editor().process_event(resize);
  auto* device = dynamic_cast<virtual_camera*>(add("Projector"));
  auto* processor = dynamic_cast<led_processor*>(add("LED Processor"));
  auto* camera = dynamic_cast<virtual_camera*>(add("Camera"));
  ASSERT_NE(device, nullptr);
  ASSERT_NE(processor, nullptr);
  ASSERT_NE(camera, nullptr);
  // At 16:9 the full width of 600 needs a height of 600 * 9 / 16 = 337.5, rounded to 338. In
  // portrait the height is the limit: 400 * 9 / 16 = 225 wide.
  device->get_current_view_control().view_aspect_ratio = 16.0 / 9.0;
  processor->out_w = processor->out_h = 1000.0;
  // Zero stands for no ratio, so the picture must fall back to the whole area and the ratio must
  // not be used as a divisor.
  camera->get_current_view_control().view_aspect_ratio = 0.0;
  struct row {
    const char* name;
    primitive* shown;
    std::function<void()> set_up;
    int width, height;
  };
  // The order of the rows matters: the portrait row switches portrait_mode on and nothing switches
  // it off again, so the landscape row for the same projector has to come before it.
  const row rows[] = {
      {"16:9 projector", device, [] {}, 600, 338},
      {"16:9 projector in portrait", device, [&] { device->get_current_view_control().portrait_mode = true; }, 225, 400},
      {"square LED output", processor, [] {}, 400, 400},
      {"camera without a lens ratio", camera, [] {}, 600, 400},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    r.set_up();
    // The device being calibrated: the Projector View shows it.
    editor().task_mode = 1;
    editor().set_selected_calibration_display(r.shown->get_id());
    editor().update_oglui();
    ASSERT_TRUE(shown(1115)) << "the Projector View";
    // The view and the overlay are checked against the same rectangle, because whatever the
    // overlay draws has to line up with the picture below it.
    for (const int offset : {1114, 53}) {
      const oglui::item* it = item(offset, offset == 1114 ? oglui::type_view_control : oglui::type_custom_item);
      ASSERT_NE(it, nullptr) << offset;
      EXPECT_EQ(it->get_width(), r.width) << offset;
      EXPECT_EQ(it->get_height(), r.height) << offset;
      // The tolerance of one pixel allows either rounding of an odd remainder: a picture 225 wide
      // leaves 375, so its left edge is at 187.5 and may land on 187 or 188.
      EXPECT_NEAR(it->get_position().x(), (600 - r.width) / 2, 1) << offset << ": centred across";
      EXPECT_NEAR(it->get_position().y(), (400 - r.height) / 2, 1) << offset << ": centred down";
    }
  }
}

TEST_F(projector_view, the_tool_windows_start_with_their_entries_ranges_and_folded_sections) {
  // Set before build() because the falloff slider takes its starting value from the editor when it
  // is made.
  editor().twister_sigma = 0.25;
  build();
  auto* flip = item<oglui::combo>(11076, oglui::type_combo);
  ASSERT_NE(flip, nullptr);
  // The ids are not the row numbers: the second row has id 4 and the third id 5. Code that handles
  // this combo must go by id.
  EXPECT_EQ(entries(*flip), (std::vector<std::pair<std::string, int>>{{"View Front", 0}, {"View Flip", 4}, {"View Flop", 5}}));
  for (const int offset : {11142, 11143}) {
    auto* size = item<oglui::slider>(offset, oglui::type_slider);
    EXPECT_DOUBLE_EQ(size->get_value(), 6.0);
    EXPECT_DOUBLE_EQ(size->get_min_value(), 2.0);
    EXPECT_DOUBLE_EQ(size->get_max_value(), 15.0);
    EXPECT_TRUE(size->is_undo_on_release());
  }
  EXPECT_DOUBLE_EQ(item<oglui::slider>(11145, oglui::type_slider)->get_value(), 0.25) << "falloff";
  for (const int section : {2327, 2328, 2367}) EXPECT_TRUE(box(section)->is_minimized()) << section;
  // Folding a section keeps its contents: its sliders are still found by id and still have the
  // section as parent.
  EXPECT_EQ(item(11096, oglui::type_slider)->get_parent(), box(2327));
  EXPECT_EQ(item(11124, oglui::type_slider)->get_parent(), box(2367));
  EXPECT_EQ(box(2328)->get_item_count(), 6) << "Projector Calibration has no threshold nor tracking";
  EXPECT_DOUBLE_EQ(item<oglui::slider>(11147, oglui::type_slider)->get_value(), -1.0) << "beacon ID";
  auto* position = item<oglui::slider_2d>(12005, oglui::type_slider_2d);
  ASSERT_NE(position, nullptr);
  // With no LED quad to describe, the range is that of a 1 x 1 source. A refresh with a real quad
  // replaces it by the source's resolution in pixels.
  EXPECT_EQ(position->get_max_value(), (oglui::vector2d{1.0, 1.0}));
}

TEST_F(projector_view, the_led_options_show_the_current_quad_in_pixels_from_the_top) {
  build();
  auto* device = dynamic_cast<led_processor*>(add("LED Processor"));
  ASSERT_NE(device, nullptr);
  primitive* source = add("Cube");
  source->set_pix_res(1920, 1080);
  auto* key = dynamic_cast<led_processor_animation_key*>(device->get_current_key());
  ASSERT_NE(key, nullptr);
  // The key keeps its list of sources apart from its quads. The id added here gives the combo its
  // entry, while the quad names its own source through prim, so the test sets both.
  key->add_primitive_id(source->get_id());
  key->add_quad(nullptr);
  key->cur_q = 0;
  led_processor_quad* quad = key->get_current_quad();
  ASSERT_NE(quad, nullptr);
  quad->prim = source->get_id();
  quad->src_pos = {0.0, 0.5};
  quad->src_size = {0.5, 0.5};
  quad->dst_pos = {0.25, 0.0};
  quad->dst_size = {0.5, 0.25};
  device->out_w = 1000;
  device->out_h = 400;
  editor().task_mode = 1;
  editor().set_selected_calibration_display(device->get_id());
  editor().update_oglui();
  ASSERT_TRUE(shown(12000));
  const auto value = [&](int offset) { return item<oglui::slider_2d>(offset, oglui::type_slider_2d)->get_value(); };
  EXPECT_EQ(value(12005), (oglui::vector2d{0.0, 0.0})) << "the rectangle sits at the top of the texture";
  EXPECT_EQ(value(12006), (oglui::vector2d{960.0, 540.0}));
  // Stored from the bottom, the output rectangle starts at 0 and is 0.25 high. Its top is
  // therefore 1 - 0 - 0.25 = 0.75 down, which is 300 of the 400 output pixels; across, 0.25 of
  // 1000 gives 250.
  EXPECT_EQ(value(12007), (oglui::vector2d{250.0, 300.0}));
  EXPECT_EQ(value(12008), (oglui::vector2d{500.0, 100.0}));
  EXPECT_EQ(item<oglui::slider_2d>(12005, oglui::type_slider_2d)->get_max_value(), (oglui::vector2d{1920.0, 1080.0}));
  EXPECT_EQ(entries(*item<oglui::combo>(12001, oglui::type_combo)),
            (std::vector<std::pair<std::string, int>>{{source->get_label(), source->get_id()}}));
  EXPECT_TRUE(item(12005, oglui::type_slider_2d)->is_enabled());
  editor().cdo.lock_control = true;
  editor().update_oglui();
  EXPECT_FALSE(item(12005, oglui::type_slider_2d)->is_enabled()) << "locked controls";

  // A quad whose source is gone shows fractions.
  quad->prim = 987654;
  editor().update_oglui();
  // A missing source counts as 1 x 1, so the stored size of 0.5 x 0.5 comes out unchanged. The
  // refresh has to cope with a quad whose id no longer names a primitive.
  EXPECT_EQ(value(12006), (oglui::vector2d{0.5, 0.5}));
}

TEST_F(projector_view, a_selected_led_processor_fills_its_options_and_a_renamed_source_is_relabelled_in_place) {
  build();
  auto* device = dynamic_cast<led_processor*>(add("LED Processor"));
  ASSERT_NE(device, nullptr);
  primitive* first = add("Cube");
  primitive* second = add("Cube");
  first->set_pix_res(800, 600);
  auto* key = dynamic_cast<led_processor_animation_key*>(device->get_current_key());
  ASSERT_NE(key, nullptr);
  key->add_primitive_id(first->get_id());
  key->add_quad(nullptr);
  key->cur_q = 0;
  led_processor_quad* quad = key->get_current_quad();
  ASSERT_NE(quad, nullptr);
  quad->prim = first->get_id();
  quad->src_pos = {0.25, 0.5};
  quad->src_size = {0.5, 0.25};
  quad->flip = true;

  // Outside Calibration the LED options are hidden, yet the selection's
  // refresh keeps them on its current quad.
  editor().task_mode = 0;
  editor().selected_sg_model = device->get_id();
  editor().update_oglui();
  EXPECT_FALSE(shown(12000));
  // Traced for the 800 x 600 source: 0.25 * 800 = 200 across, and (1 - 0.5 - 0.25) * 600 = 150
  // down from the top.
  EXPECT_EQ(item<oglui::slider_2d>(12005, oglui::type_slider_2d)->get_value(), (oglui::vector2d{200.0, 150.0}));
  EXPECT_EQ(item<oglui::slider_2d>(12006, oglui::type_slider_2d)->get_value(), (oglui::vector2d{400.0, 150.0}));
  EXPECT_TRUE(item<oglui::toggle>(12002, oglui::type_toggle)->get_value()) << "Flip";
  auto* sources = item<oglui::combo>(12001, oglui::type_combo);
  ASSERT_EQ(sources->get_item_count(), 1);
  // The address is kept to tell a change of label from a rebuild, since an entry made anew could
  // carry the same text and id.
  const oglui::combo_item* entry = sources->get_item(0);

  first->set_label("Left wall");
  editor().update_oglui();
  ASSERT_EQ(sources->get_item_count(), 1);
  EXPECT_EQ(sources->get_item(0), entry) << "the same number of sources: no rebuild";
  EXPECT_EQ(entries(*sources), (std::vector<std::pair<std::string, int>>{{"Left wall", first->get_id()}}));

  key->add_primitive_id(second->get_id());
  // The key now lists three ids, of which two name primitives. The combo must grow to two entries,
  // skip the third, and keep the current quad's source selected.
  key->add_primitive_id(987654);
  editor().update_oglui();
  EXPECT_EQ(entries(*sources), (std::vector<std::pair<std::string, int>>{{"Left wall", first->get_id()},
                                                                         {second->get_label(), second->get_id()}}))
      << "a source that is gone has no entry";
  EXPECT_EQ(sources->get_selected_id(), first->get_id());
}

TEST_F(projector_view, the_view_callbacks_act_only_on_a_viewed_primitive_and_the_led_cursor_counts_output_pixels) {
  build();
  oglui::mouse_state press{};
  press.state = 0;
  editor().task_mode = 0;
  // The scene has no primitive yet, so this id finds nothing. The mouse callback must then return
  // false, leaving the event to others, and must not touch a null primitive.
  editor().selected_sg_model = 4242;
  EXPECT_FALSE(editor().on_calibration_view_mouse(press, 440, 342)) << "no primitive: the event goes on";
  EXPECT_EQ(editor().get_projector_view_primitive(), nullptr);

  auto* device = dynamic_cast<led_processor*>(add("LED Processor"));
  ASSERT_NE(device, nullptr);
  device->coordinate_mode = 1;
  device->out_w = 1000;
  device->out_h = 500;
  editor().selected_sg_model = device->get_id();
  // A known start value, so that the next check proves the hover in Modeling wrote nothing.
  editor().projector_view_cursor = {0, 0};
  editor().on_calibration_view_hover({220, 171}, 440, 342);
  EXPECT_EQ(editor().projector_view_cursor, (std::array<std::int32_t, 2>{0, 0})) << "stores nothing outside Calibration";

  editor().task_mode = 1;
  editor().set_selected_calibration_display(device->get_id());
  editor().on_calibration_view_hover({220, 171}, 440, 342);
  // The hover position is scaled from the view's size to the output's: 220 / 440 * 1000 = 500 and
  // 171 / 342 * 500 = 250.
  EXPECT_EQ(editor().projector_view_cursor, (std::array<std::int32_t, 2>{500, 250}));
  editor().on_calibration_view_leave();
  // Leaving resets the first coordinate only; the second keeps its last value. Code that asks
  // whether the pointer is over the view cannot rely on both being zero.
  EXPECT_EQ(editor().projector_view_cursor[0], 0);
  EXPECT_EQ(editor().projector_view_cursor[1], 250);
}

TEST_F(projector_view, the_primitive_presets_window_spans_the_world_and_offers_the_geometry_primitives) {
  // Set before build() because the sliders checked below get their range from it: twice the world
  // size to either side, so 20 gives -40 to 40.
  scene.set_world_size({20.0, 20.0, 20.0});
  build();
  oglui::container* window = box(542);
  ASSERT_NE(window, nullptr);
  // rfind with position 0 tests for a prefix, so the label may carry more text after it.
  EXPECT_EQ(window->get_label().rfind("Primitive Preset", 0), 0u);
  EXPECT_GE(window->get_min_size().x(), 730);
  EXPECT_GE(window->get_min_size().y(), 180);
  EXPECT_EQ(child_ids(*window), (std::vector<int>{516}));
  EXPECT_EQ(child_ids(*box(516)), (std::vector<int>{517, 518}));
  for (int offset = 584; offset <= 592; ++offset) {
    auto* s = item<oglui::slider>(offset, oglui::type_slider);
    ASSERT_NE(s, nullptr) << offset;
    EXPECT_DOUBLE_EQ(s->get_min_value(), -40.0) << offset;
    EXPECT_DOUBLE_EQ(s->get_max_value(), 40.0) << offset;
  }
  EXPECT_DOUBLE_EQ(item<oglui::slider>(590, oglui::type_slider)->get_value(), 1.0) << "a new key's scale";
  EXPECT_DOUBLE_EQ(item<oglui::slider>(524, oglui::type_slider)->get_value(), 5.0) << "translate duration";
  EXPECT_EQ(item(558, oglui::type_widget)->get_parent()->get_parent(), box(518)) << "blending in the middle block";
  const std::vector<std::pair<std::string, int>> none{{"no selection", -1}};
  // This scene has no primitives, so each combo holds just its "no selection" entry, whose id is
  // -1.
  EXPECT_EQ(entries(*item<oglui::combo>(536, oglui::type_combo)), none);
  EXPECT_EQ(entries(*item<oglui::combo>(535, oglui::type_combo)), none);
}

// In the Calibration and Operation task modes the "Primitive Presets"
// window takes its share beside the floating view (440 + 294, 440 + 140),
// and a projector's columns, wider than that, widen it so that none of them
// (the blending parameters last) is cut behind a scroll bar; the Hide/Show
// column keeps one square per visible object, so that the row beside it
// holds the object's name, and "Save" and "Load" show whole.
TEST_F(projector_view, the_primitive_presets_window_holds_a_projectors_columns_whole) {
  primitive* cube = add("Cube");
  auto* device = dynamic_cast<projector*>(add("Projector"));
  ASSERT_NE(device, nullptr);
  build();
  projector_animation_key* key = device->get_current_projector_key();
  ASSERT_NE(key, nullptr);
  ASSERT_NE(key->get_current_view(), nullptr);
  // One visible object in the projector's current view, entered before the refresh, gives the
  // Hide/Show column exactly one square to measure.
  visibility_entry seen;
  seen.id = cube->get_id();
  key->get_current_view()->get_visibility_list().push_back(seen);
  oglui::container* presets = box(542);
  oglui::container* panel = box(516);
  for (const int mode : {1, 3}) {
    SCOPED_TRACE(mode);
    editor().task_mode = mode;
    editor().selected_sg_model = device->get_id();
    // Both the selection and the calibration display name the projector, because the loop covers
    // Calibration, which goes by the display, as well as Operation.
    editor().set_selected_calibration_display(device->get_id());
    editor().update_oglui();
    scene.get_scene_presets().update_ui();
    // Laid out as a resize of the 3D Scene lays it out, then a frame.
    editor().layout_view_panel();
    editor().keep_view_window_whole();
    ASSERT_TRUE(presets->is_displayed());
    // The share is 734 in Calibration and 580 in Operation. The projector's columns must exceed it
    // in both, otherwise the widening checked next would not be put to the test.
    const int share = 440 + (mode == 1 ? 294 : 140);
    EXPECT_GT(panel->get_width() + 2 * presets->get_margin(), share) << "a projector's columns take more";
    // An exact match: the window grows to the panel plus its margin on both sides and no further.
    EXPECT_EQ(presets->get_width(), panel->get_width() + 2 * presets->get_margin());
    // Laid out once more so that the scroll state and positions read below belong to the final
    // width.
    presets->update_layout();
    EXPECT_FALSE(presets->is_horizontal_scroll_active()) << "no column cut";
    const oglui::item* blending = item(558, oglui::type_widget);
    ASSERT_NE(blending, nullptr);
    EXPECT_LE(blending->get_absolute_position().x() + blending->get_width(),
              presets->get_absolute_position().x() + presets->get_width());
    oglui::container* hide_show = box(579);
    ASSERT_EQ(hide_show->get_item_count(), 1);
    EXPECT_EQ(hide_show->get_items()[0]->get_width(), oglui::default_item_height);
    EXPECT_FALSE(oglui::as_container(hide_show->get_parent())->is_horizontal_scroll_active())
        << "the visible object's name beside its square";
    for (const int button : {570, 571}) {
      const oglui::item* b = item(button, oglui::type_button);
      // The two checks bound the button from both sides: no text is cut, yet it takes no more than
      // 60 pixels from the row.
      EXPECT_EQ(b->get_cut_text_width(), 0) << "the fixture preset's " << button;
      EXPECT_LE(b->get_width(), 60) << "no wider than its text needs: " << button;
    }
  }
}

TEST_F(projector_view, the_model_selection_combos_list_the_geometry_primitives_but_no_device) {
  primitive* cube = add("Cube");
  add("Projector");
  build();
  const std::vector<std::pair<std::string, int>> expected{{"no selection", -1}, {cube->get_label(), cube->get_id()}};
  sg_animation_key_interface& presets = scene.get_scene_presets();
  // A second panel, owned by the test. It repeats ids that the built window already uses, so the
  // combo is looked up inside this panel and not through item(), which would search the built one.
  std::unique_ptr<oglui::container> panel(presets.create_primitive_presets_panel());
  const auto* reference = dynamic_cast<oglui::combo*>(panel->find_item(base + 536, oglui::type_combo));
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(entries(*reference), expected);
}

}  // namespace
}  // namespace oxel::sg
