#pragma once

#include <functional>
#include <vector>

#include "oxel/gl/texture.h"

namespace oxel::graph {
class graph_module;
}

namespace oxel::sg {

// Two kinds draw what areas above the scene make: a volumetric model lays
// the volumetric effect stacks over the view, a particle-system primitive
// draws its graph's particle renderers. The areas that hold them install
// these hooks; without a hook nothing is drawn.

// One effect the volumetric pass lays over the view: it renders at the
// view's size, then its output is blended over the view.
struct volumetric_effect {
  std::function<void(int width, int height)> process;
  std::function<gl::texture_rectangle()> output;
  int blend_mode = 1;
  float alpha = 1.0f;
};

// The active volumetric effects, in the order they are to be drawn.
using volumetric_effects_hook = std::function<std::vector<volumetric_effect>()>;
void set_volumetric_effects_hook(volumetric_effects_hook hook);
const volumetric_effects_hook& get_volumetric_effects_hook();

// The graph modules a particle system draws: its particle renderers.
constexpr int particle_renderer_module_type = 104;

// Draws one particle renderer in the current GL matrices with the
// primitive's opacity and the pass's brightness and alpha factors.
using particle_render_hook =
    std::function<void(graph::graph_module& renderer, double opacity, double brightness_factor, double alpha_factor)>;
void set_particle_render_hook(particle_render_hook hook);
const particle_render_hook& get_particle_render_hook();

}  // namespace oxel::sg
