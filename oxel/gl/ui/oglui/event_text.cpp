// The `<oglui_event>` text form of an event.
#include <iomanip>
#include <sstream>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/event_text_internal.h"
#include "oxel/log_stream.h"
#include "oxel/string_utils.h"

namespace oxel::oglui {

namespace detail {

// A position of -1 is what tellg gives on a failed or unseekable stream. The flags are cleared
// before the seek because seekg does nothing while failbit is set, as it is after a probe that ran
// into the end of the stream.
void rewind(std::istream& in, std::istream::pos_type position) {
  if (position == std::istream::pos_type(-1)) return;
  in.clear();
  in.seekg(position);
}

}  // namespace detail

namespace {

// A macro rather than a function, so that the file and line passed on are those of the reader that
// expected the tag.
#define OXEL_EXPECT_CLOSE(in, tag) detail::expect_closing_tag(in, tag, OXEL_ASSERT_STRINGISE(__FILE__), __LINE__)

void write_text(std::ostream& out, const char* tag, const std::string& text) {
  out << "<" << tag << ">\n" << text << "\n</" << tag << ">\n";
}

// The space before the closing tag makes it a token of its own for the `>>` readers: id 7 becomes
// "<oglui_id>", a line break, then "7 </oglui_id>".
template <typename T>
void write_value(std::ostream& out, const char* tag, const T& value) {
  out << "<" << tag << ">\n" << value << " </" << tag << ">\n";
}
// A real with every digit it needs to read back as the same value.
void write_value(std::ostream& out, const char* tag, double value) {
  // Being a non-template, this overload wins for doubles. It passes the finished text to the
  // template, so the stream's own precision, six digits by default, does not cut the value.
  write_value(out, tag, string_utils::to_exact_string(value));
}

// Each number is followed by a space, so {3, 7} is written as "3 7 " before the closing tag and an
// empty list as no tokens at all.
void write_list(std::ostream& out, const char* tag, const std::vector<std::int32_t>& values) {
  out << "<" << tag << ">\n";
  for (const std::int32_t value : values) out << value << " ";
  out << " </" << tag << ">\n";
}

// A value that does not read is reported, the field keeps its value and the
// fields after it are read.
template <typename T>
void read_value(std::istream& in, const std::string& tag, T& value) {
  xml_utils::read_field(in, tag, OXEL_ASSERT_STRINGISE(__FILE__), __LINE__, value);
}

// The text may hold spaces and line breaks, so the closing tag marks its end instead of the next
// blank.
void read_text(std::istream& in, const std::string& tag, std::string& text) {
  text = string_utils::read_multiline_text(in, "</" + tag + ">");
}

// Replaces the old list instead of adding to it. The closing tag has to stand as a separate token,
// which write_list ensures; the end of the stream also ends the list.
void read_list(std::istream& in, const std::string& tag, std::vector<std::int32_t>& values) {
  values.clear();
  const std::string closing = "</" + tag + ">";
  std::string token;
  while (in >> token && token != closing) values.push_back(string_utils::from_string<std::int32_t>(token));
}

// Passes over a sub-event element that is nested too deeply, with everything inside it.
void skip_sub_event(std::istream& in) {
  log_error.begin_message("oglui") << "event::read : sub-events nested deeper than "
                                   << detail::max_event_nesting << " levels are skipped" << log_end;
  // Starts at 1 because the caller has already taken the opening tag. Undo and redo tags share the
  // one count: an inner redo element raises it to 2, its closing tag brings it back to 1, and the
  // skipped element's own closing tag ends the loop at 0.
  int open = 1;
  std::string token;
  while (open > 0 && in >> token) {
    if (token == "<oglui_undo_event>" || token == "<oglui_redo_event>") ++open;
    if (token == "</oglui_undo_event>" || token == "</oglui_redo_event>") --open;
  }
}

// Declared ahead because reading is mutually recursive: read_event calls read_field, which calls
// read_sub_event, which calls read_event again.
std::istream& read_event(std::istream& in, event& e, int depth);

void read_sub_event(std::istream& in, const std::string& tag, std::unique_ptr<event>& target,
                    int depth) {
  // The outermost event has depth 0 and each sub-event one more than its holder. An event at depth
  // 32 is therefore still read, but its own sub-events are skipped and their pointers stay null.
  if (depth >= detail::max_event_nesting) {
    skip_sub_event(in);
    // No closing tag is expected here, since skip_sub_event has already consumed it.
    return;
  }
  // Filled before it is attached. If no event element starts at this point, read_event rewinds and
  // the target receives a default event.
  auto sub = std::make_unique<event>();
  read_event(in, *sub, depth + 1);
  target = std::move(sub);
  OXEL_EXPECT_CLOSE(in, "</" + tag + ">");
}

// One tag of the element and its value; false for a token that is no tag of the event.
bool read_field(std::istream& in, const std::string& token, event& e, int depth) {
  // The shortest tag is three characters, such as "<x>". For "<oglui_id>", ten characters long,
  // the substring takes eight from index 1 and gives "oglui_id".
  if (token.size() < 3 || token.front() != '<' || token.back() != '>') return false;
  const std::string tag = token.substr(1, token.size() - 2);
  // Tags are matched by name, so their order in the text is free and a repeated tag overwrites the
  // earlier value. A closing tag keeps its slash here, matches nothing and ends in the false
  // branch.
  if (tag == "oglui_type") read_value(in, tag, e.type);
  else if (tag == "oglui_id") read_value(in, tag, e.id);
  else if (tag == "oglui_string_id") read_text(in, tag, e.string_id);
  else if (tag == "caller_id") read_value(in, tag, e.caller_id);
  else if (tag == "caller_string_id") read_text(in, tag, e.caller_string_id);
  else if (tag == "oglui_value_type") read_value(in, tag, e.value_type);
  else if (tag == "oglui_d_value") read_value(in, tag, e.d_value);
  else if (tag == "oglui_i_value") read_value(in, tag, e.i_value);
  else if (tag == "oglui_b_value") read_value(in, tag, e.b_value);
  else if (tag == "oglui_s_value") read_text(in, tag, e.s_value);
  else if (tag == "oglui_l_value") read_list(in, tag, e.l_value);
  else if (tag == "oglui_l_value_ids") read_list(in, tag, e.l_value_ids);
  else if (tag == "oglui_external_trigger") read_value(in, tag, e.external_trigger);
  else if (tag == "oglui_cue_trigger") read_value(in, tag, e.cue_trigger);
  else if (tag == "oglui_remote_event") read_value(in, tag, e.remote_event);
  else if (tag == "oglui_need_remote_update") read_value(in, tag, e.need_remote_update);
  else if (tag == "oglui_a_data") read_value(in, tag, e.a_data);
  else if (tag == "oglui_b_data") read_value(in, tag, e.b_data);
  else if (tag == "oglui_c_data") read_value(in, tag, e.c_data);
  else if (tag == "oglui_d_data") read_value(in, tag, e.d_data);
  else if (tag == "oglui_s_data") read_text(in, tag, e.s_data);
  else if (tag == "oglui_event_type") read_value(in, tag, e.event_type);
  else if (tag == "oglui_event_name") read_text(in, tag, e.event_name);
  else if (tag == "oglui_mouse_state") read_value(in, tag, e.mouse_state);
  else if (tag == "key_modifiers_state") {
    // The record has tags of its own inside this wrapper, so the wrapper's closing tag is left to
    // be read separately.
    key_modifiers_state::read(in, e.key_modifiers_state);
    OXEL_EXPECT_CLOSE(in, "</key_modifiers_state>");
  } else if (tag == "oglui_network_event") read_value(in, tag, e.network_event);
  else if (tag == "oglui_undo_event") read_sub_event(in, tag, e.undo_event, depth);
  else if (tag == "oglui_redo_event") read_sub_event(in, tag, e.redo_event, depth);
  else return false;
  return true;
}

std::istream& read_event(std::istream& in, event& e, int depth) {
  // Taken before the first extraction, which would otherwise consume a token belonging to whatever
  // record follows.
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<oglui_event>") {
    detail::rewind(in, start);
    return in;
  }
  // Reset only once the opening tag is confirmed, so a failed probe leaves the event alone. Fields
  // absent from the text then hold their defaults rather than values from an earlier read.
  e = event();
  // A sub-event is named within the event that holds it.
  const xml_utils::record_scope record(
      xml_utils::record_scope::part,
      [&e, depth] {
        // The event is captured by reference, so the name carries the id as it stands when the
        // name is asked for; the default of -1 is left out.
        std::string name = depth == 0 ? "toolkit event <oglui_event>" : "its sub-event <oglui_event>";
        if (e.id >= 0) name += " (id " + std::to_string(e.id) + ")";
        return name;
      },
      &e, "oglui");
  // `token` still holds the opening tag, so the loop is always entered. Sub-event readers consume
  // their own closing tags, so the "</oglui_event>" that ends the loop belongs to this event and
  // not to a nested one.
  while (in && token != "</oglui_event>") {
    if (!(in >> token)) break;
    // The result is ignored on purpose: an unknown tag, its value and its closing tag are passed
    // over token by token, and the known fields after them are still read.
    read_field(in, token, e, depth);
  }
  // Also reached when the stream ends early, so a truncated element goes through the same check as
  // a complete one.
  detail::check_closing_tag(xml_utils::token_met(in, token), "</oglui_event>", OXEL_ASSERT_STRINGISE(__FILE__),
                            __LINE__);
  return in;
}

}  // namespace

