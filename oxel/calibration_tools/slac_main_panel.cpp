// The "SLAC" window: the step bar, the list of states, the four step
// sections and the right-hand area (views table, priors editor, report
// viewer, reconstruction preview), and its refresh from the current state.
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "oxel/calibration_tools/calibration_priors_widget.h"
#include "oxel/calibration_tools/calibration_report_widget.h"
#include "oxel/calibration_tools/slac_panel_items.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/view_control_widget.h"
#include "oxel/gl/ui/oglui/widget.h"

namespace oxel::calibration {

using namespace slac_panel_items;

namespace {

// Given to items that nothing looks up again. A control that is refreshed, shown or hidden later
// needs an id of its own, the panel's base id plus an offset.
constexpr int anonymous = oglui::invalid_id;
// Default width of the controls. The list of states uses it as both its smallest and its largest
// width, so the two line up.
constexpr int control_width = 180;
constexpr int list_delete_style = 23;

// A box of its own name, its title bar on after creation.
oglui::widget* group(const std::string& title) {
  auto* g = new oglui::widget(title, anonymous, true, false, true);
  g->set_bar_visible(true);
  return g;
}

// Changes the width only and keeps the height the control chose for itself. It returns the pointer
// with its own type, so calls nest inside add_item and the result can still be used as a combo,
// label or slider.
template <class T>
T* wide(T* control, int width = control_width) {
  control->set_size(width, control->get_height());
  return control;
}

// Returns its argument like `wide`, so a tip can be added in the middle of an expression; the two
// may be nested in either order.
template <class T>
T* with_tip(T* control, const char* tip) {
  control->set_tooltip(tip);
  return control;
}

oglui::line* separator() { return new oglui::line("", anonymous); }

oglui::widget* row_widget(int id) {
  auto* row = new oglui::widget("", id, true, false, true);
  row->set_layout_mode(oglui::layout_mode::row);
  return row;
}

// The step toggles of one calibration type, a half-wide line between them.
oglui::widget* step_row(int id, int base, std::initializer_list<std::pair<const char*, int>> steps) {
  // Each toggle's id is `base` plus its step's offset, not its place in the row. Both rows are
  // built on the same base, so one step's toggle exists twice under one id, and a refresh has to
  // go through every item with that id. The order of the entries is thus free: the single-view row
  // puts calibration before acquisition, the multi-view row after it.
  oglui::widget* row = row_widget(id);
  bool first = true;
  for (const auto& [label, offset] : steps) {
    // The line goes in front of each toggle but the first, so four steps get three lines and none
    // hangs at either end.
    if (!first) {
      oglui::line* l = separator();
      l->set_size(static_cast<int>(l->get_width() * 0.5), l->get_height());
      row->add_item(l);
    }
    first = false;
    row->add_item(new oglui::toggle(label, base + offset, false));
  }
  return row;
}

// Unlike `group`, a section carries an id, because update_main_panel_layout finds it again to show
// one step at a time. Only the smallest width is set; the smallest height stays as the widget made
// it.
oglui::widget* section(const std::string& title, int id) {
  auto* s = new oglui::widget(title, id, true, true, true);
  s->set_min_size(210, s->get_min_size().y());
  return s;
}

// `value` is only what the slider starts with; for the sliders bound to the state,
// update_main_panel writes the state's number over it.
oglui::slider* slider(const char* label, int id, double value, double low, double high, const char* tip = nullptr) {
  auto* s = wide(new oglui::slider(label, id, value, low, high));
  if (tip != nullptr) s->set_tooltip(tip);
  return s;
}

oglui::button* button(const char* label, int id, int width = control_width) {
  return wide(new oglui::button(label, id), width);
}

}  // namespace

// Builds the window once: a later call returns the one already registered, and without an
// interface the result is null. Every control is created here, whatever the current step or mode;
// which of them show is left to update_main_panel_layout. The mutex must be a recursive one, since
// update_main_panel takes it again at the end while it is still held here.
oglui::widget* structured_light_auto_calibration::build_main_panel() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!singleton<oglui::oglui_interface>::exists()) return nullptr;
  const int b = oglui_base_id_;
  // The window's id is the test for an earlier build. Without it a second call would add every
  // control again under ids already in use.
  if (auto* existing = find_panel_item<oglui::widget>(b + main_panel, oglui::type_widget)) return existing;
  oglui::oglui_interface& ui = *singleton<oglui::oglui_interface>::get_instance();

  auto* window = new oglui::widget("SLAC", b + main_panel, true, true, false);
  window->set_layout_alignment(1, 0);
  window->set_min_size(1100, 500);

  auto* steps = new oglui::widget("", anonymous, true, false, true);
  steps->set_min_size(1100, 40);
  steps->set_layout_alignment(0, 2);
  // Both step rows are always present, one above the other; update_main_panel_layout shows the one
  // that fits the calibration mode.
  steps->add_item(step_row(b + single_view_steps, b,
                           {{"Initialization", initialization_step},
                            {"Camera Calib", calibration_step},
                            {"Projector Calib", acquisition_step},
                            {"Reconstruction", reconstruction_step}}));
  steps->add_item(step_row(b + multi_view_steps, b,
                           {{"Initialization", initialization_step},
                            {"Acquisition", acquisition_step},
                            {"Calibration", calibration_step},
                            {"Reconstruction", reconstruction_step}}));
  window->add_item(steps);

  oglui::widget* body = row_widget(anonymous);

  // The states.
  oglui::widget* states = group("States");
  auto* list = new oglui::list("States", b + states_list, true, false, true);
  list->set_editable(true);
  // Equal smallest and largest widths pin the list to control_width, while its height limits stay
  // as the list set them.
  list->set_min_size(control_width, list->get_min_size().y());
  list->set_max_size(control_width, list->get_max_size().y());
  list->set_items_size(control_width, list->get_items_size().y());
  list->set_margin(0);
  list->set_spacing(0);
  auto menu = std::make_shared<oglui::contextual_menu>("States", anonymous);
  menu->add_button(oglui::menu_button("Add Single-view", b + add_single_view_entry));
  menu->add_button(oglui::menu_button("Add Multi-view", b + add_multi_view_entry));
  menu->add_button(oglui::menu_button("Duplicate", b + duplicate_entry));
  list->set_item_contextual_menu(menu);
  states->add_item(list);
  body->add_item(states);

  // The step sections.
  auto* sections = new oglui::widget("", anonymous, true, false, true);
  oglui::widget* init = section("Initialization", b + initialization_section);
  oglui::widget* scene_preset = group("Scene Preset");
  // Created empty: the entries come from the scene link, and update_main_panel fills them in and
  // selects the state's own.
  scene_preset->add_item(wide(new oglui::combo("Slac Scene Preset", b + scene_preset_combo)));
  init->add_item(scene_preset);
  oglui::widget* type = group("Calibration Type");
  // The numbers are the values of apply_calib_mode that update_main_panel_layout compares with, 1
  // for the single-view step row and 4 for the multi-view one. Changing them here alone would
  // leave the rows out of step with the choice.
  type->add_item(with_tip(wide(make_combo("apply calibration mode", b + main_apply_mode,
                                          {{"Single-view Calibration", 1}, {"Multi-view Calibration", 4}})),
                          apply_mode_tip));
  init->add_item(type);
  init->add_item(button("Initialize Data", b + initialize_button));
  init->add_item(separator());
  oglui::widget* output = group("Output Options");
  output->add_item(
      with_tip(wide(new oglui::toggle("Show Focus Grid", b + main_show_focus_grid, show_focus_grid)), focus_grid_tip));
  output->add_item(slider("Focus Grid", b + main_focus_grid, focus_grid_index, 0.0, 50.0, focus_index_tip));
  output->add_item(slider("Intensity (%)", b + main_intensity, 100.0, 0.0, 100.0, intensity_tip));
  init->add_item(output);
  oglui::widget* camera = group("Camera Settings");
  // The entry ids 0 to 2 are the values of camera_settings_mode, by which update_main_panel
  // selects.
  camera->add_item(wide(make_combo("Use Custom Settings", b + camera_settings_combo,
                                   {{"Don't Apply Settings", 0},
                                    {"Apply Camera Settings", 1},
                                    {"Apply Projector Settings", 2}})));
  init->add_item(camera);
  init->add_item(separator());
  oglui::widget* calibration_mode = group("Calibration Mode");
  calibration_mode->add_item(
      with_tip(wide(make_combo("Camera calibration mode", b + main_camera_mode, {{"Ostrels", 2}})), camera_mode_tip));
  init->add_item(calibration_mode);
  oglui::widget* markers = group("Marker Mode");
  markers->add_item(with_tip(wide(make_combo("SLAC 3D markers", b + main_markers, marker_modes)), markers_tip));
  init->add_item(markers);
  sections->add_item(init);

  oglui::widget* acquisition = section("Pattern Acquisition", b + acquisition_section);
  oglui::widget* run = row_widget(anonymous);
  // Two buttons share one line: 85 + 85 = 170, which leaves 10 of control_width for the space
  // between them.
  run->add_item(button("Start", b + start_button, 85));
  run->add_item(button("Stop", b + stop_button, 85));
  acquisition->add_item(run);
  acquisition->add_item(separator());
  oglui::widget* pattern = group("Pattern Mode");
  pattern->add_item(wide(new oglui::toggle("GFS Mode", b + main_gfs, false)));
  pattern->add_item(separator());
  pattern->add_item(with_tip(wide(make_combo("pattern mode", b + main_pattern_mode, pattern_modes)), pattern_mode_tip));
  pattern->add_item(slider("Code Resolution", b + main_code_resolution, 64.0, 32.0, 2048.0, code_resolution_tip));
  acquisition->add_item(pattern);
  acquisition->add_item(separator());
  oglui::widget* settings = group("Acquisition Settings");
  // The starting values of light separation and delay hold only until the first refresh with a
  // current state, which replaces them with light_sep and cam_delay.
  settings->add_item(slider("light separation (%)", b + main_light_separation, 10.0, 0.0, 100.0, light_separation_tip));
  settings->add_item(slider("delay/latency (ms)", b + main_delay, 250.0, 0.0, 1000.0, delay_tip));
  settings->add_item(slider("Frame Exposure", b + main_exposure, 5.0, 1.0, 10.0, exposure_tip));
  acquisition->add_item(settings);
  acquisition->add_item(separator());
  acquisition->add_item(button("Reload Slac Maps", b + reload_maps_button));
  sections->add_item(acquisition);

  oglui::widget* calibration = section("Calibration", b + calibration_section);
  oglui::widget* multi_view = group("Multi-view Mode");
  // The ids 0 and 1 are the values of the state's mvm. The combo is kept in a variable because its
  // dropdown height has to be set before it is wrapped and added.
  auto* multi_view_mode = make_combo("Multi-view Mode", b + multi_view_combo, {{"Camera Only", 0}, {"Camera and Projector", 1}});
  multi_view_mode->set_dropdown_max_height(300);
  multi_view->add_item(wide(multi_view_mode));
  calibration->add_item(multi_view);
  calibration->add_item(separator());
  calibration->add_item(button("Edit Priors", b + edit_priors_button));
  oglui::widget* ground = group("Ground Volume Reference");
  // Empty until update_main_panel lists the scene's devices in it.
  auto* ground_reference = new oglui::combo("Ground Volume Reference", b + ground_reference_combo);
  ground_reference->set_dropdown_max_height(300);
  ground->add_item(wide(ground_reference));
  calibration->add_item(ground);
  calibration->add_item(separator());
  calibration->add_item(button("Compute Calibration", b + compute_calibration_button));
  calibration->add_item(separator());
  calibration->add_item(button("Cancel Calibration", b + cancel_button));
  sections->add_item(calibration);

  oglui::widget* reconstruction = section("Reconstruction", b + reconstruction_section);
  reconstruction->add_item(button("Compute Reconstruction", b + compute_reconstruction_button));
  reconstruction->add_item(separator());
  oglui::widget* model = group("Model Name");
  // Editable, so the user can type a name; a refresh writes the state's model name here, or one
  // made from the scene preset.
  auto* name = wide(new oglui::label("Recon", b + model_name_label));
  name->set_editable(true);
  model->add_item(name);
  reconstruction->add_item(model);
  reconstruction->add_item(separator());
  oglui::widget* rays = group("Reconstruction Settings");
  // Each entry is label, id offset, starting value and upper end; the lower end is 0 for all. The
  // entries must have one and the same tuple type for the loop to accept the list, so the numbers
  // are written as doubles: 10 in place of 10.0 would not compile.
  for (const auto& [label, offset, value, high] :
       {std::tuple{"Residual (mm)", residual_slider, 10.0, 100.0},
        std::tuple{"Min Ray Count", min_ray_count_slider, 0.0, 100.0},
        std::tuple{"Min Ray Angle (\xC2\xB0)", min_ray_angle_slider, 0.0, 90.0},
        std::tuple{"Min Ray Length", min_ray_length_slider, 0.0, 100.0},
        std::tuple{"Max Ray Length", max_ray_length_slider, 0.0, 100.0}})
    rays->add_item(slider(label, b + offset, value, 0.0, high));
  rays->add_item(button("Reset to Default", b + reset_rays_button));
  reconstruction->add_item(rays);
  sections->add_item(reconstruction);
  body->add_item(sections);

  // The right-hand area.
  auto* views = new oglui::widget("", anonymous, true, false, true);
  views->set_layout_alignment(1, 0);
  auto* holder = new oglui::widget("", anonymous, true, false, true);
  oglui::widget* modes = row_widget(anonymous);
  modes->set_layout_alignment(1, 2);
  // The ids are values of display_mode and do not follow the order of the entries: the second
  // entry is 2, the third 1. Selection goes by id, so entries may be moved but not renumbered.
  modes->add_item(
      wide(make_combo("Recon Preview Modes", b + preview_mode_combo, {{"Disabled", 0}, {"Active Camera", 2}, {"SLAC Map", 1}})));
  holder->add_item(modes);
  auto* table = new oglui::table_widget("", b + views_table);
  table->set_mode(6);
  table->set_size(600, 400);
  table->set_header_height(0);
  table->set_default_row_height(20);
  holder->add_item(table);
  views->add_item(holder);
  body->add_item(views);

  auto* preview = new oglui::view_control_widget("Reconstruction Preview", b + reconstruction_preview);
  preview->set_size(600, 400);
  // The callback holds a plain `this`, so the preview must not draw after this object is gone. Its
  // three arguments are not used.
  preview->set_draw_callback([this](int, int, float) { draw_reconstruction(); });
  body->add_item(preview);

  // The editor and the report viewer start hidden; update_main_panel_layout shows them in display
  // modes 3 and 4.
  auto* priors = new oglui::calibration_priors_widget("", b + priors_editor);
  priors->set_visible(false);
  body->add_item(priors);

  auto* viewer = new oglui::calibration_report_widget("", b + report_viewer);
  viewer->set_visible(false);
  body->add_item(viewer);
  // The runner gets the viewer here, while the window is being built, so a rebuilt window would
  // have to hand over its new viewer too.
  runner_.set_report_widget(viewer, false);

  window->add_item(body);
  // Registered first: registering puts a window at the top of the screen.
  ui.add_container(window);
  // Centres the window across the screen: with a screen 1920 wide and a window of 1100, the left
  // edge is at 960 - 550 = 410.
  window->set_position(static_cast<int>(ui.get_screen_width() * 0.5 - window->get_width() * 0.5),
                       static_cast<int>(ui.get_screen_height() * 0.5));
  // Not forced, so with the interface hidden this returns at once and the controls keep their
  // starting values until a later refresh.
  update_main_panel(false);
  return window;
}

