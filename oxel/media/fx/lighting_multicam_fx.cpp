#include "oxel/media/fx/lighting_multicam_fx.h"

#include <GL/glew.h>

#include <cmath>
#include <vector>

#include "oxel/assert.h"
#include "oxel/font/font_manager.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/media/fx/scene_fx_support.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

namespace {

// A label in the cell, under a top-left-origin projection of the cell.
void draw_cell_label(const std::string& text, int cell_w, int cell_h, float x, float y, int size) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, cell_w, cell_h, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glColor4f(1, 1, 1, 1);
  singleton<font_manager>::get_instance()->create_text(text, x, y, gl::font_style("tahoma", size), 6);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

}  // namespace

camera_grid camera_grid::lay_out(int cameras, int width, int height) {
  camera_grid grid;
  if (cameras <= 0) return grid;
  grid.columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(cameras))));
  grid.rows = (cameras + grid.columns - 1) / grid.columns;
  grid.cell_width = width / grid.columns;
  grid.cell_height = height / grid.rows;
  return grid;
}

std::vector<sg::virtual_camera*> capturing_cameras(sg::scene_graph& scene) {
  std::vector<sg::virtual_camera*> out;
  input_device::input_device_manager& devices = input_device::input_device_manager::instance();
  for (sg::primitive* p : scene.get_camera_primitives()) {
    auto* camera = dynamic_cast<sg::virtual_camera*>(p);
    if (camera == nullptr || camera->get_linked_camera_data_id() == -1) continue;
    const auto device = devices.get_input_device(camera->get_linked_camera_data_id());
    if (device && device->get_kind() == input_device::tracking_camera_kind && device->is_capturing())
      out.push_back(camera);
  }
  return out;
}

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
  const int root = detail::to_int(get_parameter(root_primitive_id).value);
  const bool live = root < 0;
  std::vector<sg::virtual_camera*> cameras;
  std::vector<sg::primitive*> geometry;
  if (live) {
    cameras = capturing_cameras(*scene);
  } else {
    for (sg::primitive* p : scene->get_camera_primitives())
      if (auto* camera = dynamic_cast<sg::virtual_camera*>(p)) cameras.push_back(camera);
    if (sg::primitive* top = scene->get_primitive(root)) {
      top->flatten(geometry);
      geometry.push_back(top);
    }
  }
  if (cameras.empty()) return;
  const camera_grid grid = camera_grid::lay_out(static_cast<int>(cameras.size()), width, height);
  OXEL_ASSERT(grid.columns > 0 && grid.rows > 0, "num_cam_x > 0 && num_cam_y > 0");
  if (grid.columns <= 0 || grid.rows <= 0) return;
  const bool labels = get_parameter(display_name_id).value > 0.5;

  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  const GLboolean multisample_was_on = glIsEnabled(GL_MULTISAMPLE);
  ensure_framebuffer(width, height);
  glEnable(GL_MULTISAMPLE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const auto cell_viewport = [&](std::size_t i) {
    const std::array<int, 2> origin = grid.cell_origin(static_cast<int>(i));
    glViewport(origin[0], origin[1], grid.cell_width, grid.cell_height);
  };
  if (live) {
    input_device::input_device_manager& devices = input_device::input_device_manager::instance();
    for (std::size_t i = 0; i < cameras.size(); ++i) {
      cell_viewport(i);
      gl::texture_rectangle shown = devices.get_input_texture(cameras[i]->get_linked_camera_data_id());
      if (shown.is_valid()) {
        glColor4f(1, 1, 1, 1);
        detail::draw_full(shown);
        glDisable(GL_TEXTURE_RECTANGLE);
      }
      if (labels) draw_cell_label(cameras[i]->get_label(), grid.cell_width, grid.cell_height, 10, 20, 18);
    }
  } else {
    for (sg::primitive* p : geometry) scene->request_render(p->get_id());
    std::erase_if(geometry, [](const sg::primitive* p) { return p->is_type_of(sg::virtual_camera_type); });
    const GLboolean depth_was_on = glIsEnabled(GL_DEPTH_TEST);
    glEnable(GL_DEPTH_TEST);
    for (std::size_t i = 0; i < cameras.size(); ++i) {
      cell_viewport(i);
      sg::view_control& view = cameras[i]->get_current_view_control();
      const sg::sg_render_options options = make_render_options(grid.cell_width, grid.cell_height, view.view_aspect_ratio);
      scene->sg_renderer_.render_primitives(geometry, scene->primary_manipulator_, scene->secondary_manipulator_,
                                            nullptr, cameras[i], cameras[i]->get_parent_world_matrix(), view,
                                            options, nullptr, nullptr, nullptr, nullptr);
      if (labels) draw_cell_label(cameras[i]->get_label(), grid.cell_width, grid.cell_height, 10, 28, 14);
    }
    if (!depth_was_on) glDisable(GL_DEPTH_TEST);
  }
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  if (!multisample_was_on) glDisable(GL_MULTISAMPLE);
  framebuffer->resolve();
  framebuffer->unbind();
  glColor4f(1, 1, 1, 1);
  detail::draw_full(picture);
  glDisable(GL_TEXTURE_RECTANGLE);
}

sg::sg_render_options lighting_multicam_fx::make_render_options(int cell_width, int cell_height, double aspect_ratio) {
  sg::sg_render_options options = detail::scene_effect_render_options(cell_width, cell_height, aspect_ratio);
  options.task_mode = sg::sg_render_options::modeling;
  options.rendering_mode = sg::sg_render_options::texture;
  options.draw_background = true;
  return options;
}

void lighting_multicam_fx::refresh_parameter_choices() {
  sg::scene_graph* scene = detail::factory_scene();
  if (scene == nullptr) return;
  for (fx_parameter& p : *get_parameters()) {
    if (p.id != root_primitive_id) continue;
    p.combo_items.clear();
    p.add_item("MJPEG", -1);
    for (sg::primitive* child : scene->get_root_children())
      p.add_item("preview - " + child->get_label(), child->get_id());
  }
}

}  // namespace oxel::media::fx
