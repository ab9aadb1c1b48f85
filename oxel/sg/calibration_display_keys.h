#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "oxel/sg/sg_ui.h"

namespace oxel::sg {

// The tags of the identification and test-pattern settings of the editor's
// calibration display options, in the order they are written.
inline const std::string display_ident_text_key = "display_ident_text";
inline const std::string display_ident_dot_key = "display_ident_dot";
inline const std::string gradient_show_positions_key = "gradient_show_positions";
inline const std::string gradient_fuzzyness_key = "gradient_fuzzyness";
inline const std::string solid_color_key = "solid_color";
inline const std::string gradient_src_color_key = "gradient_src_color";
inline const std::string gradient_src_pos_key = "gradient_src_pos";
inline const std::string gradient_dst_color_key = "gradient_dst_color";
inline const std::string gradient_dst_pos_key = "gradient_dst_pos";
inline const std::string output_type_key = "output_type";
inline const std::string test_pattern_key = "test_pattern";
inline const std::string gradient_type_key = "gradient_type";

// calibration_display_options::write gives "<cdo>", the record's own
// elements up to `sel_cross_color`, then the twelve keyed values in the order
// above (bools as 0 or 1, vector components separated by blanks, a component
// that is not finite as 0), then "</cdo>"; `enable` and `silent_calibration`
// are not written. Its reader takes the elements in any order up to "</cdo>"
// or the end of the stream: unknown tokens are skipped, an element missing
// from the text leaves its field as it was, and a wrong closing tag is
// reported with the value read kept.

}  // namespace oxel::sg
