/*
 * Draws a checkerboard as a backdrop for transparent pictures and composes a texture over it.
 * draw_checkerboard makes its 2 x 2 texture on first use and repeats it through the texture matrix
 * instead of drawing single squares. copy_texture attaches the destination to the target, lays the
 * checkerboard down and then blends the source on top, so that order matters.
 */
#include "oxel/gl/render_target.h"

#include <cstdint>
#include <vector>

#include "oxel/gl/engine.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/picture/picture.h"
#include "oxel/singleton.h"

namespace oxel::gl {
namespace {

constexpr std::uint8_t checker_grey = 208;
constexpr std::uint8_t checker_white = 255;

// Grey at (0, 0) and (1, 1), white at (1, 0) and (0, 1).
picture<3> make_checker_picture() {
  const std::uint8_t g = checker_grey;
  const std::uint8_t w = checker_white;
  return picture<3>(2, 2, std::vector<std::uint8_t>{g, g, g, w, w, w, w, w, w, g, g, g});
}

}  // namespace

void render_target::draw_checkerboard(int width, int height, bool push_unit_ortho,
                                      double aspect) {
  if (!checker_.is_valid()) {
    const picture<3> checker = make_checker_picture();
    checker_.create(2, 2, checker.data(), GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, false);
  }
  float x = 0;
  float y = 0;
  float quad_width = 1;
  float quad_height = 1;
  // The quad shrinks along one axis and is centred: aspect 2 gives height 0.5 at y 0.25. The pixel
  // height is halved with it, so the squares do not stretch.
  if (aspect > 1) {
    quad_height = static_cast<float>(1 / aspect);
    y = static_cast<float>((1 - 1 / aspect) / 2);
    height = static_cast<int>(height / aspect);
  } else if (aspect < 1) {
    quad_width = static_cast<float>(aspect);
    x = static_cast<float>((1 - aspect) / 2);
    width = static_cast<int>(width * aspect);
  }
  state_keeper blend(graphic_state::blend);
  glDisable(GL_BLEND);
  checker_.enable();
  checker_.bind();
  // Nearest filtering keeps the edges of the enlarged texels sharp, and GL_REPEAT tiles
  // coordinates beyond 1.
  checker_.set_parameter(GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  checker_.set_parameter(GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  checker_.set_parameter(GL_TEXTURE_WRAP_S, GL_REPEAT);
  checker_.set_parameter(GL_TEXTURE_WRAP_T, GL_REPEAT);
  glMatrixMode(GL_TEXTURE);
  // The scale is the number of repeats: 300 pixels at 30 per repeat give 10, which is 20 squares
  // across.
  glScalef(static_cast<float>(width) / checker_size_, static_cast<float>(height) / checker_size_,
           1);
  glMatrixMode(GL_MODELVIEW);
  checker_.draw(x, y, quad_width, quad_height, push_unit_ortho, false, false);
  // The scale was multiplied into the texture matrix and would otherwise distort textures drawn
  // later.
  checker_.reset_texture_matrix();
}

void copy_texture(render_target& target, texture& source, texture& destination,
                  bool push_unit_ortho) {
  const int width = destination.get_width();
  const int height = destination.get_height();
  target.bind();
  target.attach_texture(destination, 0);
  target.push_viewport(0, 0, width, height);
  engine* gfx = singleton<engine>::get_instance();
  state_keeper colour(graphic_state::current_color);
  // White leaves texture colours unchanged where they are multiplied by the current colour.
  gfx->set_color(1, 1, 1, 1);
  {
    state_keeper blend(graphic_state::blend);
    gfx->enable_blend(false);
    target.draw_checkerboard(width, height, push_unit_ortho, 1.0);
  }
  {
    state_keeper blend(graphic_state::blend);
    state_keeper blend_src(graphic_state::blend_src);
    state_keeper blend_dst(graphic_state::blend_dst);
    // The source's alpha decides how much of the checkerboard shows through.
    gfx->enable_blend(true);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    source.draw(0, 0, 1, 1, push_unit_ortho, false, false);
  }
  target.pop_viewport();
  target.unbind();
}

}  // namespace oxel::gl
