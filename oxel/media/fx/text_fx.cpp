/*
 * Draws one line of text in the middle of the output and saves its settings as a tagged block. The
 * members are the working values: apply_parameters fills them from the panel, read fills them from
 * a stream and then stores them back to the panel, and render and write use only them. render
 * measures the text with the font before placing it, the height through ink_middle.
 */
#include "oxel/media/fx/text_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <vector>

#include "oxel/gl/engine.h"
#include "oxel/media/fx/fx_block_reading.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

namespace {

enum text_id : int { text_label_id = 3, text_font_height_id = 4, text_scale_id = 5, text_red_id = 6, text_green_id = 7, text_blue_id = 8 };

}  // namespace

// Returns the middle of the visible pixels in font units above the baseline, for render to
// subtract from the middle of the output. A glyph reaching from 14 to 0 beside one from 10 to -4
// gives (14 - 4) / 2 = 5. A line with no visible glyph falls back to half the font size.
int text_fx::ink_middle(const std::string& line) const {
  // The pen stands on the baseline: the line is centred by the middle of
  // its characters' visible pixels, not by the font's cell.
  const std::vector<gl::glyph_metrics>& metrics = font_.get_glyph_metrics();
  int top = 0, bottom = 0;
  bool any = false;
  for (const char c : gl::detail::printable_characters(line)) {
    // The cast to unsigned char keeps codes above 127 from turning negative. A code below the
    // first character wraps to a huge index, which the size test below rejects.
    const std::size_t n = static_cast<std::size_t>(static_cast<unsigned char>(c) - gl::bitmap_font_first_character);
    if (n >= metrics.size() || metrics[n].black_box_y <= 0) continue;
    const int glyph_top = metrics[n].origin_y, glyph_bottom = metrics[n].origin_y - metrics[n].black_box_y;
    // The first glyph replaces the starting zeros instead of being compared with them: a lone dash
    // from 8 to 6 has its middle at 7, where a bottom held at 0 would give 4.
    top = any ? std::max(top, glyph_top) : glyph_top;
    bottom = any ? std::min(bottom, glyph_bottom) : glyph_bottom;
    any = true;
  }
  return any ? (top + bottom) / 2 : font_.get_size() / 2;
}

text_fx::text_fx() : light_fx(get_display_name(), "text_fx", 0) {
  add_parameter({"text_label", text_label_id, fx_parameter_type::text, 0, 0, 1, 0, ""});
  add_parameter({"scale", text_scale_id, fx_parameter_type::slider, 1, 1, 10, 1, ""});
  add_parameter({"font_height", text_font_height_id, fx_parameter_type::slider, 20, 5, 100, 20, ""});
  add_parameter({"color_r", text_red_id, fx_parameter_type::slider, 100, 0, 100, 100, ""});
  add_parameter({"color_g", text_green_id, fx_parameter_type::slider, 100, 0, 100, 100, ""});
  add_parameter({"color_b", text_blue_id, fx_parameter_type::slider, 100, 0, 100, 100, ""});
  // The field shows the text that is drawn.
  set_parameter_string(text_label_id, text, false);
}

