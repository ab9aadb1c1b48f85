// The node's fixture services, by fixture id, and the fixture-side
// operations the scene applies to its copies.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/artnet.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/dmx_fixture.h"

namespace oxel::io {
namespace {

using dmx::artnet_fixture;

// One node for the suite (its buffers cost more than the cases), emptied
// before each case.
class fixture_services : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { shared_node = new artnet; }
  static void TearDownTestSuite() {
    delete shared_node;
    shared_node = nullptr;
  }
  // Clearing the list is not enough: the save mode and the fill are set back as well, since cases
  // change them. Anything further a case changes on the node would be seen by the next one.
  void SetUp() override {
    manager.clear();
    manager.save_mode = 0;
    node.set_dmx_fill(255);
  }

  static inline artnet* shared_node = nullptr;
  // Bound when the object of a case is created, which is after SetUpTestSuite has made the node.
  // The manager below is taken from this reference, so the two must stay in this order.
  artnet& node = *shared_node;
  dmx::artnet_fixture_manager& manager = node.get_fixture_manager();
};

TEST_F(fixture_services, a_missing_fixture_answers_the_stated_values_and_changes_nothing) {
  // One real fixture is in the list, so that a call with a missing id that wrongly fell back to it
  // would be noticed at the end.
  const std::int32_t yoke = node.create_fixture_by_code(dmx::artnet_fixture_manager::zap_yoke_code, "", false);
  const std::int32_t missing = 99;
  EXPECT_EQ(node.get_fixture_fix_id(missing), -1);
  EXPECT_FALSE(node.get_fixture_clockwise_panning(missing));
  EXPECT_FALSE(node.is_fixture_pan_inverted(missing));
  EXPECT_FALSE(node.is_fixture_tilt_inverted(missing));
  EXPECT_EQ(node.get_fixture_pan(missing), 0.0);
  EXPECT_EQ(node.get_fixture_tilt(missing), 0.0);
  EXPECT_EQ(node.get_fixture_io_mode(missing, 1), 0);
  EXPECT_EQ(node.get_fixture_clone(missing), nullptr);
  EXPECT_EQ(node.get_fixture_control(missing, 3).name, "Control");
  const std::shared_ptr<artnet_fixture> copy = node.get_fixture_clone(yoke);
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(node.copy_fixture_from(missing, copy.get()));
  EXPECT_FALSE(node.copy_fixture_from(yoke, nullptr));
  EXPECT_FALSE(node.on_fixture_oglui_event(missing, 10, oglui::event(0, 10), true));

  // No range contains -7 four times, so an output that was written to would show.
  std::array<double, 4> range = {-7.0, -7.0, -7.0, -7.0};
  node.get_fixture_pan_tilt_dmx_range(missing, range[0], range[1], range[2], range[3]);
  EXPECT_EQ(range, (std::array<double, 4>{-7.0, -7.0, -7.0, -7.0})) << "the caller's values stay";

  // A patch type no template matches: -1, and the calls with it do nothing.
  const std::int32_t none = node.create_fixture_by_type_name("Spot 575 Mode 2", "", false);
  EXPECT_EQ(none, -1);
  // -1 is also the fix id of a new fixture, but these calls look for the fixture id, so they must
  // not hit the yoke.
  node.set_fixture_universe(none, 4, 1);
  node.set_fixture_dmx_channel_offset(none, 9, 2);
  node.set_fixture_fix_id(none, 3);
  node.set_fixture_pan(none, 10.0);
  ASSERT_EQ(node.get_fixture_count(), 1u);
  const artnet_fixture& only = *manager.fixtures.front();
  // The yoke still has the address it was created with, for break 1 alone: no setter added break 2
  // or changed a number.
  EXPECT_EQ(only.dmx_addresses, (std::map<int, dmx::dmx_address>{{1, {0, 0}}}));
  EXPECT_EQ(only.fix_id, -1);
}

TEST_F(fixture_services, queries_answer_what_the_first_fixture_with_the_id_holds) {
  const std::int32_t plain = node.create_fixture_by_code(0, "", false);
  EXPECT_EQ(plain, -1) << "no template 0 yet";
  manager.templates.push_back(std::make_unique<dmx::fixture_template>(0, "Dimmer"));
  // The same code 0 that failed above works once a template with that id exists.
  const std::int32_t dimmer = node.create_fixture_by_code(0, "Wash", false);
  const std::int32_t head = node.create_fixture_by_code(dmx::artnet_fixture_manager::blizzard_code, "Head", false);
  // The list accepts a second fixture with an id already in use; lookups by id then stop at the
  // first.
  test::add_fixture(manager, dmx::blizzard(head, "second of the id"));

  EXPECT_EQ(node.get_fixture_ids(), (std::vector<std::int32_t>{dimmer, head, head}));
  EXPECT_EQ(node.get_fixture_names(), (std::vector<std::string>{"Wash", "Head", "second of the id"}));
  EXPECT_EQ(node.get_fixture_fix_id(dimmer), -1) << "never set";
  node.set_fixture_fix_id(head, 12);
  EXPECT_EQ(node.get_fixture_fix_id(head), 12);
  EXPECT_EQ(manager.fixtures[2]->fix_id, -1) << "only the first of the id";

  EXPECT_EQ(node.get_fixture_pan(dimmer), 0.0) << "no Pan control";
  std::array<double, 4> range{};
  node.get_fixture_pan_tilt_dmx_range(dimmer, range[0], range[1], range[2], range[3]);
  // Without pan and tilt controls both ranges are the full 16-bit one.
  EXPECT_EQ(range, (std::array<double, 4>{0.0, 65535.0, 0.0, 65535.0}));
  node.get_fixture_pan_tilt_dmx_range(head, range[0], range[1], range[2], range[3]);
  EXPECT_EQ(range, (std::array<double, 4>{-270.0, 270.0, -135.0, 135.0}));

  // The fixture has no control of type 18, so the answer is a default control and not an error.
  const dmx::fixture_control tracking = node.get_fixture_control(head, 18);
  EXPECT_EQ(tracking.name, "Control");
  EXPECT_EQ(tracking.control_type, 1) << "a default control";
  EXPECT_EQ(node.get_fixture_control(head, dmx::tilt_control_type).max_value, 135.0);
  EXPECT_TRUE(node.get_fixture_clockwise_panning(head));
}

TEST_F(fixture_services, io_modes_of_an_absent_break_become_an_input_only_when_read) {
  const std::int32_t head = node.create_fixture_by_code(dmx::artnet_fixture_manager::blizzard_code, "", false);
  artnet_fixture& live = *manager.find_fixture(head);
  // The two questions have to come before the mode is read, because that read inserts the break
  // and would change the second answer.
  EXPECT_FALSE(live.is_io_output(5));
  EXPECT_FALSE(live.is_io_input(5));
  EXPECT_EQ(live.io_modes.count(5), 0u) << "asking whether it sends inserts nothing";
  EXPECT_EQ(node.get_fixture_io_mode(head, 5), dmx::io_mode_input);
  EXPECT_EQ(live.io_modes.at(5), dmx::io_mode_input) << "reading the mode inserts it";

  struct row {
    int mode;
    bool input, output;
  };
  for (const row& r : {row{dmx::io_mode_inactive, false, false}, row{dmx::io_mode_input, true, false},
                       row{dmx::io_mode_output, false, true}, row{dmx::io_mode_input_output, true, true}}) {
    SCOPED_TRACE(r.mode);
    live.set_io_mode(r.mode, 2);
    EXPECT_EQ(live.is_io_input(2), r.input);
    EXPECT_EQ(live.is_io_output(2), r.output);
    EXPECT_EQ(node.get_fixture_io_mode(head, 2), r.mode);
  }
}

TEST_F(fixture_services, saving_by_the_save_mode_copies_the_live_list_into_the_current_or_every_preset) {
  struct row {
    int save_mode;
    std::array<std::int32_t, 2> saved_fix_ids;  // presets 0 and 1 afterwards
  };
  // Mode 0 saves nothing, mode 1 only the current preset, which is preset 1 here, and mode 2 both.
  const row rows[] = {{0, {-1, -1}}, {1, {-1, 77}}, {2, {77, 77}}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.save_mode);
    manager.clear();
    const std::int32_t head = node.create_fixture_by_code(dmx::artnet_fixture_manager::blizzard_code, "", false);
    // Clearing leaves one preset, so this makes two. It comes after the fixture is created and
    // before its fix id is set, so both presets hold the fixture with -1.
    manager.add_preset();
    ASSERT_EQ(manager.presets.size(), 2u);
    // Selecting a preset other than the first tells "the current one" apart from "preset 0".
    manager.select_preset(1);
    manager.save_mode = r.save_mode;
    node.set_fixture_fix_id(head, 77);
    node.apply_save_mode();
    for (std::size_t p = 0; p < 2; ++p) {
      ASSERT_EQ(manager.presets[p].fixtures.size(), 1u);
      EXPECT_EQ(manager.presets[p].fixtures[0]->fix_id, r.saved_fix_ids[p]) << "preset " << p;
    }
    EXPECT_EQ(node.get_fixture_fix_id(head), 77) << "the live list itself stays";
  }
}

