#include <string>

#include "oxel/undo_manager.h"
#include "oxel/xml_utils.h"

namespace oxel {
namespace {

constexpr const char* section_tag = "undo_manager";
constexpr const char* entry_tag = "undoable_obj_iter";
constexpr const char* name_tag = "type_id";
constexpr const char* enabled_tag = "is_enabled";

// The next line holding anything, without the '\r' a file with CRLF line ends leaves.
std::string next_non_empty_line(std::istream& in) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) break;
  }
  return line;
}

// Reads the token that should close `tag`. Another tag is reported and left in
// the stream (when it can go back), so the reader that knows it still sees it.
std::string read_expected_close(std::istream& in, const char* tag) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  in >> token;
  if (token != xml_utils::get_close_tag(tag) && !token.empty() && token.front() == '<' &&
      start != std::istream::pos_type(-1)) {
    in.clear();
    in.seekg(start);
  }
  return token;
}

}  // namespace

void undo_manager::write_xml(std::ostream& out) const {
  out << xml_utils::get_open_tag_line(section_tag);
  for (const undoable_object* object : objects_) {
    out << xml_utils::get_open_tag_line(entry_tag) << xml_utils::to_xml_element(name_tag, object->get_name())
        << xml_utils::to_xml_element(enabled_tag, object->is_undo_enabled() ? 1 : 0) << "\n"
        << xml_utils::get_close_tag_line(entry_tag);
  }
  out << xml_utils::get_close_tag_line(section_tag);
}

void undo_manager::read_xml(std::istream& in) {
  if (!xml_utils::read_open_tag(in, section_tag)) return;
  const xml_utils::record_scope record([] { return std::string("the undo history <undo_manager>"); }, "undo_manager");
  bool closed = false;
  std::string token;
  while (!closed && in >> token) {
    if (token == xml_utils::get_close_tag(section_tag)) {
      closed = true;
    } else if (token == xml_utils::get_open_tag(entry_tag)) {
      read_entry(in, closed);
    }
  }
  if (!closed) xml_utils::record_closes(std::string(), xml_utils::get_close_tag(section_tag));
}

void undo_manager::read_entry(std::istream& in, bool& section_closed) {
  bool enabled = false;
  undoable_object* object = nullptr;
  bool entry_closed = false;
  // Named by the object it is read for, once its name is read.
  std::string object_name;
  const xml_utils::record_scope record(
      xml_utils::record_scope::part,
      [&object_name] {
        return object_name.empty() ? std::string("an entry <undoable_obj_iter>")
                                   : "the entry of \"" + object_name + "\"";
      },
      nullptr, "undo_manager");
  std::string token;
  while (!entry_closed && !section_closed && in >> token) {
    if (token == xml_utils::get_close_tag(entry_tag)) {
      entry_closed = true;
    } else if (token == xml_utils::get_close_tag(section_tag)) {
      // A broken entry must not swallow what follows the section.
      section_closed = true;
    } else if (token == xml_utils::get_open_tag(name_tag)) {
      // Names may hold blanks ("Color Correction"): the whole line is the name.
      const std::string name = next_non_empty_line(in);
      if (name == xml_utils::get_close_tag(name_tag)) continue;
      object_name = name;
      object = get_object(name);
      const std::string close = read_expected_close(in, name_tag);
      xml_utils::closes_as_expected("undo_manager::read_xml", close, xml_utils::get_close_tag(name_tag));
    } else if (token == xml_utils::get_open_tag(enabled_tag)) {
      xml_utils::read_close_tag(in, enabled_tag, enabled);
    }
  }
  // The section's closing tag, or the end of the text, stood where the entry's belongs.
  if (!entry_closed)
    xml_utils::record_closes(section_closed ? xml_utils::get_close_tag(section_tag) : std::string(),
                             xml_utils::get_close_tag(entry_tag));
  if (object != nullptr) object->set_undo_enabled(enabled);
}

}  // namespace oxel
