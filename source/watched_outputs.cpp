#include "header/watched_outputs.h"

#include <GL/glew.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/texture_readback.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/sg/camera_view.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "platform/camera_library/camera_library.h"
#include "platform/window/window.h"

namespace {

// The longer side of a read-back: the code frames at up to the output's own
// size, which the decode resolves to a fraction of a pixel; the rest a
// small copy every frame.
constexpr int pattern_read_limit = 2048;
constexpr int picture_read_limit = 256;

using engine = oxel::calibration::structured_light_auto_calibration;

// The auto-calibration drives the projector outputs: with its run, its
// pattern or focus grid, or its preview.
engine* driving_engine() {
  if (!oxel::singleton<engine>::exists()) return nullptr;
  engine& slac = *oxel::singleton<engine>::get_instance();
  const bool driving = slac.is_busy() || slac.get_pattern_state() || slac.is_show_focus_grid() ||
                       slac.is_pattern_preview_on();
  return driving ? &slac : nullptr;
}

// What the auto-calibration shows on the projector, over the current viewport.
void draw_driven_output(engine& slac, std::int32_t projector_id, int width, int height) {
  if (slac.is_busy() || slac.get_pattern_state() || slac.is_show_focus_grid())
    slac.draw_pattern(projector_id, width, height);
  else
    slac.draw_pattern_preview(width, height);
}

// What the projector's output window shows of the stage, over the current viewport.
void draw_lit_stage(oxel::sg::scene_graph& scene, oxel::sg::virtual_camera& projector, int width, int height) {
  const oxel::gl::identity_view view;
  oxel::sg::render_camera_view(scene.sg_ui_, &projector, width, height, true, false, 1.0, false);
}

// The show's picture over the whole output, as an output window linked to
// no projector draws it.
void draw_show_picture(const oxel::gl::texture_rectangle& shown) {
  oxel::gl::texture_rectangle picture = shown;
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  picture.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
  glDisable(GL_TEXTURE_RECTANGLE);
}

struct read_back_target {
  oxel::gl::framebuffer fbo;
  oxel::gl::texture_rectangle target;
};

// The read-back target of the current GL context: made on a context's
// first read-back and kept for the process (a context's objects die with
// it, so the targets of contexts gone stay unused). The list is never
// destroyed: its GL objects cannot be freed once the contexts are gone.
read_back_target& read_back_target_of_this_context() {
  static auto* const targets = new std::vector<std::pair<const void*, read_back_target*>>();
  const void* context = platform::window::get_current_context();
  for (const auto& [owner, target] : *targets)
    if (owner == context) return *target;
  targets->emplace_back(context, new read_back_target);
  return *targets->back().second;
}

}  // namespace

std::pair<int, int> watched_output_read_size(int width, int height, int limit) {
  if (width <= 0 || height <= 0 || limit <= 0) return {0, 0};
  const int longer = std::max(width, height);
  const int factor = (longer + limit - 1) / limit;
  return {std::max(width / factor, 1), std::max(height / factor, 1)};
}

std::vector<std::uint8_t> watched_output_rows(const std::vector<std::uint8_t>& rgba, int width, int height) {
  const std::size_t row = static_cast<std::size_t>(width) * 4u;
  std::vector<std::uint8_t> bgra(row * static_cast<std::size_t>(height));
  if (rgba.size() < bgra.size()) return {};
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* from = &rgba[row * static_cast<std::size_t>(height - 1 - y)];
    std::uint8_t* to = &bgra[row * static_cast<std::size_t>(y)];
    for (std::size_t x = 0; x < row; x += 4) {
      to[x] = from[x + 2];
      to[x + 1] = from[x + 1];
      to[x + 2] = from[x];
      to[x + 3] = 255;
    }
  }
  return bgra;
}

void feed_watching_cameras(oxel::sg::scene_graph& scene, const oxel::gl::texture_rectangle* shown) {
  namespace lib = platform::camera_library;
  engine* slac = driving_engine();
  const int limit = slac != nullptr ? pattern_read_limit : picture_read_limit;
  for (const lib::camera_entry& entry : lib::manager::camera_list()) {
    lib::camera* camera = lib::manager::get_camera(entry.uid);
    if (camera == nullptr || camera->watched_output() < 0 || !camera->is_started()) continue;
    auto* projector = dynamic_cast<oxel::sg::virtual_camera*>(scene.get_primitive(camera->watched_output()));
    if (projector == nullptr) continue;
    const auto [output_width, output_height] = projector->get_projector_resolution();
    const auto [width, height] = watched_output_read_size(output_width, output_height, limit);
    if (width <= 0 || height <= 0) continue;
    const oxel::monitoring::profiler_scope section("watched output read-back");
    read_back_target& t = read_back_target_of_this_context();
    t.target.allocate(width, height, GL_RGBA8);
    t.fbo.bind();
    t.fbo.attach_texture(t.target, 0);
    t.fbo.attach_depth_buffer();
    t.fbo.push_viewport(0, 0, width, height);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The code frames while the auto-calibration drives the projector; else
    // the stage as its output window shows it when this station's outputs
    // serve the projector, or the show's picture, which the outputs linked
    // to no projector show.
    const bool served = scene.get_active_projectors().count(projector->get_id()) != 0;
    if (slac != nullptr) {
      // The camera is one of the places the code frames come out: it sees
      // them once it has been handed the picture, below.
      const engine::pattern_place_scope place(*slac, camera);
      draw_driven_output(*slac, projector->get_id(), output_width, output_height);
    } else if (!served) {
      if (shown != nullptr && shown->is_valid()) draw_show_picture(*shown);
    } else {
      // The stage's passes bind targets of their own, and leave others bound.
      GLint read = 0, draw = 0;
      glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
      glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
      draw_lit_stage(scene, *projector, width, height);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    }
    glPopAttrib();
    oxel::picture<4> picture;
    oxel::gl::read_pixels_to_picture(0, 0, width, height, picture, GL_RGBA);
    t.fbo.pop_viewport();
    t.fbo.unbind();
    const std::vector<std::uint8_t> rgba(picture.data(), picture.data() + picture.byte_count());
    camera->show_watched_output(width, height, output_width, output_height, watched_output_rows(rgba, width, height));
    if (slac != nullptr) slac->put_out_pattern(camera);
  }
}
