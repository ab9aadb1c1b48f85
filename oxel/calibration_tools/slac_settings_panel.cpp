// The compact auto-calibration panel of the editor's "SLAC Options" box: the
// one-click calibrations, the acquisition settings of the current state in
// "Options" and "Advanced"; the refresh of both panels from the engine and
// the engine's per-frame update.
#include <cmath>
#include <string>
#include <tuple>

#include "oxel/assert.h"
#include "oxel/calibration_tools/slac_panel_items.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"

namespace oxel::calibration {

using namespace slac_panel_items;

namespace {

// Given to the widgets this code has no need to find again; whatever update_panels looks up
// carries the base id plus an offset instead.
constexpr int anonymous = oglui::invalid_id;
// The wait between applying the view settings and solving the cameras. The test in update() is a
// strict "greater than", so at exactly 500 ms it still waits.
constexpr std::int32_t camera_solve_delay_ms = 500;

const char* const calibrate_cameras_tip =
    "Instantly calibrate all IR cameras selected in current \"scene preset\".\nCamera's \"input settings\" "
    "parameters should have been set prior.\nAt least 4 Ostrel IDS must be visible in each camera view for 2D "
    "calibration and at least 6 for 3D calibration.\nReference model must have Ostrels configured as Rigid Points.";
const char* const auto_calibrate_tip =
    "Auto-calibrate all projectors selected in current \"scene preset\".\nEach projector must be parented with an "
    "IR camera.\nCamera's output settings must be set so that it can \"percieve\" projector's pattern with enough "
    "contrast.\nUse \"show focus grid\" while configuring camera parameters to verify proper intensity levels "
    "between camera and projector.\nIf the image is \"pumping\", increase the camera's exposure and reduce SLAC's "
    "intensity.\nIf the image is too bright reduce exposure or SLAC's intensity";
const char* const clipping_tip = "Eliminates points outside of projector FOV.";
const char* const total_resolution_tip =
    "SLAC 2nd pattern resolution (only for \"sliding pattern\" mode).\nImproves precision by projecing smaller "
    "lines, make sure they are well visible using \"Show Focus Grid\"";
const char* const max_error_tip = "Maximum amount of reprojection error allowed to apply calibration.";
const char* const min_distance_tip =
    "Minimum distance from camera (meters) allowed to consider a calibration sample from the surface (only for "
    "Gaussian Grid mode).";
const char* const gfs_tip = "Activates asynchronous high speed acquisition mode. (Go-Faster-Stripes)";

// Hands the control back with its own type, so that a new control can be sized, given its tip and
// added in one expression. The height stays what the toolkit gave it, and a null tip sets no
// tooltip.
template <class T>
T* sized(T* control, int width, const char* tip) {
  control->set_size(width, control->get_height());
  if (tip != nullptr) control->set_tooltip(tip);
  return control;
}

oglui::widget* folded_section(const std::string& title) {
  auto* section = new oglui::widget(title, anonymous, true, true, true);
  section->set_minimize_button(true);
  section->minimize();
  return section;
}

// Picture buttons have an empty label and one fixed size, so the style number is all that tells
// them apart on the panel.
oglui::button* icon(int id, int style) {
  auto* b = new oglui::button("", id);
  b->set_style(style);
  b->set_size(36, 36);
  return b;
}

}  // namespace

// The container is looked up by its id on each call instead of being kept as a pointer, so callers
// have to expect null when the toolkit does not find it, as build_settings_panel does.
oglui::container* structured_light_auto_calibration::get_settings_panel() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return find_panel_item<oglui::container>(oglui_base_id_, oglui::type_widget);
}

int structured_light_auto_calibration::get_panel_base_id() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return oglui_base_id_;
}

int structured_light_auto_calibration::get_panel_refresh_count() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return panel_refreshes_;
}

