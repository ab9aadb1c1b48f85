#pragma once

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"

namespace oxel::show {

// The toolkit when it runs; null in tests without one.
inline oglui::oglui_interface* keyframe_ui() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

}  // namespace oxel::show
