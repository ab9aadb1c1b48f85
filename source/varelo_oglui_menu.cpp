#include "header/varelo_oglui_menu.h"

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_manager.h"
#include "oxel/panels/log_panel.h"
#include "oxel/singleton.h"

namespace {

oxel::oglui::oglui_interface* toolkit() { return oxel::singleton<oxel::oglui::oglui_interface>::get_instance(); }

}  // namespace

void varelo_oglui_menu::create_logs_window() {
  oxel::oglui::oglui_interface* ui = toolkit();
  if (ui->get_container(oxel::log_panel::widget_id, 0) != nullptr) return;
  // Built shown; the start-up hides every window until the workspace shows
  // them, and errors and warnings bring it up.
  auto* logs = new oxel::oglui::widget("Logs", oxel::log_panel::widget_id, true, true, false);
  logs->set_size(oxel::log_panel::widget_width, oxel::log_panel::widget_height);
  oxel::singleton<oxel::log_manager>::get_instance()->fill_oglui(logs);
  ui->add_container(logs);
}

bool varelo_oglui_menu::toggle_logs_window() {
  oxel::oglui::oglui_interface* ui = toolkit();
  oxel::oglui::container* logs = ui->get_container(oxel::log_panel::widget_id, 0);
  if (logs == nullptr) return false;
  if (logs->is_visible() && ui->get_top_container() == logs)
    logs->hide();
  else
    ui->set_foreground_container(logs);
  return true;
}
