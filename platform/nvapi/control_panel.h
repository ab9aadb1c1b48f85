#pragma once

#include <string>

// The driver's older control-panel library, loaded at run time by name. This
// host has no such library: loading it always fails.
namespace platform::nvapi {

struct control_panel_library;
using control_panel_entry = void (*)();

// Null when the library cannot be loaded.
control_panel_library* load_control_panel(const std::string& name);
// Null when the library has no entry of that name.
control_panel_entry find_control_panel_entry(control_panel_library* library, const std::string& name);

}  // namespace platform::nvapi
