#pragma once

#include <array>
#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <variant>

#include "oxel/gl/ui/oglui/event_text_internal.h"
#include "oxel/gl/ui/oglui/item_record_scope.h"
#include "oxel/xml_utils.h"

// What the records of buttons, toggles, lines and icons share.
namespace oxel::oglui::detail {

// One stored member of an item's one-line record: its tag and the member.
template <typename Owner>
struct short_record_field {
  const char* tag;
  std::variant<bool Owner::*, float Owner::*> member;
};

// "<name>" line, "<name_item> ", the item's own record, " </name_item> ",
// then "<tag> " value " </tag> " for each field and a "</name>" line.
template <typename Owner, std::size_t N>
void write_short_record(std::ostream& out, const std::string& name, const Owner& owner,
                        const std::array<short_record_field<Owner>, N>& fields) {
  out << "<" << name << ">\n<" << name << "_item> ";
  owner.item::write(out);
  out << " </" << name << "_item> ";
  for (const short_record_field<Owner>& field : fields)
    std::visit([&](auto member) { out << "<" << field.tag << "> " << owner.*member << " </" << field.tag << "> "; },
               field.member);
  out << "</" << name << ">\n";
}

// Reads what `write_short_record` writes: the fields in any order, other
// tokens skipped, the closing tags checked and a bad one reported at `file`.
// A stream that does not start with the record is left where it was.
template <typename Owner, std::size_t N>
void read_short_record(std::istream& in, const std::string& name, Owner& owner,
                       const std::array<short_record_field<Owner>, N>& fields, const char* file) {
  const std::istream::pos_type start = in.tellg();
  const std::string item_tag = name + "_item";
  const std::string end = xml_utils::get_close_tag(name);
  std::string token;
  if (!(in >> token) || token != xml_utils::get_open_tag(name)) {
    rewind(in, start);
    return;
  }
  const xml_utils::record_scope record = item_record(owner, name);
  while (in && token != end) {
    if (!(in >> token)) break;
    if (token == xml_utils::get_open_tag(item_tag)) {
      owner.item::read(in);
      expect_closing_tag(in, xml_utils::get_close_tag(item_tag), file, __LINE__);
      continue;
    }
    for (const short_record_field<Owner>& field : fields) {
      if (token != xml_utils::get_open_tag(field.tag)) continue;
      std::visit([&](auto member) { xml_utils::read_field(in, field.tag, file, __LINE__, owner.*member); },
                 field.member);
      break;
    }
  }
  check_closing_tag(xml_utils::token_met(in, token), end, file, __LINE__);
}

}  // namespace oxel::oglui::detail
