#pragma once

#include <array>
#include <string>

namespace oxel::oglui {

// The factory layouts of the five workspace slots, in the workspace text
// form. Slot 0 is the empty layout; slots 1 to 4 place the application's
// standard windows by id. They enter the slots only through a reset.
extern const std::array<std::string, 5> default_workspace_layouts;

// What a workspace slot number outside 0..4 gives.
extern const std::string empty_workspace_layout;

}  // namespace oxel::oglui
