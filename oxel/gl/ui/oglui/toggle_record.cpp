// The `<toggle>` record of a toggle; check boxes keep the plain base record.
#include <array>
#include <istream>
#include <ostream>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/button_record_internal.h"
#include "oxel/gl/ui/oglui/toggle.h"

namespace oxel::oglui {
namespace {

const char* const file = OXEL_ASSERT_STRINGISE(__FILE__);

}  // namespace

auto toggle::record_fields() {
  return std::array<detail::short_record_field<toggle>, 3>{{
      {"value", &toggle::value_},
      {"action_on_mouse_down", &toggle::action_on_mouse_down_},
      {"editable", &toggle::editable_},
  }};
}

void toggle::write(std::ostream& out) const {
  detail::write_short_record(out, "toggle", *this, record_fields());
}

// The state is set directly: reading posts nothing.
void toggle::read(std::istream& in) { detail::read_short_record(in, "toggle", *this, record_fields(), file); }

}  // namespace oxel::oglui
