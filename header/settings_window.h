#pragma once

#include <array>

namespace oxel {
class varelo_model;
}
namespace oxel::oglui {
class container;
}

// The "Settings" window: the station page, "General", "Sync" and "Control"
// as tabs. Values go back through the toolkit's events to the model.
namespace menu_windows {

inline constexpr int settings_window_id = 10003078;
inline constexpr int station_page_id = 10003008;
inline constexpr int general_page_id = 326;
inline constexpr int system_box_id = 278;
inline constexpr int ui_options_box_id = 301;
inline constexpr int clip_colors_box_id = 400;
inline constexpr int clip_color_button_id = 401;
inline constexpr int undo_box_id = 601;
inline constexpr int frame_rate_box_id = 10003035;
inline constexpr int sync_page_id = 10003200;
inline constexpr int control_page_id = 10003300;
inline constexpr int autocalib_combo_id = 10003302;
inline constexpr int io_combo_id = 10003303;

// The clip kinds of the "Default Clip Colors" buttons, in their order.
const std::array<int, 11>& default_color_clip_kinds();

// Builds and registers the window once, with the station page filled.
void create_settings_window(oxel::varelo_model* model);
oxel::oglui::container* create_general_page(oxel::varelo_model* model);
oxel::oglui::container* create_frame_rate_box();
oxel::oglui::container* create_sync_page();
oxel::oglui::container* create_control_page();
// "-inactive-", "-default-" and one entry per station in each combo; an
// unchanged station count renames the entries in place. Posts no event.
void update_control_page(oxel::varelo_model* model);
// Recolours the clip colour buttons from the show's colour table.
void update_clip_colors(oxel::varelo_model* model);

}  // namespace menu_windows
