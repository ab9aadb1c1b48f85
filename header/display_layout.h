#pragma once

#include <cstdint>
#include <vector>

// The displays attached to the desktop with their current modes. A display
// whose aspect ratio is two, three or four times a single screen's (one wide
// surface over several projectors) is split into that many screens.
class display_layout {
 public:
  struct rectangle {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const rectangle&) const = default;
  };
  struct entry {
    std::int32_t kind = 0;  // 0: one screen; 1, 2, 3: split into 2, 3, 4
    std::vector<rectangle> screens;
  };
  // A display's current mode and its place on the desktop.
  struct display_mode {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
  };

  // The number of attached displays.
  int count_displays(bool attached_only) const;
  // The current mode of display n (1-based); zero when there is none.
  display_mode get_display_mode(int n) const;
  // Every attached display, split where its ratio asks for it.
  std::vector<entry> list_displays() const;
  // One 1024 x 768 screen at the origin.
  static std::vector<entry> default_list();

  // The split kind of a width / height ratio.
  static std::int32_t split_kind(double ratio);
  // The list for these display modes.
  static std::vector<entry> list_for(const std::vector<display_mode>& modes);
};
