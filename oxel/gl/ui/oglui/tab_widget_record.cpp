// The <tab_widget> element: the container record, which holds the pages, and the current page.
#include <istream>
#include <ostream>
#include <string>

#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/gl/ui/oglui/item_record_scope.h"
#include "oxel/xml_utils.h"

namespace oxel::oglui {
namespace {

// Reported as the place of a broken element, so a log points at the tab widget reader.
constexpr const char* record_source = "oxel/gl/ui/oglui/tab_widget_impl";

}  // namespace

void tab_widget::write(std::ostream& out) const {
  out << "<tab_widget>\n<container_widget> ";
  container::write(out);
  out << " </container_widget> <current_tab_id> " << current_tab_id_ << " </current_tab_id> </tab_widget>\n";
}

void tab_widget::read(std::istream& in) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<tab_widget>") {
    in.clear();
    in.seekg(start);
    return;
  }
  const xml_utils::record_scope record = detail::item_record(*this, "tab_widget");
  remove_all_tabs();
  while (in.good() && token != "</tab_widget>") {
    if (!(in >> token)) break;
    if (token == "<container_widget>") {
      container::read(in);
      if (!(in >> token)) break;
      xml_utils::check_closing_tag(token, "</container_widget>", record_source, __LINE__);
    } else if (token == "<current_tab_id>") {
      int index = -1;
      if (xml_utils::read_field(in, "current_tab_id", record_source, __LINE__, index)) set_current_tab(index);
      token.clear();
    }
  }
  // The loop stops at the closing tag or where the text ends.
  xml_utils::check_closing_tag(token == "</tab_widget>" ? token : std::string(), "</tab_widget>", record_source,
                               __LINE__);
  update_layout();
}

}  // namespace oxel::oglui