// Builds the compact panel from nothing, builds the main panel hidden, then fills both through
// update_panels. A container passed in becomes the panel's home and its id the base of all item
// ids; null rebuilds in the container known from an earlier call. It calls other methods that lock
// mutex_ again, which works because the mutex is recursive.
void structured_light_auto_calibration::build_settings_panel(oglui::container* container, int width) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (container != nullptr) {
    // Items are found by base plus offset: with a base of 1000, an item of offset 7 has id 1007.
    // The base must therefore be set before the first item is made.
    oglui_base_id_ = container->get_id();
  } else {
    container = find_panel_item<oglui::container>(oglui_base_id_, oglui::type_widget);
  }
  if (container == nullptr) {
    report_assertion(false, "widget != 0", "oxel/calibration_tools/structured_light_auto_calibration_impl", __LINE__,
                     nullptr);
    // Reached only when null was passed and the lookup failed too, so the base id, the stored
    // width and the items are all as they were before the call.
    return;
  }
  settings_width_ = width;
  // Emptied before filling, as a second build gives its items the same ids as the first.
  container->delete_all_items(false);
  const int b = oglui_base_id_;
  // May be null. The panel is built all the same, with the fixed start values below, and only the
  // GFS toggle has to test for it.
  const slac_preset* preset = current_state();

  auto* global = new oglui::widget("Global Settings", b + global_settings, true, false, true);
  global->set_margin(0);
  global->set_spacing(0);
  auto* actions = new oglui::widget("", anonymous, true, false, true);
  actions->add_item(sized(new oglui::button("Calibrate Cameras", b + calibrate_cameras_button), width, calibrate_cameras_tip));
  auto* icons = new oglui::widget("", b + icon_row, true, false, true);
  icons->set_layout_mode(oglui::layout_mode::row);
  icons->set_margin(0);
  icons->set_spacing(0);
  icons->set_spacing(5);
  oglui::button* start_icon = icon(b + auto_calibrate, 25);
  start_icon->set_tooltip(auto_calibrate_tip);
  oglui::button* stop_icon = icon(b + stop_button, 21);
  // Nothing is taken to be running at build time; update_panels then sets start and stop to
  // opposite states from busy_.
  stop_icon->set_enabled(false);
  icons->add_item(start_icon);
  icons->add_item(stop_icon);
  icons->add_item(icon(b + solve_again, 67));
  actions->add_item(icons);
  global->add_item(actions);

  oglui::widget* options = folded_section("Options");
  auto* items = new oglui::widget("", b + options_items, true, false, true);
  items->set_margin(2);
  items->set_spacing(2);
  items->add_item(sized(new oglui::toggle("Show Focus Grid", b + show_focus_grid_toggle, show_focus_grid), width,
                        focus_grid_tip));
  // The maximum of 50 is provisional: update_panels replaces it with the code's total frame count.
  auto* grid = sized(new oglui::slider("Focus Grid", b + focus_grid_slider, 0.0, 0.0, 50.0), width, focus_index_tip);
  grid->set_value(focus_grid_index, true);
  items->add_item(grid);
  items->add_item(sized(make_combo("pattern mode", b + pattern_mode_combo, pattern_modes), width, pattern_mode_tip));
  items->add_item(sized(make_combo("camera calibration mode", b + camera_mode_combo,
                                   {{"Ostrels", 2}, {"Ostrels + Retro-NIR", 3}, {"Ostrels + Retro-VIS", 4}}),
                        width, camera_mode_tip));
  items->add_item(sized(make_combo("SLAC 3D markers", b + markers_combo, marker_modes), width, markers_tip));
  // The start values of the preset's sliders last only until update_panels copies the preset's own
  // over them. The limits are different: the refresh passes none for these sliders, so a range is
  // changed here.
  items->add_item(sized(new oglui::slider("Code Resolution", b + code_resolution_slider, 256.0, 32.0, 2048.0), width,
                        code_resolution_tip));
  items->add_item(sized(new oglui::slider("Total Resolution", b + total_resolution_slider, 512.0, 256.0, 2048.0),
                        width, total_resolution_tip));
  items->add_item(sized(new oglui::slider("Intensity (%)", b + intensity_slider, 100.0, 0.0, 100.0), width,
                        intensity_tip));
  options->add_item(items);

  oglui::widget* advanced = folded_section("Advanced");
  // The numbers are mode values, not positions in the list: they run 0, 1, 2, 4, so an entry must
  // keep its number when the list is reordered.
  advanced->add_item(sized(make_combo("apply calibration mode", b + apply_mode_combo,
                                      {{"Do Not Compute Calibration", 0},
                                       {"Compute Calibration", 1},
                                       {"Compute Pose", 2},
                                       {"Reconstruction", 4}}),
                           width, apply_mode_tip));
  advanced->add_item(sized(new oglui::toggle("Projector Point Clipping", b + clipping_toggle, true), width,
                           clipping_tip));
  // The braced list needs every tuple to have the same type. That is why the missing tips are cast
  // to const char* and why the numbers are written as doubles: a bare nullptr or a plain 0 would
  // give another tuple type and not compile.
  for (const auto& [label, offset, value, low, high, tip] :
       {std::tuple{"Max Calib Error", max_error_slider, 0.0, 0.0, 1000.0, max_error_tip},
        std::tuple{"Min Distance (m)", min_distance_slider, 0.0, 0.0, 1000.0, min_distance_tip},
        std::tuple{"Light Separation (%)", light_separation_slider, 10.0, 0.0, 100.0, light_separation_tip},
        std::tuple{"Delay/Latency (ms)", delay_slider, 250.0, 0.0, 1000.0, delay_tip},
        std::tuple{"Frame Exposure", exposure_slider, 2.0, 1.0, 10.0, exposure_tip},
        std::tuple{"Filtering Count", filtering_count_slider, 0.0, 0.0, 20.0, static_cast<const char*>(nullptr)},
        std::tuple{"Filtering Ratio", filtering_ratio_slider, 0.5, 0.0, 1.0, static_cast<const char*>(nullptr)}})
    advanced->add_item(sized(new oglui::slider(label, b + offset, value, low, high), width, tip));
  advanced->add_item(
      sized(new oglui::toggle("Show Map Debug", b + map_debug_toggle, show_map_debug_), width, focus_grid_tip));
  advanced->add_item(sized(new oglui::toggle("GFS mode", b + gfs_toggle, preset != nullptr && preset->async_mode),
                           width, gfs_tip));
  advanced->add_item(sized(new oglui::button("3D Reconstruction", b + open_main_panel), width, nullptr));

  global->add_item(options);
  global->add_item(advanced);
  container->add_item(global);

  // Built before the refresh because update_panels fills the shared settings only when it finds
  // both panels.
  if (oglui::widget* main_panel = build_main_panel()) main_panel->set_visible(false);
  update_panels();
  // The editor registers its box with the toolkit after filling it, and the
  // refresh finds items only through the toolkit: the next frame refreshes again.
  panel_dirty_ = true;
}

