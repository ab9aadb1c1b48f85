#include "oxel/media/fx/relighting_fx.h"

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/media/fx/scene_fx_support.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"

namespace oxel::media::fx {

relighting_fx::relighting_fx() : light_fx(get_display_name(), "relighting_fx", 2) {
  using T = fx_parameter;
  const auto slider = [this](const char* name, int id, double value, double low, double high) {
    add_parameter(T(name, id, fx_parameter_type::slider, value, low, high, value, ""));
  };
  add_parameter(T("light_primitive", light_primitive_id, fx_parameter_type::combo, -1, 0, 1000, -1, ""));
  add_parameter(T("eye_primitive", eye_primitive_id, fx_parameter_type::combo, -1, 0, 1000, -1, ""));
  add_parameter(T("shadow_primitive", shadow_primitive_id, fx_parameter_type::combo, -1, 0, 1000, -1, ""));
  add_parameter(T("display_shadows", 5, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  slider("diffuse", 7, 1, 0, 1);
  slider("specular", 8, 0, 0, 1);
  slider("shininess", 10, 1, 0.5, 10);
  slider("bump", 9, 1, 0, 1);
  slider("shadows", 11, 1, 0, 1);
  slider("shadows_quality", 12, 2, 0, 5);
  slider("shadow_scale", 13, 3, 0, 5);
  slider("shadow_sampling", 14, 1, 0, 5);
  slider("light_power", 15, 10, 0, 1000);
  slider("light_attenuation", 16, 2, 0, 2);
}

relighting_fx::~relighting_fx() {
  second_picture.reset();
  framebuffer.destroy();
  first_picture.reset();
}

void relighting_fx::render(int /*width*/, int /*height*/) {
  if (detail::factory_scene() == nullptr || detail::valid_input(get_inputs(), 0) == nullptr ||
      detail::valid_input(get_inputs(), 1) == nullptr)
    return;
  // The lighting passes come with the scene renderer's shading programs.
}

void relighting_fx::build_panel(oglui::container& panel, bool single_column) {
  std::unique_ptr<oglui::widget> window = detail::begin_scene_panel(*this, panel, single_column, panel_window_offset);
  panel.add_item(window.release());
}

void relighting_fx::refresh_parameter_choices() {
  sg::scene_graph* scene = detail::factory_scene();
  if (scene == nullptr) return;
  for (fx_parameter& p : *get_parameters()) {
    if (p.id != light_primitive_id && p.id != eye_primitive_id && p.id != shadow_primitive_id) continue;
    p.combo_items.clear();
    for (sg::primitive* primitive : scene->get_primitive_list()) p.add_item(primitive->get_label(), primitive->get_id());
  }
}

}  // namespace oxel::media::fx
