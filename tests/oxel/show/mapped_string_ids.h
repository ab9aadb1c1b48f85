#pragma once

#include <string>

#include "oxel/mapping/mapping_manager.h"
#include "oxel/singleton.h"

namespace oxel::test {

// The local string ids of the global preset's mappings that contain `token`,
// one a line; the mappings stay where they are.
inline std::string mapped_string_ids(const std::string& token) {
  std::string ids;
  for (const auto& [type, list] : singleton<mapping::mapping_manager>::get_instance()->get_mappings())
    for (const mapping::mapping_data& m : list)
      if (m.local_event.string_id.find(token) != std::string::npos) ids += m.local_event.string_id + "\n";
  return ids;
}

}  // namespace oxel::test