// Copies the engine's state to the widgets, never the other way. Settings shown in both panels are
// written in a loop over their two offsets, so a new shared control needs both offsets in its
// loop.
void structured_light_auto_calibration::update_panels() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Counted before the early return, so the count tells how often a refresh was asked for, not how
  // often items were filled.
  ++panel_refreshes_;
  // A negative base id means there is no panel to look in.
  if (oglui_base_id_ < 0) return;
  const int b = oglui_base_id_;
  if (find_panel_item<oglui::container>(b, oglui::type_widget) != nullptr &&
      find_panel_item<oglui::container>(b + main_panel, oglui::type_widget) != nullptr) {
    // Looked up in their row: the main panel's "Stop" shares the stop icon's id.
    if (auto* icons = find_panel_item<oglui::container>(b + icon_row, oglui::type_widget)) {
      if (oglui::item* start_icon = icons->find_item(b + auto_calibrate, oglui::type_button))
        start_icon->set_enabled(!busy_);
      if (oglui::item* stop_icon = icons->find_item(b + stop_button, oglui::type_button)) stop_icon->set_enabled(busy_);
    }
    // The focus grid switch belongs to the engine and not to the preset, so it is refreshed even
    // without a current preset.
    for (int offset : {show_focus_grid_toggle, main_show_focus_grid}) set_panel_toggle(b + offset, show_focus_grid);
    if (const slac_preset* p = current_state()) {
      // The maximum follows the frame count of the code. Both are compared as whole numbers, so
      // the slider is touched only on a real change: 50 against 44 frames sets 44, and the next
      // refresh leaves it alone.
      const double frames = code_.get_total_frame_count();
      for (int offset : {focus_grid_slider, main_focus_grid})
        if (auto* grid = find_panel_item<oglui::slider>(b + offset, oglui::type_slider))
          if (std::lround(grid->get_max_value()) != std::lround(frames)) grid->set_max_value(frames);
      // The last argument of the calls below depends on the pattern mode. Mode 0 gives true for
      // filtering, minimum distance and code resolution; mode 1 for code and total resolution;
      // mode 2 for none of these.
      const bool grid_mode = p->pattern_mode == 0;
      set_panel_slider(b + light_separation_slider, p->light_sep);
      set_panel_slider(b + delay_slider, p->cam_delay);
      for (int offset : {intensity_slider, main_intensity}) set_panel_slider(b + offset, p->proj_intensity);
      for (int offset : {exposure_slider, main_exposure}) set_panel_slider(b + offset, p->frame_exposure);
      set_panel_slider(b + filtering_count_slider, p->filtering_count, grid_mode);
      set_panel_slider(b + filtering_ratio_slider, p->filtering_ratio, grid_mode);
      for (int offset : {code_resolution_slider, main_code_resolution})
        set_panel_slider(b + offset, p->code_resolution, p->pattern_mode != 2);
      set_panel_slider(b + total_resolution_slider, p->resolution, p->pattern_mode == 1);
      set_panel_slider(b + max_error_slider, p->max_error);
      for (int offset : {gfs_toggle, main_gfs}) set_panel_toggle(b + offset, p->async_mode);
      set_panel_slider(b + min_distance_slider, p->min_d, grid_mode);
      set_panel_toggle(b + clipping_toggle, p->use_pj_clip);
      for (int offset : {markers_combo, main_markers})
        select_panel_combo(b + offset, p->calib_points_mode, p->input_calib_mode != 6);
      for (int offset : {apply_mode_combo, main_apply_mode}) select_panel_combo(b + offset, p->apply_calib_mode);
      for (int offset : {camera_mode_combo, main_camera_mode}) select_panel_combo(b + offset, p->input_calib_mode);
      for (int offset : {pattern_mode_combo, main_pattern_mode}) select_panel_combo(b + offset, p->pattern_mode);
    }
  }
  // Runs even when the lookups above failed or there is no preset, so the main panel's own refresh
  // has to cope with both.
  update_main_panel(false);
  update_main_panel_layout();
}

