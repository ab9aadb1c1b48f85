// The tagged-text records of the slider and the time-code slider.
#include <array>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/slider_record_internal.h"

namespace oxel::oglui {
namespace {

// Handed to `read_record`, which names it when a closing tag is wrong.
const char* const file = OXEL_ASSERT_STRINGISE(__FILE__);

}  // namespace

// The return type is deduced, so this definition must stand before `write` and `read`, which use
// it. The table sets the order of writing; reading finds fields by tag, and a field absent from
// the record keeps its present value.
auto slider::record_fields() {
  return std::array<detail::record_field<slider>, 8>{{
      {"value", &slider::value_},
      {"min_value", &slider::min_value_},
      {"max_value", &slider::max_value_},
      {"slider_precision", &slider::slider_precision_},
      {"slider_edit_precision", &slider::slider_edit_precision_},
      {"vertical", &slider::vertical_},
      {"show_value", &slider::show_value_},
      {"editable", &slider::editable_},
  }};
}

void slider::write(std::ostream& out) const { detail::write_record(out, "slider", *this, record_fields()); }

void slider::read(std::istream& in) {
  // Without a record in the stream the members are untouched, so the text still fits them.
  if (!detail::read_record(in, "slider", *this, record_fields(), file)) return;
  update_value_text();
}

auto slider_ltc::record_fields() {
  return std::array<detail::record_field<slider_ltc>, 5>{{
      {"value", &slider_ltc::value_},
      {"min_value", &slider_ltc::min_value_},
      {"max_value", &slider_ltc::max_value_},
      {"show_value", &slider_ltc::show_value_},
      {"editable", &slider_ltc::editable_},
  }};
}

void slider_ltc::write(std::ostream& out) const {
  detail::write_record(out, "slider_ltc", *this, record_fields());
}

void slider_ltc::read(std::istream& in) {
  if (!detail::read_record(in, "slider_ltc", *this, record_fields(), file)) return;
  // The time and its text are not in the record and are derived again from the value. The fields
  // go straight into the members, not through the setters.
  update_value_text();
}

}  // namespace oxel::oglui
