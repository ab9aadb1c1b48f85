// The tracking camera's controls in the Input Devices page: its settings, one
// item per field of the record, and its presets with "Save" and "Load".
#include <cmath>
#include <string>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"

namespace oxel::input_device {

namespace {

// Null when no interface exists, so code here can run without a user interface; callers test for
// it before using the result.
oglui::oglui_interface* toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

// Makes a new line at each call, as each place in the panel needs its own item. It has no id of
// its own, since nothing needs to find it or react to it.
oglui::line* separator() { return new oglui::line("", oglui::invalid_id); }

}  // namespace

// Works in two ways: a given parent is filled and remembered together with its base id, while a
// null parent means a rebuild in the remembered container, for which base_id is ignored. The mutex
// is held throughout, so a caller that holds it must release it first.
void optitrack_input_device::build_ui(oglui::container* parent, int base_id) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (parent != nullptr) {
    panel_container_id_ = parent->get_id();
    menu_base_id_ = base_id;
  } else {
    oglui::oglui_interface* ui = toolkit();
    // Nothing to rebuild without an interface or a container id.
    if (ui == nullptr || panel_container_id_ == oglui::invalid_id) return;
    // Looked up by id and not kept as a pointer, because the page may have removed the container
    // since; a missing item or one that is not a container ends the rebuild.
    parent = dynamic_cast<oglui::container*>(ui->get_item(panel_container_id_, oglui::type_widget));
    if (parent == nullptr) return;
  }
  // An item's id is the base plus its number in optitrack_panel. With a base of 2000, "Exposure"
  // gets 2005, and on_ui_event subtracts the base again to find the item.
  const int b = menu_base_id_;
  // One copy feeds all the controls, so they show a single state of the record. The camera is
  // asked directly because get_camera_settings would lock the mutex a second time.
  const device::optitrack_settings s = camera_ ? camera_->get_settings() : settings_;
  // The old items go first; otherwise each rebuild would add a second set of controls with the
  // same ids.
  parent->delete_all_items(false);
  parent->add_item(new oglui::button("Restart device", b + optitrack_panel::restart_device));
  parent->add_item(separator());
  auto* modes = new oglui::combo("Video Mode", b + optitrack_panel::video_mode);
  for (const device::optitrack_video_mode& mode : video_modes_held())
    modes->add_item(oglui::combo_item(mode.name, mode.value));
  // Selects by the mode's number, not by its place in the list, since the entries were added with
  // mode.value as their id. Without a camera the list is empty.
  modes->set_selected_by_id(s.mode);
  parent->add_item(modes);
  parent->add_item(new oglui::toggle("IR Filter", b + optitrack_panel::ir_filter, s.filter));
  parent->add_item(new oglui::slider("IR Power", b + optitrack_panel::ir_power, s.ir_power, 0, 30));
  parent->add_item(new oglui::slider("Exposure", b + optitrack_panel::exposure, s.exposure, 0, 16000));
  parent->add_item(new oglui::slider("Gain", b + optitrack_panel::gain, s.gain, 0, 7));
  parent->add_item(new oglui::slider("Threshold", b + optitrack_panel::threshold, s.threshold, 0, 255));
  parent->add_item(new oglui::toggle("High-Power LED", b + optitrack_panel::high_power_led, s.high_power_led));
  parent->add_item(new oglui::toggle("Continuous LED", b + optitrack_panel::continuous_led, s.continuous_led));
  parent->add_item(new oglui::toggle("AEC", b + optitrack_panel::aec, s.aec));
  parent->add_item(new oglui::toggle("AGC", b + optitrack_panel::agc, s.agc));
  // The entry ids 0 to 2 are stored unchanged as lens_correction by edit_setting, so they must
  // stay in step with the values the camera knows.
  auto* lens = new oglui::combo("distortion mode", b + optitrack_panel::lens_correction);
  lens->add_item(oglui::combo_item("distortion none", 0));
  lens->add_item(oglui::combo_item("distortion optitrack", 1));
  lens->add_item(oglui::combo_item("distortion tavix", 2));
  lens->set_selected_by_id(s.lens_correction);
  parent->add_item(lens);
  parent->add_item(new oglui::slider("distortion K1", b + optitrack_panel::lens_k1, s.lens_K1, -2, 2));
  parent->add_item(new oglui::slider("distortion K2", b + optitrack_panel::lens_k2, s.lens_K2, -2, 2));
  parent->add_item(new oglui::slider("distortion K3", b + optitrack_panel::lens_k3, s.lens_K3, -2, 2));
  // This toggle edits the analyze field, which also decides whether get_lights returns the
  // tracker's lights or the list with markers.
  parent->add_item(new oglui::toggle("Track Ostrels", b + optitrack_panel::track_ostrels, s.analyze));
  // The range starts just above zero, so the slider cannot set a window of no size.
  parent->add_item(new oglui::slider("Window Size", b + optitrack_panel::window_size, s.wsize, 0.0001, 1));
  parent->add_item(new oglui::slider("Smoothness", b + optitrack_panel::smoothness, s.smooth, 0, 1));
  parent->add_item(new oglui::slider("Extrapolation (ms)", b + optitrack_panel::extrapolation, s.extra, 0, 200));
  parent->add_item(new oglui::slider("Frame Rate", b + optitrack_panel::frame_rate, s.rate, 30, 250));
  parent->add_item(separator());
  auto* title = new oglui::label("Preset", oglui::invalid_id);
  title->set_size(120, 16);
  title->set_alignment(0, 0);
  parent->add_item(title);
  auto* presets = new oglui::combo("Presets", b + optitrack_panel::presets);
  presets->set_size(120, 16);
  if (camera_) {
    const std::vector<device::optitrack_preset> kept = camera_->get_presets();
    for (const device::optitrack_preset& preset : kept) presets->add_item(oglui::combo_item(preset.name, preset.id));
    // Only with entries in the list is there one to select; otherwise the combo is left as
    // created.
    if (!kept.empty()) presets->set_selected_by_id(camera_->get_current_preset());
  }
  parent->add_item(presets);
  // Holds the two buttons as one item of the panel; they are added to this row and not to the
  // parent.
  auto* row = new oglui::widget("", oglui::invalid_id, true, false, true);
  row->set_layout_mode(1);
  auto* save = new oglui::button("Save", b + optitrack_panel::save_preset);
  save->set_size(60, 16);
  row->add_item(save);
  auto* load = new oglui::button("Load", b + optitrack_panel::load_preset);
  load->set_size(60, 16);
  row->add_item(load);
  parent->add_item(row);
}

