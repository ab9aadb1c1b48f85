// The <widget> element of a window.
#include <string>

#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/gl/ui/oglui/item_record_scope.h"
#include "oxel/xml_utils.h"

namespace oxel::oglui {
namespace {

// Reported as the place of a broken element, so a log points at the widget reader.
constexpr const char* record_source = "oxel/gl/ui/oglui/widget_impl";

}  // namespace

void widget::write(std::ostream& out) const {
  out << "<widget>\n<container_widget> ";
  container::write(out);
  out << " </container_widget> </widget>\n";
}

void widget::read(std::istream& in) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  const bool got = static_cast<bool>(in >> token);
  if (!got || (token != "<widget>" && token != "<container>")) {
    in.clear();
    in.seekg(start);
    return;
  }
  if (token == "<container>") {
    in.seekg(start);
    container::read(in);
    return;
  }
  const xml_utils::record_scope record = detail::item_record(*this, "widget");
  while (in.good() && token != "</widget>") {
    if (!(in >> token)) break;
    if (token != "<container_widget>") continue;
    container::read(in);
    if (!(in >> token)) break;
    xml_utils::check_closing_tag(token, "</container_widget>", record_source, __LINE__);
  }
  // The loop stops at the closing tag or where the text ends.
  xml_utils::check_closing_tag(token == "</widget>" ? token : std::string(), "</widget>", record_source, __LINE__);
}

}  // namespace oxel::oglui
