/*
 * Turns the rows of the skin table into PNG files, each a background with a glyph composed over
 * it. write_skin walks the table, finds the art of each style and calls draw_skin_picture, which
 * picks one of two shared looks, paints the background in pixels and scales the glyph from its
 * 16-unit box. The splash and About pictures follow the table rows. Failures are gathered in the
 * result, so one bad file does not stop the rest.
 */
#include <algorithm>
#include <filesystem>
#include <set>

#include "oxel/gl/ui/oglui/skin_table.h"
#include "source/tools/skin_generator/skin_art.h"
#include "source/tools/skin_generator/skin_about.h"
#include "source/tools/skin_generator/skin_splash.h"
#include "source/tools/skin_generator/skin_glyphs.h"

namespace skin_generator {
namespace {

// The colours of one state: the face and edge of backgrounds, glyphs drawn on
// a background, and glyphs drawn alone.
struct look {
  colour face, edge, glyph, bare_glyph;
};

constexpr look free_look{{0.25f, 0.26f, 0.28f, 1},
                         {0.13f, 0.13f, 0.15f, 1},
                         {0.86f, 0.87f, 0.89f, 1},
                         {0.86f, 0.87f, 0.89f, 1}};
constexpr look selected_look{
    {0.19f, 0.46f, 0.77f, 1}, {0.11f, 0.29f, 0.52f, 1}, {1, 1, 1, 1}, {0.36f, 0.66f, 1, 1}};
constexpr colour alert_face{0.62f, 0.16f, 0.14f, 1};
constexpr colour alert_selected_face{0.8f, 0.24f, 0.2f, 1};
constexpr colour alert_edge{0.38f, 0.08f, 0.07f, 1};

// The glyph ink alone follows the state and the background. The accent is the selected face in
// both states, so a ticked box looks the same in either.
colour ink_colour(ink which, const look& l, bool on_background) {
  switch (which) {
    case ink::glyph:
      return on_background ? l.glyph : l.bare_glyph;
    case ink::white:
      return {1, 1, 1, 1};
    case ink::dark:
      return {0.12f, 0.12f, 0.13f, 1};
    case ink::red:
      return {0.86f, 0.22f, 0.2f, 1};
    case ink::green:
      return {0.3f, 0.74f, 0.36f, 1};
    case ink::blue:
      return {0.25f, 0.5f, 0.9f, 1};
    case ink::amber:
      return {0.96f, 0.7f, 0.18f, 1};
    case ink::accent:
      return selected_look.face;
    case ink::veil:
      return {1, 1, 1, 0.55f};
    case ink::cut:
      return {};
  }
  return {};
}

// Fills (x0, y0)-(x1, y1) with a one-pixel edge around the face.
void draw_face(canvas& c, float x0, float y0, float x1, float y1, float r, const colour& face,
               const colour& edge) {
  const placement pixels;
  // The edge is painted first over the full area and the face over it, one pixel in. The inner
  // radius shrinks by the same pixel to keep the corners parallel, and stops at 0 for square bars.
  c.draw(rounded_rect(x0, y0, x1, y1, r, ink::glyph), pixels, edge);
  c.draw(rounded_rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, std::max(r - 1, 0.0f), ink::glyph), pixels,
         face);
}

void draw_background(canvas& c, const skin_art& art, const look& l, bool selected) {
  const float w = static_cast<float>(art.width), h = static_cast<float>(art.height);
  // An alert swaps in the red face and edge, and only the face changes with the state. A knob
  // takes the bare glyph colour as its face, so an alert reaches just its edge.
  const colour face = art.alert ? (selected ? alert_selected_face : alert_face) : l.face;
  const colour edge = art.alert ? alert_edge : l.edge;
  switch (art.background) {
    case frame::none:
      break;
    case frame::square:
      draw_face(c, 0, 0, w, h, std::min(w, h) * 0.2f, face, edge);
      break;
    case frame::button:
      draw_face(c, 0, 0, w, h, std::min(h / 2, 5.0f), face, edge);
      break;
    case frame::bar:
      draw_face(c, 0, 0, w, h, 0, face, edge);
      break;
    case frame::pill:
      draw_face(c, 0, 0, w, h, h / 2, face, edge);
      break;
    case frame::track:
      // Six pixels high around the middle: with h = 20 it runs from y = 7 to 13, and radius 3
      // rounds the ends fully.
      draw_face(c, 0, h / 2 - 3, w, h / 2 + 3, 3, face, edge);
      break;
    case frame::knob:
      draw_face(c, 0, 0, w, h, 2.5f, l.bare_glyph, edge);
      break;
  }
}

// Where the 16-unit glyph box lies on the picture.
placement glyph_place(const skin_art& art) {
  // A framed 24 x 24 picture gives side 15.84, a corner at 4.08 and 0.99 pixels per unit. With
  // glyph_at_right on a 100 x 20 picture the centre is x = 90, the middle of the last 20 pixels.
  const float w = static_cast<float>(art.width), h = static_cast<float>(art.height);
  float side = std::min(w, h);
  float centre_x = w / 2;
  if (art.background != frame::none) side *= 0.66f;
  if (art.glyph_at_right) centre_x = w - h / 2;
  return {centre_x - side / 2, h / 2 - side / 2, side / 16};
}

}  // namespace

