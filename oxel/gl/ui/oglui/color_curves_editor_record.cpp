// The colour curves editor's tagged-text record: only the item's; the owner sets the curves.
#include <istream>
#include <ostream>
#include <string>

#include "oxel/gl/ui/oglui/color_curves_editor_widget.h"
#include "oxel/xml_utils.h"

namespace oxel::oglui {

void color_curves_editor_widget::write(std::ostream& out) const {
  out << "<color_curves_editor_widget>\n";
  out << "<base> ";
  item::write(out);
  out << " </base> ";
  out << "</color_curves_editor_widget>\n";
}

void color_curves_editor_widget::read(std::istream& in) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<color_curves_editor_widget>") {
    in.clear();
    in.seekg(start);
    return;
  }
  while (in >> token && token != "</color_curves_editor_widget>") {
    if (token == "<base>") {
      item::read(in);
      xml_utils::expect_closing_tag(in, "</base>", __FILE__, __LINE__);
    }
  }
}

}  // namespace oxel::oglui
