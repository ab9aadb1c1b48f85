/*
 * Builds the fixed table that ties the 17 action numbers to semantics, and resolves a semantic to
 * an axis, hat or button number. When it opens a device, the controller module walks the table,
 * resolves each record's semantic and binds the control found to the record's app_data. Table and
 * resolver share the constants below, so a new semantic needs an entry in both.
 */
#include "oxel/io/dx_input_actions.h"

namespace oxel::io {

namespace {

constexpr std::uint32_t flying_bank_axis = 0x04008A01;
constexpr std::uint32_t flying_pitch_axis = 0x04010A02;
constexpr std::uint32_t any_first_axis = 0xFF004201;
constexpr std::uint32_t any_second_axis = 0xFF004202;
constexpr std::uint32_t any_first_z_axis = 0xFF01C201;
constexpr std::uint32_t any_second_z_axis = 0xFF01C202;
constexpr std::uint32_t any_first_hat = 0xFF004601;
constexpr std::uint32_t any_first_button = 0xFF004400;

constexpr dx_input_action action(std::uintptr_t app_data, std::uint32_t semantic) {
  dx_input_action a;
  a.app_data = app_data;
  a.semantic = semantic;
  a.action_name = nullptr;
  return a;
}

}  // namespace

const std::array<const char*, dx_input_action_count> dx_input_action_names = {
    "Joy 1 left/right", "Joy 1 up/down", "Joy 2 left/right", "Joy 2 up/down", "Joy Z axis",
    "Joy Z axis 2",     "Joy POV 1",     "Joy button 1",     "Joy button 2",  "Joy button 3",
    "Joy button 4",     "Joy button 5",  "Joy button 6",     "Joy button 7",  "Joy button 8",
    "Joy button 9",     "Joy button 10"};

// The list fills seven records and the loop the other ten; b = 9 gives action 16 at the last
// position.
const std::array<dx_input_action, dx_input_action_count> dx_input_actions = [] {
  std::array<dx_input_action, dx_input_action_count> map = {
      action(0, flying_bank_axis),   action(1, flying_pitch_axis), action(3, any_second_axis),
      action(2, any_first_axis),     action(4, any_first_z_axis),  action(5, any_second_z_axis),
      action(6, any_first_hat)};
  for (int b = 0; b < 10; ++b)
    map[static_cast<std::size_t>(7 + b)] = action(static_cast<std::uintptr_t>(7 + b), any_first_button + b);
  // Names go by app_data and not by position: the record at position 2 carries action 3 and so
  // becomes "Joy 2 up/down".
  for (dx_input_action& a : map) a.action_name = dx_input_action_names[a.app_data];
  return map;
}();

dx_input_control get_dx_input_control(std::uint32_t semantic) {
  // The first stick is axes 0 and 1, the second axes 2 and 3, the two Z axes 4 and 5.
  switch (semantic) {
    case flying_bank_axis: return {dx_input_control::axis, 0};
    case flying_pitch_axis: return {dx_input_control::axis, 1};
    case any_first_axis: return {dx_input_control::axis, 2};
    case any_second_axis: return {dx_input_control::axis, 3};
    case any_first_z_axis: return {dx_input_control::axis, 4};
    case any_second_z_axis: return {dx_input_control::axis, 5};
    case any_first_hat: return {dx_input_control::hat, 0};
    default: break;
  }
  // Button semantics are consecutive, so the difference is the button number: 0xFF004403 gives
  // button 3, which the table binds to action 10.
  if (semantic >= any_first_button && semantic < any_first_button + 10)
    return {dx_input_control::button, static_cast<int>(semantic - any_first_button)};
  // Kind none makes initialise skip the action.
  return {};
}

}  // namespace oxel::io
