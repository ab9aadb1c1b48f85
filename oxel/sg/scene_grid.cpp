// The renderer's reference drawings: the floor grid and the world axes.
#include <GL/glew.h>

#include <vector>

#include "oxel/gl/engine.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/sg/sg_renderer.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

// The states the reference drawings change. The alpha blends over what is
// drawn, whatever blend function the caller left.
class reference_drawing_states {
 public:
  // The state_keeper members below are constructed before this body runs, so they exist while the
  // caller's states still hold. A GL call made ahead of them would already have changed what they
  // are there to keep.
  reference_drawing_states() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LINE_SMOOTH);
  }

 private:
  gl::state_keeper blend_{gl::graphic_state::blend};
  gl::state_keeper blend_src_{gl::graphic_state::blend_src};
  gl::state_keeper blend_dst_{gl::graphic_state::blend_dst};
  gl::state_keeper line_smooth_{gl::graphic_state::line_smooth};
  gl::state_keeper line_width_{gl::graphic_state::line_width};
  gl::state_keeper colour_{gl::graphic_state::current_color};
};

constexpr float grid_extent = 20.0f;

}  // namespace

void sg_renderer::draw_grid(double alpha) {
  // This needs a name: a temporary would be destroyed at the semicolon, before the first draw,
  // while a local lives until the function's last draw is done.
  const reference_drawing_states kept;
  gl::engine& engine = *singleton<gl::engine>::get_instance();
  const auto a = static_cast<float>(alpha);
  engine.set_color(0.1f, 0.1f, 0.1f, a);
  engine.set_line_width(1.0f);
  std::vector<gl::vertex_3f> lines;
  const int extent = static_cast<int>(grid_extent);
  // Steps of 1 from -20 to 20 give 41 lines along z, and the next loop gives 41 along x: 82 lines,
  // 164 vertices, in one draw call.
  for (int x = -extent; x <= extent; ++x) {
    lines.push_back({static_cast<float>(x), 0.0f, -grid_extent});
    lines.push_back({static_cast<float>(x), 0.0f, grid_extent});
  }
  for (int z = -extent; z <= extent; ++z) {
    lines.push_back({-grid_extent, 0.0f, static_cast<float>(z)});
    lines.push_back({grid_extent, 0.0f, static_cast<float>(z)});
  }
  engine.draw_vertices_3d(lines, GL_LINES);
  // The centre lines repeat x = 0 and z = 0 of the thin grid, so they come after it, black and
  // wider. Colour and width are set before the draw they apply to.
  engine.set_color(0.0f, 0.0f, 0.0f, a);
  engine.set_line_width(3.0f);
  engine.draw_vertices_3d({{0.0f, 0.0f, -grid_extent}, {0.0f, 0.0f, grid_extent}, {-grid_extent, 0.0f, 0.0f},
                           {grid_extent, 0.0f, 0.0f}},
                          GL_LINES);
}

void sg_renderer::draw_world_axes(double alpha) {
  const reference_drawing_states kept;
  gl::engine& engine = *singleton<gl::engine>::get_instance();
  engine.set_line_width(2.0f);
  const auto a = static_cast<float>(alpha);
  // Seven numbers per vertex: red, green, blue, alpha, then x, y, z. Each pair runs from the
  // origin to 1 on its axis, red for x, green for y and blue for z.
  engine.draw_colored_vertices({{1.0f, 0.0f, 0.0f, a, 0.0f, 0.0f, 0.0f},
                                {1.0f, 0.0f, 0.0f, a, 1.0f, 0.0f, 0.0f},
                                {0.0f, 1.0f, 0.0f, a, 0.0f, 0.0f, 0.0f},
                                {0.0f, 1.0f, 0.0f, a, 0.0f, 1.0f, 0.0f},
                                {0.0f, 0.0f, 1.0f, a, 0.0f, 0.0f, 0.0f},
                                {0.0f, 0.0f, 1.0f, a, 0.0f, 0.0f, 1.0f}},
                               GL_LINES);
}

}  // namespace oxel::sg