void optitrack_input_device::update_ui() { const std::lock_guard<std::mutex> lock(mutex_); }

// Turns an event into an item number and tries it in three steps: the restart, then a change of
// one settings field, then the preset actions. Events that fit none of them are ignored.
void optitrack_input_device::on_ui_event(const oglui::event& e) {
  OXEL_ASSERT(menu_base_id_ >= 0, "menu_base_id_ >= 0");
  std::unique_lock<std::mutex> lock(mutex_);
  if (menu_base_id_ < 0) return;
  // With a base of 2000, id 2016 gives 16, the gain. An id outside the panel gives a number that
  // no case knows.
  const int item = e.id - menu_base_id_;
  if (item == optitrack_panel::restart_device) {
    // open() locks the mutex itself, so it must be free before the call.
    lock.unlock();
    open();
    return;
  }
  device::optitrack_settings s = camera_ ? camera_->get_settings() : settings_;
  // The edit is made on a copy of the full record, so apply_settings gets the other fields with
  // their present values and finds only the edited one changed.
  if (edit_setting(s, item, e)) {
    if (camera_) camera_->apply_settings(s, false);
    return;
  }
  switch (item) {
    case optitrack_panel::presets:
      // Choosing an entry makes that preset the current one, which "Save" and "Load" then act on;
      // apply_preset is called only for "Load".
      if (camera_) camera_->set_current_preset(e.i_value);
      break;
    case optitrack_panel::save_preset: {
      // An event that carries a string_id saves at once, without the question.
      if (!e.string_id.empty()) {
        if (camera_) camera_->save_preset(camera_->get_current_preset());
        break;
      }
      // Any other network event ends here, so it neither saves nor opens a box on this machine.
      if (e.network_event) break;
      // Without a camera a stand-alone preset with id -1 takes its place, so that case ends in the
      // same error line as an invalid selection.
      const device::optitrack_preset current =
          camera_ ? camera_->get_preset(camera_->get_current_preset()) : device::optitrack_preset(-1, "");
      if (current.id < 0) {
        singleton<log_manager>::get_instance()->add_message("Invalid preset selection.", ERROR, "");
        break;
      }
      if (toolkit() == nullptr) break;
      // Nothing is saved yet. The box gets the panel's own confirm_save id, 2019 with a base of
      // 2000, so its answer comes back through this method as that item.
      oglui::open_confirmation_box(
          menu_base_id_ + optitrack_panel::confirm_save, "",
          "You are about to override the camera's preset '" + current.name + "'. Do you want to continue ?", 1, 0,
          "Yes", "Cancel", false);
      break;
    }
    case optitrack_panel::confirm_save:
      // Saves only on a yes; any other answer leaves the preset as it was.
      if (e.b_value && camera_) camera_->save_preset(camera_->get_current_preset());
      break;
    case optitrack_panel::load_preset:
      if (camera_) camera_->apply_preset(camera_->get_current_preset());
      // Released first because build_ui takes the mutex. The rebuild makes the controls show the
      // loaded values; the null parent selects the remembered container, and the -1 is not used.
      lock.unlock();
      build_ui(nullptr, -1);
      break;
    default: break;
  }
}

