#pragma once

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"

namespace oxel::oglui {

// The toolkit while it runs, else nullptr: for code that also runs without an
// interface (a server without a display, a model driven alone).
inline oglui_interface* toolkit() {
  return singleton<oglui_interface>::exists() ? singleton<oglui_interface>::get_instance() : nullptr;
}

}  // namespace oxel::oglui
