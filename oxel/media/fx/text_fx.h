#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "oxel/font/font_gl.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "text engine" effect: one line of text centred on a cleared output,
// added onto it in a colour (percent per channel), at a pixel height and a
// magnification. Its saved block holds its members, not its parameters.
class text_fx : public light_fx {
 public:
  text_fx();
  static std::string get_display_name() { return "text engine"; }

  void init_gl() override {}
  void free_gl() override {}
  void render(int width, int height) override;
  void apply_parameters() override;
  void store_parameters() override;
  // "<text_fx>", the text between "<text>" lines, then scale, font height and
  // the three colours, "</text_fx>".
  void write(std::ostream& out) const override;
  // Runs of blanks and line breaks in the text come back as single blanks.
  void read(std::istream& in) override;

  std::string text = "Text_editor";
  float scale = 1.0f;
  int font_height = 20;
  int color_r = 100;
  int color_g = 100;
  int color_b = 100;

  const gl::Font_GL& get_font() const { return font_; }

 private:
  // Height above the baseline of the middle of the line's visible pixels.
  int ink_middle(const std::string& line) const;

  gl::Font_GL font_{"Arial", 10, 400, false};
};

}  // namespace oxel::media::fx
