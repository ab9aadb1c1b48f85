#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "oxel/gl/texture.h"

namespace oxel::sg {

class led_processor;
class led_processor_quad;
class sg_renderer;

// The picture of each mapping quad by quad id, filled by the editor from the
// quads' source primitives.
using led_quad_textures = std::map<std::int32_t, gl::texture_rectangle>;

// Corner i (1 to 4) of the quad's source rectangle after its quarter turns:
// corner (i + orientation) mod 4 of the rectangle, corner 0 being its
// position and 1, 2, 3 following counter-clockwise (+w, then +h, then back).
std::array<double, 2> get_source_corner(const led_processor_quad& quad, int i);
// Corner i of the destination rectangle, mirrored in x by `flip` and in y
// by `flap`: 1 (x + w, y), 2 (x + w, y + h), 3 (x, y + h), else (x, y).
std::array<double, 2> get_destination_corner(const led_processor_quad& quad, int i);

// One quad as a strip of its four corners in `colour` (alpha blended), the
// texture (when valid) sampled at the source corners and placed at the
// destination corners moved by (+x_offset, -y_offset), or at the source
// corners in `source_space`; with `outline` a closed line around it.
void draw_led_quad(sg_renderer& renderer, const led_processor_quad& quad, const gl::texture_rectangle* texture,
                   double x_offset, double y_offset, const std::array<double, 4>& colour, bool outline,
                   bool source_space);

// What the LED processor puts out, into the current viewport of `width` x
// `height` pixels over a black ground at `alpha`: the current LED key's
// quads, each its texture through the LED program (the grid picture for
// all of them with `use_calibration_texture`), or with `source_view` the
// current quad's picture with its source rectangle. While editing
// (`edit_off` false) the quads are grey, the current one outlined, and the
// label "a  b" of the two values stands at the bottom right. A processor
// whose current key is not an LED key shows the ground only.
void render_led_processor_view(sg_renderer& renderer, int width, int height, led_processor& processor,
                               const led_quad_textures& textures, bool source_view, bool use_calibration_texture,
                               bool edit_off, double alpha, const std::array<int, 2>& label);

}  // namespace oxel::sg
