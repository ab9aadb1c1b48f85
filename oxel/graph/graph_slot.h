#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "oxel/graph/graph_data.h"

namespace oxel::graph {

// One input or output of a module, held by value in the module's lists.
struct graph_slot {
  // Unique within the module across inputs and outputs; parameter slots use
  // 1,000,000,000 + parameter id (+ component index).
  std::int32_t slot_id = 0;
  std::int32_t data_type = graph_data_type::any;
  // The data type's display name.
  std::string name;
  // The text the editor shows at the slot.
  std::string label;
  // Whether the slot may take part in several links; an input's values are
  // then merged into one array.
  bool multiple_links = false;
  // Shown in the editor and fed by parameter-slot updates; parameter slots
  // start hidden.
  bool visibility = true;
  std::shared_ptr<graph_data> value;
};

}  // namespace oxel::graph
