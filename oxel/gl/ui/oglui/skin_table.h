#pragma once

#include <span>

#include "oxel/gl/ui/oglui/skin_style.h"

namespace oxel::oglui {

// One style of the skin and the files of its free and selected states, each
// null when the style has no picture in that state.
struct skin_table_row {
  skin_style style;
  const char* free_file;
  const char* selected_file;
};

// Every style the skin loads, in loading order.
std::span<const skin_table_row> get_skin_table();

}  // namespace oxel::oglui
