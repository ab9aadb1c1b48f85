#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <variant>

#include "oxel/gl/ui/oglui/item_record_scope.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/string_utils.h"
#include "oxel/xml_utils.h"

// The tagged-text records of the sliders and the time bar.
namespace oxel::oglui::detail {

// "<tag> " value " </tag> " on its own line; doubles keep every digit.
template <typename T>
void write_element(std::ostream& out, const std::string& tag, const T& value) {
  out << xml_utils::get_open_tag(tag) << " " << value << " " << xml_utils::get_close_tag(tag) << " \n";
}
inline void write_element(std::ostream& out, const std::string& tag, double value) {
  write_element(out, tag, string_utils::to_exact_string(value));
}
inline void write_element(std::ostream& out, const std::string& tag, bool value) {
  write_element(out, tag, value ? 1 : 0);
}
// A pair as two numbers separated by a blank; a component that is not finite
// is written as 0.
inline void write_element(std::ostream& out, const std::string& tag, const vector2d& value) {
  write_element(out, tag,
                string_utils::to_exact_string(std::isfinite(value.x()) ? value.x() : 0.0) + " " +
                    string_utils::to_exact_string(std::isfinite(value.y()) ? value.y() : 0.0));
}

// One stored member of a slider's record: its tag and the member.
template <typename Owner>
struct record_field {
  const char* tag;
  std::variant<double Owner::*, int Owner::*, bool Owner::*, vector2d Owner::*> member;
};

template <typename T>
bool read_element(std::istream& in, const char* tag, const char* file, unsigned line, T& value) {
  return xml_utils::read_field(in, tag, file, line, value);
}
inline bool read_element(std::istream& in, const char* tag, const char* file, unsigned line, vector2d& value) {
  return xml_utils::read_field(in, tag, file, line, value.x(), value.y());
}

// The record of a slider: a "<name>" line; "<name_item> ", the item's own
// record, " </name_item> "; each field of the table on its own line; a
// "</name>" line.
template <typename Owner, std::size_t N>
void write_record(std::ostream& out, const std::string& name, const Owner& owner,
                  const std::array<record_field<Owner>, N>& fields) {
  out << "<" << name << ">\n";
  out << "<" << name << "_item> ";
  owner.item::write(out);
  out << " </" << name << "_item> \n";
  for (const record_field<Owner>& field : fields)
    std::visit([&](auto member) { write_element(out, field.tag, owner.*member); }, field.member);
  out << "</" << name << ">\n";
}

// Reads what `write_record` writes: the fields in any order, other tokens
// skipped, every closing tag checked and a bad one reported at `file`. False,
// with nothing read, when the stream does not hold such a record.
template <typename Owner, std::size_t N>
bool read_record(std::istream& in, const std::string& name, Owner& owner,
                 const std::array<record_field<Owner>, N>& fields, const char* file) {
  if (!xml_utils::read_open_tag(in, name)) return false;
  const std::string item_tag = name + "_item";
  const xml_utils::record_scope record = item_record(owner, name);
  const std::string end = xml_utils::get_close_tag(name);
  std::string token;
  while (in >> token && token != end) {
    if (token == xml_utils::get_open_tag(item_tag)) {
      owner.item::read(in);
      xml_utils::expect_closing_tag(in, xml_utils::get_close_tag(item_tag), file, __LINE__);
      continue;
    }
    for (const record_field<Owner>& field : fields) {
      if (token != xml_utils::get_open_tag(field.tag)) continue;
      std::visit([&](auto member) { read_element(in, field.tag, file, __LINE__, owner.*member); }, field.member);
      break;
    }
  }
  xml_utils::record_closes(xml_utils::token_met(in, token), end);
  return true;
}

}  // namespace oxel::oglui::detail
