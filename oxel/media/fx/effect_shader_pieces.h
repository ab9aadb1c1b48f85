#pragma once

#include <string>

namespace oxel::media::fx {

// GLSL pieces that many effect texts begin with; each text stays complete on
// its own (the pieces are joined into it when it is built).

// `vertex_to_fragment` (position, tex_coord_0 and a colour of `colour_type`,
// "vec3" or "vec4") and `fragment_output`.
std::string fragment_records(const std::string& colour_type);

// `vertex_to_fragment <name>()`: the record filled from the fixed-function
// varyings of the quad being drawn.
std::string fragment_input_function(const std::string& colour_type,
                                    const std::string& name = "effect_input");

// `unguarded_divide` for float and for `vector_type` ("vec3" or "vec4")
// divided by a float: x / 0 gives the signed largest value and 0 / 0 gives 0,
// so every driver writes the same pixel.
std::string unguarded_divide_library(const std::string& vector_type);

}  // namespace oxel::media::fx
