/*
 * Writes and reads an element that wraps an item's base record. The reader takes the opening tag,
 * then scans tokens up to the closing tag and passes over those it does not know.
 */
#include "oxel/gl/ui/oglui/base_element.h"

#include <istream>
#include <ostream>

#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/item_record_scope.h"
#include "oxel/xml_utils.h"

namespace oxel::oglui {

void write_base_element(std::ostream& out, const item& it, const std::string& tag) {
  out << xml_utils::get_open_tag(tag) << "\n<base> ";
  // The qualified call bypasses virtual dispatch; an override that calls this function would
  // otherwise recurse without end.
  it.item::write(out);
  out << " </base> " << xml_utils::get_close_tag(tag) << "\n";
}

bool read_base_element(std::istream& in, item& it, const std::string& tag, const char* source) {
  if (!xml_utils::read_open_tag(in, tag)) return false;
  const xml_utils::record_scope record = detail::item_record(it, tag);
  const std::string close_tag = xml_utils::get_close_tag(tag);
  std::string token;
  // The loop also ends when the stream runs out, hence the closing tag check after it.
  while (in >> token && token != close_tag) {
    if (token != "<base>") continue;
    it.item::read(in);
    xml_utils::expect_closing_tag(in, "</base>", source, __LINE__);
  }
  xml_utils::check_closing_tag(xml_utils::token_met(in, token), close_tag, source, __LINE__);
  return true;
}

}  // namespace oxel::oglui
