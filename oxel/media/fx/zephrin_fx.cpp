#include "oxel/media/fx/zephrin_fx.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <vector>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/scene_fx_support.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

namespace {

constexpr const char* axes[3] = {"x", "y", "z"};

// The last pointer position of a drag, shared by every instance.
struct pointer_position {
  int x = 0;
  int y = 0;
};
pointer_position last_pointer;


}  // namespace

zephrin_fx::zephrin_fx() : light_fx(get_display_name(), "zephrin_fx", 1) {
  using T = fx_parameter;
  const auto slider = [this](const std::string& name, int id, double value, double low, double high) {
    add_parameter(T(name, id, fx_parameter_type::slider, value, low, high, value, ""));
  };
  for (int i = 0; i < 3; ++i) slider(std::string("scale_") + axes[i], first_scale_id + i, scale[i], -2, 2);
  for (int i = 0; i < 3; ++i) slider(std::string("rotation_") + axes[i], first_rotation_id + i, rotation[i], -10, 10);
  for (int i = 0; i < 3; ++i) {
    const double range = i == 2 ? 10 : 5;
    slider(std::string("translation_") + axes[i], first_translation_id + i, translation[i], -range, range);
  }
  slider("perspective", perspective_id, perspective, 0, 100);
  add_parameter(T("Current_3D_model", current_model_id, fx_parameter_type::combo, current_model, 0, 100, current_model, ""));
  add_parameter(T("virtual_camera", virtual_camera_id, fx_parameter_type::combo, virtual_camera, 0, 100, virtual_camera, ""));
  add_parameter(T("zephrin_rendering", zephrin_rendering_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  add_parameter(T("background_as_alpha", background_alpha_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  add_parameter(T("world_transform", world_transform_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  add_parameter(T("use_shadows", use_shadows_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  slider("normal_shading", normal_shading_id, normal_shading, 0, 5);
  slider("world_scale", world_scale_id, world_scale, 0, 10);
}

void zephrin_fx::apply_parameters() {
  for (int i = 0; i < 3; ++i) {
    scale[i] = get_parameter(first_scale_id + i).value;
    rotation[i] = get_parameter(first_rotation_id + i).value;
    translation[i] = get_parameter(first_translation_id + i).value;
  }
  perspective = get_parameter(perspective_id).value;
  current_model = detail::to_int(get_parameter(current_model_id).value);
  virtual_camera = detail::to_int(get_parameter(virtual_camera_id).value);
  zephrin_rendering = get_parameter(zephrin_rendering_id).value > 0.5;
  background_as_alpha = get_parameter(background_alpha_id).value > 0.5;
  world_transform = get_parameter(world_transform_id).value > 0.5;
  use_shadows = get_parameter(use_shadows_id).value > 0.5;
  normal_shading = get_parameter(normal_shading_id).value;
  world_scale = get_parameter(world_scale_id).value;
}

void zephrin_fx::store_parameters() {
  for (int i = 0; i < 3; ++i) {
    set_parameter_value(first_scale_id + i, scale[i], false);
    set_parameter_value(first_rotation_id + i, rotation[i], false);
    set_parameter_value(first_translation_id + i, translation[i], false);
  }
  set_parameter_value(perspective_id, perspective, false);
  set_parameter_value(current_model_id, current_model, false);
  set_parameter_value(virtual_camera_id, virtual_camera, false);
  set_parameter_value(zephrin_rendering_id, zephrin_rendering ? 1 : 0, false);
  set_parameter_value(background_alpha_id, background_as_alpha ? 1 : 0, false);
  set_parameter_value(world_transform_id, world_transform ? 1 : 0, false);
  set_parameter_value(use_shadows_id, use_shadows ? 1 : 0, false);
  set_parameter_value(normal_shading_id, normal_shading, false);
  set_parameter_value(world_scale_id, world_scale, false);
}

void zephrin_fx::render(int width, int height) {
  const gl::texture_rectangle* input = detail::valid_input(get_inputs(), 0);
  sg::scene_graph* scene = detail::factory_scene();
  if (input == nullptr || scene == nullptr || width < 1 || height < 1) return;
  aspect = static_cast<double>(width) / height;
  const GLboolean depth_was_on = glIsEnabled(GL_DEPTH_TEST);
  glEnable(GL_DEPTH_TEST);
  glClearColor(0, 0, 0, background_as_alpha ? 0.0f : 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  sg::primitive* model = scene->get_primitive(current_model);
  if (model == nullptr || model->is_type_of(sg::virtual_camera_type)) {
    if (!depth_was_on) glDisable(GL_DEPTH_TEST);
    return;
  }
  sg::primitive* p = scene->get_primitive(virtual_camera);
  auto* camera = p != nullptr && p->is_type_of(sg::virtual_camera_type) ? dynamic_cast<sg::virtual_camera*>(p) : nullptr;
  if (camera != nullptr) {
    camera->get_current_view_control().push_gl_matrices(math::matrix<4, 4, double>::identity(), aspect,
                                                        math::matrix<4, 4, double>::identity());
  } else {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluPerspective(perspective, aspect, 0.001, 500.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    gluLookAt(0, 0, translation[2], 0, 0, 0, 0, 1, 0);
  }
  glTranslated(translation[0], translation[1], 0);
  glScaled(scale[0] * world_scale, scale[1] * world_scale, scale[2] * world_scale);
  glRotated(rotation[0] * 360.0, 1, 0, 0);
  glRotated(rotation[1] * 360.0, 0, 1, 0);
  glRotated(rotation[2] * 360.0, 0, 0, 1);

  glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glLoadIdentity();
  glScaled(input->get_width(), input->get_height(), 1);
  glMatrixMode(GL_MODELVIEW);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_RECTANGLE);
  glBindTexture(GL_TEXTURE_RECTANGLE, input->get_id());
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  sg::render_options options;
  options.world_transform = world_transform;
  glColor4d(1, 1, 1, 1);
  model->render(options);
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  glMatrixMode(GL_TEXTURE);
  glPopMatrix();
  glPopAttrib();

  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  if (!depth_was_on) glDisable(GL_DEPTH_TEST);
}

void zephrin_fx::send_value(int id, double value) {
  if (singleton<oglui::oglui_interface>::exists() && get_ui_id_base() >= 0) {
    singleton<oglui::oglui_interface>::get_instance()->dispatch_event(
        oglui::event(oglui::type_slider, get_ui_id_base() + id, value));
  } else {
    set_parameter_value(id, value, true);
  }
}

bool zephrin_fx::on_view_mouse_event(const oglui::mouse_event& e) {
  if (e.item_id != get_ui_id_base() + view_id) return false;
  if (e.state == 0) last_pointer = {e.x, e.y};
  if (e.state != 3) return true;
  const double dx = e.width > 0 ? static_cast<double>(e.x - last_pointer.x) / e.width : 0.0;
  const double dy = e.height > 0 ? static_cast<double>(e.y - last_pointer.y) / e.height : 0.0;
  switch (e.button) {
    case 0:
      send_value(first_rotation_id, rotation[0] + dy);
      send_value(first_rotation_id + 1, rotation[1] + dx);
      break;
    case 1:
      send_value(first_translation_id + 2, translation[2] + dy);
      break;
    case 2:
      send_value(first_translation_id, translation[0] + dx);
      send_value(first_translation_id + 1, translation[1] - dy);
      break;
    default:
      break;
  }
  last_pointer = {e.x, e.y};
  return true;
}

void zephrin_fx::build_panel(oglui::container& panel, bool single_column) {
  constexpr int window_offset = 1;
  std::unique_ptr<oglui::widget> window = detail::begin_scene_panel(*this, panel, single_column, window_offset);
  if (sg::scene_graph* scene = detail::factory_scene()) {
    const auto fill = [&](int id, const std::vector<std::string>& labels, const std::vector<int>& ids, int selected) {
      auto* list = dynamic_cast<oglui::combo*>(window->find_item(get_ui_id_base() + id, oglui::type_combo));
      if (list == nullptr) return;
      if (list->get_item_count() != static_cast<int>(labels.size())) {
        list->clear();
        for (std::size_t i = 0; i < labels.size() && i < ids.size(); ++i)
          list->add_item(oglui::combo_item(labels[i], ids[i]));
      }
      list->set_selected_by_id(selected);
    };
    fill(current_model_id, scene->get_geometry_primitive_labels(), scene->get_geometry_primitive_ids(), current_model);
    fill(virtual_camera_id, scene->get_virtual_camera_labels(), scene->get_virtual_camera_ids(), virtual_camera);
  }
  panel.add_item(window.release());
}

void zephrin_fx::refresh_parameter_choices() {
  sg::scene_graph* scene = detail::factory_scene();
  if (scene == nullptr) return;
  const auto fill = [this](int id, const std::vector<std::string>& labels, const std::vector<int>& ids) {
    for (fx_parameter& p : *get_parameters()) {
      if (p.id != id || p.combo_items.size() == labels.size()) continue;
      p.combo_items.clear();
      for (std::size_t i = 0; i < labels.size() && i < ids.size(); ++i) p.add_item(labels[i], ids[i]);
    }
  };
  fill(current_model_id, scene->get_geometry_primitive_labels(), scene->get_geometry_primitive_ids());
  fill(virtual_camera_id, scene->get_virtual_camera_labels(), scene->get_virtual_camera_ids());
}

void zephrin_fx::write(std::ostream& out) const {
  detail::write_record_open(out, get_class_name());
  for (const auto& [tag, values] :
       {std::pair<const char*, const double*>{"scale_", scale}, {"rotation_", rotation}, {"translation_", translation}})
    for (int i = 0; i < 3; ++i)
      out << "<" << tag << axes[i] << "> " << fx_utils::savable(values[i]) << " </" << tag << axes[i] << "> ";
  out << "<perspective> " << fx_utils::savable(perspective) << " </perspective> ";
  out << "<current_model> " << current_model << " </current_model> ";
  out << "<current_camera> " << virtual_camera << " </current_camera> ";
  out << "<zephrin_rendering> " << (zephrin_rendering ? 1 : 0) << " </zephrin_rendering> ";
  out << "<alpha> " << (background_as_alpha ? 1 : 0) << " </alpha> ";
  out << "<world_transform> " << (world_transform ? 1 : 0) << " </world_transform> ";
  out << "<use_shadows> " << (use_shadows ? 1 : 0) << " </use_shadows> ";
  out << "<normal_shading> " << fx_utils::savable(normal_shading) << " </normal_shading> ";
  out << "<world_scale> " << fx_utils::savable(world_scale) << " </world_scale> ";
  detail::write_record_close(out, get_class_name());
}

void zephrin_fx::read(std::istream& in) {
  const auto number = [](double& member) { return [&member](std::istream& s) { s >> member; }; };
  const auto integer = [](std::int32_t& member) { return [&member](std::istream& s) { s >> member; }; };
  const auto flag = [](bool& member) {
    return [&member](std::istream& s) {
      int v = 0;
      if (s >> v) member = v != 0;
    };
  };
  std::vector<detail::record_field> fields = {
      {"perspective", number(perspective)},
      {"current_model", integer(current_model)},
      {"current_camera", integer(virtual_camera)},
      {"zephrin_rendering", flag(zephrin_rendering)},
      {"alpha", flag(background_as_alpha)},
      {"world_transform", flag(world_transform)},
      {"use_shadows", flag(use_shadows)},
      {"normal_shading", number(normal_shading)},
      {"world_scale", number(world_scale)},
  };
  for (int i = 0; i < 3; ++i) {
    fields.push_back({std::string("scale_") + axes[i], number(scale[i])});
    fields.push_back({std::string("rotation_") + axes[i], number(rotation[i])});
    fields.push_back({std::string("translation_") + axes[i], number(translation[i])});
  }
  if (!detail::read_record(in, get_class_name(), fields)) return;
  store_parameters();
}

}  // namespace oxel::media::fx
