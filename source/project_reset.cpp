// File > Reset Project: a new project in place of the open one, shown at
// once by every window.
#include <memory>

#include "header/varelo_model.h"
#include "header/views.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "oxel/socket/network_communication.h"
#include "oxel/undo_manager.h"

namespace oxel {

void varelo_model::reset_project() {
  // A new project holding the local station (and no master's name). It
  // takes the old one's place as a loaded project does, so the windows
  // built on the old scene and media system are built again on the new
  // ones; its scene is empty and holds the one preset a new scene starts with.
  auto fresh = std::make_unique<Varelo::data>();
  fresh->set_local_station(data_->get_local_varelo());
  fresh->lock_state = data_->lock_state;
  replace_data(std::move(fresh), false);
  // The 3D Scene window made again, so that it and its view take the sizes
  // a new project's take (the old project's file sized them).
  data_->get_scene_graph().sg_ui_.build_window_anew();
  // The cluster's hosts: this station alone, as in the new project.
  if (communication_ != nullptr) {
    communication_->clear_hosts();
    communication_->add_host(data_->get_local_varelo());
  }
  // The Cue Editor refreshes itself as the cues go.
  singleton<cue_interface>::get_instance()->remove_all_cues();
  singleton<graph::graph_manager>::get_instance()->clear();
  auto* color_correction = singleton<color_correction_interface>::get_instance();
  color_correction->clear();
  color_correction->update_oglui();
  // The show's panels (Timeline, Clip Editor, Preview, Keyframe Editor, FX
  // Graph) refresh from the new sequence in the next frame. The show holds
  // the time-code input a new project's show holds, as reading its saved
  // show would give it.
  if (show_ != nullptr) {
    show_->reset();
    show_->get_time_code_interface().keep_a_time_code_input();
    // The FX Graph window as a new project's: its editor's size, its view
    // and its list.
    show_->get_fx_tree_interface().show_as_a_new_project();
  }
  // No undo history, and every object records its changes again, as each
  // does in a new project (the old project's file may have turned some off).
  singleton<undo_manager>::get_instance()->clear();
  singleton<undo_manager>::get_instance()->enable_every_object();
  singleton<mapping::mapping_manager>::get_instance()->reset();
  // The show at 0 and at rest, as a new project's, also when the old one
  // played: it runs once the user plays.
  if (show_ != nullptr) show_->stop_at_start();
  io_module_interface_.reset_all();
  // The auto-calibration holds one default state, as at start-up.
  auto* auto_calibration = singleton<calibration::structured_light_auto_calibration>::get_instance();
  auto_calibration->set_presets({calibration::slac_preset()}, 0);
  // The sessions go from the catalogue; their recordings stay on disk.
  shadow_interface_.forget_custom_shadows();
  set_canvas_view_mode(1);
  if (views_ != nullptr) views_->refresh_menus();
  rebuild_windows();
}

}  // namespace oxel
