#pragma once

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/media_controller.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_view.h"
#include "oxel/singleton.h"

// What the media panel tests share under the same name. The tests bring it in
// with a using-declaration rather than defining their own copies, so that test
// files compiled together in one batch do not define a name twice.
namespace oxel::media::panel_helpers {

// The first id of the media manager's widgets in the tests that build them.
inline constexpr int base = 51100000;

// The media manager's window as the application opens it: on a fresh
// interface of a 1920 x 1080 surface, the commands registered from `base`,
// the view built into a "File Manager" window that sizes itself and that the
// interface owns.
inline oglui::widget* open_file_manager(media_system& system) {
  singleton<oglui::oglui_interface>::destroy_instance();
  oglui::oglui_interface& ui = *singleton<oglui::oglui_interface>::get_instance();
  ui.set_surface_size(1920, 1080);
  system.get_controller().register_commands(base);
  auto* window = new oglui::widget("File Manager", 3000, true, true, false);
  window->add_item(system.get_view().build(base));
  ui.add_container(window);
  return window;
}

}  // namespace oxel::media::panel_helpers
