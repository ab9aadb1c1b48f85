#include "oxel/shadow/shadow_names.h"

#include <cstdio>

namespace oxel::shadow {

std::string make_dated_name(const std::string& label, const date_time& when) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "_%04u%02u%02u_%02u%02u%02u", unsigned{when.year},
                unsigned{when.month}, unsigned{when.day}, unsigned{when.hour}, unsigned{when.minute},
                unsigned{when.second});
  return label + stamp;
}

}  // namespace oxel::shadow
