#pragma once

#include <memory>

#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/sg/sg_render_options.h"

namespace oxel::oglui {
class container;
}
namespace oxel::sg {
class scene_graph;
}

namespace oxel::media::fx {

class light_fx;

namespace detail {

// The scene the factory's render context holds; null without one (or
// before the factory exists).
sg::scene_graph* factory_scene();

// Makes the combo parameter `parameter_id` of `fx` list the scene's virtual
// cameras (label and id, in the scene's order) and widens its range to their
// ids; nothing without a scene or without that parameter.
void list_virtual_cameras(light_fx& fx, int parameter_id);

// The scene renderer's record as the scene effects start it: a black
// background and white for every other colour, the render size and aspect;
// the rest as the 3D editor's own view has it.
sg::sg_render_options scene_effect_render_options(int width, int height, double aspect_ratio);

// Steps shared by the scene effects' panels: empties the container, makes
// the panel window (item id base + `window_offset`), sizes the container
// 160 x 700 when embedded (else the window stacks its rows) and builds the
// base parameter panel into the window. The caller finishes the window and
// adds it to the container.
std::unique_ptr<oglui::widget> begin_scene_panel(light_fx& fx, oglui::container& panel, bool single_column,
                                                 int window_offset);

}  // namespace detail
}  // namespace oxel::media::fx
