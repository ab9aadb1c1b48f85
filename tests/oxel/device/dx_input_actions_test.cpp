// The joystick module's action map, driven by SDL's virtual joystick.
#include "oxel/io/dx_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "oxel/io/dx_input_actions.h"
#include "platform/window/joystick.h"

namespace {

TEST(dx_input_actions, the_map_holds_seventeen_records_in_their_order) {
  struct record_case {
    std::uintptr_t app_data;
    std::uint32_t semantic;
    const char* name;
  };
  const record_case expected[] = {
      {0, 0x04008A01, "Joy 1 left/right"}, {1, 0x04010A02, "Joy 1 up/down"},
      {3, 0xFF004202, "Joy 2 up/down"},    {2, 0xFF004201, "Joy 2 left/right"},
      {4, 0xFF01C201, "Joy Z axis"},       {5, 0xFF01C202, "Joy Z axis 2"},
      {6, 0xFF004601, "Joy POV 1"},        {7, 0xFF004400, "Joy button 1"},
      {16, 0xFF004409, "Joy button 10"}};
  const std::size_t positions[] = {0, 1, 2, 3, 4, 5, 6, 7, 16};
  for (std::size_t k = 0; k < std::size(expected); ++k) {
    const dx_input_action& a = dx_input_actions[positions[k]];
    SCOPED_TRACE(positions[k]);
    EXPECT_EQ(a.app_data, expected[k].app_data);
    EXPECT_EQ(a.semantic, expected[k].semantic);
    EXPECT_STREQ(a.action_name, expected[k].name);
    EXPECT_STREQ(dx_input_action_names[a.app_data], expected[k].name);
  }
  for (const dx_input_action& a : dx_input_actions) {
    EXPECT_EQ(a.flags, 0u);
    EXPECT_EQ(a.object_id, 0u);
    EXPECT_EQ(a.how, 0u);
    EXPECT_EQ(a.instance_guid, (std::array<std::uint8_t, 16>{}));
  }
  EXPECT_EQ(get_dx_input_control(0x12345678).kind, dx_input_control::none);
}

// A virtual joystick with six axes, ten buttons and one hat, removed at the end.
class virtual_joystick : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    device_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 10, 1);
    ASSERT_GE(device_, 0) << SDL_GetError();
    handle_ = SDL_JoystickOpen(device_);
    ASSERT_NE(handle_, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    platform::window::close_joystick();
    if (handle_ != nullptr) SDL_JoystickClose(handle_);
    if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  int device_ = -1;
  SDL_Joystick* handle_ = nullptr;
};

TEST_F(virtual_joystick, sticks_hat_and_buttons_arrive_as_their_actions) {
  dx_input input;
  SDL_JoystickSetVirtualAxis(handle_, 0, -20000);  // first stick, left
  SDL_JoystickSetVirtualAxis(handle_, 1, 12000);   // first stick, down
  SDL_JoystickSetVirtualAxis(handle_, 2, 3000);    // second stick, right
  SDL_JoystickSetVirtualAxis(handle_, 3, -4000);   // second stick, up
  SDL_JoystickSetVirtualHat(handle_, 0, SDL_HAT_RIGHT);
  input.update();
  EXPECT_EQ(input.action_values[0], -20000);
  EXPECT_EQ(input.action_values[1], 12000);
  EXPECT_EQ(input.action_values[2], 3000) << "Joy 2 left/right";
  EXPECT_EQ(input.action_values[3], -4000) << "Joy 2 up/down";
  EXPECT_EQ(input.action_values[6], 9000) << "the hat in hundredths of a degree";
  EXPECT_TRUE(input.action_events.empty());

  // Buttons 1 to 10 (SDL's 0 to 9) are actions 7 to 16, each event once per press.
  for (int b = 0; b < 10; ++b) SDL_JoystickSetVirtualButton(handle_, b, SDL_PRESSED);
  SDL_JoystickSetVirtualHat(handle_, 0, SDL_HAT_CENTERED);
  input.update();
  input.update();
  std::vector<int> expected;
  for (int action = 7; action <= 16; ++action) expected.push_back(action);
  EXPECT_EQ(input.action_events, expected);
  for (int action = 7; action <= 16; ++action) EXPECT_EQ(input.action_values[action], 1) << action;
  EXPECT_EQ(input.action_values[6], -1) << "centred";

  input.action_events.clear();
  SDL_JoystickSetVirtualButton(handle_, 3, SDL_RELEASED);
  input.update();
  EXPECT_EQ(input.action_values[10], 0);
  SDL_JoystickSetVirtualButton(handle_, 3, SDL_PRESSED);
  input.update();
  EXPECT_EQ(input.action_events, (std::vector<int>{10}));
}

TEST(dx_input_axes, the_first_four_axes_read_as_whole_numbers_with_a_dead_zone_below_ten) {
  dx_input input;
  input.truck = 9.9;
  input.dolly = -10.5;
  input.pan = 55.7;
  input.tilt = -100.0;
  input.speed = 80.0;
  EXPECT_EQ(input.get_axis(0), 0);
  EXPECT_EQ(input.get_axis(1), -10);
  EXPECT_EQ(input.get_axis(2), 55);
  EXPECT_EQ(input.get_axis(3), -100);
  EXPECT_EQ(input.get_axis(4), 0) << "only the first four";
  EXPECT_EQ(input.get_axis(-1), 0);
}

}  // namespace
