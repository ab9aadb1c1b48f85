#pragma once

namespace oxel::media::fx {

// Gives the scene's volumetric models the effect stacks that draw into the
// 3D scene: every "stack fx" of the GL registry whose volumetric flag is
// set, in registry order, with its volumetric blend mode and opacity.
void install_volumetric_stacks();

}  // namespace oxel::media::fx
