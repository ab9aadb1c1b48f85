// Two windows of the projector view's tool column: "Fixture Control" (the
// lighting fixture, pan and tilt, target tracking, reference view, live
// input and zoom of the device) and "Input Tools" (a camera's preview and
// zoom switches, real-time calibration, pan and tilt, and the camera
// settings of the three structured-light phases), and the refresh of the
// latter from the camera under calibration.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/running_toolkit.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/calibration_tools/slac_data.h"
#include "oxel/device/optitrack_camera.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_animation_key_interface.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/virtual_camera.h"

namespace oxel::sg {

namespace {

// Builds two tool windows out of oglui controls and later writes the state of the selected camera
// into the second one. The controls are tied to the refresh only by their ids: the create
// functions assign ui_id_base plus an offset, and update_camera_settings_panel finds each control
// again by the same offset. The table slac_sections serves both sides, so the three settings
// sections are built and refreshed from one list of ids. The refresh reads the camera's animation
// keys and the settings record of the current scene preset, and it leaves quietly when the
// toolkit, the camera or the window is not there.
oglui::widget* titled_window(const std::string& label, int id) { return new oglui::widget(label, id, true, true, true); }

// The entry values 0 to 3 are the values of fix_vc in a projector's animation key. The refresh
// selects an entry by that number, so the values must stay in step with the key even if the labels
// or their order change.
oglui::combo* pan_tilt_combo(int id) {
  auto* combo = new oglui::combo("pan / tilt", id);
  for (const auto& [name, value] : {std::pair{"Pan / Tilt Disabled", 0}, std::pair{"Pan / Tilt", 1},
                                    std::pair{"Pan", 2}, std::pair{"Tilt", 3}})
    combo->add_item(oglui::combo_item(name, value));
  return combo;
}

// Carries invalid_id because a separator is never looked up again.
oglui::line* separator() { return new oglui::line("", oglui::invalid_id); }

// The ids of one settings section, in the order its controls are added;
// 0 where the section has no such control.
struct slac_section_ids {
  const char* title;
  int section;
  int video_mode, ir_power, ir_filter, gain, exposure, frame_rate, threshold, track;
};

// The order of the rows matters beyond the layout: row g is filled from groups[g] in the refresh
// and is the one chosen by camera_settings_mode g + 1. A new or moved row needs the same change in
// both places and in the "Auto Apply Settings" entries.
constexpr std::array<slac_section_ids, 3> slac_sections{{
    {"Camera Calibration", 2327, 11082, 11079, 11083, 11078, 11081, 11080, 11096, 11097},
    {"Projector Calibration", 2328, 11088, 11085, 11089, 11084, 11087, 11086, 0, 0},
    {"Retro Reconstruction", 2367, 11122, 11119, 11123, 11118, 11121, 11120, 11124, 11125},
}};

// The settings group the auto-apply mode chooses shows on this ground.
const oglui::color4 marked_section_colour{1.0, 0.6, 0.1, 0.35};

}  // namespace

// Only creates the controls with their starting values. The fixture and screen lists hold just
// their "nothing chosen" entry with the value -1, and the input device list starts empty.
oglui::container* sg_ui::create_fixture_control_window() {
  const int B = ui_id_base;
  auto* window = titled_window("Fixture Control", B + fixture_control_item);
  auto* fixtures = new oglui::combo("fixture list", B + 11065);
  fixtures->add_item(oglui::combo_item("Not Linked", -1));
  window->add_item(fixtures);
  window->add_item(new oglui::toggle("RT Calib", B + 11104, false));
  window->add_item(pan_tilt_combo(B + 11067));
  window->add_item(separator());
  window->add_item(new oglui::toggle("Target Tracking", B + 11102, false));
  auto* mode = new oglui::combo("fixture tracking mode", B + 11146);
  mode->add_item(oglui::combo_item("Screen Mode", 0));
  mode->add_item(oglui::combo_item("Ostrel Mode", 1));
  window->add_item(mode);
  // Starts at -1, the lower end of its range, and shows no decimals, since it stands for a
  // whole-number ID.
  auto* beacon = new oglui::slider("ID", B + 11147, -1.0, -1.0, 1000.0);
  beacon->set_style(15);
  beacon->set_precision(0);
  window->add_item(beacon);
  auto* screens = new oglui::combo("screen list", B + 11100);
  screens->add_item(oglui::combo_item("no selection", -1));
  window->add_item(screens);
  window->add_item(new oglui::button("Set Reference", B + 11101));
  auto* input = titled_window("Input Device", B + 10224);
  input->add_item(new oglui::combo("Input Device List", B + 10225));
  window->add_item(input);
  window->add_item(new oglui::toggle("Zoom Window", B + 10226, false));
  return window;
}

// The controls start with placeholder values; update_camera_settings_panel replaces those it has
// data for once a camera is selected.
oglui::container* sg_ui::create_input_tools_window() {
  const int B = ui_id_base;
  auto* window = titled_window("Input Tools", B + input_tools_item);
  window->set_size(tool_column_width, tool_column_height);
  window->add_item(new oglui::toggle("Display Preview", B + 2317, false));
  window->add_item(new oglui::toggle("Zoom Window", B + 2316, false));
  window->add_item(separator());
  window->add_item(new oglui::toggle("Fixture RT Calib", B + 11064, false));
  window->add_item(pan_tilt_combo(B + 11106));
  window->add_item(new oglui::button("Restart Device", B + 11098));
  auto* settings = titled_window("SLAC Settings", B + 2203);
  // These values are compared with camera_settings_mode: 0 applies no single group, and 1 to 3
  // name the sections in the order of slac_sections.
  auto* apply = new oglui::combo("Auto Apply Settings", B + 11077);
  for (const auto& [name, value] : {std::pair{"Don't Apply Settings", 0}, std::pair{"Apply Camera Settings", 1},
                                    std::pair{"Apply Projector Settings", 2},
                                    std::pair{"Apply Reconstruction Settings", 3}})
    apply->add_item(oglui::combo_item(name, value));
  settings->add_item(apply);
  settings->add_item(separator());
  for (const slac_section_ids& s : slac_sections) {
    auto* section = titled_window(s.title, B + s.section);
    // Left empty here, because the modes depend on the camera's device; the refresh fills it.
    section->add_item(new oglui::combo("Video Mode", B + s.video_mode));
    // The numbers of the sliders are the starting value, the minimum and the maximum: 18 within 0
    // to 30 here.
    section->add_item(new oglui::slider("IR Power", B + s.ir_power, 18.0, 0.0, 30.0));
    section->add_item(new oglui::toggle("IR Filter", B + s.ir_filter, false));
    section->add_item(new oglui::slider("Gain", B + s.gain, 0.0, 0.0, 7.0));
    section->add_item(new oglui::slider("Exposure", B + s.exposure, 500.0, 0.0, 16000.0));
    section->add_item(new oglui::slider("Frame Rate", B + s.frame_rate, 180.0, 30.0, 250.0));
    // An id of 0 means that the section has no such control. Without the test, Projector
    // Calibration would get a slider whose id is the bare ui_id_base.
    if (s.threshold != 0) section->add_item(new oglui::slider("threshold", B + s.threshold, 200.0, 10.0, 250.0));
    if (s.track != 0) section->add_item(new oglui::toggle("Track Ostrels", B + s.track, false));
    section->set_minimize_button(true);
    // Folded only after its controls are in, so all three sections start closed.
    section->minimize();
    settings->add_item(section);
  }
  settings->add_item(new oglui::button("Reset Parameters", B + 11099));
  window->add_item(settings);
  return window;
}

// Copies state one way, from the scene to the controls. Every lookup goes through a dynamic_cast
// and a null test, so a control that is not found is passed over and the others are still
// refreshed.
void sg_ui::update_camera_settings_panel() {
  oglui::oglui_interface* ui = oglui::toolkit();
  if (ui == nullptr || sg_ == nullptr) return;
  // A selected calibration display takes precedence; the ordinary selection counts only when there
  // is none.
  primitive* display = get_selected_calibration_display();
  if (display == nullptr) display = get_selected_primitive();
  auto* camera = dynamic_cast<virtual_camera*>(display);
  auto* window = dynamic_cast<oglui::container*>(
      ui->get_item_in_container(ui_container_id, ui_id_base + input_tools_item, oglui::type_widget));
  // The cast alone is not enough: an object whose class derives from virtual_camera but whose type
  // differs is turned away here as well.
  if (camera == nullptr || camera->type() != camera_type || window == nullptr) return;
  const int B = ui_id_base;
  const auto find = [&](int offset, int type) { return window->find_item(B + offset, type); };
  // The ground every container starts with.
  oglui::color4 resting_section_colour = ui->get_container_color();
  // Changes the local copy of the colour, not the toolkit's own setting.
  resting_section_colour.w() = 0.25;
  scene_state_key* preset = sg_->get_scene_presets().get_current_scene_preset();
  // Null both when no preset is current and when the preset holds no record for this camera.
  calibration::slac_preset_data* record = preset != nullptr ? preset->find_slac_preset_data(camera->get_id()) : nullptr;
  oglui::item* settings = find(2203, oglui::type_widget);
  // Without a record the settings group is greyed out and the function ends, so all the controls,
  // the calibration toggle and the pan / tilt list included, keep the values they last showed.
  if (settings != nullptr) settings->set_enabled(record != nullptr);
  if (record == nullptr) return;

  if (auto* rt = dynamic_cast<oglui::toggle*>(find(11064, oglui::type_toggle)))
    if (const projector_animation_key* key = camera->get_current_projector_key()) rt->set_value(key->fix_rt_calib);
  // The pan / tilt state belongs to the projector that is the camera's first child, not to the
  // camera. Without such a child, or without a current key on it, the list is disabled and its
  // selection stays as it was.
  if (auto* pan_tilt = dynamic_cast<oglui::combo*>(find(11106, oglui::type_combo))) {
    const projector_animation_key* child_key = nullptr;
    if (camera->get_child_count() > 0)
      if (auto* child = dynamic_cast<projector*>(camera->get_children().front());
          child != nullptr && child->get_type() == projector_type)
        child_key = child->get_current_projector_key();
    pan_tilt->set_enabled(child_key != nullptr);
    if (child_key != nullptr) pan_tilt->set_selected_by_id(child_key->fix_vc);
  }
  if (auto* apply = dynamic_cast<oglui::combo*>(find(11077, oglui::type_combo)))
    apply->set_selected_by_id(camera_settings_mode);

  // The tracking camera's video modes, once per camera.
  if (camera->get_id() != video_modes_camera_id_) {
    auto* device = input_device::as_optitrack_input_device(
        input_device::input_device_manager::instance().get_input_device(camera->get_linked_camera_data_id()).get());
    const device::optitrack_camera* tracking = device != nullptr ? device->get_camera() : nullptr;
    const std::vector<device::optitrack_video_mode> modes =
        tracking != nullptr ? tracking->get_video_mode_names() : std::vector<device::optitrack_video_mode>{};
    // The camera id is stored only after a list was obtained. While the device is absent or
    // reports no modes, the id stays different and each later refresh tries again.
    if (!modes.empty()) {
      for (const slac_section_ids& section : slac_sections)
        if (auto* combo = dynamic_cast<oglui::combo*>(find(section.video_mode, oglui::type_combo))) {
          combo->clear();
          for (const device::optitrack_video_mode& mode : modes) combo->add_item(oglui::combo_item(mode.name, mode.value));
        }
      video_modes_camera_id_ = camera->get_id();
    }
  }

  // Same order as slac_sections; the loop below pairs the two by index.
  const calibration::slac_input_settings* groups[] = {&record->input_settings, &record->output_settings,
                                                       &record->recon_settings};
  for (std::size_t g = 0; g < slac_sections.size(); ++g) {
    const slac_section_ids& ids = slac_sections[g];
    const calibration::slac_input_settings& values = *groups[g];
    const auto slider = [&](int offset, double value) {
      if (auto* s = dynamic_cast<oglui::slider*>(find(offset, oglui::type_slider))) s->set_value(value, true);
    };
    const auto toggle = [&](int offset, bool value) {
      if (auto* t = dynamic_cast<oglui::toggle*>(find(offset, oglui::type_toggle))) t->set_value(value);
    };
    slider(ids.gain, values.gain);
    slider(ids.ir_power, values.ir_power);
    slider(ids.frame_rate, values.frame_rate);
    slider(ids.exposure, values.exposure);
    // Has to come after the lists were filled above, since the selection is made by the id of an
    // entry.
    if (auto* c = dynamic_cast<oglui::combo*>(find(ids.video_mode, oglui::type_combo))) c->set_selected_by_id(values.video_mode);
    toggle(ids.ir_filter, values.ir_filter);
    if (ids.threshold != 0) slider(ids.threshold, values.threshold);
    if (ids.track != 0) toggle(ids.track, values.track_ostrels);
    // Mode 0 applies every group; modes 1 to 3 one of them, which shows
    // marked while the others rest.
    if (auto* section = dynamic_cast<oglui::container*>(find(ids.section, oglui::type_widget))) {
      // With mode 2 only g = 1, Projector Calibration, is chosen: it is enabled and marked, and
      // the other two are disabled. With mode 0 all three are enabled and none is marked.
      const bool chosen = camera_settings_mode == static_cast<int>(g) + 1;
      section->set_enabled(camera_settings_mode == 0 || chosen);
      section->set_background_color(chosen ? marked_section_colour : resting_section_colour);
    }
  }
}

}  // namespace oxel::sg
