/*
 * Installs a callback that rebuilds the list of volumetric effects from the live registry on each
 * call, so changed flags, blend modes and opacities show up at the next call.
 */
#include "oxel/media/fx/volumetric_stacks.h"

#include <vector>

#include "oxel/media/fx/fx_gl_registry.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/sg/drawing_hooks.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

void install_volumetric_stacks() {
  sg::set_volumetric_effects_hook([] {
    std::vector<sg::volumetric_effect> effects;
    if (!singleton<fx_gl_registry>::exists()) return effects;
    for (light_fx* fx : singleton<fx_gl_registry>::get_instance()->find_by_name(stack_fx::get_display_name())) {
      auto* stack = dynamic_cast<stack_fx*>(fx);
      if (stack == nullptr || !stack->volumetric) continue;
      sg::volumetric_effect effect;
      // Both closures hold the bare stack pointer, so the returned list must not outlive the
      // stacks it was built from.
      effect.process = [stack](int width, int height) { stack->process(width, height); };
      effect.output = [stack] { return stack->get_output(); };
      effect.blend_mode = stack->volumetric_blend_mode;
      effect.alpha = static_cast<float>(stack->volumetric_opacity);
      effects.push_back(std::move(effect));
    }
    return effects;
  });
}

}  // namespace oxel::media::fx
