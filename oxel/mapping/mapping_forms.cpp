// The tagged text forms of the mapping records, read token by token.
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "oxel/graph/auto_parameter_registry.h"
#include "oxel/mapping/mapping_defs.h"
#include "oxel/string_utils.h"
#include "oxel/xml_stream.h"
#include "oxel/xml_utils.h"

namespace oxel::mapping {

namespace {

// Writes mapping records as nested tagged text and reads them back, accepting older layouts as
// well. A preset holds mappings, and a mapping holds its local and its external event. The readers
// mirror the writers: open_record checks the opening tag, a loop picks a field reader for each
// token until the closing tag, and close_record ends the record. Tokens a loop does not know are
// skipped, so fields may come in another order. Reading splits on whitespace, so tags and values
// must stay separated by it.
template <typename T>
void element(std::ostream& out, const char* tag, const T& value) {
  out << "\n<" << tag << ">\n" << value << "\n</" << tag << ">\n";
}

// A name, escaped so that it stays on its line (read back by read_name).
void name_element(std::ostream& out, const std::string& name) {
  out << "\n<name>\n" << xml_utils::escape_text(name) << "\n</name>\n";
}

std::string closing(const std::string& tag) { return "</" + tag + ">"; }

// The token after a field's value must be its closing tag: by the tagged
// text's one rule, a fault is a warning naming the record being read, and
// reading goes on with the next token.
void expect_closing(std::istream& in, const char* tag) { xml_utils::expect_record_close(in, closing(tag)); }

// The records: a preset and each of its mappings are read as records of
// their own, a mapping's two events as parts of it.
xml_utils::record_scope preset_record(const mapping_preset& preset) {
  // The lambda holds a reference and looks up the name when it is called, so a message produced
  // after the name field was read shows the new name. The preset has to outlive the scope.
  return xml_utils::record_scope([&preset] { return "mapping preset \"" + preset.name + "\""; }, "mapping");
}
xml_utils::record_scope mapping_record(const mapping_data& mapping) {
  return xml_utils::record_scope([&mapping] { return "mapping (id " + std::to_string(mapping.id) + ")"; }, "mapping");
}
xml_utils::record_scope event_part(const char* what, const void* event) {
  return xml_utils::record_scope(xml_utils::record_scope::part, [what] { return std::string(what); }, event,
                                 "mapping");
}

// Relies on the caller's loop having taken the opening tag: the value is the next token and the
// closing tag the one after it.
template <typename T>
void read_number(std::istream& in, const char* tag, T& out) {
  in >> out;
  expect_closing(in, tag);
}

// Goes through an int because the writer stores 1 or 0; another non-zero number also reads as
// true.
void read_bool(std::istream& in, const char* tag, bool& out) {
  int value = 0;
  in >> value;
  out = value != 0;
  expect_closing(in, tag);
}

// A text value on a line of its own; a first non-empty line equal to the
// closing tag means an empty value.
void read_text(std::istream& in, const char* tag, std::string& out) {
  std::string line;
  // The caller took the opening tag with >>, which stops before the end of the line, so the first
  // getline returns the empty rest of it. The loop passes over that and over further empty lines.
  while (std::getline(in, line) && line.empty()) {
  }
  // An empty value is written as an empty line and then the closing tag, which is therefore the
  // first non-empty line. The tag is used up here; expecting it once more would swallow the token
  // of the next field.
  if (line == closing(tag)) {
    out.clear();
    return;
  }
  // The whole line is kept, so spaces inside a string id and at its end survive, where >> would
  // cut the text at the first space.
  out = line;
  expect_closing(in, tag);
}

void read_name(std::istream& in, std::string& out) {
  read_text(in, "name", out);
  out = xml_utils::unescape_text(out);
}

// Step 1 of every reader: the opening tag, or the stream back where it was.
bool open_record(std::istream& in, const char* tag) {
  const std::istream::pos_type at = in.tellg();
  std::string token;
  if (in >> token && token == "<" + std::string(tag) + ">") return true;
  // A failed read leaves the fail bit set, and seekg does nothing while it is set, so the state is
  // cleared before going back. This needs a stream that can seek.
  in.clear();
  in.seekg(at);
  return false;
}

// Called after a reader's loop, which ends either at the closing tag or when the input runs out,
// so the end of the record is checked in both cases.
void close_record(std::istream& in, const std::string& token, const char* tag) {
  xml_utils::record_closes(xml_utils::token_met(in, token), closing(tag));
}

// The parameter list: each "<auto_parameter>" child holds a parameter's own
// form, made again by the type name inside it.
void read_parameter_list(std::istream& in, external_event_data& event) {
  const xml_stream_ptr list = xml_stream::make_shared_from_stream(in, true);
  if (!list) return;
  // An entry without a type name, without a form, or with a type the registry makes nothing for is
  // left out, and the remaining entries are still read.
  for (const xml_stream_ptr& entry : list->find_children("auto_parameter")) {
    std::string type;
    if (!entry->get_string_value("type", type)) continue;
    const xml_stream_ptr form = entry->get_first_child();
    if (!form) continue;
    std::unique_ptr<auto_parameter> parameter = get_auto_parameter_registry().create(type);
    if (!parameter) continue;
    // A parameter reads itself from a text stream, so its parsed element is turned back into text
    // first.
    std::istringstream text(form->to_string());
    parameter->read(text);
    event.add_parameter(std::shared_ptr<auto_parameter>(std::move(parameter)));
  }
}

// The oldest form: "UNI=2 CHAN=14" on one line.
void read_tag_line(std::istream& in, external_event_data& event) {
  std::string text;
  read_text(in, "tag", text);
  for (const char* key : {"UNI", "CMD", "CHAN", "KEY", "FREQ"}) {
    const std::string marker = std::string(key) + "=";
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) continue;
    // For "UNI=2 CHAN=14", UNI starts its value at index 4 and ends at the space at 5, giving "2".
    // CHAN starts at 11 and finds no further space, so it takes the rest, "14". Keys that do not
    // occur get no entry.
    const std::size_t from = at + marker.size();
    const std::size_t end = text.find(' ', from);
    event.tags[key] = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
  }
}

// The older form: "<tags>" of "<tag_data>" entries with a "<t>" key and a "<v>" value.
void read_tag_list(std::istream& in, external_event_data& event) {
  std::string token;
  while (in >> token && token != "</tags>") {
    if (token != "<tag_data>") continue;
    std::string key, value;
    while (in >> token && token != "</tag_data>") {
      if (token == "<t>") read_text(in, "t", key);
      else if (token == "<v>") read_text(in, "v", value);
    }
    // Filed once the entry has closed, so key and value may come in either order. A key that
    // occurs twice keeps its last value.
    event.tags[key] = value;
  }
}

// The fields of a mapping up to its closing tag (the current form's and the
// older inline form's).
void read_mapping_fields(std::istream& in, mapping_data& mapping) {
  // Starts behind the opening tag, which either open_record or the preset's own loop has already
  // taken; that is what lets both layouts share this code.
  const xml_utils::record_scope record = mapping_record(mapping);
  std::string token;
  while (in >> token && token != "</mapping_data>") {
    if (token == "<id>") read_number(in, "id", mapping.id);
    else if (token == "<external_device_type>") read_text(in, "external_device_type", mapping.external_device_type);
    else if (token == "<local_event>") {
      read_local_event_data(in, mapping.local_event);
      expect_closing(in, "local_event");
    } else if (token == "<external_event>") {
      read_external_event_data(in, mapping.external_event);
      expect_closing(in, "external_event");
    } else if (token == "<dynamic>") {
      read_bool(in, "dynamic", mapping.dynamic);
      // The active state is not stored in the text. A dynamic mapping is inactive after loading
      // until set_dynamic_mappings_active switches it on.
      if (mapping.dynamic) mapping.active = false;
    }
  }
  close_record(in, token, "mapping_data");
}

}  // namespace

