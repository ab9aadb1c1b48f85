#pragma once

#include <string>
#include <vector>

#include "oxel/gl/texture.h"

namespace oxel::gl {

// The model of the texture inspection panel that the texture manager fills:
// one thumbnail and one caption per live rectangle texture. The toolkit side
// sets `displayed` and `minimized` and turns the entries into icon and label items.
struct texture_view {
  struct entry {
    texture_rectangle texture;  // shared with the icon
    int icon_width = 0;
    int icon_height = 0;
    std::string label;  // "id: " name " size: " width "x" height
  };
  // Sizes and layout settings the panel gets on each rebuild.
  static constexpr int label_width = 200;
  static constexpr int label_height = 20;
  static constexpr int label_style = 15;
  static constexpr int max_icon_size = 200;
  static constexpr int spacing = 18;
  static constexpr int margin = 0;
  static constexpr int max_height = 600;

  bool displayed = false;
  bool minimized = false;
  std::vector<entry> entries;
  // Counts rebuilds with items, so the toolkit side knows when to re-make its items.
  int generation = 0;
};

}  // namespace oxel::gl
