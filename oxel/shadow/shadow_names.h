#pragma once

#include <string>

#include "oxel/date_time.h"

namespace oxel::shadow {

// The name under which a recording or a collection of recordings is filed:
// the label, "_", the date as YYYYMMDD, "_" and the time as HHMMSS.
std::string make_dated_name(const std::string& label, const date_time& when);

// True for a relative name that stays below the folder it is joined to: not
// absolute, no drive, no ".." part. Names read from files are checked with it
// before anything is copied into or removed from the folders they name.
bool is_contained_name(const std::string& name);

// True when `path` lies strictly below `root` (both made absolute and normal).
bool is_below(const std::string& path, const std::string& root);

}  // namespace oxel::shadow