void text_fx::render(int width, int height) {
  gl::engine& engine = *singleton<gl::engine>::get_instance();
  engine.set_color(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Runs only when the height differs from the font's current size. The trial text is drawn at the
  // new size and wiped by the second clear, so it does not reach the picture.
  if (font_height != font_.get_size()) {
    font_.set_size(font_height);
    font_.draw_text(0, 0, "Init Font");
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // Dividing the output size by scale sets the units for placing the text: 1920 by 1080 at scale 2
  // becomes 960 by 540. A scale of 0 has no meaning here; the slider starts at 1.
  const float k = 1.0f / scale;
  const int w = static_cast<int>(static_cast<float>(width) * k);
  const int h = static_cast<int>(static_cast<float>(height) * k);
  engine.push_ortho(0, static_cast<float>(w), 0, static_cast<float>(h), -100, 100);
  // The colour members run from 0 to 100 and are brought to 0..1.
  engine.set_color(static_cast<float>(color_r) * 0.01f, static_cast<float>(color_g) * 0.01f,
                   static_cast<float>(color_b) * 0.01f, 1.0f);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  if (font_.is_dirty()) font_.build();  // measured before its first draw
  const int text_width = font_.get_text_width(text);
  // Placed in whole units: a text 101 wide in 960 starts at 480 - 50 = 430, and an ink middle of 5
  // in a height of 540 puts the baseline at 265.
  font_.draw_text(static_cast<float>(w / 2 - text_width / 2), static_cast<float>(h / 2 - ink_middle(text)), text);
  glDisable(GL_BLEND);
  engine.pop_projection();
  engine.pop_modelview();
}

void text_fx::apply_parameters() {
  text = get_parameter(text_label_id).s_value;
  scale = static_cast<float>(get_parameter(text_scale_id).value);
  // The fraction is cut off, so moving the slider from 20.1 to 20.9 keeps the height at 20 and
  // does not resize the font.
  font_height = static_cast<int>(get_parameter(text_font_height_id).value);
  color_r = static_cast<int>(get_parameter(text_red_id).value);
  color_g = static_cast<int>(get_parameter(text_green_id).value);
  color_b = static_cast<int>(get_parameter(text_blue_id).value);
}

void text_fx::store_parameters() {
  set_parameter_string(text_label_id, text, false);
  set_parameter_value(text_scale_id, scale, false);
  set_parameter_value(text_font_height_id, font_height, false);
  set_parameter_value(text_red_id, color_r, false);
  set_parameter_value(text_green_id, color_g, false);
  set_parameter_value(text_blue_id, color_b, false);
}

// read splits the stream at whitespace, so the spaces and line breaks around tags and values are
// part of the format; without them a tag and its value would arrive as one word.
void text_fx::write(std::ostream& out) const {
  const std::string name = get_class_name();
  out << '<' << name << ">\n";
  out << "<text>\n" << text << "\n</text>\n";
  out << "<scale> " << scale << " </scale> ";
  out << "<font_height> " << font_height << " </font_height> ";
  out << "<color_r> " << color_r << " </color_r> ";
  out << "<color_g> " << color_g << " </color_g> ";
  out << "<color_b> " << color_b << " </color_b> ";
  out << "\n</" << name << ">\n";
}

void text_fx::read(std::istream& in) {
  const std::string name = get_class_name();
  // Without the opening tag nothing is read, and both the members and the panel stay as they were.
  if (!block_reading::open_block(in, name)) return;
  const xml_utils::record_scope record = block_reading::effect_record(name);
  const std::string end_tag = "</" + name + '>';
  std::string token;
  // Tags are matched one by one, so their order is free; a setting that is absent keeps its
  // present value, and a word that matches no tag is passed over.
  while (in >> token) {
    if (token == end_tag) break;
    if (token == "<text>") {
      // The text is rebuilt from words joined by one space, so line breaks and runs of spaces in
      // it come back as a single space.
      std::string joined, word;
      while (true) {
        if (!(in >> word)) {
          // The input ended inside the text. The words read so far are still kept, and the outer
          // loop then ends as well, because the stream has failed.
          block_reading::closes("", "</text>");
          break;
        }
        if (word == "</text>") break;
        if (!joined.empty()) joined += ' ';
        joined += word;
      }
      text = joined;
    } else if (token == "<scale>") {
      block_reading::read_value(in, "scale", scale);
    } else if (token == "<font_height>") {
      block_reading::read_value(in, "font_height", font_height);
    } else if (token == "<color_r>") {
      block_reading::read_value(in, "color_r", color_r);
    } else if (token == "<color_g>") {
      block_reading::read_value(in, "color_g", color_g);
    } else if (token == "<color_b>") {
      block_reading::read_value(in, "color_b", color_b);
    }
  }
  block_reading::closes(xml_utils::token_met(in, token), end_tag);
  // Brings the panel's fields in line with the members just read, even when the block broke off
  // early.
  store_parameters();
}

}  // namespace oxel::media::fx
