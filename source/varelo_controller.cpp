#include "header/varelo_controller.h"

#include <fstream>
#include <iostream>

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"

namespace {

oxel::oglui::oglui_interface* toolkit() {
  return oxel::singleton<oxel::oglui::oglui_interface>::get_instance();
}

}  // namespace

void varelo_controller::set_gui_visible(bool visible) {
  if (!visible)
    oxel::log_info.begin_message("") << "User interface hidden" << oxel::log_end;
  toolkit()->set_ui_visible(visible);
}

void varelo_controller::read_workspace(int index) {
  if (toolkit()->is_ui_visible()) toolkit()->read_workspace(index);
}

void varelo_controller::write_workspace(int index) {
  if (toolkit()->is_ui_visible()) toolkit()->write_workspace(index);
}

bool varelo_controller::read_toolkit_settings(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << "error: \nunable to find file : " << path << "\n";
    return false;
  }
  toolkit()->read(in);
  return true;
}

bool varelo_controller::write_toolkit_settings(std::ostream& out) {
  toolkit()->write(out);
  return static_cast<bool>(out);
}
