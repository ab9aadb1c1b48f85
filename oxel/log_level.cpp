#include "oxel/log_level.h"

namespace oxel {

const char* log_level_text(int level) {
  static constexpr const char* texts[log_level_all] = {"INFO", "WARNING", "ERROR", "DEBUG",
                                                       "ANDROID"};
  if (level < 0 || level >= log_level_all) return "";
  return texts[level];
}

}  // namespace oxel
