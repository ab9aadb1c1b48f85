#pragma once

namespace oxel::sg {

// The scene-graph editor's services to the rest of the program. Until the
// editor exists, rendering the scene clears the viewport to opaque black.
class sg_ui {
 public:
  static constexpr int editor_mode = -1;

  // Renders the 3D scene into the current GL viewport of width x height;
  // `mode` -1 is the editor's own rendering mode.
  static void render_scene(int width, int height, int mode = editor_mode, int options = 0);
  // How many scenes were rendered since the process started.
  static int get_render_count();
};

}  // namespace oxel::sg