std::ostream& write_local_event_data(std::ostream& out, const local_event_data& event) {
  out << "<local_event_data>\n";
  name_element(out, event.name);
  element(out, "id", event.id);
  element(out, "string_id", event.string_id);
  element(out, "item_type", event.item_type);
  element(out, "event_type", event.event_type);
  element(out, "value", event.value);
  element(out, "min_value", event.min_value);
  element(out, "max_value", event.max_value);
  element(out, "rescale_min", event.rescale_min);
  element(out, "rescale_max", event.rescale_max);
  element(out, "list_caller_id", event.list_caller_id);
  // Spaces after the opening tag and after each number keep them separate tokens for the reader:
  // the values 3 and 5 are written as "3 5 ", and the closing tag stands alone behind them.
  out << "\n<l_values> ";
  for (const std::int32_t v : event.l_values) out << v << ' ';
  out << "</l_values>\n";
  out << "</local_event_data>\n";
  return out;
}

std::ostream& write_external_event_data(std::ostream& out, const external_event_data& event) {
  out << "<external_event_data>\n";
  out << "\n<parameters>\n";
  out << "\n<parameter_list>\n";
  for (const auto& [key, parameter] : event.parameters) {
    if (!parameter) continue;
    out << "\n<auto_parameter>\n";
    // Only the parameter's own form is written, not its map key; on reading, add_parameter files
    // it again.
    parameter->write(out);
    out << "\n</auto_parameter>\n";
  }
  out << "\n</parameter_list>\n";
  out << "\n</parameters>\n";
  element(out, "value", event.value);
  element(out, "min_value", event.min_value);
  element(out, "max_value", event.max_value);
  element(out, "rescale_min", event.rescale_min);
  element(out, "rescale_max", event.rescale_max);
  element(out, "mapping_mode", event.mapping_mode);
  out << "</external_event_data>\n";
  return out;
}

