#include <algorithm>
#include <cctype>
#include <string>

#include "header/menu_window_support.h"
#include "header/varelo_controller.h"
#include "header/varelo_dialog.h"
#include "header/views.h"
#include "oxel/assert.h"
#include "oxel/io/htc_vive.h"
#include "oxel/io/oculus_rift.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The first camera whose lower-cased name holds the marker; one named
// `created_name` is made when there is none.
oxel::sg::virtual_camera* find_headset_camera(oxel::sg::scene_graph& scene, const std::string& marker,
                                              const std::string& created_name) {
  for (oxel::sg::primitive* p : scene.get_camera_primitives())
    if (lower(p->get_label()).find(marker) != std::string::npos) return dynamic_cast<oxel::sg::virtual_camera*>(p);
  auto* made = dynamic_cast<oxel::sg::virtual_camera*>(scene.add_primitive("Camera", nullptr));
  if (made == nullptr) return nullptr;
  made->set_label(created_name);
  // The new camera stands back from the origin and looks at it.
  made->set_translation({0.0, 1.7, 5.0}, true);
  made->look_at({0.0, 1.7, 0.0});
  return made;
}

// The frame's tracking step: the Vive waits for its poses, the Oculus takes its eye poses.
void start_frame(htc_vive& module) { module.update_tracking(); }
void start_frame(oculus_rift& module) { module.prepare_frame(); }
// An eye once drawn: the Vive resolves its 4-sample picture, the Oculus commits its swap chain.
void finish_eye(htc_vive& module, bool left) { module.resolve_eye_framebuffer(left); }
void finish_eye(oculus_rift& module, bool left) { module.commit_eye_texture(left); }

template <typename Module>
bool headset_frame(varelo_dialog& window, Module& module, const char* section_name, const std::string& marker,
                   const std::string& created_name) {
  if (!window.is_created() || !window.is_visible() || window.is_minimized()) return false;
  // Initialised at the start of each period the view is live, with the
  // context that is current now: the main window's, since only its draw
  // serves the headsets.
  if (!module.begin_live_frame()) return false;
  varelo_controller* controller = window.get_controller();
  oxel::sg::scene_graph* scene = controller != nullptr ? menu_windows::scene_of(controller->get_model()) : nullptr;
  if (scene == nullptr) return false;
  const oxel::monitoring::profiler_scope section(section_name);

  oxel::sg::view_control& editor_view = scene->sg_ui_.get_active_view_control();
  const oxel::sg::view_control saved_view = editor_view;
  oxel::sg::virtual_camera* cam = find_headset_camera(*scene, marker, created_name);
  if (!OXEL_ASSERT(cam != 0, "cam != 0")) return false;
  const double saved_opacity = cam->get_opacity();
  cam->set_opacity(0.0, false);
  bool& grid = scene->sg_ui_.show_grid;
  const bool saved_grid = grid;
  grid = false;

  start_frame(module);
  if (!menu_windows::toolkit()->is_ui_visible() && window.get_view() != nullptr) window.get_view()->draw(true);
  oxel::sg::view_control& camera_view = cam->get_current_view_control();
  // The left eye first.
  for (const bool left : {true, false}) {
    oxel::math::matrix<4, 4, double> projection, view;
    module.begin_eye(left, projection, view);
    camera_view.set_explicit_matrices(projection, view);
    camera_view.use_explicit_matrices = true;
    editor_view = camera_view;
    scene->sg_ui_.render_scene(module.get_render_width(), module.get_render_height(), false);
    finish_eye(module, left);
  }
  module.submit();

  camera_view.set_look_at_y(camera_view.get_position().y());
  cam->apply_current_view_to_transform();
  editor_view = saved_view;
  cam->set_opacity(saved_opacity, false);
  grid = saved_grid;
  return true;
}

}  // namespace

bool varelo_dialog::update_vive() {
  return headset_frame(*this, *oxel::singleton<htc_vive>::get_instance(), "Hmd_update", "htc-vive", "htc-vive");
}

bool varelo_dialog::update_oculus() {
  return headset_frame(*this, *oxel::singleton<oculus_rift>::get_instance(), "Oculus_update", "oculus", "Oculus");
}
