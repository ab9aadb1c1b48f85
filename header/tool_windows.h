#pragma once

#include <string>
#include <vector>

#include "header/auto_import.h"

namespace oxel {
class varelo_model;
namespace gl {
struct texture_view;
}
namespace monitoring {
struct profiler_table;
}
namespace oglui {
class label;
}
}  // namespace oxel

// The menu object's tool windows: "Auto Import", "Output Control",
// "Code Profiler", "Texture Explorer" and "Shortcut Keys". Each builder makes
// its window once and registers it with the toolkit, which owns it.
namespace menu_windows {

inline constexpr int auto_import_window_id = 41200;
inline constexpr int output_control_window_id = 8;
inline constexpr int code_profiler_window_id = 10003002;
inline constexpr int texture_explorer_window_id = 10141002;
inline constexpr int shortcut_keys_window_id = 120310001;

// The watched folder: the project folder joined with "auto_import".
std::string auto_import_folder(const std::string& project_folder);

void create_auto_import_window();
// The watched folder's path in its field: 200 wide, or as wide as the path,
// which is read whole.
void show_auto_import_folder(oxel::oglui::label& field, const std::string& path);
// The settings the Auto Import window shows: its folder, its status, the
// interval typed (a value that is no positive number keeps 5 minutes) and
// the conflict option; the defaults while the window is not built.
oxel::auto_import_settings read_auto_import_window();
// Built hidden, then refreshed once from the model's scene.
void create_output_control_window(oxel::varelo_model* model);
void create_code_profiler_window();
void create_texture_explorer_window();
// Builds the window of every registered key shortcut by context when it does
// not exist yet; leaves it hidden in every case.
void create_shortcut_keys_window();

// "Code Profiler" emptied and filled with the table: a header line, then one
// line per measured section (monitoring_windows.cpp).
void fill_code_profiler_window(const oxel::monitoring::profiler_table& table);
// Once per step: while "Texture Explorer" is displayed and not minimised,
// the texture manager's view of the live textures as a thumbnail and a
// caption each (made again only when the captions change, `shown` keeping
// those on the window); otherwise the window is emptied.
void update_texture_explorer(oxel::gl::texture_view& view, std::vector<std::string>& shown);

// Refreshes "Output Control" from the scene's projectors and LED processors
// while it is displayed and not minimised; rows are matched by primitive id
// so a selection survives a reordering of the scene.
void update_output_control(oxel::varelo_model* model);

}  // namespace menu_windows
