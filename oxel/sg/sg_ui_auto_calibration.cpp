// Auto-calibration from the editor: the chosen cameras are calibrated from
// what they see, the chosen projectors become structured-light records
// grouped by the camera that watches them, and the engine starts with
// those; and the cleaning of the chosen devices' calibration points.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_manager.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_animation_key_interface.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace oxel::sg {

namespace {

constexpr std::int32_t own_input_mode = 6;  // the projector is its own input

void warn(const std::string& text) { singleton<log_manager>::get_instance()->add_message(text, WARNING, "SLAC"); }

// Why a projector cannot be calibrated, logged and kept for the box shown
// when the command starts nothing.
struct refusals {
  std::vector<std::string> lines;
  void add(const std::string& text) {
    warn(text);
    lines.push_back(text);
  }
};

// A plain walk over the scene's primitives that stops at the first camera. It is used only to
// choose the advice given when a command started nothing, so its cost does not touch a normal run.
bool scene_has_camera(scene_graph& scene) {
  for (const primitive* p : scene.get_primitive_list())
    if (p->type() == camera_type) return true;
  return false;
}

// One box for a command that started nothing: what was wrong with each
// device, and what the user can do about it.
void report_nothing_started(scene_graph& scene, const std::vector<std::int32_t>& ids, const refusals& why) {
  // The advice is built in two independent parts, so a scene without a camera and an empty tick
  // list are both explained at once. When neither applies it stays empty and the refusal lines
  // carry the whole reason.
  std::string advice;
  if (ids.empty()) advice += "\nNo projector is ticked in the Projector View list: tick the ones to calibrate.";
  if (!scene_has_camera(scene))
    advice += "\nThe scene has no camera. A projector is calibrated through the camera it is the child of: add "
              "the tracking cameras to the scene (a machine without one can simulate it, see the README), then "
              "make each projector a child of the camera that sees its output.";
  // The refusal lines were already logged when they were added, so the log gets only the headline
  // and the advice here, while the box below repeats the refusals.
  warn("Auto-Calibrate: nothing was started." + advice);
  std::string text = "Auto-Calibrate: nothing was started.";
  for (const std::string& line : why.lines) text += "\n" + line;
  // Without a user interface the log entry above is the only report.
  if (singleton<oglui::oglui_interface>::exists()) oglui::show_information_box(text + advice);
}

// Describes one projector as an output of a record. The key id must come from the projector's own
// entry in the scene preset, because that entry says which of its animation keys the preset uses.
calibration::slac_output output_for(const virtual_camera& device, std::int32_t key_id) {
  const std::pair<int, int> r = device.get_projector_resolution();
  return calibration::slac_output("", device.get_id(), key_id, {r.first, r.second}, true);
}

}  // namespace

