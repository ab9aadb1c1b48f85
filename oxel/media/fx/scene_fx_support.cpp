#include "oxel/media/fx/scene_fx_support.h"

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/singleton.h"

namespace oxel::media::fx::detail {

sg::scene_graph* factory_scene() {
  return singleton<light_fx_factory>::exists() ? singleton<light_fx_factory>::get_instance()->scene : nullptr;
}

std::unique_ptr<oglui::widget> begin_scene_panel(light_fx& fx, oglui::container& panel, bool single_column,
                                                 int window_offset) {
  constexpr int row_layout = 1;
  panel.delete_all_items(false);
  auto window = std::make_unique<oglui::widget>("", fx.get_ui_id_base() + window_offset, true, false, true);
  window->set_layout_mode(row_layout);
  if (single_column) panel.set_size(160, 700);
  else window->set_layout_mode(row_layout);
  fx.light_fx::build_panel(*window, single_column);
  return window;
}

}  // namespace oxel::media::fx::detail