oxel::picture<4> draw_skin_picture(const skin_art& art, int state) {
  // Every state other than the selected one is drawn as free.
  const bool selected = state == oxel::oglui::skin_state_selected;
  const look& l = selected ? selected_look : free_look;
  canvas picture(art.width, art.height);
  draw_background(picture, art, l, selected);
  const char* name =
      selected && art.selected_glyph != nullptr ? art.selected_glyph : art.free_glyph;
  if (const std::vector<shape>* shapes = find_glyph(name)) {
    // The glyph gets its own canvas so that its cut shapes remove glyph ink only; drawn straight
    // onto the picture they would act on the background too.
    canvas glyph(art.width, art.height);
    const placement where = glyph_place(art);
    for (const shape& s : *shapes)
      glyph.draw(s, where, ink_colour(s.colour, l, art.background != frame::none));
    picture.compose(glyph);
  }
  return picture.to_picture();
}

skin_generation write_skin(const std::string& folder) {
  skin_generation result;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::set<std::string> done;
  const auto write = [&](const char* file, oxel::oglui::skin_style style, int state) {
    // Names are compared by content and marked done before the checks, so a shared file that fails
    // is reported once and not tried again.
    if (file == nullptr || !done.insert(file).second) return;
    const skin_art* art = find_skin_art(style);
    // Both glyphs are checked whatever the state, because draw_skin_picture leaves out an unknown
    // glyph without a word.
    if (art == nullptr || find_glyph(art->free_glyph) == nullptr ||
        (art->selected_glyph != nullptr && find_glyph(art->selected_glyph) == nullptr)) {
      result.failures.push_back(std::string(file) + ": no drawing for style " +
                                std::to_string(style));
      return;
    }
    if (!oxel::picture<4>::write_png(folder + "/" + file, draw_skin_picture(*art, state))) {
      result.failures.push_back(std::string(file) + ": cannot be written");
      return;
    }
    ++result.written;
  };
  for (const oxel::oglui::skin_table_row& row : oxel::oglui::get_skin_table()) {
    // Free goes first, so a file named for both states of a row gets the free look.
    write(row.free_file, row.style, oxel::oglui::skin_state_free);
    write(row.selected_file, row.style, oxel::oglui::skin_state_selected);
  }
  // The start-up picture, beside the skin.
  if (oxel::picture<3>::write_png(folder + "/" + splash_file, draw_splash())) {
    ++result.written;
  } else {
    result.failures.push_back(std::string(splash_file) + ": cannot be written");
  }
  // The About window's picture.
  if (oxel::picture<4>::write_png(folder + "/" + about_file, draw_about())) {
    ++result.written;
  } else {
    result.failures.push_back(std::string(about_file) + ": cannot be written");
  }
  // Each distinct table file, the splash and the About picture has added either one to written or
  // one line to failures.
  return result;
}

}  // namespace skin_generator
