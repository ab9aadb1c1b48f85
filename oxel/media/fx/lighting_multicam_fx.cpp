#include "oxel/media/fx/lighting_multicam_fx.h"

#include <GL/glew.h>

#include <cmath>
#include <vector>

#include "oxel/assert.h"
#include "oxel/font/font_manager.h"
#include "oxel/media/fx/scene_fx_support.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

namespace {

constexpr int label_size = 14;


}  // namespace

lighting_multicam_fx::lighting_multicam_fx() : light_fx(get_display_name(), "lighting_multicam_fx", 0) {
  using T = fx_parameter;
  add_parameter(T("root primitive", root_primitive_id, fx_parameter_type::combo, -1, 0, 1000, -1, ""));
  add_parameter(T("display camera name", display_name_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
}

lighting_multicam_fx::~lighting_multicam_fx() { picture.reset(); }

void lighting_multicam_fx::free_gl() {
  picture.reset();
  framebuffer.reset();
}

void lighting_multicam_fx::ensure_framebuffer(int width, int height) {
  if (!framebuffer || framebuffer->get_samples() != 0 || picture.get_width() != width ||
      picture.get_height() != height || !picture.is_valid()) {
    framebuffer = std::make_unique<gl::framebuffer>(0);
    picture.allocate(width, height, GL_RGB8);
    framebuffer->bind();
    framebuffer->attach_texture(picture, 0);
    framebuffer->attach_depth_buffer();
    framebuffer->unbind();
  }
  framebuffer->bind();
}

void lighting_multicam_fx::render(int width, int height) {
  sg::scene_graph* scene = detail::factory_scene();
  if (scene == nullptr || width < 1 || height < 1) return;
  const int chosen = detail::to_int(get_parameter(root_primitive_id).value);
  std::vector<sg::primitive*> cameras;
  for (sg::primitive* p : scene->get_camera_primitives())
    if (chosen == -1 || p->get_id() == chosen) cameras.push_back(p);

  if (chosen != -1)
    for (sg::primitive* camera : cameras) scene->mark_primitive(camera->get_id());
  ensure_framebuffer(width, height);
  framebuffer->push_viewport(0, 0, width, height);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!cameras.empty()) {
    const int num_cam_x = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(cameras.size()))));
    const int num_cam_y = (static_cast<int>(cameras.size()) + num_cam_x - 1) / num_cam_x;
    OXEL_ASSERT(num_cam_x > 0 && num_cam_y > 0, "num_cam_x > 0 && num_cam_y > 0");
    const float cell_w = 1.0f / static_cast<float>(num_cam_x);
    const float cell_h = 1.0f / static_cast<float>(num_cam_y);
    glColor4f(1, 1, 1, 1);
    for (std::size_t i = 0; i < cameras.size(); ++i) {
      gl::texture_rectangle shown = cameras[i]->get_texture();
      if (!shown.is_valid()) continue;
      const auto column = static_cast<float>(static_cast<int>(i) % num_cam_x);
      // The first row at the top.
      const auto row = static_cast<float>(num_cam_y - 1 - static_cast<int>(i) / num_cam_x);
      shown.draw(column * cell_w, row * cell_h, cell_w, cell_h, true, false, false);
      glDisable(GL_TEXTURE_RECTANGLE);
    }
    if (get_parameter(display_name_id).value > 0.5) {
      font_manager& fonts = *singleton<font_manager>::get_instance();
      const gl::font_style style("tahoma", label_size);
      glMatrixMode(GL_PROJECTION);
      glPushMatrix();
      glLoadIdentity();
      glOrtho(0, width, 0, height, -1, 1);
      glMatrixMode(GL_MODELVIEW);
      glPushMatrix();
      glLoadIdentity();
      for (std::size_t i = 0; i < cameras.size(); ++i) {
        const int column = static_cast<int>(i) % num_cam_x;
        const int row = num_cam_y - 1 - static_cast<int>(i) / num_cam_x;
        fonts.create_text(cameras[i]->get_label(), static_cast<float>(column) * cell_w * width + 4.0f,
                          static_cast<float>(row) * cell_h * height + 4.0f, style, 6);
      }
      glPopMatrix();
      glMatrixMode(GL_PROJECTION);
      glPopMatrix();
      glMatrixMode(GL_MODELVIEW);
    }
  }
  framebuffer->pop_viewport();
  framebuffer->resolve();
  framebuffer->unbind();
  glColor4f(1, 1, 1, 1);
  detail::draw_full(picture);
  glDisable(GL_TEXTURE_RECTANGLE);
}

void lighting_multicam_fx::refresh_parameter_choices() {
  sg::scene_graph* scene = detail::factory_scene();
  if (scene == nullptr) return;
  for (fx_parameter& p : *get_parameters()) {
    if (p.id != root_primitive_id) continue;
    p.combo_items.clear();
    p.add_item("MJPEG", -1);
    for (sg::primitive* camera : scene->get_camera_primitives())
      p.add_item("preview - " + camera->get_label(), camera->get_id());
  }
}

}  // namespace oxel::media::fx
