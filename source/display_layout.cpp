#include "header/display_layout.h"

#include "platform/window/window.h"

namespace {

// A ratio one screen can have: 5:4 to 4:3, or 16:10 to 16:9.
bool is_single_screen(double ratio) {
  return (ratio >= 1.25 && ratio <= 4.0 / 3.0) || (ratio >= 1.5625 && ratio <= 16.0 / 9.0);
}

}  // namespace

int display_layout::count_displays(bool /*attached_only*/) const {
  // The window system lists attached displays only and no mirroring drivers.
  return static_cast<int>(platform::window::get_displays().size());
}

display_layout::display_mode display_layout::get_display_mode(int n) const {
  const std::vector<platform::window::display> displays = platform::window::get_displays();
  if (n < 1 || n > static_cast<int>(displays.size())) return {};
  const platform::window::display& d = displays[static_cast<std::size_t>(n - 1)];
  if (d.modes.empty()) return {};
  return {d.modes.front().width, d.modes.front().height, d.x, d.y};
}

std::vector<display_layout::entry> display_layout::list_displays() const {
  std::vector<display_mode> modes;
  const int count = count_displays(true);
  for (int n = 1; n <= count; ++n) modes.push_back(get_display_mode(n));
  return list_for(modes);
}

std::vector<display_layout::entry> display_layout::default_list() {
  return {entry{0, {rectangle{1024, 768, 0, 0}}}};
}

std::int32_t display_layout::split_kind(double ratio) {
  if (is_single_screen(ratio)) return 0;
  for (int kind = 1; kind <= 3; ++kind)
    if (is_single_screen(ratio / (kind + 1))) return kind;
  return 0;
}

std::vector<display_layout::entry> display_layout::list_for(
    const std::vector<display_mode>& modes) {
  std::vector<entry> list;
  for (const display_mode& mode : modes) {
    const double ratio =
        mode.height > 0 ? static_cast<double>(mode.width) / mode.height : 0.0;
    entry e;
    e.kind = split_kind(ratio);
    const rectangle screen{mode.width / (e.kind + 1), mode.height, mode.x, mode.y};
    e.screens.assign(static_cast<std::size_t>(e.kind + 1), screen);
    list.push_back(std::move(e));
  }
  return list;
}
