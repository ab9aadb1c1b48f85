#include "oxel/sg/drawing_hooks.h"

#include <utility>

namespace oxel::sg {

namespace {

// Installed once at start-up by the areas above, read on the main thread.
struct installed_hooks {
  volumetric_effects_hook volumetric;
  particle_render_hook particles;
};

installed_hooks& hooks() {
  static installed_hooks installed;
  return installed;
}

}  // namespace

void set_volumetric_effects_hook(volumetric_effects_hook hook) { hooks().volumetric = std::move(hook); }
const volumetric_effects_hook& get_volumetric_effects_hook() { return hooks().volumetric; }
void set_particle_render_hook(particle_render_hook hook) { hooks().particles = std::move(hook); }
const particle_render_hook& get_particle_render_hook() { return hooks().particles; }

}  // namespace oxel::sg
