// The joystick module's action map and its events, driven by SDL virtual
// game controllers.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/io/dx_input.h"
#include "oxel/io/dx_input_actions.h"
#include "oxel/timing/clock.h"
#include "platform/window/joystick.h"
#include "tests/oxel/device/virtual_joysticks.h"
#include "tests/support/fake_clock.h"

namespace {

using oxel::io::dx_input;
using oxel::io::dx_input_action;
using oxel::io::dx_input_actions;
using oxel::test::event_action;
using oxel::test::event_uid;
using oxel::test::queued_joystick_events;

TEST(dx_input_actions, the_map_holds_seventeen_records_in_their_order) {
  struct record_case {
    std::size_t position;
    std::uintptr_t app_data;
    std::uint32_t semantic;
    const char* name;
  };
  // Nine of the seventeen records are sampled, with the buttons checked at their first and last.
  // Positions 2 and 3 carry app_data 3 and 2, so a position in the map must not be used as an
  // action number.
  const record_case expected[] = {
      {0, 0, 0x04008A01, "Joy 1 left/right"}, {1, 1, 0x04010A02, "Joy 1 up/down"},
      {2, 3, 0xFF004202, "Joy 2 up/down"},    {3, 2, 0xFF004201, "Joy 2 left/right"},
      {4, 4, 0xFF01C201, "Joy Z axis"},       {5, 5, 0xFF01C202, "Joy Z axis 2"},
      {6, 6, 0xFF004601, "Joy POV 1"},        {7, 7, 0xFF004400, "Joy button 1"},
      {16, 16, 0xFF004409, "Joy button 10"}};
  for (const record_case& k : expected) {
    const dx_input_action& a = dx_input_actions[k.position];
    SCOPED_TRACE(k.position);
    EXPECT_EQ(a.app_data, k.app_data);
    EXPECT_EQ(a.semantic, k.semantic);
    EXPECT_STREQ(a.action_name, k.name);
  }
  const oxel::io::dx_input_action_format format;
  EXPECT_EQ(format.data_size, 68);
  EXPECT_EQ(format.axis_min, -99);
  EXPECT_EQ(format.axis_max, 99);
  // A semantic that is not known gives a control of kind none, which callers can test for.
  EXPECT_EQ(oxel::io::get_dx_input_control(0x12345678).kind, oxel::io::dx_input_control::none);
}

// A module with virtual controllers attached, on a clock of the test's own.
class dx_input_joysticks : public ::testing::Test {
 protected:
  void SetUp() override { oxel::timing::set_time_source(clock.function()); }
  // The mapping manager is a singleton that outlives the test, so it is destroyed to keep its
  // contents from the next one. The time source is reset because the clock it leads to dies with
  // this object.
  void TearDown() override {
    oxel::singleton<oxel::mapping::mapping_manager>::destroy_instance();
    oxel::timing::set_time_source(nullptr);
  }
  // The module's record with "enable" on and one configuration for `uid`.
  static std::string record(const std::string& uid, double sp_ba, double sp_mu, int sp_ax) {
    // The settings reach a controller through the uid, so the text must hold the one the system
    // reports for the attached pad. The -1 that tests pass for sp_ax stands for no speed axis.
    std::ostringstream text;
    text << "<dx_input>\n<en> 1 </en>\n<sel> -1 </sel>\n<device_configuration>\n<dc> <dx_config>\n<name>\npad\n"
         << "</name>\n<uid> " << uid << " </uid>\n<sp_ax> " << sp_ax << " </sp_ax>\n<sp_ba> " << sp_ba
         << " </sp_ba>\n<sp_mu> " << sp_mu << " </sp_mu>\n<sg_id> -1 </sg_id>\n<on> 1 </on>\n</dx_config>\n"
         << " </dc>\n</device_configuration>\n</dx_input>\n";
    return text.str();
  }

