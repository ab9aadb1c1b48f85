// The `<toggle>` record of a toggle; check boxes keep the plain base record.
#include <istream>
#include <ostream>
#include <string>

#include "oxel/gl/ui/oglui/button_record_internal.h"
#include "oxel/gl/ui/oglui/toggle.h"

namespace oxel::oglui {

void toggle::write(std::ostream& out) const {
  out << "<toggle>\n<toggle_item> ";
  item::write(out);
  out << " </toggle_item> "
      << "<value> " << value_ << " </value> "
      << "<action_on_mouse_down> " << action_on_mouse_down_ << " </action_on_mouse_down> "
      << "<editable> " << editable_ << " </editable> "
      << "</toggle>\n";
}

void toggle::read(std::istream& in) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<toggle>") {
    detail::rewind(in, start);
    return;
  }
  // The state is set directly: reading posts nothing.
  while (in && token != "</toggle>") {
    if (!(in >> token)) break;
    if (token == "<toggle_item>") {
      item::read(in);
      OXEL_EXPECT_RECORD_CLOSE(in, "</toggle_item>");
    } else if (token == "<value>") {
      OXEL_READ_RECORD_VALUE(in, "value", value_);
    } else if (token == "<action_on_mouse_down>") {
      OXEL_READ_RECORD_VALUE(in, "action_on_mouse_down", action_on_mouse_down_);
    } else if (token == "<editable>") {
      OXEL_READ_RECORD_VALUE(in, "editable", editable_);
    }
  }
  OXEL_CHECK_RECORD_CLOSE(token, "</toggle>");
}

}  // namespace oxel::oglui
