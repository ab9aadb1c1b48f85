/*
 * Gives scene-based effects their common footing: the scene held by the effect factory, a camera
 * list for a combo parameter, start options for the scene renderer and the opening steps of a
 * panel. The camera list goes through the scene lookup and does nothing when that yields null, so
 * an effect may ask for it before a scene is there.
 */
#include "oxel/media/fx/scene_fx_support.h"

#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"

namespace oxel::media::fx::detail {

sg::scene_graph* factory_scene() {
  return singleton<light_fx_factory>::exists() ? singleton<light_fx_factory>::get_instance()->scene : nullptr;
}

void list_virtual_cameras(light_fx& fx, int parameter_id) {
  sg::scene_graph* scene = factory_scene();
  if (scene == nullptr) return;
  // The edits go to a copy, so the effect sees the new list only at set_parameter; a different id
  // in the copy means the effect has no such parameter.
  fx_parameter list = fx.get_parameter(parameter_id);
  if (list.id != parameter_id) return;
  list.combo_items.clear();
  const std::vector<int> ids = scene->get_virtual_camera_ids();
  const std::vector<std::string> labels = scene->get_virtual_camera_labels();
  for (std::size_t i = 0; i < ids.size() && i < labels.size(); ++i) list.add_item(labels[i], ids[i]);
  fx.set_parameter(parameter_id, list);
}

sg::sg_render_options scene_effect_render_options(int width, int height, double aspect_ratio) {
  sg::sg_render_options options;
  options.width = width;
  options.height = height;
  options.aspect_ratio = aspect_ratio;
  options.background_color = {0.0, 0.0, 0.0, 1.0};
  const sg::sg_render_options::color white{1.0, 1.0, 1.0, 1.0};
  for (sg::sg_render_options::color* c :
       {&options.highlight_color, &options.selected_color, &options.default_color, &options.reference_color,
        &options.visible_color, &options.tool_color, &options.tool_highlight_color})
    *c = white;
  return options;
}

std::unique_ptr<oglui::widget> begin_scene_panel(light_fx& fx, oglui::container& panel, bool single_column,
                                                 int window_offset) {
  constexpr int row_layout = 1;
  panel.delete_all_items(false);
  auto window = std::make_unique<oglui::widget>("", fx.get_ui_id_base() + window_offset, true, false, true);
  window->set_layout_mode(row_layout);
  if (single_column) panel.set_size(160, 700);
  else window->set_layout_mode(row_layout);
  // The qualified call skips virtual dispatch: an effect whose own build_panel comes through here
  // would otherwise call itself without end.
  fx.light_fx::build_panel(*window, single_column);
  return window;
}

}  // namespace oxel::media::fx::detail
