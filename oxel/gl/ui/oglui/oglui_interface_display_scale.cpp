// The display scale of the whole interface.
#include <algorithm>

#include "oxel/gl/ui/oglui/oglui_interface.h"

namespace oxel::oglui {

void oglui_interface::set_display_scale(float scale) {
  set_system_zoom(std::max(scale, 1.0f));
  // The bars span the surface again and the windows come back inside it.
  set_surface_size(surface_width_, surface_height_);
  gather_containers();
}

}  // namespace oxel::oglui
