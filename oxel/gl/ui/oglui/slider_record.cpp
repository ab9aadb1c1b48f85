// The tagged-text records of the slider and the time-code slider.
#include <string>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/slider_record_internal.h"

namespace oxel::oglui {
namespace {

const char* const file = OXEL_ASSERT_STRINGISE(__FILE__);

}  // namespace

void slider::write(std::ostream& out) const {
  out << "<slider>\n";
  out << "<slider_item> ";
  item::write(out);
  out << " </slider_item> \n";
  detail::write_element(out, "value", value_);
  detail::write_element(out, "min_value", min_value_);
  detail::write_element(out, "max_value", max_value_);
  detail::write_element(out, "slider_precision", slider_precision_);
  detail::write_element(out, "slider_edit_precision", slider_edit_precision_);
  detail::write_element(out, "vertical", vertical_);
  detail::write_element(out, "show_value", show_value_);
  detail::write_element(out, "editable", editable_);
  out << "</slider>\n";
}

void slider::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "slider")) return;
  std::string token;
  while (in >> token && token != "</slider>") {
    if (token == "<slider_item>") {
      item::read(in);
      xml_utils::expect_closing_tag(in, "</slider_item>", file, __LINE__);
    } else if (token == "<value>") {
      xml_utils::read_field(in, "value", file, __LINE__, value_);
    } else if (token == "<min_value>") {
      xml_utils::read_field(in, "min_value", file, __LINE__, min_value_);
    } else if (token == "<max_value>") {
      xml_utils::read_field(in, "max_value", file, __LINE__, max_value_);
    } else if (token == "<slider_precision>") {
      xml_utils::read_field(in, "slider_precision", file, __LINE__, slider_precision_);
    } else if (token == "<slider_edit_precision>") {
      xml_utils::read_field(in, "slider_edit_precision", file, __LINE__, slider_edit_precision_);
    } else if (token == "<vertical>") {
      xml_utils::read_field(in, "vertical", file, __LINE__, vertical_);
    } else if (token == "<show_value>") {
      xml_utils::read_field(in, "show_value", file, __LINE__, show_value_);
    } else if (token == "<editable>") {
      xml_utils::read_field(in, "editable", file, __LINE__, editable_);
    }
  }
  update_value_text();
}

void slider_ltc::write(std::ostream& out) const {
  out << "<slider_ltc>\n";
  out << "<slider_ltc_item> ";
  item::write(out);
  out << " </slider_ltc_item> \n";
  detail::write_element(out, "value", value_);
  detail::write_element(out, "min_value", min_value_);
  detail::write_element(out, "max_value", max_value_);
  detail::write_element(out, "show_value", show_value_);
  detail::write_element(out, "editable", editable_);
  out << "</slider_ltc>\n";
}

void slider_ltc::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "slider_ltc")) return;
  std::string token;
  while (in >> token && token != "</slider_ltc>") {
    if (token == "<slider_ltc_item>") {
      item::read(in);
      xml_utils::expect_closing_tag(in, "</slider_ltc_item>", file, __LINE__);
    } else if (token == "<value>") {
      xml_utils::read_field(in, "value", file, __LINE__, value_);
    } else if (token == "<min_value>") {
      xml_utils::read_field(in, "min_value", file, __LINE__, min_value_);
    } else if (token == "<max_value>") {
      xml_utils::read_field(in, "max_value", file, __LINE__, max_value_);
    } else if (token == "<show_value>") {
      xml_utils::read_field(in, "show_value", file, __LINE__, show_value_);
    } else if (token == "<editable>") {
      xml_utils::read_field(in, "editable", file, __LINE__, editable_);
    }
  }
  update_value_text();
}

}  // namespace oxel::oglui
