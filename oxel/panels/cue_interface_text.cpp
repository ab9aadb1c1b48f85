// The tagged text forms of the cue system: <cue_interface>, the cue list's
// <cue_container> and one event's <cue_event_info>.
#include <string>

#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_stream.h"
#include "oxel/text_section.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/xml_utils.h"

namespace oxel {

namespace {

constexpr const char* log_channel = "cue";

#define OXEL_CUE_CLOSES(token, tag) \
  xml_utils::check_closing_tag(xml_utils::token_met(in, token), tag, __FILE__, __LINE__)
#define OXEL_CUE_FIELD(in, tag, ...) xml_utils::read_field(in, tag, __FILE__, __LINE__, __VA_ARGS__)

std::string next_token(std::istream& in) {
  std::string token;
  in >> token;
  return token;
}

// Reads a name written on a line of its own after its opening tag; leaves the
// closing tag as the current token.
void read_name(std::istream& in, const std::string& tag, std::string& name, std::string& token) {
  xml_utils::read_line_value(in, tag, name);
  token = xml_utils::get_close_tag(tag);
}

void warn_count(const char* list, std::size_t written, std::size_t read) {
  log_warning.begin_message(log_channel) << "cue_interface : the " << list << " announces " << written
                                         << " entries and holds " << read << "; the entries held are kept"
                                         << log_end;
}

// One <cue_event_list_iter>: a whole record, or the older form's fields of
// its event. Appends what it read; leaves the closing tag as `token`.
void read_event_iteration(std::istream& in, std::vector<cue_event_info>& events, std::string& token) {
  oglui::event older(oglui::type_button, -1, false);
  bool full_record = false;
  while (in.good() && token != "</cue_event_list_iter>") {
    token = next_token(in);
    if (token == "<cue_event_info_item>") {
      cue_event_info record;
      record.read(in);
      token = next_token(in);
      events.push_back(std::move(record));
      OXEL_CUE_CLOSES(token, "</cue_event_info_item>");
      full_record = true;
    } else if (token == "<cue_event_list_id>") {
      OXEL_CUE_FIELD(in, "cue_event_list_id", older.id);
    } else if (token == "<cue_event_list_type>") {
      OXEL_CUE_FIELD(in, "cue_event_list_type", older.type);
    } else if (token == "<cue_event_list_value_type>") {
      OXEL_CUE_FIELD(in, "cue_event_list_value_type", older.value_type);
    } else if (token == "<cue_event_list_b_value>") {
      OXEL_CUE_FIELD(in, "cue_event_list_b_value", older.b_value);
    } else if (token == "<cue_event_list_d_value>") {
      OXEL_CUE_FIELD(in, "cue_event_list_d_value", older.d_value);
    } else if (token == "<cue_event_list_data>") {
      oglui::event::read(in, older);
      xml_utils::expect_closing_tag(in, "</cue_event_list_data>", __FILE__, __LINE__);
    } else if (token == "</cue_event_list_iter>") {
      if (!full_record) {
        cue_event_info record;
        record.event = older;
        events.push_back(std::move(record));
      }
    } else if (token == "</cue_event_list>" || token == "</cue_list_iter>") {
      // The list or the cue closes inside the event: the event is cut short.
      break;
    }
  }
  OXEL_CUE_CLOSES(token, "</cue_event_list_iter>");
}

// The <cue_event_list> after its size; leaves "</cue_event_list>" (or the
// token at which the list had to end) as `token`.
void read_event_list(std::istream& in, cue& c, std::size_t announced, std::string& token) {
  token = next_token(in);
  OXEL_CUE_CLOSES(token, "<cue_event_list>");
  const std::size_t before = c.event_list.size();
  token = next_token(in);
  while (in.good() && token != "</cue_event_list>" && token != "</cue_list_iter>" && token != "</cue_list>") {
    if (token == "<cue_event_list_iter>") {
      read_event_iteration(in, c.event_list, token);
      if (token == "</cue_event_list>" || token == "</cue_list_iter>") break;
    }
    token = next_token(in);
  }
  OXEL_CUE_CLOSES(token, "</cue_event_list>");
  const std::size_t read = c.event_list.size() - before;
  if (in.good() && read != announced) warn_count("event list of a cue", announced, read);
}

// One cue from after its <cue_list_iter>; true when it ended at its closing
// tag (or at the list's, which cut it short) rather than with the stream.
bool read_cue(std::istream& in, cue& c, std::string& token) {
  while (in.good() && token != "</cue_list_iter>") {
    token = next_token(in);
    if (token == "<cue_name>") {
      read_name(in, "cue_name", c.name, token);
    } else if (token == "<cue_id>") {
      OXEL_CUE_FIELD(in, "cue_id", c.id);
    } else if (token == "<cue_selected_event>") {
      OXEL_CUE_FIELD(in, "cue_selected_event", c.selected_event);
    } else if (token == "<cue_event_random_mode>") {
      OXEL_CUE_FIELD(in, "cue_event_random_mode", c.random_mode);
    } else if (token == "<cue_creation_time>") {
      OXEL_CUE_FIELD(in, "cue_creation_time", c.creation_time);
    } else if (token == "<cue_event_list_size>") {
      std::int64_t announced = 0;
      OXEL_CUE_FIELD(in, "cue_event_list_size", announced);
      read_event_list(in, c, announced < 0 ? 0 : static_cast<std::size_t>(announced), token);
      if (token == "</cue_list>") break;
    } else if (token == "</cue_list>") {
      break;
    }
  }
  if (token == "</cue_list>") xml_utils::record_closes(token, "</cue_list_iter>");
  return token == "</cue_list_iter>" || token == "</cue_list>";
}

// One cue from after its <cue_list_iter>, read from a view that ends where
// the cue does: at its closing tag, or, without one, at the next cue or the
// end of the list, where a cue damaged inside still ends. True when the cue
// ended at its closing tag or at the end of the view; the stream is then
// left after the cue, with `token` its closing tag.
bool read_bounded_cue(std::istream& in, cue& c, std::string& token) {
  // Each cue is a record of its own, its events parts of it: a closing tag
  // out of place is one warning naming the cue, and reading goes on.
  const xml_utils::record_scope record([&c] { return "cue <cue_list_iter> \"" + c.name + "\""; }, log_channel);
  static const text_section::end_rule rule =
      text_section::record_rule("cue_list_iter", "<cue_list>", {"</cue_container>"});
  const std::istream::pos_type body = in.tellg();
  const text_section::stream_span extent = text_section::find_end(in, rule);
  in.clear();
  if (body == std::istream::pos_type(-1) || extent.end == std::istream::pos_type(-1)) {
    // The text ends inside the cue: it is read as far as it goes.
    if (body != std::istream::pos_type(-1)) in.seekg(body);
    return read_cue(in, c, token);
  }
  in.seekg(body);
  bool ended = false;
  {
    text_section::bounded_stream item(in, extent);
    ended = read_cue(item, c, token) || item.eof();
    if (item.fail() && !item.eof()) {
      // A value that does not read fails the list where it stands, as it did.
      item.clear();
      const std::istream::pos_type stopped = item.tellg();
      in.seekg(stopped);
      in.setstate(std::ios::failbit);
      return false;
    }
  }
  // Without its closing tag the cue ends where the next one (or the list's end) starts.
  if (!extent.closed) xml_utils::record_closes({}, "</cue_list_iter>");
  token = "</cue_list_iter>";
  in.clear();
  in.seekg(extent.end);
  return ended;
}

}  // namespace

void cue_event_info::write(std::ostream& out) const {
  out << "<cue_event_info>\n"
      << "<name>\n" << xml_utils::escape_text(name) << "\n</name>\n"
      << "<oglui_event>\n";
  oglui::event::write(out, event);
  out << "\n</oglui_event>\n"
      << "<execution_time>\n";
  timing::time::write(out, execution_time);
  out << "\n</execution_time>\n"
      << "<execution_delay>\n";
  timing::time::write(out, execution_delay);
  out << "\n</execution_delay>\n"
      << "<start_time>\n" << start_time << "\n</start_time>\n"
      << "<current_time>\n" << current_time << "\n</current_time>\n"
      << "<ease_in>\n" << ease_in << "\n</ease_in>\n"
      << "<ease_out>\n" << ease_out << "\n</ease_out>\n"
      << "</cue_event_info>\n";
}

void cue_event_info::read(std::istream& in) {
  std::string token = next_token(in);
  if (token != "<cue_event_info>") return;
  const xml_utils::record_scope record(
      xml_utils::record_scope::part, [this] { return "cue event <cue_event_info> \"" + name + "\""; }, this,
      log_channel);
  while (in.good() && token != "</cue_event_info>") {
    token = next_token(in);
    if (token == "<name>") {
      read_name(in, "name", name, token);
    } else if (token == "<oglui_event>") {
      oglui::event::read(in, event);
      xml_utils::expect_closing_tag(in, "</oglui_event>", __FILE__, __LINE__);
    } else if (token == "<execution_time>" || token == "<execution_delay>") {
      timing::time::read(in, token == "<execution_time>" ? execution_time : execution_delay);
      xml_utils::expect_closing_tag(in, xml_utils::get_close_tag(token.substr(1, token.size() - 2)), __FILE__,
                                    __LINE__);
    } else if (token == "<start_time>") {
      OXEL_CUE_FIELD(in, "start_time", start_time);
    } else if (token == "<current_time>") {
      OXEL_CUE_FIELD(in, "current_time", current_time);
    } else if (token == "<ease_in>") {
      OXEL_CUE_FIELD(in, "ease_in", ease_in);
    } else if (token == "<ease_out>") {
      OXEL_CUE_FIELD(in, "ease_out", ease_out);
    }
  }
  OXEL_CUE_CLOSES(token, "</cue_event_info>");
}

void cue_interface::write_cues(std::ostream& out, const std::vector<cue>& cues) {
  out << "<cue_container>\n"
      << "<cue_list_size>\n" << cues.size() << "\n</cue_list_size>\n"
      << "<cue_list>\n";
  for (const cue& c : cues) {
    out << "<cue_list_iter>\n"
        << "<cue_name>\n" << xml_utils::escape_text(c.name) << "\n</cue_name>\n"
        << "<cue_id> " << c.id << " </cue_id> "
        << "<cue_selected_event> " << c.selected_event << " </cue_selected_event> "
        << "<cue_event_random_mode> " << (c.random_mode ? 1 : 0) << " </cue_event_random_mode> "
        << "<cue_creation_time> " << c.creation_time << " </cue_creation_time> "
        << "\n<cue_event_list_size> " << c.event_list.size() << " </cue_event_list_size>\n"
        << "<cue_event_list>\n";
    for (const cue_event_info& e : c.event_list) {
      out << "<cue_event_list_iter>\n<cue_event_info_item>\n";
      e.write(out);
      out << "\n</cue_event_info_item>\n</cue_event_list_iter>\n";
    }
    out << "</cue_event_list>\n</cue_list_iter>\n";
  }
  out << "</cue_list>\n</cue_container>\n";
}

void cue_interface::read_cues(std::istream& in, std::vector<cue>& cues) {
  std::string token = next_token(in);
  if (token != "<cue_container>") return;
  const xml_utils::record_scope record([] { return std::string("cue list <cue_container>"); }, log_channel);
  while (in.good() && token != "</cue_container>") {
    token = next_token(in);
    if (token != "<cue_list_size>") continue;
    std::int64_t announced = 0;
    OXEL_CUE_FIELD(in, "cue_list_size", announced);
    cues.clear();
    token = next_token(in);
    if (token != "<cue_list>") {
      OXEL_CUE_CLOSES(token, "</cue_list>");
      continue;
    }
    token = next_token(in);
    while (in.good() && token != "</cue_list>" && token != "</cue_container>") {
      if (token == "<cue_list_iter>") {
        cue c;
        if (read_bounded_cue(in, c, token)) cues.push_back(std::move(c));
        if (token == "</cue_list>") break;
      }
      token = next_token(in);
    }
    OXEL_CUE_CLOSES(token, "</cue_list>");
    if (in.good() && static_cast<std::int64_t>(cues.size()) != announced)
      warn_count("cue list", static_cast<std::size_t>(announced < 0 ? 0 : announced), cues.size());
  }
  OXEL_CUE_CLOSES(token, "</cue_container>");
}

void cue_interface::write(std::ostream& out) const {
  out << "<cue_interface>\n"
      << "<cue_interface_container>\n";
  write_cues(out, cues);
  out << "\n</cue_interface_container>\n"
      << "<cue_interface_cuelist>\n";
  playlists.write_xml(out);
  out << "\n</cue_interface_cuelist>\n"
      << "<widget_view_mode>\n" << view_mode << "\n</widget_view_mode>\n"
      << "<last_full_widget_width>\n" << last_full_widget_width << "\n</last_full_widget_width>\n";
  if (const oglui::widget* w = get_editor_widget())
    out << "<cue_interface_size>\n" << w->get_width() << " " << w->get_height() << "\n</cue_interface_size>\n";
  out << "</cue_interface>";
}

void cue_interface::read(std::istream& in) {
  // A closing tag out of place is one warning naming the record it is met
  // in: a cue, the cue list or the interface's own fields.
  const xml_utils::record_scope record([] { return std::string("cue interface <cue_interface>"); }, log_channel);
  std::string token;
  while (in.good() && token != "</cue_interface>") {
    token = next_token(in);
    if (token == "<cue_interface_container>") {
      read_cues(in, cues.edit());
      token = next_token(in);
      OXEL_CUE_CLOSES(token, "</cue_interface_container>");
    } else if (token == "<cue_interface_cuelist>") {
      playlists.read_xml(in);
      token = next_token(in);
      OXEL_CUE_CLOSES(token, "</cue_interface_cuelist>");
    } else if (token == "<widget_view_mode>") {
      OXEL_CUE_FIELD(in, "widget_view_mode", view_mode);
    } else if (token == "<last_full_widget_width>") {
      OXEL_CUE_FIELD(in, "last_full_widget_width", last_full_widget_width);
    } else if (token == "<cue_interface_size>") {
      int width = 0;
      int height = 0;
      if (OXEL_CUE_FIELD(in, "cue_interface_size", width, height)) {
        if (oglui::widget* w = get_editor_widget()) {
          w->set_size(width, height);
          layout_ui();
        }
      }
    }
  }
  OXEL_CUE_CLOSES(token, "</cue_interface>");
  // Running copies, the recorder and a selection of cues that are gone belong to no cue now.
  if (find_cue(selected_cue_id) == nullptr) selected_cue_id = -1;
  update_system_playlists();
  apply_view_mode();
  notify_dirty();
}

#undef OXEL_CUE_CLOSES
#undef OXEL_CUE_FIELD

}  // namespace oxel
