/*
 * Builds neutral corrections and copies grading settings between them.
 */
#include "oxel/panels/color_correction.h"

namespace oxel {

color_correction::color_correction(int target_p) : target(target_p) {}

void color_correction::copy_settings_from(const color_correction& source) {
  if (&source == this) return;
  // Saved first, because the whole-object assignment below overwrites these three as well.
  const std::string own_name = name;
  const int own_target = target;
  const int own_id = id;
  *this = source;
  name = own_name;
  target = own_target;
  id = own_id;
}

}  // namespace oxel