// Sorts the ids into cameras and structured-light records, then hands each non-empty list to the
// engine. Nothing is started inside the loop, so a refused device does not hold back the others. A
// busy engine or an absent scene ends the command without a message.
void sg_ui::auto_calibrate(const std::vector<std::int32_t>& ids, bool append_calib_points) {
  calibration::structured_light_auto_calibration& engine =
      *singleton<calibration::structured_light_auto_calibration>::get_instance();
  if (engine.is_busy() || sg_ == nullptr) return;
  scene_state_key* preset = sg_->get_scene_presets().get_current_scene_preset();
  std::vector<std::int32_t> cameras;
  std::vector<calibration::slac_preset_data> records;
  const calibration::slac_preset current = engine.get_current_preset();
  refusals why;
  if (preset == nullptr) why.add("Could not auto-calibrate: the scene has no current scene preset.");
  // Without a preset the loop runs over an empty list, so the refusal just added is the only one
  // and preset is not dereferenced.
  for (const std::int32_t id : preset != nullptr ? ids : std::vector<std::int32_t>{}) {
    primitive* p = sg_->get_primitive(id);
    if (p == nullptr) continue;
    scene_animation_key_data* entry = preset->find_entry(id);
    // The entry is tested before the type, so a camera must be in the preset as well to be
    // calibrated.
    if (entry == nullptr) {
      why.add("Could not auto-calibrate display \"" + p->get_label() + "\", object not in scene preset.");
      continue;
    }
    if (p->type() == camera_type) {
      cameras.push_back(id);
      continue;
    }
    if (p->type() != projector_type) continue;
    const auto& device = dynamic_cast<const virtual_camera&>(*p);
    // Here each projector gets a record of its own, built from the settings in its own preset
    // entry. No parent is needed, which is why this case comes before the parent checks.
    if (current.input_calib_mode == own_input_mode) {
      calibration::slac_preset_data record = entry->spd;
      record.name = p->get_label();
      record.output_id_list = {output_for(device, entry->primitive_animation_key_id)};
      record.append_calib_points = append_calib_points;
      records.push_back(record);
      continue;
    }
    primitive* parent = p->get_parent();
    // A primitive directly under the scene root counts as having no parent, since the root cannot
    // watch a projector.
    if (parent == nullptr || parent == &sg_->get_root()) {
      why.add("Could not auto-calibrate projector \"" + p->get_label() + "\", no parent specified.");
      continue;
    }
    if (parent->type() != camera_type) {
      why.add("Could not auto-calibrate projector \"" + p->get_label() + "\", parent not camera.");
      continue;
    }
    // One record per camera. Projectors 11 and 12 under camera 5 and projector 13 under camera 6
    // give two records: input 5 with outputs 11 and 12, and input 6 with output 13. The parent's
    // preset entry is looked up only for the first projector of a camera, because a record exists
    // only if that lookup succeeded.
    auto grouped = std::find_if(records.begin(), records.end(),
                                [&](const calibration::slac_preset_data& r) { return r.input_id == parent->get_id(); });
    if (grouped != records.end()) {
      grouped->output_id_list.push_back(output_for(device, entry->primitive_animation_key_id));
      continue;
    }
    scene_animation_key_data* parent_entry = preset->find_entry(parent->get_id());
    if (parent_entry == nullptr) {
      why.add("Could not auto-calibrate projector \"" + p->get_label() + "\", parent not in Scene Preset.");
      continue;
    }
    // The settings come from the camera's entry, not the projector's, so all projectors in the
    // group share them. The output list is replaced rather than extended, which keeps outputs
    // stored with those settings out of this run.
    calibration::slac_preset_data record = parent_entry->spd;
    record.output_id_list = {output_for(device, entry->primitive_animation_key_id)};
    record.input_id = parent->get_id();
    record.name = parent->get_label();
    record.input_preset_id = parent_entry->primitive_animation_key_id;
    record.input_li = dynamic_cast<const virtual_camera&>(*parent).get_linked_camera_data_id();
    record.append_calib_points = append_calib_points;
    records.push_back(record);
  }
  if (!cameras.empty()) engine.calibrate_cameras(cameras);
  if (!records.empty()) engine.start(records);
  // The box appears only when both lists are empty. If some devices started, the refusals of the
  // others are found in the log alone.
  if (cameras.empty() && records.empty()) report_nothing_started(*sg_, ids, why);
  calibration_done_listener_ = std::shared_ptr<calibration::structured_light_auto_calibration::completion_handle>(
      engine.add_completion_listener([this](const std::vector<std::int32_t>& done) { on_calibration_done(done); }));
}

// Works on the current view of each device's current key. Ids that are unknown, of another type or
// without such a view are skipped, and the rest are still cleaned.
void sg_ui::clean_calibration(const std::vector<std::int32_t>& ids) {
  if (sg_ == nullptr) return;
  log_manager& log = *singleton<log_manager>::get_instance();
  for (const std::int32_t id : ids) {
    primitive* p = sg_->get_primitive(id);
    if (p == nullptr || (p->type() != projector_type && p->type() != camera_type)) continue;
    projector_animation_key* key = p->get_current_projector_key();
    sg::view_control* view = key != nullptr ? key->get_view(key->cur_vc) : nullptr;
    if (view == nullptr) continue;
    // The undo action must be made before the cleaning, which changes the points it has to
    // restore. If none can be made, the cleaning goes on without one.
    if (std::unique_ptr<undo_action> before = make_sg_vc_undo_action(p, key->id, key->cur_vc))
      singleton<undo_manager>::get_instance()->push_action(std::move(before));
    calibration::calibration_3d_interface& c = view->get_calib_interface();
    log.add_message("Cleaning calib for pj : " + p->get_label(), INFO, "");
    log.add_message("score before : " + std::to_string(c.compute_error() * 1024.0), INFO, "");
    // The cleaning itself happens inside this log argument and the next one, so removing a log
    // line would remove its cleaning step. Errors are logged times 1024: 0.002 is shown as 2.048.
    log.add_message("after close point cleaning : " + std::to_string(c.clean_closest_points() * 1024.0), INFO, "");
    log.add_message("after bad point pair cleaning : " + std::to_string(c.clean_bad_point_pair() * 1024.0), INFO, "");
    // The view is brought up to date from the cleaned points first, and only then is the device's
    // transform taken from that view. The other order would apply the view as it was before the
    // cleaning.
    view->update_from_calibration(p->get_parent_world_matrix());
    if (auto* device = dynamic_cast<virtual_camera*>(p)) device->apply_view_to_transform(*view);
  }
}

}  // namespace oxel::sg
