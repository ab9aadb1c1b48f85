// The links the model makes when it is built: the cue events that reach the
// show, and the folders of the services the project data serves.
#include "header/program_folders.h"
#include "header/varelo_model.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/sg/device_model_library.h"
#include "oxel/shadow/shadow_manager.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"

namespace oxel {

void varelo_model::wire_up() {
  // Cue events of the show's ranges go to the show as value requests.
  singleton<cue_interface>::get_instance()->set_callback([this](oglui::event& e) { return cue_event_callback(e); });
  // The device models live in the assets' "models" folder, once the folders are known.
  auto* folders = singleton<system::folder_registry>::get_instance();
  const std::string& assets = folders->get_folder(folder_assets);
  if (!assets.empty()) singleton<sg::device_model_library>::get_instance()->set_folder(assets + "models");
  // The recorded input: the project's sessions in config/Shadow, the
  // installed ones in the assets' Shadow folder.
  const std::string& config = folders->get_folder(folder_config);
  if (!config.empty()) {
    shadow_interface_.set_folder(config + "Shadow");
    auto* shadows = singleton<shadow::shadow_manager>::get_instance();
    shadows->set_label(shadow::shadow_manager::custom_key, shadow_interface_.get_folder());
    if (!assets.empty()) shadows->set_label(shadow::shadow_manager::recordings_key, assets + "Shadow");
  }
  set_canvas_view_mode(1);
}

void varelo_model::unwire() {
  if (singleton<cue_interface>::exists()) singleton<cue_interface>::get_instance()->set_callback(nullptr);
}

void varelo_model::start_cue_at(int index, bool cue_triggered) {
  cue_interface* cues = singleton<cue_interface>::get_instance();
  const int id = index >= 0 && index < static_cast<int>(cues->cues.size())
                     ? cues->cues[static_cast<std::size_t>(index)].id
                     : -1;
  cues->start_cue(id, cue_triggered);
}

}  // namespace oxel
