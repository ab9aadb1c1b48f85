// The `<label>` record: the base item record, the drawn lines, the mode and whether it is editable.
#include <string>

#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/item_record_scope.h"
#include "oxel/xml_utils.h"

namespace oxel::oglui {
namespace {

bool expect_closing(std::istream& in, const std::string& tag, unsigned line) {
  return xml_utils::expect_closing_tag(in, tag, OXEL_ASSERT_STRINGISE(__FILE__), line);
}

bool check_closing(const std::string& token, const std::string& tag, unsigned line) {
  return xml_utils::check_closing_tag(token, tag, OXEL_ASSERT_STRINGISE(__FILE__), line);
}

// The `<label_name>` block: the first non-empty line is the text, unless it is the closing tag.
std::string read_line_name(std::istream& in) {
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) break;
  if (!in || line == "</label_name>") return std::string();
  expect_closing(in, "</label_name>", __LINE__);
  return xml_utils::unescape_text(line);
}

}  // namespace

void label::write(std::ostream& out) const {
  out << "<label>\n" << "<label_item> ";
  item::write(out);
  out << " </label_item> " << "<editable> " << (editable_ ? 1 : 0) << " </editable> ";
  for (const label_info_item& line : label_text_lines_)
    out << "<label_info_item>\n" << "\n<label_name>\n" << xml_utils::escape_text(line.label_string_)
        << "\n</label_name>\n"
        << "\n<label_width>\n" << line.line_width << " </label_width> " << "</label_info_item>\n";
  out << "<text_mode> " << text_mode_ << " </text_mode> " << "</label>\n";
}

void label::read(std::istream& in) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<label>") {
    in.clear();
    if (start != std::istream::pos_type(-1)) in.seekg(start);
    return;
  }
  const xml_utils::record_scope record = detail::item_record(*this, "label");
  label_text_lines_.clear();
  while (in && token != "</label>") {
    if (!(in >> token)) break;
    if (token == "<label_item>") {
      item::read(in);
      expect_closing(in, "</label_item>", __LINE__);
    } else if (token == "<label_info_item>") {
      label_info_item line;
      in >> token;
      if (token == "<label_name>") {
        line.label_string_ = read_line_name(in);
        in >> token;
      }
      if (token == "<label_width>") {
        xml_utils::read_field(in, "label_width", OXEL_ASSERT_STRINGISE(__FILE__), __LINE__, line.line_width);
        in >> token;
      }
      label_text_lines_.push_back(line);
      check_closing(token, "</label_info_item>", __LINE__);
    } else if (token == "<text_mode>") {
      xml_utils::read_field(in, "text_mode", OXEL_ASSERT_STRINGISE(__FILE__), __LINE__, text_mode_);
    } else if (token == "<editable>") {
      xml_utils::read_field(in, "editable", OXEL_ASSERT_STRINGISE(__FILE__), __LINE__, editable_);
    }
  }
  check_closing(xml_utils::token_met(in, token), "</label>", __LINE__);
}

}  // namespace oxel::oglui
