// The `<kms>` text form of the modifier keys an event carries.
#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/event_text_internal.h"
#include "oxel/log_stream.h"

namespace oxel::oglui {
namespace {

// A flag that does not read is reported and keeps its value; the stream goes
// on at what stood there, so that the other flags and the event around them
// are still read.
void read_flag(std::istream& in, const char* key, bool& flag) {
  bool read = false;
  if (in >> read) {
    flag = read;
    return;
  }
  if (in.bad() || in.eof()) return;
  in.clear();
  log_error.begin_message("oglui") << "key_modifiers_state::read : the flag after " << key
                                   << " cannot be read; it keeps its value" << log_end;
}

}  // namespace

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
    if (token == "</cd>") read_flag(in, "</cd>", state.ctrl);
    else if (token == "</ad>") read_flag(in, "</ad>", state.alt);
    else if (token == "</sd>") read_flag(in, "</sd>", state.shift);
  }
  detail::check_closing_tag(xml_utils::token_met(in, token), "</kms>", OXEL_ASSERT_STRINGISE(__FILE__), __LINE__);
  return in;
}

}  // namespace oxel::oglui