// Changes one field of the given record and touches neither the camera nor the device, so the
// caller has to apply the result. Toggles deliver their value in b_value, combos in i_value and
// sliders in d_value; a new control must read the member that its widget fills.
bool optitrack_input_device::edit_setting(device::optitrack_settings& s, int item, const oglui::event& e) {
  switch (item) {
    case optitrack_panel::video_mode: s.mode = e.i_value; return true;
    case optitrack_panel::ir_filter: s.filter = e.b_value; return true;
    case optitrack_panel::ir_power: s.ir_power = static_cast<float>(e.d_value); return true;
    case optitrack_panel::exposure: s.exposure = static_cast<float>(e.d_value); return true;
    case optitrack_panel::threshold: s.threshold = static_cast<float>(e.d_value); return true;
    case optitrack_panel::high_power_led: s.high_power_led = e.b_value; return true;
    case optitrack_panel::continuous_led: s.continuous_led = e.b_value; return true;
    case optitrack_panel::agc: s.agc = e.b_value; return true;
    case optitrack_panel::aec: s.aec = e.b_value; return true;
    case optitrack_panel::lens_correction: s.lens_correction = e.i_value; return true;
    // Whole numbers: truncated, as the camera counts them.
    case optitrack_panel::frame_rate: s.rate = static_cast<int>(std::trunc(e.d_value)); return true;
    case optitrack_panel::track_ostrels: s.analyze = e.b_value; return true;
    case optitrack_panel::window_size: s.wsize = e.d_value; return true;
    case optitrack_panel::smoothness: s.smooth = e.d_value; return true;
    // Truncated like the frame rate: 6.9 gives 6, so the highest gain, 7, is reached only at the
    // very end of the slider.
    case optitrack_panel::gain: s.gain = static_cast<int>(std::trunc(e.d_value)); return true;
    case optitrack_panel::extrapolation: s.extra = e.d_value; return true;
    case optitrack_panel::lens_k1: s.lens_K1 = e.d_value; return true;
    case optitrack_panel::lens_k2: s.lens_K2 = e.d_value; return true;
    case optitrack_panel::lens_k3: s.lens_K3 = e.d_value; return true;
    // The record is untouched, and false tells on_ui_event to go on to the preset actions.
    default: return false;
  }
}

}  // namespace oxel::input_device
