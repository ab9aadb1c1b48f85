// The tagged-text record of the pan-zoom slider.
#include <string>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/pan_zoom_slider.h"
#include "oxel/gl/ui/oglui/slider_record_internal.h"

namespace oxel::oglui {
namespace {

// Handed to the field and closing-tag readers together with `__LINE__`, so each call names its own
// place in this source.
const char* const file = OXEL_ASSERT_STRINGISE(__FILE__);

}  // namespace

// The marked position and the hover and grab states are not stored; `read` leaves them as they
// are.
void pan_zoom_slider::write(std::ostream& out) const {
  out << "<pan_zoom_slider>\n";
  // The spaces around the nested item matter: `read` splits on white space, and a tag run together
  // with its neighbour would not be recognised.
  out << "<pan_zoom_slider_item> ";
  item::write(out);
  out << " </pan_zoom_slider_item> \n";
  detail::write_element(out, "low_value", low_value_);
  detail::write_element(out, "high_value", high_value_);
  detail::write_element(out, "min_value", min_value_);
  detail::write_element(out, "max_value", max_value_);
  detail::write_element(out, "knob_size", knob_size_);
  out << "</pan_zoom_slider>\n";
}

void pan_zoom_slider::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "pan_zoom_slider")) return;
  const xml_utils::record_scope record = detail::item_record(*this, "pan_zoom_slider");
  std::string token;
  // Fields may come in any order: a missing one keeps its current value, and an unknown word is
  // passed over. The loop also ends when the stream fails, which is why the closing tag is checked
  // again afterwards.
  while (in >> token && token != "</pan_zoom_slider>") {
    if (token == "<pan_zoom_slider_item>") {
      // The base class consumes its own part of the stream, so the closing tag of the nested
      // element must come next.
      item::read(in);
      xml_utils::expect_closing_tag(in, "</pan_zoom_slider_item>", file, __LINE__);
    } else if (token == "<low_value>") {
      xml_utils::read_field(in, "low_value", file, __LINE__, low_value_);
    } else if (token == "<high_value>") {
      xml_utils::read_field(in, "high_value", file, __LINE__, high_value_);
    } else if (token == "<min_value>") {
      xml_utils::read_field(in, "min_value", file, __LINE__, min_value_);
    } else if (token == "<max_value>") {
      xml_utils::read_field(in, "max_value", file, __LINE__, max_value_);
    } else if (token == "<knob_size>") {
      xml_utils::read_field(in, "knob_size", file, __LINE__, knob_size_);
    }
  }
  xml_utils::record_closes(xml_utils::token_met(in, token), "</pan_zoom_slider>");
}

}  // namespace oxel::oglui
