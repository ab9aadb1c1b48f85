#pragma once

// The refresh rule of the property panels' lists that mirror the scene:
// with the expected number of entries they are rewritten in place,
// otherwise cleared and filled again.
#include <vector>

#include "oxel/gl/ui/oglui/combo.h"

namespace oxel::sg::panels {

// True when the combo was cleared and filled again.
inline bool mirror_entries(oglui::combo& combo, const std::vector<oglui::combo_item>& expected) {
  if (combo.get_item_count() == static_cast<int>(expected.size())) {
    for (int i = 0; i < combo.get_item_count(); ++i) {
      combo.set_item_name(i, expected[static_cast<std::size_t>(i)].name);
      combo.set_item_id(i, expected[static_cast<std::size_t>(i)].id);
    }
    return false;
  }
  combo.clear();
  for (const oglui::combo_item& entry : expected) combo.add_item(entry);
  return true;
}

}  // namespace oxel::sg::panels
