// The links the model makes when it is built: the cue events that reach the
// show, the scene and media links of the show, the folders of the services
// the project data serves, and the project saves and loads that the input
// recording asks for.
#include <GL/glew.h>

#include <memory>
#include <utility>

#include "header/program_folders.h"
#include "header/varelo_model.h"
#include "header/views.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/callback_list.h"
#include "oxel/graph/graph_module.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/sg/object.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/sg/device_model_library.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/shadow/shadow_manager.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"

namespace oxel {
namespace {

// The effect-graph panel's setting this program uses.
constexpr int fx_graph_panel_setting = 7;

// The handles of the input recording's save and load callbacks: one per
// list for the process, released at its exit; a new one releases the previous.
std::unique_ptr<callback_handle>& shadow_save_handle() {
  static std::unique_ptr<callback_handle> handle;
  return handle;
}
std::unique_ptr<callback_handle>& shadow_load_handle() {
  static std::unique_ptr<callback_handle> handle;
  return handle;
}

}  // namespace

void varelo_model::wire_up() {
  // Cue events of the show's ranges go to the show as value requests.
  singleton<cue_interface>::get_instance()->set_value_request_callback(
      [this](oglui::event& e) { return cue_event_callback(e); });
  // The device models live in the assets' "models" folder, once the folders are known.
  auto* folders = singleton<system::folder_registry>::get_instance();
  const std::string& assets = folders->get_folder(folder_assets);
  if (!assets.empty()) singleton<sg::device_model_library>::get_instance()->set_folder(assets + "models");
  set_canvas_view_mode(1);
  // The model library holds the built-in shapes and the "models" folder from
  // its first use; the project's own model folder joins it.
  auto* models = singleton<sg::model_library>::get_instance();
  const std::string& project_models = folders->get_folder(folder_models);
  if (!project_models.empty()) models->add_folder(project_models);
  // The auto-calibration keeps its models in the project's "models" folder.
  singleton<calibration::structured_light_auto_calibration>::get_instance()->set_models_folder(
      folders->get_folder(folder_models));
  // Media tasks pause while an auto-calibration run takes the cameras.
  set_auto_calibration_busy_check([] {
    return singleton<calibration::structured_light_auto_calibration>::exists() &&
           singleton<calibration::structured_light_auto_calibration>::get_instance()->is_busy();
  });
  // The recorded input: the project's sessions in config/Shadow, the
  // installed ones in the assets' Shadow folder.
  const std::string& config = folders->get_folder(folder_config);
  if (!config.empty()) {
    shadow_interface_.set_folder(config + "Shadow");
    auto* shadows = singleton<shadow::shadow_manager>::get_instance();
    shadows->set_label(shadow::shadow_manager::custom_key, shadow_interface_.get_folder());
    if (!assets.empty()) shadows->set_label(shadow::shadow_manager::recordings_key, assets + "Shadow");
  }
  // The show's Shadow Session clips replay through the project's engine.
  shadow_interface_.attach_player();
  // A recording asks for the project to be saved (with the layout as
  // workspace 0) or loaded at a path.
  shadow_save_handle() = shadow_interface_.get_save_request_callbacks().add_callback([this](const std::string& path) {
    if (views_ != nullptr) views_->write_workspace(0);
    save(path);
  });
  shadow_load_handle() =
      shadow_interface_.get_load_request_callbacks().add_callback([this](const std::string& path) { load(path, false); });
}

void varelo_model::unwire() {
  if (singleton<cue_interface>::exists()) singleton<cue_interface>::get_instance()->set_value_request_callback(nullptr);
  unlink_process_wide();
}

void varelo_model::link_show() {
  // The scene's objects that split the canvas, offered by the media settings.
  media::media_system& media = data_->get_media_system();
  media::media_system_callbacks callbacks = media.get_callbacks();
  auto splitting_objects = [this] {
    std::vector<sg::object*> found;
    sg::scene_graph& scene = data_->get_scene_graph();
    for (sg::primitive* p : scene.get_primitive_list()) {
      sg::object* o = p != nullptr ? scene.get_object_primitive(p->get_id()) : nullptr;
      if (o != nullptr && o->splitting) found.push_back(o);
    }
    return found;
  };
  callbacks.get_object_names = [splitting_objects] {
    std::vector<std::string> names;
    for (sg::object* o : splitting_objects()) names.push_back(o->get_label());
    return names;
  };
  callbacks.get_object_ids = [splitting_objects] {
    std::vector<std::int32_t> ids;
    for (sg::object* o : splitting_objects()) ids.push_back(o->get_id());
    return ids;
  };
  media.set_callbacks(callbacks);

  sg::scene_graph* scene = &data_->get_scene_graph();
  // Files dropped on the 3D editor are classified by the media library.
  scene->sg_ui_.media_link = [&media](const std::string& path) {
    return media.get_media_library().get_media(path).get_media_type();
  };
  singleton<media::fx::light_fx_factory>::get_instance()->scene = scene;
  scene->attach_auto_calibration();
  graph::set_scene_graph(scene);
  graph::graph_module::set_media_system(&media);
  // Graph modules draw through a camera's view with the aspect of the
  // viewport they draw in.
  graph::graph_module::set_camera_view_hook({[](sg::virtual_camera& camera) {
                                               GLint viewport[4] = {0, 0, 1, 1};
                                               glGetIntegerv(GL_VIEWPORT, viewport);
                                               camera.push_gl_view(viewport[3] > 0 ? static_cast<double>(viewport[2]) /
                                                                                         viewport[3]
                                                                                   : 1.0);
                                             },
                                             [](sg::virtual_camera& camera) { camera.pop_gl_view(); }});
  if (show_ == nullptr) return;
  // This program's own stations: the show's panels take the mode flag.
  show_->set_interface_mode(get_local_station().varelo_type == 0);
  show_->fx_graph_panel_setting = fx_graph_panel_setting;
  show_->scene_graph = scene;
  show_->get_sequence_interface().set_scene_graph(scene);
  show_->set_media_system(&media);
  auto* folders = singleton<system::folder_registry>::get_instance();
  show_->get_rendering_interface().set_content_folder(folders->get_folder(folder_content));
  show_->get_rendering_interface().set_program_folder(folders->get_folder(folder_bin32));
}

void varelo_model::unlink_process_wide() {
  sg::scene_graph* scene = &data_->get_scene_graph();
  if (singleton<media::fx::light_fx_factory>::exists() &&
      singleton<media::fx::light_fx_factory>::get_instance()->scene == scene)
    singleton<media::fx::light_fx_factory>::get_instance()->scene = nullptr;
  if (graph::get_scene_graph() == scene) graph::set_scene_graph(nullptr);
  if (graph::graph_module::get_media_system() == &data_->get_media_system())
    graph::graph_module::set_media_system(nullptr);
}

void varelo_model::start_cue_at(int index, bool cue_triggered) {
  cue_interface* cues = singleton<cue_interface>::get_instance();
  const int id = index >= 0 && index < static_cast<int>(cues->cues.size())
                     ? std::as_const(cues->cues)[static_cast<std::size_t>(index)].id
                     : -1;
  cues->start_cue(id, cue_triggered);
}

}  // namespace oxel
