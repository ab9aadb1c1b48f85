#pragma once

#include <string>

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/singleton.h"

namespace oxel {
class varelo_model;
}
namespace oxel::sg {
class primitive;
class scene_graph;
}

// Small helpers shared by the builders of the menu object's windows.
namespace menu_windows {

inline oxel::oglui::oglui_interface* toolkit() { return oxel::singleton<oxel::oglui::oglui_interface>::get_instance(); }

// An anonymous, visible, unframed, fixed widget: the boxes the windows are made of.
inline oxel::oglui::widget* make_box(const std::string& name = {}) {
  return new oxel::oglui::widget(name, oxel::oglui::invalid_id, true, false, true);
}

// Gives a container its width while its height keeps following its content
// (`set_width` would fix the height at what it is before the children come).
inline void set_content_width(oxel::oglui::container& box, int width) {
  box.set_min_size(width, box.get_min_size().y());
  box.set_max_size(width, box.get_max_size().y());
}

// The scene the model's show renders, else the project's own; null without a model.
oxel::sg::scene_graph* scene_of(oxel::varelo_model* model);

// The picture adjustment of a projector (type 4) or an LED processor; both
// null for any other primitive or for null.
struct picture_adjustment {
  double* brightness = nullptr;
  double* contrast = nullptr;
};
picture_adjustment picture_adjustment_of(oxel::sg::primitive* p);

}  // namespace menu_windows