// Copies the current state into the controls, never the other way. It does nothing without an
// interface, a current state or a built window, nor while the interface is hidden unless `force`
// is set. Controls are looked up by id on each call, and one that is not found is skipped.
void structured_light_auto_calibration::update_main_panel(bool force) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!singleton<oglui::oglui_interface>::exists()) return;
  if (!singleton<oglui::oglui_interface>::get_instance()->is_ui_visible() && !force) return;
  const slac_preset* p = current_state();
  const int b = oglui_base_id_;
  if (p == nullptr || find_panel_item<oglui::widget>(b + main_panel, oglui::type_widget) == nullptr) return;

  // Both rows carry the same ids.
  for (int step = 0; step < 4; ++step)
    for (oglui::item* it :
         singleton<oglui::oglui_interface>::get_instance()->get_items_by_id(b + initialization_step + step,
                                                                            oglui::type_toggle))
      if (auto* t = dynamic_cast<oglui::toggle*>(it)) t->set_value(p->current_step == step);

  // Kept beyond the block below because the default model name is made from it. It stays empty
  // without a scene link or when no preset has the state's id.
  std::string scene_preset_name;
  if (scene_link_ != nullptr) {
    const std::vector<slac_scene_link::scene_preset_name> presets = scene_link_->get_scene_presets();
    if (auto* c = find_panel_item<oglui::combo>(b + scene_preset_combo, oglui::type_combo)) {
      // The combo is rebuilt only when the number of presets differs. With an equal number every
      // entry's name and id are rewritten in place, so a renamed or reordered preset still shows
      // up.
      if (c->get_item_count() != static_cast<int>(presets.size())) {
        c->clear();
        for (const auto& preset : presets) c->add_item(oglui::combo_item(preset.name, preset.id));
      } else {
        for (std::size_t i = 0; i < presets.size(); ++i) {
          c->set_item_name(static_cast<int>(i), presets[i].name);
          c->set_item_id(static_cast<int>(i), presets[i].id);
        }
      }
      // Comes after the entries are brought up to date, since the selection is by id and a new
      // preset's id is not in the combo before that.
      c->set_selected_by_id(p->spws.sp_id);
    }
    for (const auto& preset : presets)
      if (preset.id == p->spws.sp_id) scene_preset_name = preset.name;

    // Two types of primitive go into one list, type 0 first, then type 7. The count compared below
    // is that of both together: 3 of one and 2 of the other make 5 entries.
    std::vector<slac_scene_device> references = scene_link_->get_primitives_of_type(0);
    for (slac_scene_device& null_device : scene_link_->get_primitives_of_type(7)) references.push_back(null_device);
    if (auto* c = find_panel_item<oglui::combo>(b + ground_reference_combo, oglui::type_combo)) {
      if (c->get_item_count() == static_cast<int>(references.size())) {
        for (std::size_t i = 0; i < references.size(); ++i) {
          c->set_item_name(static_cast<int>(i), references[i].name);
          c->set_item_id(static_cast<int>(i), references[i].id);
        }
      } else {
        c->clear();
        for (const slac_scene_device& d : references) c->add_item(oglui::combo_item(d.name, d.id));
      }
      // The selected ground reference comes from the runner, not from the state as the other
      // selections do.
      c->set_selected_by_id(runner_.get_ground_plane_id());
    }
  }

  select_panel_combo(b + multi_view_combo, p->spws.mvm);
  select_panel_combo(b + camera_settings_combo, p->camera_settings_mode);
  // The combo has entries for modes 0 to 2 only. Modes 3 to 5 show the priors editor, the report
  // viewer or the reconstruction preview instead, hence the condition passed along.
  select_panel_combo(b + preview_mode_combo, p->display_mode, p->display_mode <= 2);
  set_panel_slider(b + main_light_separation, p->light_sep);
  set_panel_slider(b + main_delay, p->cam_delay);
  set_panel_slider(b + residual_slider, p->spws.res);
  set_panel_slider(b + min_ray_count_slider, p->spws.min_rc);
  set_panel_slider(b + min_ray_angle_slider, p->spws.min_ra);
  set_panel_slider(b + min_ray_length_slider, p->spws.min_rl);
  set_panel_slider(b + max_ray_length_slider, p->spws.max_rl);
  // A name stored in the state is shown as it is, with no extension added. Otherwise the scene
  // preset's name gets one: a preset "Stage" gives "Stage.obj", and no preset gives "Recon.obj".
  if (auto* name = find_panel_item<oglui::label>(b + model_name_label, oglui::type_label)) {
    if (!p->spws.model_name.empty())
      name->apply_text(p->spws.model_name);
    else
      name->apply_text((scene_preset_name.empty() ? std::string("Recon") : scene_preset_name) + ".obj");
  }

  if (auto* list = find_panel_item<oglui::list>(b + states_list, oglui::type_list)) {
    // Rows are made anew only when their number differs from that of presets_, so an ordinary
    // refresh leaves the row items in place.
    if (list->get_row_count() != static_cast<int>(presets_.size())) {
      list->clear();
      for (const slac_preset& preset : presets_) {
        // The rows have no id of their own. A row stands for the state at the same position in
        // presets_, which is why the index of the current state selects it below.
        auto* row = new oglui::list_item(preset.name, -1);
        row->set_icon(true, list_delete_style);
        list->add_item(row);
      }
    }
    list->select_item(current_preset_index_);
  }

  if (auto* priors = find_panel_item<oglui::calibration_priors_widget>(b + priors_editor, oglui::type_widget)) {
    // One row per view of the preset. Without a scene link the views are still listed, with a null
    // calibration.
    std::vector<oglui::calibration_priors_widget::view> views;
    for (const slac_scene_device& d : get_preset_views())
      views.push_back({d.id, d.name, scene_link_ != nullptr ? scene_link_->get_view_calibration(d.id) : nullptr});
    priors->update_rows(views);
  }
  update_views_table();
}

