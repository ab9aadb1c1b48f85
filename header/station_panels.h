#pragma once

#include <string>

namespace oxel {
class varelo_model;
}
namespace oxel::oglui {
class container;
}

// The station page of the "Settings" window and the refreshes of the other
// settings panels, each by its panel's item id.
namespace menu_windows {

inline constexpr int station_list_id = 43000;
inline constexpr int station_widget_id = 10003010;
inline constexpr int station_selection_id = 10003015;
inline constexpr int add_output_id = 10003017;
inline constexpr int output_list_id = 10003016;
inline constexpr int output_combos_id = 41101;
inline constexpr int output_combo_base = 41000;
inline constexpr int projector_resolution_id = 40008;
inline constexpr int controller_resolution_id = 40021;
inline constexpr int output_resolution_widget_id = 10003013;
inline constexpr int controller_resolution_widget_id = 10003014;
inline constexpr int gpu_sync_widget_id = 10113744;
// Row looks of "Output List": an output linked to no projector, and a linked one.
inline constexpr int unlinked_output_look = 18;
inline constexpr int linked_output_look = 15;

// Fills the page from scratch; nothing without a model.
void build_station_panel(oxel::oglui::container* page, oxel::varelo_model* model);
// Refreshes the page (rebuilt when the number of stations changed).
void update_station_panel(oxel::varelo_model* model);
// Forgets the counts of the last refresh (a new page is being built).
void reset_station_panel_counters();

void update_counters(oxel::varelo_model* model);
void update_frame_rate_panel(oxel::varelo_model* model);
void update_sync_panel(oxel::varelo_model* model);
void update_system_panel(oxel::varelo_model* model);
void update_ui_options_panel();
// One toggle per object registered for undo, "_" shown as blanks.
void update_undo_panel();

}  // namespace menu_windows