// The tag names must match those compared in read_field, because a name the reader does not know
// is dropped without a message.
std::ostream& event::write(std::ostream& out, const event& e) {
  out << "<oglui_event>\n";
  write_value(out, "oglui_type", e.type);
  write_value(out, "oglui_id", e.id);
  write_text(out, "oglui_string_id", e.string_id);
  write_value(out, "caller_id", e.caller_id);
  write_text(out, "caller_string_id", e.caller_string_id);
  write_value(out, "oglui_value_type", e.value_type);
  write_value(out, "oglui_d_value", e.d_value);
  write_value(out, "oglui_i_value", e.i_value);
  write_value(out, "oglui_b_value", e.b_value);
  write_text(out, "oglui_s_value", e.s_value);
  write_list(out, "oglui_l_value", e.l_value);
  write_list(out, "oglui_l_value_ids", e.l_value_ids);
  write_value(out, "oglui_external_trigger", e.external_trigger);
  write_value(out, "oglui_cue_trigger", e.cue_trigger);
  write_value(out, "oglui_remote_event", e.remote_event);
  write_value(out, "oglui_need_remote_update", e.need_remote_update);
  write_value(out, "oglui_a_data", e.a_data);
  write_value(out, "oglui_b_data", e.b_data);
  write_value(out, "oglui_c_data", e.c_data);
  write_value(out, "oglui_d_data", e.d_data);
  write_text(out, "oglui_s_data", e.s_data);
  write_value(out, "oglui_event_type", e.event_type);
  write_text(out, "oglui_event_name", e.event_name);
  write_value(out, "oglui_mouse_state", e.mouse_state);
  out << "<key_modifiers_state>\n";
  key_modifiers_state::write(out, e.key_modifiers_state);
  // The leading space keeps the closing tag a separate token whatever the record ends with.
  out << " </key_modifiers_state>\n";
  write_value(out, "oglui_network_event", e.network_event);
  // An event with just one of the two loses it in the text. The recursive calls write the
  // sub-events' own pairs by the same rule.
  if (e.undo_event && e.redo_event) {
    out << "<oglui_undo_event>\n";
    write(out, *e.undo_event);
    out << "\n</oglui_undo_event>\n";
    out << "<oglui_redo_event>\n";
    write(out, *e.redo_event);
    out << "\n</oglui_redo_event>\n";
  }
  out << "</oglui_event>\n";
  // The records written after an event in the same stream (a cue's times)
  // keep the six digits they always had after it.
  out << std::setprecision(6);
  return out;
}

std::istream& event::read(std::istream& in, event& e) { return read_event(in, e, 0); }

}  // namespace oxel::oglui
