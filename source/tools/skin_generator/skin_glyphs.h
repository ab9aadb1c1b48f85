#pragma once

#include <string_view>
#include <vector>

#include "source/tools/skin_generator/skin_raster.h"

namespace skin_generator {

// The shapes of a named glyph in design units, drawn in order; null for an
// unknown name.
const std::vector<shape>* find_glyph(std::string_view name);

}  // namespace skin_generator