// True only while the engine is idle at step 0 and the preset asks for a settings mode other than
// 0. update() calls this with the lock already held.
bool structured_light_auto_calibration::is_camera_settings_pending() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const slac_preset* p = current_state();
  return p != nullptr && state_ == idle_state && p->current_step == 0 && p->camera_settings_mode != 0;
}

// The engine's step for one frame. The chain of states runs at most one branch per call, so a
// camera calibration takes several frames: settings applied, wait, change of state, solve.
void structured_light_auto_calibration::update() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  ++updates_;
  slac_preset* p = current_state();
  // Without a preset nothing below runs, the panel refresh included; panel_dirty_ stays set and is
  // served once there is a preset.
  if (p == nullptr) return;
  // Tracked cameras: this frame's preparation and the poses received.
  real_time_.update();
  // Marks the preview anew on each frame for as long as the debug view is on.
  if (show_map_debug_) preview_dirty_ = true;
  if (state_ == camera_calibration_requested_state) {
    // Zero stands for "not started", so a request must come with step_time_ms_ at 0, or the view
    // settings are skipped. Started at 10000, the wait still holds at 10500 and ends at 10501.
    if (step_time_ms_ == 0) {
      apply_view_settings(1);
      step_time_ms_ = now_ms();
    } else if (now_ms() - step_time_ms_ > camera_solve_delay_ms) {
      state_ = camera_calibration_state;
      step_time_ms_ = now_ms();
    }
  } else if (state_ == camera_calibration_state) {
    // One entry per view of the preset, in its order; a camera used by two views is listed twice.
    std::vector<std::int32_t> cameras;
    for (const slac_preset_data& view : p->slac_data_iter) cameras.push_back(view.input_id);
    calibrate_cameras(cameras);
    // Back to idle whatever the solve came to, so one request gives one attempt.
    state_ = idle_state;
  } else if (is_camera_settings_pending()) {
    // This branch does not clear camera_settings_mode itself: while the mode stays set and the
    // engine idle at step 0, the settings are applied again on the next frame.
    apply_scene_preset_settings(p->camera_settings_mode, p->spws.sp_id);
    panel_dirty_ = true;
  } else if (state_ != idle_state || p->current_step != 0) {
    // A request still open when a sequence is under way is dropped, so that it does not come into
    // force once the engine is idle again.
    p->camera_settings_mode = 0;
  }
  // Changes made during a frame are gathered into one refresh. The flag is cleared afterwards, so
  // setting it from within update_panels would not bring another refresh.
  if (panel_dirty_) {
    update_panels();
    panel_dirty_ = false;
  }
}

bool structured_light_auto_calibration::is_show_map_debug() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return show_map_debug_;
}

// Only the flag changes here; the preview follows from the next update().
void structured_light_auto_calibration::set_show_map_debug(bool on) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  show_map_debug_ = on;
}

bool structured_light_auto_calibration::is_show_focus_grid() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return show_focus_grid;
}

void structured_light_auto_calibration::set_show_focus_grid(bool on) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  show_focus_grid = on;
}

// The index is stored as given. The frame count bounds the slider, not this value, so a caller has
// to keep within the code's frames itself.
void structured_light_auto_calibration::set_focus_grid_index(std::int32_t index) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  focus_grid_index = index;
}

}  // namespace oxel::calibration
