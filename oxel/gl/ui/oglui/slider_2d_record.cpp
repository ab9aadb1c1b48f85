// The tagged-text record of the two-dimensional slider.
#include <array>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/slider_record_internal.h"

namespace oxel::oglui {
namespace {

const char* const file = OXEL_ASSERT_STRINGISE(__FILE__);

}  // namespace

// One table serves both write and read, so their tags cannot drift apart. It must stand before
// both, since its return type is deduced, and the array size must follow the number of entries.
// The default value and the axis inversions are not stored.
auto slider_2d::record_fields() {
  return std::array<detail::record_field<slider_2d>, 9>{{
      {"value", &slider_2d::value_},
      {"min_value", &slider_2d::min_value_},
      {"max_value", &slider_2d::max_value_},
      {"mouse_precision", &slider_2d::mouse_precision_},
      {"slider_size", &slider_2d::slider_size_},
      {"slider_precision", &slider_2d::slider_precision_},
      {"slider_edit_precision", &slider_2d::slider_edit_precision_},
      {"show_value", &slider_2d::show_value_},
      {"editable", &slider_2d::editable_},
  }};
}

void slider_2d::write(std::ostream& out) const {
  detail::write_record(out, "slider_2d", *this, record_fields());
}

void slider_2d::read(std::istream& in) {
  if (!detail::read_record(in, "slider_2d", *this, record_fields(), file)) return;
  // The strings are not in the record and depend on the value and precision just read.
  update_value_text();
}

}  // namespace oxel::oglui
