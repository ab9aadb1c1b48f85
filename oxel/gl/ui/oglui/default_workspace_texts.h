#pragma once

#include <array>
#include <string>

namespace oxel::oglui {

// The built-in window layouts of the five workspace slots, in the workspace
// text form. Slot 0 is the empty layout; slots 1 to 4 list the application's
// standard windows by id.
const std::array<std::string, 5>& default_workspace_texts();

}  // namespace oxel::oglui
