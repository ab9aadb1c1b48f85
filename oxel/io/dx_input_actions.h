#pragma once

#include <array>
#include <cstdint>

namespace oxel::io {

// The joystick module's action map: the 17 actions its controls are bound
// to, each record in the published 48-byte action layout (application data,
// semantic, flags, action name, instance id, object id, how). The application
// data is the action's index into `dx_input_action_names` and into the
// module's per-device action state.
struct dx_input_action {
  std::uintptr_t app_data = 0;
  std::uint32_t semantic = 0;
  std::uint32_t flags = 0;
  const char* action_name = nullptr;
  std::array<std::uint8_t, 16> instance_guid{};
  std::uint32_t object_id = 0;
  std::uint32_t how = 0;
};
static_assert(sizeof(dx_input_action) == 48, "the action records keep their published layout");

inline constexpr int dx_input_action_count = 17;
// The genre of the map: civilian flying, as the first two semantics.
inline constexpr std::uint32_t dx_input_action_genre = 0x04000000;
inline constexpr const char* dx_input_action_map_name = "Tavix joystick control";

// The action format the controllers are opened with: one 32-bit value per
// action, the event buffer, the axis range and the map's identity. The
// binding here reads the actions, the data size and the range; the genre,
// the map GUID and its name describe the map and bind nothing.
struct dx_input_action_format {
  int action_count = dx_input_action_count;
  int data_size = dx_input_action_count * 4;
  std::uint32_t genre = dx_input_action_genre;
  int buffer_size = 16;
  int axis_min = -99;
  int axis_max = 99;
  const char* map_guid = "{3AFABAD6-D2DA-4523-B47E-65FEF9B5142F}";
  const char* map_name = dx_input_action_map_name;
};

// The action names by application data.
extern const std::array<const char*, dx_input_action_count> dx_input_action_names;
// The records in map order (positions 2 and 3 carry indices 3 and 2).
extern const std::array<dx_input_action, dx_input_action_count> dx_input_actions;

// Which control of the joystick a semantic names here: an axis, the
// point-of-view hat or a button, with its number; none for a semantic this
// platform does not bind.
struct dx_input_control {
  enum kind_type { none, axis, hat, button } kind = none;
  int index = 0;
};
dx_input_control get_dx_input_control(std::uint32_t semantic);

}  // namespace oxel::io
