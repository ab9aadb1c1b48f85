#pragma once

#include <cstdint>
#include <functional>

namespace oxel::monitoring {

class profiler_repository;

// Paces the profiler table for the application's step: measuring runs only
// while the profiler window is shown, and the table is rebuilt and the
// figures restarted a little more than once per second.
class profiler_refresh {
 public:
  // Called once per application step with what the toolkit reports and the
  // system millisecond clock; `fill_table` draws the repository's table.
  void step(profiler_repository& repository, bool ui_visible, bool window_shown,
            std::uint32_t now_ms, const std::function<void(profiler_repository&)>& fill_table);

 private:
  static constexpr std::uint32_t period_ms = 1000;
  bool started_ = false;
  std::uint32_t last_refresh_ms_ = 0;
};

}  // namespace oxel::monitoring
