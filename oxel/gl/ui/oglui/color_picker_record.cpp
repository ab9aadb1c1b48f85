// The colour picker's tagged-text record: its identities and form, not its colour.
#include <istream>
#include <ostream>
#include <string>

#include "oxel/gl/ui/oglui/color_picker.h"
#include "oxel/gl/ui/oglui/item_record_scope.h"
#include "oxel/xml_utils.h"

namespace oxel::oglui {
namespace {

// The lines after the open tag's line up to the closing tag, joined with
// newlines, blank lines kept; a stream that ends first keeps what was read.
std::string read_text_block(std::istream& in, const std::string& tag) {
  const std::string closing = "</" + tag + ">";
  std::string line;
  std::getline(in, line);  // the rest of the open tag's line
  std::string text;
  bool first = true;
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == closing) break;
    if (!first) text += '\n';
    text += xml_utils::unescape_text(line);
    first = false;
  }
  return text;
}

}  // namespace

void color_picker::write(std::ostream& out) const {
  out << "<color_picker>\n";
  out << "<color_picker_item> ";
  item::write(out);
  out << " </color_picker_item> ";
  out << "<c_id> " << c_id_ << " </c_id> ";
  xml_utils::write_text_block(out, "c_sid", c_sid_);
  out << "<lb_id> " << lb_id_ << " </lb_id> ";
  xml_utils::write_text_block(out, "lb_sid", lb_sid_);
  out << "<is_extended> " << (is_extended_ ? 1 : 0) << " </is_extended> ";
  out << "</color_picker>\n";
}

void color_picker::read(std::istream& in) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<color_picker>") {
    in.clear();
    in.seekg(start);
    return;
  }
  const xml_utils::record_scope record = detail::item_record(*this, "color_picker");
  c_id_ = invalid_id;
  c_sid_.clear();
  lb_id_ = invalid_id;
  lb_sid_.clear();
  // The form stays the one the picker was made with: the record's is skipped.
  while (in >> token && token != "</color_picker>") {
    if (token == "<color_picker_item>") {
      item::read(in);
      xml_utils::expect_closing_tag(in, "</color_picker_item>", __FILE__, __LINE__);
    } else if (token == "<c_id>") {
      xml_utils::read_close_tag(in, "c_id", c_id_);
    } else if (token == "<lb_id>") {
      xml_utils::read_close_tag(in, "lb_id", lb_id_);
    } else if (token == "<c_sid>") {
      c_sid_ = read_text_block(in, "c_sid");
    } else if (token == "<lb_sid>") {
      lb_sid_ = read_text_block(in, "lb_sid");
    }
  }
  xml_utils::record_closes(xml_utils::token_met(in, token), "</color_picker>");
}

}  // namespace oxel::oglui