std::ostream& write_mapping_data(std::ostream& out, const mapping_data& mapping) {
  out << "\n<mapping_data>\n";
  element(out, "id", mapping.id);
  element(out, "external_device_type", mapping.external_device_type);
  out << "\n<local_event>\n";
  write_local_event_data(out, mapping.local_event);
  out << "\n</local_event>\n";
  out << "\n<external_event>\n";
  write_external_event_data(out, mapping.external_event);
  out << "\n</external_event>\n";
  element(out, "dynamic", mapping.dynamic ? 1 : 0);
  out << "\n</mapping_data>\n";
  return out;
}

std::ostream& write_mapping_preset(std::ostream& out, const mapping_preset& preset) {
  out << "<mapping_preset>\n";
  name_element(out, preset.name);
  element(out, "id", preset.id);
  element(out, "next_generate_mapping_data_id", preset.next_generate_mapping_data_id);
  // The key of each list is not written. The reader files a mapping under its own
  // external_device_type, the same key add_mapping uses, so the two have to agree in memory.
  for (const auto& [type, list] : preset.mappings)
    for (const mapping_data& m : list) {
      out << "\n<mapping_data_iter>\n";
      write_mapping_data(out, m);
      out << "\n</mapping_data_iter>\n";
    }
  out << "</mapping_preset>\n";
  return out;
}

std::istream& read_local_event_data(std::istream& in, local_event_data& event) {
  // Without the opening tag the event keeps its values, and the stream is back at its earlier
  // position for the caller.
  if (!open_record(in, "local_event_data")) return in;
  const xml_utils::record_scope record = event_part("local event <local_event_data>", &event);
  std::string token;
  while (in >> token && token != "</local_event_data>") {
    if (token == "<name>") read_name(in, event.name);
    else if (token == "<id>") read_number(in, "id", event.id);
    else if (token == "<string_id>") read_text(in, "string_id", event.string_id);
    else if (token == "<item_type>") read_number(in, "item_type", event.item_type);
    else if (token == "<event_type>") read_number(in, "event_type", event.event_type);
    else if (token == "<value>") read_number(in, "value", event.value);
    else if (token == "<min_value>") read_number(in, "min_value", event.min_value);
    else if (token == "<max_value>") read_number(in, "max_value", event.max_value);
    else if (token == "<rescale_min>") read_number(in, "rescale_min", event.rescale_min);
    else if (token == "<rescale_max>") read_number(in, "rescale_max", event.rescale_max);
    else if (token == "<list_caller_id>") read_number(in, "list_caller_id", event.list_caller_id);
    else if (token == "<l_values>") {
      while (in >> token && token != "</l_values>") event.l_values.push_back(string_utils::from_string<std::int32_t>(token));
    }
  }
  close_record(in, token, "local_event_data");
  return in;
}

