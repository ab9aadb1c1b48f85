// The `<mouse_data>` text form of a mouse event, in which input recordings keep pointer messages.
#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/event_text_internal.h"
#include "oxel/string_utils.h"

namespace oxel::oglui {
namespace {

// The space before the closing tag separates it from the value, so that reading by whitespace
// yields the value and the tag as two tokens.
template <typename T>
void write_value(std::ostream& out, const char* tag, const T& value) {
  out << "<" << tag << ">\n" << value << " </" << tag << ">\n";
}

// Expects the opening tag to have been read already, and consumes the value and its closing tag.
// The caller's loop then goes on at the next field.
template <typename T>
void read_value(std::istream& in, const std::string& tag, T& value) {
  in >> value;
  detail::expect_closing_tag(in, "</" + tag + ">", OXEL_ASSERT_STRINGISE(__FILE__), __LINE__);
}

}  // namespace

std::ostream& write_mouse_data(std::ostream& out, const mouse_event& e) {
  out << "<mouse_data>\n";
  write_value(out, "mouse_x", e.x);
  write_value(out, "mouse_y", e.y);
  write_value(out, "mouse_width", e.width);
  write_value(out, "mouse_height", e.height);
  write_value(out, "mouse_button", e.button);
  write_value(out, "mouse_state", e.state);
  write_value(out, "mouse_item_id", e.item_id);
  // The string id gets lines of its own and is read back as text up to its closing tag, because a
  // single token would stop at the first space.
  out << "<mouse_string_id>\n" << e.string_id << "\n</mouse_string_id>\n";
  write_value(out, "mouse_ctrl_down", e.ctrl_down);
  write_value(out, "mouse_alt_down", e.alt_down);
  write_value(out, "mouse_shift_down", e.shift_down);
  out << "<mouse_viewport>\n";
  for (const std::int32_t value : e.viewport) out << value << " ";
  out << "\n</mouse_viewport>\n";
  out << "</mouse_data>\n";
  return out;
}

// Fields may come in any order, since each is found by its tag. One that is absent leaves the
// member of e as it was, and an unknown token is passed over.
std::istream& read_mouse_data(std::istream& in, mouse_event& e) {
  // Taken before the first token is read, so that a stream holding something else is put back to
  // where it was, with e untouched.
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<mouse_data>") {
    detail::rewind(in, start);
    return in;
  }
  // Needs a name so that it lives until the function returns; an unnamed temporary would be gone
  // before the first field is read.
  const xml_utils::record_scope record = detail::event_record("mouse data <mouse_data>", &e);
  // The token is still the opening tag on the first pass, so the loop is entered without another
  // read. The field readers consume their own closing tags and never change it.
  while (in && token != "</mouse_data>") {
    if (!(in >> token)) break;
    if (token == "<mouse_x>") read_value(in, "mouse_x", e.x);
    else if (token == "<mouse_y>") read_value(in, "mouse_y", e.y);
    else if (token == "<mouse_width>") read_value(in, "mouse_width", e.width);
    else if (token == "<mouse_height>") read_value(in, "mouse_height", e.height);
    else if (token == "<mouse_button>") read_value(in, "mouse_button", e.button);
    else if (token == "<mouse_state>") read_value(in, "mouse_state", e.state);
    else if (token == "<mouse_item_id>") read_value(in, "mouse_item_id", e.item_id);
    else if (token == "<mouse_string_id>")
      e.string_id = string_utils::read_multiline_text(in, "</mouse_string_id>");
    else if (token == "<mouse_ctrl_down>") read_value(in, "mouse_ctrl_down", e.ctrl_down);
    else if (token == "<mouse_alt_down>") read_value(in, "mouse_alt_down", e.alt_down);
    else if (token == "<mouse_shift_down>") read_value(in, "mouse_shift_down", e.shift_down);
    else if (token == "<mouse_viewport>") {
      in >> e.viewport[0] >> e.viewport[1] >> e.viewport[2] >> e.viewport[3];
      detail::expect_closing_tag(in, "</mouse_viewport>", OXEL_ASSERT_STRINGISE(__FILE__), __LINE__);
    }
  }
  // The loop ends either at the closing tag or when the stream fails or runs out; this check tells
  // a complete record from a cut one.
  detail::check_closing_tag(xml_utils::token_met(in, token), "</mouse_data>", OXEL_ASSERT_STRINGISE(__FILE__),
                            __LINE__);
  return in;
}

}  // namespace oxel::oglui
