// The File menu's project commands that live outside the model's own file:
// the change of project, the support archive, the auto-import folder and the
// show-only import.
#include <sstream>

#include "header/varelo_model.h"
#include "header/varelo_oglui_menu.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/show/kept_item.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_section.h"
#include "oxel/singleton.h"

namespace oxel {

bool varelo_model::on_project_command(oglui::event& e) {
  if (on_change_project_event(e) || on_support_archive_event(e)) return true;
  switch (e.id) {
    case varelo_oglui_menu::import_show_data_item:
      if (!e.network_event) import_show_only("");
      return true;
    case import_show_dialog_item:
      if (!e.network_event && e.b_value && !e.s_value.empty()) import_show_only(e.s_value);
      return true;
    default:
      return false;
  }
}

void varelo_model::import_show_only(const std::string& path) {
  if (path.empty()) {
    // The toolkit's dialog answers later with import_show_dialog_item.
    data_->import_show_data(path);
    return;
  }
  capture_show();
  Varelo::section_holder& section = data_->get_section("show_interface");
  const std::string before = section.get_text();
  data_->import_show_data(path);
  if (show_ == nullptr || section.get_text() == before || section.get_text().empty()) return;
  // The imported show replaces the open one with its graphs, as a load does:
  // an older show's graph records would otherwise join the open graphs. A
  // file without a show leaves the show and its graphs as they are.
  singleton<graph::graph_manager>::get_instance()->clear();
  std::istringstream in(Varelo::data::show_element_of(section.get_text()));
  // A record of it that does not read is reported with the file and its line.
  const show::text::item_source_scope source(path, data_->imported_show_line());
  show::read_show_section(in, *show_);
}

}  // namespace oxel
