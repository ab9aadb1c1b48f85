/*
 * Switches measuring on and off and, when more than a period has passed, has the table filled and
 * the figures restarted.
 */
#include "oxel/monitoring/profiler_refresh.h"

#include "oxel/monitoring/profiler_repository.h"

namespace oxel::monitoring {

void profiler_refresh::step(profiler_repository& repository, bool ui_visible, bool window_shown,
                            std::uint32_t now_ms,
                            const std::function<void(profiler_repository&)>& fill_table) {
  if (!ui_visible) {
    repository.set_enabled(false);
    return;
  }
  if (!started_) {
    started_ = true;
    last_refresh_ms_ = now_ms;
  }
  // Unsigned difference: the system clock wraps at 32 bits.
  if (static_cast<std::uint32_t>(now_ms - last_refresh_ms_) <= period_ms) return;
  // The order matters: the repository gives an empty table while disabled, and resetting before
  // the fill would discard the figures to be shown.
  if (window_shown) {
    repository.set_enabled(true);
    if (fill_table) fill_table(repository);
    repository.reset();
  } else {
    repository.set_enabled(false);
  }
  last_refresh_ms_ = now_ms;
}

}  // namespace oxel::monitoring
