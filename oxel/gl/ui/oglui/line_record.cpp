// The `<line>` record of a line.
#include <array>
#include <istream>
#include <ostream>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/button_record_internal.h"
#include "oxel/gl/ui/oglui/line.h"

namespace oxel::oglui {
namespace {

const char* const file = OXEL_ASSERT_STRINGISE(__FILE__);

}  // namespace

auto line::record_fields() {
  return std::array<detail::short_record_field<line>, 3>{{
      {"vertical", &line::vertical_},
      {"line_width", &line::line_width_},
      {"manipulable", &line::manipulable_},
  }};
}

void line::write(std::ostream& out) const { detail::write_short_record(out, "line", *this, record_fields()); }

// The values are stored directly; the cursor is left as it is.
void line::read(std::istream& in) { detail::read_short_record(in, "line", *this, record_fields(), file); }

}  // namespace oxel::oglui
