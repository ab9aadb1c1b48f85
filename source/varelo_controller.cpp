#include "header/varelo_controller.h"

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"

void varelo_controller::set_gui_visible(bool visible) {
  if (!visible)
    oxel::log_info.begin_message("") << "User interface hidden" << oxel::log_end;
  oxel::singleton<oxel::oglui::oglui_interface>::get_instance()->set_ui_visible(visible);
}
