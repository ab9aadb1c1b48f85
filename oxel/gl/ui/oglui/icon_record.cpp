// The `<icon>` record of an icon; its texture is not saved.
#include <array>
#include <istream>
#include <ostream>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/button_record_internal.h"
#include "oxel/gl/ui/oglui/icon.h"

namespace oxel::oglui {
namespace {

const char* const file = OXEL_ASSERT_STRINGISE(__FILE__);
constexpr std::array<detail::short_record_field<icon>, 0> no_fields{};

}  // namespace

void icon::write(std::ostream& out) const { detail::write_short_record(out, "icon", *this, no_fields); }

void icon::read(std::istream& in) { detail::read_short_record(in, "icon", *this, no_fields, file); }

}  // namespace oxel::oglui
