/*
 * Writes a key event as a <key_event> text element and reads it back by tag, so that fields may
 * come in either order.
 */
#include "oxel/gl/ui/oglui/key_event.h"

#include <string>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/event_text_internal.h"

namespace oxel::oglui {

std::ostream& key_event::write(std::ostream& out, const key_event& e) {
  out << "<key_event>\n"
      << "<key>\n" << e.key << "\n</key>\n"
      << "<state>\n" << e.state << "\n</state>\n"
      << " </key_event>\n";
  return out;
}

std::istream& key_event::read(std::istream& in, key_event& e) {
  // Remembered before the first token is taken, so that another element found here can be handed
  // back unread.
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<key_event>") {
    detail::rewind(in, start);
    return in;
  }
  const xml_utils::record_scope record = detail::event_record("key event <key_event>", &e);
  // Unknown tokens are skipped, and a field that is absent keeps the value the event had. The loop
  // also ends when the input does, which the check below is given the stream to notice.
  while (in && token != "</key_event>") {
    if (!(in >> token)) break;
    if (token == "<key>") {
      in >> e.key;
      detail::expect_closing_tag(in, "</key>", OXEL_ASSERT_STRINGISE(__FILE__), __LINE__);
    } else if (token == "<state>") {
      in >> e.state;
      detail::expect_closing_tag(in, "</state>", OXEL_ASSERT_STRINGISE(__FILE__), __LINE__);
    }
  }
  detail::check_closing_tag(xml_utils::token_met(in, token), "</key_event>", OXEL_ASSERT_STRINGISE(__FILE__), __LINE__);
  return in;
}

}  // namespace oxel::oglui
