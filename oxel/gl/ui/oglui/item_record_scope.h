#pragma once

#include <string>

#include "oxel/gl/ui/oglui/item.h"
#include "oxel/xml_utils.h"

namespace oxel::oglui::detail {

// The record of the toolkit item `it` while its element <tag> is read: a
// closing tag out of place in it is one warning of channel "oglui" naming the
// element and, once read, the item's label. The readers an item's class calls
// for its bases read the same record, named by the outermost element.
inline xml_utils::record_scope item_record(const item& it, std::string tag) {
  return xml_utils::record_scope(
      [&it, tag = std::move(tag)] {
        std::string name = "toolkit item record <" + tag + ">";
        if (!it.get_label().empty()) name += " \"" + it.get_label() + "\"";
        return name;
      },
      "oglui", &it);
}

}  // namespace oxel::oglui::detail