std::istream& read_external_event_data(std::istream& in, external_event_data& event) {
  if (!open_record(in, "external_event_data")) return in;
  const xml_utils::record_scope record = event_part("external event <external_event_data>", &event);
  // Cleared only after the opening tag has matched, so a text of another kind leaves the old
  // parameters in place. The numeric fields are not reset: one that is absent from the text keeps
  // what the event held before.
  event.parameters.clear();
  std::string token;
  while (in >> token && token != "</external_event_data>") {
    if (token == "<parameters>") read_parameter_list(in, event);
    else if (token == "<tag>") read_tag_line(in, event);
    else if (token == "<tags>") read_tag_list(in, event);
    else if (token == "<value>") read_number(in, "value", event.value);
    else if (token == "<min_value>") read_number(in, "min_value", event.min_value);
    else if (token == "<max_value>") read_number(in, "max_value", event.max_value);
    else if (token == "<rescale_min>") read_number(in, "rescale_min", event.rescale_min);
    else if (token == "<rescale_max>") read_number(in, "rescale_max", event.rescale_max);
    else if (token == "<mapping_mode>") read_number(in, "mapping_mode", event.mapping_mode);
  }
  close_record(in, token, "external_event_data");
  return in;
}

std::istream& read_mapping_data(std::istream& in, mapping_data& mapping) {
  if (!open_record(in, "mapping_data")) return in;
  read_mapping_fields(in, mapping);
  return in;
}

std::istream& read_mapping_preset(std::istream& in, mapping_preset& preset) {
  if (!open_record(in, "mapping_preset")) return in;
  const xml_utils::record_scope record = preset_record(preset);
  // Earlier mappings are replaced, not merged, but only once the opening tag has been found.
  preset.mappings.clear();
  std::string token;
  while (in >> token && token != "</mapping_preset>") {
    if (token == "<name>") read_name(in, preset.name);
    else if (token == "<id>") read_number(in, "id", preset.id);
    else if (token == "<next_generate_mapping_data_id>")
      read_number(in, "next_generate_mapping_data_id", preset.next_generate_mapping_data_id);
    else if (token == "<mapping_data_iter>") {
      // A fresh mapping for each record, so a field absent from the text keeps its default instead
      // of the value of the mapping before it.
      mapping_data m;
      read_mapping_data(in, m);
      expect_closing(in, "mapping_data_iter");
      // The device type is read as the key, which operator[] copies, before the mapping is moved:
      // std::move is only a cast, and the move itself happens inside push_back.
      preset.mappings[m.external_device_type].push_back(std::move(m));
    } else if (token == "<mapping_data>") {
      // Older files: the mapping's fields directly in the preset.
      mapping_data m;
      read_mapping_fields(in, m);
      preset.mappings[m.external_device_type].push_back(std::move(m));
    }
  }
  close_record(in, token, "mapping_preset");
  return in;
}

// Adds to the end of the string and keeps what it already holds, like the two overloads below.
void write_local_event_data(std::string& out, const local_event_data& event) {
  std::ostringstream text;
  write_local_event_data(text, event);
  out += text.str();
}

void write_external_event_data(std::string& out, const external_event_data& event) {
  std::ostringstream text;
  write_external_event_data(text, event);
  out += text.str();
}

// write_object_mappings and duplicate_object_mappings depend on this appending to place several
// records between one pair of outer tags.
void write_mapping_data(std::string& out, const mapping_data& mapping) {
  std::ostringstream text;
  write_mapping_data(text, mapping);
  out += text.str();
}

}  // namespace oxel::mapping