TEST_F(fixture_services, a_copy_goes_back_only_onto_a_fixture_of_its_kind) {
  const std::int32_t yoke = node.create_fixture_by_code(dmx::artnet_fixture_manager::zap_yoke_code, "Yoke", false);
  const std::int32_t head = node.create_fixture_by_code(dmx::artnet_fixture_manager::blizzard_code, "Head", false);
  const double pan_before = node.get_fixture_pan(head);
  const std::shared_ptr<artnet_fixture> head_copy = node.get_fixture_clone(head);
  ASSERT_NE(head_copy, nullptr);
  head_copy->set_pan(90.0);
  head_copy->name = "moved";
  EXPECT_FALSE(node.copy_fixture_from(yoke, head_copy.get()));
  EXPECT_EQ(manager.find_fixture(yoke)->name, "Yoke") << "unchanged";
  // Moving the clone has not moved the live fixture; only the copy back below does.
  EXPECT_EQ(node.get_fixture_pan(head), pan_before) << "the copy is the caller's";
  EXPECT_TRUE(node.copy_fixture_from(head, head_copy.get()));
  EXPECT_EQ(manager.find_fixture(head)->name, "moved");
  // Pan is kept in 16-bit steps: 540 / 65535 is about 0.008, so 90 comes back only to within one
  // step.
  EXPECT_NEAR(node.get_fixture_pan(head), 90.0, 0.01);
}

