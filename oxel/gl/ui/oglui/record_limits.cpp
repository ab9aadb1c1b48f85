// Limits on the values that toolkit records may give items.
#include "oxel/gl/ui/oglui/record_limits.h"

#include "oxel/log_stream.h"
#include "oxel/xml_utils.h"

namespace oxel::oglui::detail {

bool record_pair_in_range(const char* reader, const char* tag, int x, int y, int low, int high) {
  // Both bounds are inclusive: under the default limit 1048576 passes and 1048577 does not.
  const auto in_range = [low, high](int v) { return v >= low && v <= high; };
  // The pair stands or falls together, so one bad coordinate also rejects a good one.
  if (in_range(x) && in_range(y)) return true;
  log_error.begin_message("oglui") << reader << " : " << xml_utils::get_open_tag(tag) << ' ' << x << ' ' << y
                                   << " is outside " << low << " .. " << high
                                   << "; the previous value is kept." << log_end;
  // Nothing was changed here; the caller must skip its assignment on false.
  return false;
}

}  // namespace oxel::oglui::detail
