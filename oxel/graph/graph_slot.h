#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "oxel/graph/graph_data.h"

namespace oxel::graph {

// One input or output of a module, held by value in the module's lists.
struct graph_slot {
  graph_slot() = default;
  // A slot without a value.
  graph_slot(std::int32_t id, std::int32_t type, std::string type_name, std::string text, bool multiple, bool visible)
      : slot_id(id),
        data_type(type),
        name(std::move(type_name)),
        label(std::move(text)),
        multiple_links(multiple),
        visibility(visible) {}
  // The same, named after its data type.
  static graph_slot of_type(std::int32_t id, std::int32_t type, std::string text, bool multiple, bool visible = true) {
    return graph_slot(id, type, get_data_type_name(type), std::move(text), multiple, visible);
  }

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
