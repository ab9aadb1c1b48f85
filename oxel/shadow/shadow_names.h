#pragma once

#include <string>

#include "oxel/date_time.h"

namespace oxel::shadow {

// The name under which a recording or a collection of recordings is filed:
// the label, "_", the date as YYYYMMDD, "_" and the time as HHMMSS.
std::string make_dated_name(const std::string& label, const date_time& when);

}  // namespace oxel::shadow