TEST_F(fixture_services, pan_and_tilt_stay_in_their_controls_ranges) {
  manager.templates.push_back(std::make_unique<dmx::fixture_template>(0, "Mover"));
  // Each control is given as type, channel, minimum and maximum.
  test::add_fixture(manager, test::dmx_fixture(4, {{3, 0, -180, 180}, {4, 2, 0, 90}}));
  node.set_fixture_pan(4, 500.0);
  EXPECT_EQ(node.get_fixture_pan(4), 180.0) << "the maximum";
  node.set_fixture_tilt(4, -5.0);
  EXPECT_EQ(node.get_fixture_tilt(4), 0.0) << "the minimum";
  // The sum starts from the limited value: 180 - 30 = 150. Had 500 been kept, 470 would have been
  // limited to 180 again.
  node.add_fixture_pan_tilt(4, -30.0, 45.0);
  EXPECT_EQ(node.get_fixture_pan(4), 150.0);
  EXPECT_EQ(node.get_fixture_tilt(4), 45.0);
}

TEST_F(fixture_services, the_dmx_fill_moves_only_sending_controls_inverted_ones_to_the_other_end) {
  // The fifth number is the control's starting value.
  artnet_fixture f = test::dmx_fixture(3, {{7, 0, 0, 255, 10}, {3, 1, -270, 270, 10}, {5, 3, 10, 20, 12}});
  f.find_control_by_type(3)->is_inverted = true;
  dmx::fixture_control input;
  input.control_type = 8;
  input.dmx_channel = 0;
  // The break of its own lets this control be an input while the three above go on sending from
  // break 1.
  input.break_group_value_ = 2;
  input.value = 40.0;
  f.fixture_template.set_control(input);
  f.set_io_mode(dmx::io_mode_input, 2);
  // The manager gets its own fixture before the first fill, so the fill applied to f below doesn't
  // touch it.
  test::add_fixture(manager, f);

  f.apply_dmx_fill(255);
  EXPECT_EQ(f.find_control_by_type(7)->value, 255.0) << "output to its maximum";
  EXPECT_EQ(f.find_control_by_type(3)->value, -270.0) << "inverted to its minimum";
  EXPECT_EQ(f.find_control_by_type(8)->value, 40.0) << "an input keeps its value";

  node.set_dmx_fill(51);
  node.apply_dmx_fill_to_fixture(3);
  const std::shared_ptr<artnet_fixture> live = node.get_fixture_clone(3);
  EXPECT_DOUBLE_EQ(live->find_control_by_type(7)->value, 51.0);
  // An inverted control takes the rest of the fill, 255 - 51 = 204, which is 0.8 of the way: -270
  // + 432 = 162.
  EXPECT_DOUBLE_EQ(live->find_control_by_type(3)->value, -270.0 + 540.0 * 204 / 255.0);
  EXPECT_DOUBLE_EQ(live->find_control_by_type(5)->value, 10.0 + 10.0 * 51 / 255.0);
  EXPECT_EQ(live->find_control_by_type(8)->value, 40.0);
}

