#pragma once

#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel::oglui {

class item;

// The values of `mouse_state::state`.
namespace mouse_action {
inline constexpr int press = 0;
inline constexpr int release = 1;
inline constexpr int move = 2;
inline constexpr int drag = 3;
inline constexpr int double_click = 4;
inline constexpr int wheel_forward = 5;
inline constexpr int wheel_backward = 6;
}  // namespace mouse_action

// The values of `mouse_state::button`.
namespace mouse_button {
inline constexpr int left = 0;
inline constexpr int middle = 1;
inline constexpr int right = 2;
}  // namespace mouse_button

// The interface's pointer record; items receive it in their mouse handler with
// the local positions filled for them.
struct mouse_state {
  // Where the last press or double click happened, zoomed surface coordinates.
  vector2i press;
  vector2i press_local;
  vector2i pointer;
  vector2i pointer_local;
  // 0 pressed, 1 released, 2 moved, 3 moved with a button held, 4 double
  // click, 5 wheel up, 6 wheel down.
  int state = 1;
  // 0 left, 1 middle, 2 right.
  int button = 0;
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
};

// What a drag carries from its source to the drop target.
struct drag_data {
  int source_id = invalid_id;
  std::string source_string_id;
  int kind_id = invalid_id;
  // The dragged entry's string id, or the names of several entries joined by "|".
  std::string kind;
  std::vector<int> values;
  std::vector<int> value_ids;
  // Not owned: the item that started the drag.
  item* source_item = nullptr;
  // Skin style of the drag icon: 46 none, 65 one entry, 66 several.
  int icon_style = 46;
};

}  // namespace oxel::oglui
