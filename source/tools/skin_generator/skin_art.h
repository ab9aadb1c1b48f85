#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/skin_style.h"
#include "oxel/picture/picture.h"

namespace skin_generator {

// The background a skin picture is drawn on.
enum class frame : std::uint8_t {
  none,    // the glyph alone on transparency
  square,  // an icon button: rounded square, glyph inset
  button,  // a stretchable face with rounded ends
  bar,     // a square-cornered bar (title bars)
  pill,    // a bar with round ends
  track,   // a thin groove across the middle (slider tracks)
  knob,    // a small raised handle
};

// How the pictures of one style are drawn: their size, background, and the
// glyph of each state (the selected glyph null when it is the free one).
struct skin_art {
  oxel::oglui::skin_style style;
  int width;
  int height;
  frame background;
  const char* free_glyph;
  const char* selected_glyph = nullptr;
  bool glyph_at_right = false;  // a square glyph at the right end of a wide picture
  bool alert = false;           // the background in the warning red
};

// Every style of the skin table, once.
std::span<const skin_art> get_skin_art();
// The art of a style; null when it has none.
const skin_art* find_skin_art(oxel::oglui::skin_style style);

// The picture of a style in the free or selected state, top row last (as the
// PNG writer expects).
oxel::picture<4> draw_skin_picture(const skin_art& art, int state);

struct skin_generation {
  int written = 0;
  std::vector<std::string> failures;  // one line per file that could not be made
};
// Draws every file the skin table names into `folder` (created when missing);
// a file named by several styles or states is drawn once, for the first.
skin_generation write_skin(const std::string& folder);

}  // namespace skin_generator
