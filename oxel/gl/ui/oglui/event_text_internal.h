#pragma once

#include <istream>
#include <string>

#include "oxel/xml_utils.h"

namespace oxel::oglui::detail {

// Sub-events nested deeper than this are skipped when read: the text comes
// from files and the network, and each level costs stack.
inline constexpr int max_event_nesting = 32;

// The closing-tag checks the framework's tagged-text readers share.
using xml_utils::check_closing_tag;
using xml_utils::expect_closing_tag;

// Sets the stream back to `position` after a probe; a stream that cannot seek stays where it is.
void rewind(std::istream& in, std::istream::pos_type position);

}  // namespace oxel::oglui::detail
