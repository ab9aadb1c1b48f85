#pragma once

#include <functional>

namespace oxel::gl {
class texture_rectangle;
}
struct projector_window_layout;

namespace oxel::oglui {
struct mouse_event;
}

namespace oxel::sg {

// The 3D editor's frame as far as the output windows need it. Until the
// scene exists every output of a window's layout shows the show's first
// output picture, stretched over the output's area.
class sg_ui {
 public:
  // Draws the layout's outputs side by side from x_offset (window pixels,
  // top-aligned in a window window_height high); nothing without a picture.
  static void render_outputs(const projector_window_layout& layout, int x_offset, int window_height,
                             gl::texture_rectangle* picture);
  // How many outputs the last call drew.
  static int get_drawn_outputs();
  // The editor's mouse handling (items 120000000 to 120000999): until the
  // editor exists, the events go to the installed handler.
  static void on_mouse_event(const oglui::mouse_event& e);
  static void set_mouse_handler(std::function<void(const oglui::mouse_event&)> handler);
};

}  // namespace oxel::sg
