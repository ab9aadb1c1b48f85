// The tagged-text record of the two-dimensional slider.
#include <cmath>
#include <string>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/slider_record_internal.h"

namespace oxel::oglui {
namespace {

const char* const file = OXEL_ASSERT_STRINGISE(__FILE__);

// A component that is not finite is written as 0.
std::string pair_text(const vector2d& v) {
  return detail::exact_text(std::isfinite(v.x()) ? v.x() : 0.0) + " " +
         detail::exact_text(std::isfinite(v.y()) ? v.y() : 0.0);
}

}  // namespace

void slider_2d::write(std::ostream& out) const {
  out << "<slider_2d>\n";
  out << "<slider_2d_item> ";
  item::write(out);
  out << " </slider_2d_item> \n";
  detail::write_element(out, "value", pair_text(value_));
  detail::write_element(out, "min_value", pair_text(min_value_));
  detail::write_element(out, "max_value", pair_text(max_value_));
  detail::write_element(out, "mouse_precision", mouse_precision_);
  detail::write_element(out, "slider_size", slider_size_);
  detail::write_element(out, "slider_precision", slider_precision_);
  detail::write_element(out, "slider_edit_precision", slider_edit_precision_);
  detail::write_element(out, "show_value", show_value_);
  detail::write_element(out, "editable", editable_);
  out << "</slider_2d>\n";
}

void slider_2d::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "slider_2d")) return;
  std::string token;
  while (in >> token && token != "</slider_2d>") {
    if (token == "<slider_2d_item>") {
      item::read(in);
      xml_utils::expect_closing_tag(in, "</slider_2d_item>", file, __LINE__);
    } else if (token == "<value>") {
      xml_utils::read_field(in, "value", file, __LINE__, value_.x(), value_.y());
    } else if (token == "<min_value>") {
      xml_utils::read_field(in, "min_value", file, __LINE__, min_value_.x(), min_value_.y());
    } else if (token == "<max_value>") {
      xml_utils::read_field(in, "max_value", file, __LINE__, max_value_.x(), max_value_.y());
    } else if (token == "<mouse_precision>") {
      xml_utils::read_field(in, "mouse_precision", file, __LINE__, mouse_precision_);
    } else if (token == "<slider_size>") {
      xml_utils::read_field(in, "slider_size", file, __LINE__, slider_size_);
    } else if (token == "<slider_precision>") {
      xml_utils::read_field(in, "slider_precision", file, __LINE__, slider_precision_);
    } else if (token == "<slider_edit_precision>") {
      xml_utils::read_field(in, "slider_edit_precision", file, __LINE__, slider_edit_precision_);
    } else if (token == "<show_value>") {
      xml_utils::read_field(in, "show_value", file, __LINE__, show_value_);
    } else if (token == "<editable>") {
      xml_utils::read_field(in, "editable", file, __LINE__, editable_);
    }
  }
  update_value_text();
}

}  // namespace oxel::oglui
