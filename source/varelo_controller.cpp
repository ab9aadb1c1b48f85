#include "header/varelo_controller.h"

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"

void varelo_controller::set_gui_visible(bool visible) {
  oxel::singleton<oxel::oglui::oglui_interface>::get_instance()->set_ui_visible(visible);
}
