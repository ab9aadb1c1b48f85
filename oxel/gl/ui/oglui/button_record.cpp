// The `<button>` record of a button and of its two variants.
#include <array>
#include <istream>
#include <ostream>
#include <string>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/button_record_internal.h"

namespace oxel::oglui {
namespace {

const char* const file = OXEL_ASSERT_STRINGISE(__FILE__);

}  // namespace

auto button::record_fields() {
  return std::array<detail::short_record_field<button>, 2>{{
      {"action_on_mouse_down", &button::action_on_mouse_down_},
      {"send_event_on_button_hold", &button::send_event_on_button_hold_},
  }};
}

void button::write(std::ostream& out) const {
  detail::write_short_record(out, "button", *this, record_fields());
}

void button::read(std::istream& in) {
  // Older files hold a bare base record.
  const std::istream::pos_type start = in.tellg();
  std::string token;
  const bool bare = in >> token && token == "<item>";
  detail::rewind(in, start);
  if (bare)
    item::read(in);
  else
    detail::read_short_record(in, "button", *this, record_fields(), file);
}

}  // namespace oxel::oglui
