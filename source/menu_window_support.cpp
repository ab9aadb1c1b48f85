/*
 * Finds the scene graph that belongs to a model, and the brightness and contrast values of a
 * projector or LED processor.
 */
#include "header/menu_window_support.h"

#include "header/varelo_model.h"
#include "oxel/sg/led_processor.h"
#include "oxel/sg/projector.h"
#include "oxel/show/ui/show_interface.h"

namespace menu_windows {

// A show's scene graph takes precedence over the one in the model's data.
oxel::sg::scene_graph* scene_of(oxel::varelo_model* model) {
  if (model == nullptr) return nullptr;
  if (model->get_show() != nullptr && model->get_show()->scene_graph != nullptr) return model->get_show()->scene_graph;
  return &model->get_data().get_scene_graph();
}

// The pointers lead into the primitive itself, so they must not outlive it.
picture_adjustment picture_adjustment_of(oxel::sg::primitive* p) {
  if (p == nullptr) return {};
  if (p->is_type_of(oxel::sg::projector_type))
    if (auto* device = dynamic_cast<oxel::sg::projector*>(p)) return {&device->brightness, &device->contrast};
  if (p->is_type_of(oxel::sg::led_processor_type))
    if (auto* processor = dynamic_cast<oxel::sg::led_processor*>(p)) return {&processor->brightness, &processor->contrast};
  return {};
}

}  // namespace menu_windows
