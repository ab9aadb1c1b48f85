#pragma once

#include <string>
#include <vector>

#include "oxel/calibration_tools/slac_scene_link.h"

namespace oxel::calibration {

// The primitive a panel row's string id names: the text holds an opening
// tag, the id and a closing tag ("<view_id> 12 </view_id>"). The id is read
// as the tag writes it, unsigned, so a negative id comes back too. Null when
// the text holds no id or no primitive of the list has it.
const slac_scene_device* find_primitive_by_id_text(const std::vector<slac_scene_device>& primitives,
                                                   const std::string& text);

}  // namespace oxel::calibration
