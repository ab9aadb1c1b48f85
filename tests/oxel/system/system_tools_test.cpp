#include "oxel/system/win32/system_tools.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace win32 = oxel::win32;
namespace os = platform::os;

namespace {

// A window layer that keeps its pointer and keyboard in plain fields.
class fake_input : public os::input_backend {
 public:
  bool get_pointer_position(int& x, int& y) override {
    x = pointer_x;
    y = pointer_y;
    return true;
  }
  bool set_pointer_position(int x, int y) override {
    pointer_x = x;
    pointer_y = y;
    return true;
  }
  bool get_window_origin(os::window_handle window, int& x, int& y) override {
    if (window != known_window) return false;
    x = 100;
    y = 50;
    return true;
  }
  os::cursor_shape set_cursor_shape(os::cursor_shape shape) override {
    return std::exchange(cursor, shape);
  }
  bool is_cursor_showing() override { return counter >= 0; }
  int step_cursor_counter(bool show) override {
    ++steps;
    return counter += show ? 1 : -1;
  }
  os::modifier_state get_modifier_state() override { return modifiers; }
  bool set_modifier_state(const os::modifier_state& state) override {
    modifiers = state;
    return true;
  }
  bool send_key(int virtual_key, bool down) override {
    keys.emplace_back(virtual_key, down);
    return true;
  }

  int pointer_x = 0;
  int pointer_y = 0;
  int window_tag = 0;
  os::window_handle known_window = &window_tag;
  os::cursor_shape cursor = os::cursor_shape::arrow;
  int counter = 0;
  int steps = 0;
  os::modifier_state modifiers;
  std::vector<std::pair<int, bool>> keys;
};

class with_window_layer : public ::testing::Test {
 protected:
  // The backend it stands in for comes back after the test.
  void SetUp() override {
    previous_ = os::registered_input_backend();
    os::register_input_backend(&input_);
  }
  void TearDown() override {
    os::register_input_backend(previous_);
    win32::system_tools::destroy_instance();
  }
  fake_input input_;
  os::input_backend* previous_ = nullptr;
};

}  // namespace

TEST(without_window_layer, there_is_no_pointer_and_no_keyboard) {
  win32::system_tools* tools = win32::system_tools::get_instance();
  int x = 7;
  int y = 8;
  EXPECT_FALSE(tools->get_cursor_position(x, y));
  EXPECT_EQ(x, 7);
  EXPECT_FALSE(tools->set_cursor_position(1, 2));
  EXPECT_FALSE(tools->set_cursor_position_in_window(1, 2, nullptr));
  tools->hide_cursor();
  tools->show_cursor();
  EXPECT_EQ(win32::set_cursor(win32::system_cursor::arrow), win32::system_cursor::none);
  const auto keys = oxel::system::get_modifier_keys();
  EXPECT_FALSE(keys.control || keys.alt || keys.shift);
  EXPECT_FALSE(win32::set_modifier_keys(true, true, true));
  EXPECT_FALSE(win32::send_key(65, 0));
  win32::system_tools::destroy_instance();
}

TEST_F(with_window_layer, cursor_moves_on_screen_and_relative_to_a_window) {
  win32::system_tools* tools = win32::system_tools::get_instance();
  ASSERT_TRUE(tools->set_cursor_position(10, 20));
  int x = 0;
  int y = 0;
  ASSERT_TRUE(tools->get_cursor_position(x, y));
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(10, 20));
  ASSERT_TRUE(tools->set_cursor_position_in_window(5, 6, input_.known_window));
  EXPECT_EQ(std::make_pair(input_.pointer_x, input_.pointer_y), std::make_pair(105, 56));
  int other = 0;
  EXPECT_FALSE(tools->set_cursor_position_in_window(1, 1, &other));
  EXPECT_EQ(input_.pointer_x, 105) << "unknown window: the pointer stays";
}

TEST_F(with_window_layer, set_cursor_returns_the_shape_it_replaced) {
  EXPECT_EQ(win32::set_cursor(win32::system_cursor::ibeam), win32::system_cursor::arrow);
  EXPECT_EQ(win32::set_cursor(win32::system_cursor::arrow), win32::system_cursor::ibeam);
}

TEST_F(with_window_layer, hide_then_show_leaves_the_counter_at_zero_or_above) {
  for (int start : {-3, -1, 0, 2, 5}) {
    input_.counter = start;
    win32::system_tools::get_instance()->hide_cursor();
    EXPECT_LT(input_.counter, 0) << "start " << start;
    win32::system_tools::get_instance()->show_cursor();
    EXPECT_GE(input_.counter, 0) << "start " << start;
  }
}

TEST_F(with_window_layer, hide_and_show_only_act_on_the_other_state) {
  input_.counter = -2;
  win32::system_tools::get_instance()->hide_cursor();
  EXPECT_EQ(input_.steps, 0);
  EXPECT_EQ(input_.counter, -2);
  input_.counter = 1;
  win32::system_tools::get_instance()->show_cursor();
  EXPECT_EQ(input_.steps, 0);
  EXPECT_EQ(input_.counter, 1);
}

TEST_F(with_window_layer, modifier_keys_keep_their_roles) {
  // The setter takes control, shift, alt; the record reads control, alt, shift.
  ASSERT_TRUE(win32::set_modifier_keys(false, true, false));
  EXPECT_TRUE(input_.modifiers.shift);
  EXPECT_FALSE(input_.modifiers.alt);
  EXPECT_FALSE(input_.modifiers.control);
  input_.modifiers = {true, false, false};
  auto keys = oxel::system::get_modifier_keys();
  EXPECT_TRUE(keys.control);
  EXPECT_FALSE(keys.alt);
  EXPECT_FALSE(keys.shift);
  input_.modifiers = {false, true, false};
  keys = oxel::system::get_modifier_keys();
  EXPECT_TRUE(keys.alt);
  EXPECT_FALSE(keys.shift);
}

TEST_F(with_window_layer, send_key_releases_on_action_three_and_presses_otherwise) {
  for (int action : {0, 1, 2, 3, 4}) ASSERT_TRUE(win32::send_key(65 + action, action));
  EXPECT_EQ(input_.keys, (std::vector<std::pair<int, bool>>{
                             {65, true}, {66, true}, {67, true}, {68, false}, {69, true}}));
}
