// The reconstruction: the decoded correspondences of every output
// triangulated from the calibrated devices into a point model, which the
// scene shows, the models folder keeps as an OBJ file and the main panel's
// preview draws.
#include <GL/glew.h>

#include <algorithm>
#include <mutex>

#include "oxel/calibration/multi_view_triangulation.h"
#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/calibration_tools/slac_shader_sources.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/cg/vertex_program.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"

namespace oxel::calibration {

// The state's own model name is returned as it stands, without an added extension. Otherwise the
// linked scene state's name gets ".obj", or "Recon.obj" results where no scene state matches or
// its name is empty. An empty result means there is no current state, and the callers here stop on
// it.
std::string structured_light_auto_calibration::get_reconstruction_file_name() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const slac_preset* preset = current_state();
  if (preset == nullptr) return "";
  if (!preset->spws.model_name.empty()) return preset->spws.model_name;
  std::string name;
  if (scene_link_ != nullptr)
    for (const slac_scene_link::scene_preset_name& state : scene_link_->get_scene_presets())
      if (state.id == preset->spws.sp_id) {
        name = state.name;
        break;
      }
  return (name.empty() ? std::string("Recon") : name) + ".obj";
}

// Gathers one camera model and one set of observations per device, both under the same device key,
// then triangulates them together. Observations are keyed by the decoded point, which is what lets
// the devices' views of one point meet.
std::map<std::uint64_t, math::vector<3, double>> structured_light_auto_calibration::triangulate_output(
    const slac_correspondence_set& set, const slac_device_interfaces& interfaces,
    const std::map<std::int32_t, std::array<std::int32_t, 2>>& sizes) const {
  multi_view_triangulation::device_map cameras;
  std::map<std::uint64_t, multi_view_triangulation::observation_map> observations;
  for (const auto& [id, pixels] : set) {
    const auto found = interfaces.find(id);
    const auto size = sizes.find(id);
    // A device without a calibration or a picture size is left out; the others still take part.
    if (found == interfaces.end() || found->second == nullptr || size == sizes.end()) continue;
    const calibration_3d_interface& c = *found->second;
    const double width = size->second[0];
    const double height = size->second[1];
    // The sizes divide below and the width is also the modulus, so zero must not pass.
    if (!(width > 0.0) || !(height > 0.0)) continue;
    // The record keeps the projection with the depth negative in front; the
    // core's models have it positive.
    projection_model model;
    // Negating the whole matrix flips the depth but not the picture position: (-1, -0.5, -2) and
    // (1, 0.5, 2) both divide to (0.5, 0.25).
    model.from_projection_matrix(-c.affine_matrix.get_block3x4(0, 0));
    model.set_distortion({c.lens_K1, c.lens_K2});
    const auto device = static_cast<std::uint64_t>(id);
    cameras[device] = model;
    const double half_size = (width + height) / 2.0;
    // At 1920 x 1080 the half size is 1500 and the weight 1 / 2250000.
    const double weight = 1.0 / (half_size * half_size);
    const auto w = static_cast<std::uint64_t>(size->second[0]);
    auto& seen = observations[device];
    // Pixel indices run row by row and map to pixel centres: index 1925 at width 1920 is column 5,
    // row 1, so x is 5.5 / 1920. If several pixels carry the same point, the last one visited
    // stays.
    for (const auto& [pixel, point] : pixels)
      seen[point] = observation{(static_cast<double>(pixel % w) + 0.5) / width,
                                (static_cast<double>(pixel / w) + 0.5) / height, weight};
  }
  multi_view_triangulation triangulation;
  {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Without a current state the triangulation keeps its own default limits.
    if (const slac_preset* preset = current_state()) {
      // The panel edits the residual in millimetres.
      triangulation.max_residual = preset->spws.res * 0.001;
      // A negative count would turn into a huge unsigned one and is therefore raised to 0.
      triangulation.min_ray_count = static_cast<std::uint64_t>(std::max(preset->spws.min_rc, 0));
      triangulation.min_ray_angle = preset->spws.min_ra;
      triangulation.min_ray_length = preset->spws.min_rl;
      triangulation.max_ray_length = preset->spws.max_rl;
    }
  }
  return triangulation.triangulate(cameras, observations);
}

std::vector<math::vector<3, double>> structured_light_auto_calibration::reconstruct_model(
    const slac_correspondence_sets& sets, const slac_device_interfaces& interfaces) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::vector<math::vector<3, double>> points;
  if (current_state() == nullptr || scene_link_ == nullptr) return points;
  // Each projector's set is triangulated by itself, so equal point ids of two projectors never
  // mix. The results are simply appended, and a surface lit by both contributes points from both.
  for (const auto& [projector, set] : sets)
    for (const auto& [id, point] : triangulate_output(set, interfaces, pixel_index_sizes(set))) points.push_back(point);
  return points;
}

// Holds the lock over naming, triangulating and storing, so all three see the same state. The
// methods called here lock again, which works only because the mutex is recursive.
std::string structured_light_auto_calibration::export_reconstruction(const slac_correspondence_sets& sets,
                                                                    const slac_device_interfaces& interfaces) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const std::string name = get_reconstruction_file_name();
  if (name.empty() || scene_link_ == nullptr) return "";
  const std::vector<math::vector<3, double>> points = reconstruct_model(sets, interfaces);
  std::string folder = models_folder_;
  while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  const std::string path = folder + "/" + name;
  // Stored before the event goes out, so that a listener given the path finds the model already
  // handed to the scene.
  scene_link_->store_point_model(name, points, path);
  // The event is optional; the path is returned with or without it.
  if (result_event_id_ > 0 && singleton<oglui::oglui_interface>::exists()) {
    oglui::event e(0, result_event_id_);
    e.s_value = path;
    singleton<oglui::oglui_interface>::get_instance()->dispatch_event(e);
  }
  return path;
}

void structured_light_auto_calibration::draw_reconstruction() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (scene_link_ == nullptr) return;
  const std::string name = get_reconstruction_file_name();
  if (name.empty()) return;
  // Compiled on the first draw and kept for the process (the main context's).
  static gl::cg::vertex_program* vertex = nullptr;
  static gl::cg::fragment_program* fragment = nullptr;
  // Both programs are made together, so testing the one assigned last covers the pair.
  if (fragment == nullptr) {
    vertex = new gl::cg::vertex_program();
    fragment = new gl::cg::fragment_program();
    vertex->load(slac_preview_shader_source, "main_vp");
    fragment->load(slac_preview_shader_source, "main_fp");
  }
  // The current colour outlives this call in the GL state, so it is saved here and put back at the
  // end.
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  vertex->bind();
  fragment->bind();
  vertex->set_state_matrix_parameter(0, gl::cg::state_matrix::modelview_projection, gl::cg::matrix_transform::identity);
  // The inverse transpose keeps normals perpendicular to their surface under uneven scaling, which
  // the plain modelview matrix does not.
  vertex->set_state_matrix_parameter(1, gl::cg::state_matrix::modelview, gl::cg::matrix_transform::inverse_transpose);
  scene_link_->draw_model(name);
  vertex->unbind();
  fragment->unbind();
  glColor4fv(colour);
}

}  // namespace oxel::calibration