  oxel::test::fake_clock clock;
  oxel::test::virtual_joysticks pads;
};

TEST_F(dx_input_joysticks, axis_events_carry_the_deflection_over_time_scaled_by_the_speed_settings) {
  ASSERT_TRUE(pads.attach());
  const std::string uid = platform::window::list_joysticks().at(0).uid;
  // Action 0 over 100 ms at 50 with the plain factor 0.05 moves 0.25, which
  // the -99..99 range sends as 0.25 x 63 / 99.
  const double plain = 0.25 * 63.0 / 99.0;
  struct row {
    int x, z;
    int sp_ax;
    double sp_mu;
    int events;
    double value;
  };
  // A deflection of 9 is still at rest and 10 already moves. Leftward movement is sent as 64 plus
  // its size. With axis 4 as the speed axis, a z of 60 multiplies by 2.5 and -60 divides by it;
  // without one, z has no effect. sp_mu multiplies on top, 2.5 x 2 = 5, and a factor of 0 still
  // sends an event, with value 0.
  const row table[] = {
      {9, 0, -1, 1.0, 0, 0.0},           {10, 0, -1, 1.0, 1, plain / 5.0},
      {50, 0, -1, 1.0, 1, plain},        {-50, 0, -1, 1.0, 1, 64.0 + plain},
      {50, 60, 4, 1.0, 1, plain * 2.5},  {50, -60, 4, 1.0, 1, plain / 2.5},
      {50, 60, -1, 1.0, 1, plain},       {50, 60, 4, 2.0, 1, plain * 5.0},
      {50, -60, 4, 0.0, 1, 0.0}};
  for (const row& r : table) {
    SCOPED_TRACE(::testing::Message() << "x " << r.x << ", z " << r.z << ", sp_ax " << r.sp_ax << ", sp_mu " << r.sp_mu);
    // A new manager for each row, so that events of earlier rows are gone.
    oxel::singleton<oxel::mapping::mapping_manager>::destroy_instance();
    dx_input input;
    pads.set_axis(0, 0, r.x);
    pads.set_axis(0, 4, r.z);
    std::istringstream in(record(uid, 1.0, r.sp_mu, r.sp_ax));
    input.read_xml(in);
    ASSERT_EQ(input.get_controller_count(), 1u);
    // The first update only takes up the stick's position. The movement to be measured is what the
    // second one adds for the 100 ms between them, so the events are counted from this point on.
    input.update();
    EXPECT_EQ(input.get_action_values()[0], r.x == 9 ? 0 : r.x);
    const std::size_t before = queued_joystick_events().size();
    clock.advance_ms(100);
    input.update();
    const auto events = queued_joystick_events();
    std::vector<oxel::mapping::external_event_data> stick;
    // The z axis is deflected in some rows and may send events of its own; only those of action 0
    // are compared.
    for (std::size_t k = before; k < events.size(); ++k)
      if (event_action(events[k]) == 0) stick.push_back(events[k]);
    ASSERT_EQ(stick.size(), static_cast<std::size_t>(r.events));
    // The rows without an event end here, before the first element is read.
    if (stick.empty()) continue;
    EXPECT_NEAR(stick[0].value, r.value, 1e-9);
    EXPECT_EQ(event_uid(stick[0]), uid);
    EXPECT_EQ(stick[0].min_value, -99.0);
    EXPECT_EQ(stick[0].max_value, 99.0);
    EXPECT_EQ(stick[0].rescale_max, 99.0);
    EXPECT_EQ(stick[0].mapping_mode, 2);
  }
}

TEST_F(dx_input_joysticks, a_press_sends_its_button_action_and_a_release_only_stores_zero) {
  ASSERT_TRUE(pads.attach());
  dx_input input;
  // Opens the attached controllers without a saved record.
  input.reset();
  ASSERT_EQ(input.get_controller_count(), 1u);
  const std::string uid = input.get_controller_uids().at(0);
  // Ten buttons and the hat change at once: ten events are read in one update
  // (the hat first), the last button at the next.
  for (int b = 0; b < 10; ++b) pads.set_button(0, b, true);
  pads.set_hat(0, SDL_HAT_RIGHT);
  input.update();
  EXPECT_EQ(input.get_changed_actions(), (std::vector<int>{6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(input.get_action_values()[6], 0) << "the hat keeps no value";
  input.update();
  EXPECT_EQ(input.get_changed_actions().back(), 16);
  auto events = queued_joystick_events();
  ASSERT_EQ(events.size(), 10u) << "one per button, none for the hat";
  for (std::size_t k = 0; k < events.size(); ++k) {
    EXPECT_EQ(event_action(events[k]), static_cast<int>(7 + k));
    EXPECT_EQ(event_uid(events[k]), uid);
    EXPECT_EQ(events[k].value, 1.0);
    EXPECT_EQ(events[k].min_value, 0.0);
    EXPECT_EQ(events[k].max_value, 1.0);
    EXPECT_EQ(events[k].mapping_mode, 0);
  }
  for (int action = 7; action <= 16; ++action) EXPECT_EQ(input.get_action_values()[action], 1) << action;
  // The release adds an entry to the changed actions and clears the stored value, but queues no
  // event.
  pads.set_button(0, 2, false);
  input.update();
  EXPECT_EQ(input.get_action_values()[9], 0);
  EXPECT_EQ(queued_joystick_events().size(), 10u) << "a release sends nothing";
  // The list keeps 17 entries at most until the application empties it.
  EXPECT_EQ(input.get_changed_actions().size(), 12u);
  // The list stands at 12: ten from the first update, one from the second and one from the
  // release. Ten more changes would make 22, so the limit of 17 takes effect. The button was
  // released last, hence the first round presses it and each round is a real change.
  for (int round = 0; round < 10; ++round) {
    pads.set_button(0, 2, round % 2 == 0);
    input.update();
  }
  EXPECT_EQ(input.get_changed_actions().size(), 17u);
}

TEST_F(dx_input_joysticks, eight_controllers_open_each_with_a_uid_of_its_own) {
  // One more than the module opens, so that the limit itself is tested.
  for (int k = 0; k < 9; ++k) ASSERT_TRUE(pads.attach());
  const auto listed = platform::window::list_joysticks();
  ASSERT_EQ(listed.size(), 9u);
  dx_input input;
  input.reset();
  ASSERT_EQ(input.get_controller_count(), 8u) << "a ninth controller is not opened";
  const std::vector<std::string> uids = input.get_controller_uids();
  const std::regex registry_form("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
  for (std::size_t k = 0; k < uids.size(); ++k) {
    EXPECT_TRUE(std::regex_match(uids[k], registry_form)) << uids[k];
    EXPECT_EQ(uids[k], listed[k].uid) << "in the system's order";
    // Equal devices differ in the last byte only, counted in their order.
    EXPECT_EQ(uids[k].substr(0, 35), uids[0].substr(0, 35));
    // Characters 35 and 36 are the last two hexadecimal digits, just before the closing brace. The
    // count wraps within the byte, so a device after one ending in FF ends in 00.
    EXPECT_EQ(std::stoi(uids[k].substr(35, 2), nullptr, 16),
              (std::stoi(uids[0].substr(35, 2), nullptr, 16) + static_cast<int>(k)) % 256);
  }
  EXPECT_EQ(std::set<std::string>(uids.begin(), uids.end()).size(), 8u);
  // The SDL GUID in registry form: its vendor (0x1234) is the second group.
  EXPECT_EQ(uids[0].substr(10, 4), "1234") << uids[0];
  // Opening the controllers also makes a configuration for each, though no record was read.
  EXPECT_EQ(input.get_configurations().size(), 8u);
  for (const auto& [uid, config] : input.get_configurations()) {
    EXPECT_TRUE(config.present) << uid;
    EXPECT_EQ(config.name, "Test pad");
  }
  dx_input again;
  // The record ends after the switch; the missing fields must not matter when the module is off.
  std::istringstream in("<dx_input>\n<en> 0 </en>\n</dx_input>\n");
  again.read_xml(in);
  EXPECT_EQ(again.get_controller_count(), 0u) << "a record with enable off opens nothing";
}

TEST(dx_input_axes, raw_values_scale_to_the_action_range) {
  struct row {
    int raw, scaled;
  };
  // The lowest raw value lies one step further out than the highest, yet must not pass -99. 3310 x
  // 99 / 32767 is just over 10 and 2979 just over 9, the two results on either side of the point
  // where a stick starts to count as moved.
  for (const row& r : {row{0, 0}, row{32767, 99}, row{-32768, -99}, row{-32767, -99}, row{3310, 10}, row{2979, 9}})
    EXPECT_EQ(dx_input::scale_axis(r.raw), r.scaled) << r.raw;
}

}  // namespace
