// The `<kms>` text form of the modifier keys an event carries.
#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/event_text_internal.h"

namespace oxel::oglui {

std::ostream& key_modifiers_state::write(std::ostream& out, const key_modifiers_state& state) {
  out << "<kms>\n"
      << "</cd> " << state.ctrl << "</ad> " << state.alt << "</sd> " << state.shift << "\n</kms>\n";
  return out;
}

std::istream& key_modifiers_state::read(std::istream& in, key_modifiers_state& state) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<kms>") {
    detail::rewind(in, start);
    return in;
  }
  const xml_utils::record_scope record = detail::event_record("key modifiers <kms>", &state);
  while (in && token != "</kms>") {
    if (!(in >> token)) break;
    if (token == "</cd>") in >> state.ctrl;
    else if (token == "</ad>") in >> state.alt;
    else if (token == "</sd>") in >> state.shift;
  }
  detail::check_closing_tag(xml_utils::token_met(in, token), "</kms>", OXEL_ASSERT_STRINGISE(__FILE__), __LINE__);
  return in;
}

}  // namespace oxel::oglui