TEST(fixture_controls, values_are_kept_in_range_and_normalised_onto_it) {
  dmx::fixture_control c;
  c.min_value = -10.0;
  c.max_value = 30.0;
  struct row {
    bool normalised;
    double given, stored;
  };
  // A normalised value is spread over the range, so 0.25 gives -10 + 0.25 * 40 = 0. Values outside
  // 0 to 1 end at the nearer limit.
  for (const row& r : {row{false, 12.0, 12.0}, row{false, -11.0, -10.0}, row{false, 31.0, 30.0},
                       row{true, 0.25, 0.0}, row{true, 1.5, 30.0}, row{true, -0.5, -10.0}}) {
    SCOPED_TRACE(r.given);
    if (r.normalised) artnet_fixture::set_control_normalized_value(c, r.given);
    else artnet_fixture::set_control_value(c, r.given);
    EXPECT_EQ(c.value, r.stored);
  }
  artnet_fixture f = test::dmx_fixture(1, {{5, 0, 8, 40}});
  double zoom_min = 0.0, zoom_max = 0.0;
  f.get_zoom_range(zoom_min, zoom_max);
  EXPECT_EQ(zoom_min, 8.0);
  EXPECT_EQ(zoom_max, 40.0);
  test::dmx_fixture(2).get_zoom_range(zoom_min, zoom_max);
  EXPECT_EQ(zoom_max, 65535.0) << "no Zoom control";
}

// These cases need the ui's set-up, so each has its own node instead of the suite's shared one.
class fixture_service_panels : public oglui::test::oglui_fixture {
 protected:
  artnet node;
  dmx::artnet_fixture_manager& manager = node.get_fixture_manager();
};

TEST_F(fixture_service_panels, a_fixture_panel_carries_the_fixture_id_and_its_events_save_as_the_mode_says) {
  test::add_fixture(manager, test::dmx_fixture(6, {{3, 0, 0, 100}, {4, 2, 0, 100}}));
  // Added after the fixture, so the preset holds a copy whose values can differ from the live
  // ones.
  manager.add_preset();
  oglui::widget panel("Artnet", 500, true, false, true);
  // With no base id set, the node has to use the panel's id 500 as the base while it builds.
  artnet_fixture::oglui_base_id_ = -999999999;
  node.build_fixture_oglui(6, &panel);
  EXPECT_EQ(panel.get_item_count(), 2);
  EXPECT_EQ(panel.get_string_id(), "6");
  EXPECT_EQ(artnet_fixture::oglui_base_id_, -999999999) << "the shared base id is given back";
  node.build_fixture_oglui(6, nullptr);
  node.build_fixture_oglui(7, &panel);
  EXPECT_EQ(panel.get_item_count(), 2) << "a missing fixture builds nothing";

  // The id is the panel's 500, plus 50 for the control rows, plus channel 2; the string id names
  // fixture 6, break 1 and the same channel.
  oglui::event e(0, 500 + 50 + 2);
  e.string_id = "6 1 2";
  e.d_value = 40.0;
  manager.save_mode = 0;
  EXPECT_TRUE(node.on_fixture_oglui_event(6, 500, e, true));
  EXPECT_EQ(manager.find_fixture(6)->fixture_template.controls.at(2).value, 40.0);
  // In mode 0 the event reaches only the live fixture, and the preset keeps its 0.
  EXPECT_EQ(manager.get_current_preset()->find_fixture(6)->fixture_template.controls.at(2).value, 0.0);
  manager.save_mode = 1;
  e.d_value = 70.0;
  EXPECT_TRUE(node.on_fixture_oglui_event(6, 500, e, true));
  // In mode 1 the same event is also saved into the current preset, with no separate call to save.
  EXPECT_EQ(manager.get_current_preset()->find_fixture(6)->fixture_template.controls.at(2).value, 70.0);
  EXPECT_FALSE(node.on_fixture_oglui_event(6, 500, oglui::event(0, 503), true)) << "no control of the panel";
  EXPECT_EQ(artnet_fixture::oglui_base_id_, -999999999);
}

}  // namespace
}  // namespace oxel::io
