/*
 * Gives the panels' items fixed offsets, which are added to a base id to form toolkit ids, and
 * offers helpers that find an item by that id and write its value. The event handler subtracts the
 * same base and switches on the result, so both directions depend on these numbers. All setters go
 * through one lookup that yields null for an absent item, so a refresh may name items that have
 * not been built. Offsets must be unique across both panels, and some have to stay in sequence.
 */
#pragma once

// The items of the auto-calibration's panels: their id offsets from the
// settings container's id, the texts both panels share, and the toolkit
// lookups and setters of the refresh. The setters raise no toolkit event.
#include <initializer_list>
#include <string>
#include <utility>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/singleton.h"

namespace oxel::calibration::slac_panel_items {

// Settings panel.
inline constexpr int global_settings = 1;
inline constexpr int options_items = 2;
inline constexpr int icon_row = 4;
inline constexpr int auto_calibrate = 10;
inline constexpr int stop_button = 12;
inline constexpr int solve_again = 13;
// Has a twin in the main panel, main_delay. Settings shown in both panels have one offset in each,
// and the handler lists the two as labels of one case.
inline constexpr int delay_slider = 16;
inline constexpr int light_separation_slider = 17;
// An edit here, or of the total resolution or pattern mode, also makes the handler rebuild the
// code when no run is going on.
inline constexpr int code_resolution_slider = 22;
inline constexpr int total_resolution_slider = 23;
inline constexpr int intensity_slider = 24;
inline constexpr int markers_combo = 26;
inline constexpr int gfs_toggle = 27;
inline constexpr int map_debug_toggle = 28;
inline constexpr int pattern_mode_combo = 29;
inline constexpr int exposure_slider = 30;
inline constexpr int show_focus_grid_toggle = 31;
// Holds a frame index. Switching the focus grid on sets it to the code's total frame count, the
// white frame after the patterns.
inline constexpr int focus_grid_slider = 32;
inline constexpr int open_main_panel = 35;
inline constexpr int calibrate_cameras_button = 63;
inline constexpr int apply_mode_combo = 64;
inline constexpr int clipping_toggle = 65;
inline constexpr int min_distance_slider = 66;
inline constexpr int max_error_slider = 67;
inline constexpr int camera_mode_combo = 68;
// The groups follow the panels, not the numbers: 133 and 134 belong here although the main panel's
// list runs past them. Look through both lists before giving out a new offset.
inline constexpr int filtering_ratio_slider = 133;
inline constexpr int filtering_count_slider = 134;

// Main panel.
inline constexpr int views_table = 6;
// Its event has to carry two numbers in its text id, the camera and then the projector; with fewer
// the handler changes nothing.
inline constexpr int pair_toggle_entry = 7;
// This entry and the next act on one projector in all views, taking the last number of the event's
// text id.
inline constexpr int projector_on_entry = 8;
inline constexpr int projector_off_entry = 9;
inline constexpr int preview_mode_combo = 33;
inline constexpr int main_panel = 80;
inline constexpr int scene_preset_combo = 81;
inline constexpr int camera_settings_combo = 82;
inline constexpr int residual_slider = 87;
inline constexpr int min_ray_count_slider = 88;
inline constexpr int min_ray_angle_slider = 89;
inline constexpr int min_ray_length_slider = 90;
inline constexpr int max_ray_length_slider = 91;
inline constexpr int model_name_label = 92;
inline constexpr int reset_rays_button = 94;
inline constexpr int start_button = 95;
inline constexpr int compute_calibration_button = 96;
inline constexpr int compute_reconstruction_button = 97;
inline constexpr int main_light_separation = 98;
inline constexpr int main_delay = 99;
inline constexpr int reload_maps_button = 101;
inline constexpr int initialization_section = 103;
inline constexpr int acquisition_section = 104;
inline constexpr int calibration_section = 105;
inline constexpr int reconstruction_section = 106;
inline constexpr int reconstruction_preview = 107;
// The four steps must stay consecutive and in this order: the handler subtracts this offset to get
// the step number, 0 to 3, and looks up the display mode with it.
inline constexpr int initialization_step = 108;
inline constexpr int acquisition_step = 109;
inline constexpr int calibration_step = 110;
inline constexpr int reconstruction_step = 111;
inline constexpr int cancel_button = 112;
inline constexpr int main_show_focus_grid = 113;
inline constexpr int main_focus_grid = 114;
inline constexpr int main_pattern_mode = 115;
inline constexpr int main_camera_mode = 116;
inline constexpr int main_markers = 117;
inline constexpr int main_exposure = 118;
inline constexpr int main_code_resolution = 119;
inline constexpr int main_intensity = 120;
inline constexpr int multi_view_combo = 121;
inline constexpr int ground_reference_combo = 122;
inline constexpr int initialize_button = 123;
inline constexpr int main_apply_mode = 124;
inline constexpr int main_gfs = 125;
// One item with three actions, told apart by event type: selection picks a state, rename changes
// its name, and a button press deletes it.
inline constexpr int states_list = 126;
inline constexpr int add_single_view_entry = 127;
inline constexpr int add_multi_view_entry = 128;
inline constexpr int duplicate_entry = 129;
inline constexpr int single_view_steps = 130;
inline constexpr int multi_view_steps = 131;
inline constexpr int edit_priors_button = 135;
// Start of a block, not a single id: the handler sends 136 to 236 to the priors table, which
// counts its fields from here.
inline constexpr int priors_editor = 136;
// This and the next offset fill the gap between the priors block, which ends at 236, and the
// report block, which starts at 239. There is no room for another between them.
inline constexpr int all_projectors_on_entry = 237;
inline constexpr int all_projectors_off_entry = 238;
// Start of the second block: 239 to 339 belong to the report table, so a new single item needs a
// number outside it.
inline constexpr int report_viewer = 239;

// Texts both panels show.
inline constexpr const char* focus_grid_tip =
    "Display SLAC patterns in all outputs.\nUse it to adjust pattern resolution, intensity and camera exposure levels.";
inline constexpr const char* focus_index_tip =
    "Select projected patterns while using \"Show Focus Grid\" option.\nUse it to adjust pattern resolution, "
    "intensity and camera exposure levels.";
inline constexpr const char* intensity_tip = "Brightness of the SLAC patterns projected";
inline constexpr const char* apply_mode_tip =
    "Calibration mode when SLAC completes.\n(1) \"Don't compute\" - Will not change anything to devices "
    "calibration.\n(2) \"Compute calibration\" - Calculate full calibration including lens-zoom and lens-shift.\n(3) "
    "\"Compute pose\" : Calculate 6DOF pose of the cameras/projectors assuming that their lens-zoom/lens-shift has "
    "not changed since previous calibration.\n(4) \"Compute calibration 2\" - WIP Calculate full calibration using an "
    "improved outlier elimination algo.";
inline constexpr const char* camera_mode_tip =
    "Camera calibration mode\n1. \"Ostrels\"  calibration will rely solely on visible Ostrels.\n2. \"Ostrels + Retro "
    "NIR\" will do as (1) and then use Camera's NIR LED ring to improve its calibration by detecting visible "
    "retro-reflectors.\n3. \"Ostrels + Retro VIS\" will do as (1) and then use projector's visible light, upon SLAC "
    "completion to improve camera calibration using retro-reflectors.";
inline constexpr const char* markers_tip =
    "Select which calibration points will be set in the Projector after Auto-calibration.\n1. \"Camera Points\" will "
    "activate the same points in projector that are in camera.\n2. \"Rigid Points\" will activate rigid points "
    "configured in reference object.\n3. \"Tavix Ostrels\" will activate Ostrels configured in reference object.\n4. "
    "\"Grid Points\" (only available for \"Gaussian Grid\" mode) will activate the intersection points with the mesh "
    "to help debug SLAC.";
inline constexpr const char* pattern_mode_tip =
    "SLAC autocalibration algorithm:\n1. \"Gaussian Grid\" works well for 2.5D/3D surface calibration and requires "
    "that reference model is a triangulated mesh (TRIANGLES only, not polygons). Camera and Projector can be 2D or 3D "
    "calibrated.\n2. \"Sliding Pattern\" provides the best precision for 3D calibration, requires the use of Ostrels "
    "and retro-reflectors. Reference model must be set with rigid points pre-configured with Ostrel's IDs and "
    "Retro-reflectors.";
inline constexpr const char* code_resolution_tip =
    "SLAC pattern resolution (must be a Power of 2)\nResolution of the thinnest pattern projected during "
    "auto-calibration. This value must be set based on the camera's perception of the pattern using \"Show Focus "
    "Grid\".\nMake sure that the thinnest pattern is still visible in the camera without producing a moire pattern or "
    "blurring.";
inline constexpr const char* light_separation_tip =
    "Minimum contrast between projector's black and white for camera analysis, 10% default";
inline constexpr const char* delay_tip =
    "Projector to system Camera Latency.\nTyppically 250ms for Ethernet cameras and 150ms for USB cameras.";
inline constexpr const char* exposure_tip =
    "Number of Frames to accumulate in the camera for each image, used to reduce image noise.";

using combo_entries = std::initializer_list<std::pair<const char*, int>>;
// The second number of each entry is what the handler stores as the state's pattern_mode. The
// drawing code compares it with 2 to fit the code to the projector's size, so entries may be
// reordered but not renumbered.
inline constexpr combo_entries pattern_modes = {{"Gaussian Grid", 0}, {"Sliding Pattern", 1}, {"Gray Inverted", 2}};
// These values are stored as calib_points_mode when an entry is chosen.
inline constexpr combo_entries marker_modes = {
    {"Camera Points", 0}, {"Rigid Points", 1}, {"Tavix Ostrels", 2}, {"Grid Points", 3}};

// Returns a combo made with new and does not register it anywhere, so the caller has to pass it on
// to an owner.
inline oglui::combo* make_combo(const std::string& label, int id, combo_entries entries) {
  auto* c = new oglui::combo(label, id);
  for (const auto& [text, value] : entries) c->add_item(oglui::combo_item(text, value));
  // Selects by position, the first entry whatever its value, whereas select_panel_combo goes by
  // value.
  c->set_selected_index(0);
  return c;
}

// The item of that id and kind, null when the toolkit has none.
template <class T>
T* find_panel_item(int id, int kind) {
  // Lets a refresh run while the toolkit does not exist: the lookup then ends in null and the
  // setters do nothing.
  if (!singleton<oglui::oglui_interface>::exists()) return nullptr;
  // The cast also gives null when the item found is of another class, so callers need just one
  // test for both a missing and a mismatched item.
  return dynamic_cast<T*>(singleton<oglui::oglui_interface>::get_instance()->get_item(id, kind));
}

// Values are written as they are, outside the slider's range too.
inline void set_panel_slider(int id, double value, bool visible = true) {
  if (auto* s = find_panel_item<oglui::slider>(id, oglui::type_slider)) {
    s->set_value(value, true);
    // Written on each call, and the default is true: setting only the value of a hidden slider
    // shows it again unless false is passed.
    s->set_visible(visible);
  }
}

inline void set_panel_toggle(int id, bool value) {
  // Unlike the slider and combo setters, this leaves the item's visibility alone.
  if (auto* t = find_panel_item<oglui::toggle>(id, oglui::type_toggle)) t->set_value(value);
}

// By entry value; no entry of that value leaves the combo without a selection.
inline void select_panel_combo(int id, int value, bool visible = true) {
  if (auto* c = find_panel_item<oglui::combo>(id, oglui::type_combo)) {
    c->set_selected_by_id(value);
    // Applied even if no entry has the value, so such a combo can be visible with nothing
    // selected.
    c->set_visible(visible);
  }
}

}  // namespace oxel::calibration::slac_panel_items
