#include "oxel/show/clip_kind.h"

namespace oxel::show {

const std::string& get_clip_kind_name(int kind) {
  static const std::string none;
  // Compared unsigned: negative kinds fall outside the table too.
  if (static_cast<unsigned>(kind) >= static_cast<unsigned>(clip_kind_count)) return none;
  return clip_kind_names[static_cast<std::size_t>(kind)];
}

const std::vector<int>& get_clip_type_choices() {
  static const std::vector<int> kinds = {clip_kind_empty,       clip_kind_media,     clip_kind_fx_stack,
                                         clip_kind_fx_graph,    clip_kind_virtual_projector,
                                         clip_kind_input_device, clip_kind_cue,      clip_kind_proxy,
                                         clip_kind_composer,    clip_kind_composition, clip_kind_shadow_session};
  return kinds;
}

const std::array<clip_color, clip_kind_count>& get_default_clip_colors() {
  static const std::array<clip_color, clip_kind_count> colors = [] {
    std::array<clip_color, clip_kind_count> c{};
    auto set = [&c](int kind, int r, int g, int b) {
      c[static_cast<std::size_t>(kind)] = {r / 255.0, g / 255.0, b / 255.0, 1.0};
    };
    set(1, 189, 0, 16);
    set(3, 48, 92, 240);
    set(5, 76, 158, 13);
    set(9, 169, 106, 255);
    set(12, 127, 70, 107);
    set(13, 224, 120, 40);
    set(15, 220, 202, 0);
    set(16, 173, 3, 159);
    set(18, 13, 168, 168);
    set(19, 35, 0, 189);
    set(20, 160, 65, 13);
    set(21, 12, 194, 136);
    return c;
  }();
  return colors;
}

}  // namespace oxel::show
