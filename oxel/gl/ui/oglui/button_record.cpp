// The `<button>` record of a button and of its two variants.
#include <istream>
#include <ostream>
#include <string>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/button_record_internal.h"

namespace oxel::oglui {

void button::write(std::ostream& out) const {
  out << "<button>\n<button_item> ";
  item::write(out);
  out << " </button_item> "
      << "<action_on_mouse_down> " << action_on_mouse_down_ << " </action_on_mouse_down> "
      << "<send_event_on_button_hold> " << send_event_on_button_hold_ << " </send_event_on_button_hold> "
      << "</button>\n";
}

void button::read(std::istream& in) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (!(in >> token) || (token != "<button>" && token != "<item>")) {
    detail::rewind(in, start);
    return;
  }
  // Older files hold a bare base record.
  if (token == "<item>") {
    detail::rewind(in, start);
    item::read(in);
    return;
  }
  while (in && token != "</button>") {
    if (!(in >> token)) break;
    if (token == "<button_item>") {
      item::read(in);
      OXEL_EXPECT_RECORD_CLOSE(in, "</button_item>");
    } else if (token == "<action_on_mouse_down>") {
      OXEL_READ_RECORD_VALUE(in, "action_on_mouse_down", action_on_mouse_down_);
    } else if (token == "<send_event_on_button_hold>") {
      OXEL_READ_RECORD_VALUE(in, "send_event_on_button_hold", send_event_on_button_hold_);
    }
  }
  OXEL_CHECK_RECORD_CLOSE(token, "</button>");
}

}  // namespace oxel::oglui
