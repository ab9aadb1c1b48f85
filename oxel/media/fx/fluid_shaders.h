#pragma once

#include <string>

namespace oxel::media::fx {

// The texts of the GPU fluid effect (stable fluids on rectangle textures):
// the solver's update entries, the depth-cull set-up, the display entries and
// the vector-field vertex entries in fluid_shader_source; the dye and
// velocity splat in splat_shader_source. Entries read the window position
// (WPOS: gl_FragCoord) or texture coordinate 0 (TEX0), scalar results go to
// all four channels. The solver sets their uniforms by name.
//   fluid_shader_source: advect, divergence, jacobi, jacobiVec2, gradient,
//     boundary, updateOffsets, zCullSetupBoundaries, zCullSetupPressure,
//     arbitraryVelocityBoundary, arbitraryPressureBoundary, vorticity,
//     vortForce; displayScalar, displayVector, displayWhiteVector,
//     displayScalarBilerp, displayVectorBilerp, displayWhiteVectorBilerp,
//     displayNormalMap, displayMilkAndMetal, genNormalMap; vectorFieldVP,
//     scalarFieldVP, vectorFieldPointSizeVP, scalarFieldPointSizeVP (vertex)
//   splat_shader_source: splat
extern const std::string fluid_shader_source;
extern const std::string splat_shader_source;

}  // namespace oxel::media::fx