// Sets visibility only and leaves values to update_main_panel. Unlike that method it does not ask
// whether the interface is visible, so a hidden window can be arranged too.
void structured_light_auto_calibration::update_main_panel_layout() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const slac_preset* p = current_state();
  const int b = oglui_base_id_;
  if (p == nullptr || find_panel_item<oglui::widget>(b + main_panel, oglui::type_widget) == nullptr) return;
  oglui::widget* single = find_panel_item<oglui::widget>(b + single_view_steps, oglui::type_widget);
  oglui::widget* multi = find_panel_item<oglui::widget>(b + multi_view_steps, oglui::type_widget);
  // Section n has the id initialization_section + n and belongs to step n, so those ids must stay
  // consecutive and in the order of the step numbers.
  oglui::widget* sections[4];
  for (int i = 0; i < 4; ++i)
    sections[i] = find_panel_item<oglui::widget>(b + initialization_section + i, oglui::type_widget);
  // Checked before anything changes, so a panel that lacks one of these parts is left as it was
  // and not half switched.
  if (single == nullptr || multi == nullptr || sections[0] == nullptr || sections[1] == nullptr ||
      sections[2] == nullptr || sections[3] == nullptr)
    return;
  // A calibration mode other than 1 or 4 hides both rows.
  single->set_visible(p->apply_calib_mode == 1);
  multi->set_visible(p->apply_calib_mode == 4);
  // A step outside 0 to 3 keeps the sections as they are; without the test it would hide all four.
  if (p->current_step >= 0 && p->current_step <= 3)
    for (int i = 0; i < 4; ++i) sections[i]->set_visible(i == p->current_step);
  // The mode picks one view for the right-hand area: up to 2 the table with its mode combo, 3 the
  // priors editor, 4 the report viewer, 5 the reconstruction preview. In mode 4, for instance,
  // `mode <= 2` is false, so table and combo go and the viewer alone appears. A new mode needs a
  // test of its own here, or the area stays empty.
  const int mode = p->display_mode;
  if (auto* table = find_panel_item<oglui::table_widget>(b + views_table, oglui::type_table_widget))
    table->set_visible(mode <= 2);
  if (auto* combo = find_panel_item<oglui::combo>(b + preview_mode_combo, oglui::type_combo))
    combo->set_visible(mode <= 2);
  if (auto* priors = find_panel_item<oglui::widget>(b + priors_editor, oglui::type_widget))
    priors->set_visible(mode == 3);
  if (auto* viewer = find_panel_item<oglui::widget>(b + report_viewer, oglui::type_widget))
    viewer->set_visible(mode == 4);
  if (auto* preview = find_panel_item<oglui::view_control_widget>(b + reconstruction_preview, oglui::type_view_control))
    preview->set_visible(mode == 5);
}

}  // namespace oxel::calibration
