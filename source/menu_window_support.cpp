#include "header/menu_window_support.h"

#include "header/varelo_model.h"
#include "oxel/show/ui/show_interface.h"

namespace menu_windows {

oxel::sg::scene_graph* scene_of(oxel::varelo_model* model) {
  if (model == nullptr) return nullptr;
  if (model->get_show() != nullptr && model->get_show()->scene_graph != nullptr) return model->get_show()->scene_graph;
  return &model->get_data().get_scene_graph();
}

}  // namespace menu_windows
