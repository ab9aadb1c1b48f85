#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "oxel/font/font_face.h"
#include "oxel/font/font_rasterizer.h"
#include "oxel/font/font_style.h"
#include "oxel/font/font_text.h"

struct FT_LibraryRec_;

namespace oxel {

// Faces by font file name and pixel size, each rendered once into an atlas of
// the 256 character codes and kept until the manager goes; texts are measured
// and drawn byte by byte as codes 0 to 255, as textured quads cut from the
// atlas. Main thread only (drawing needs its GL context current).
class font_manager {
 public:
  // Pixel sizes above this are refused: the atlas would outgrow a texture.
  static constexpr int max_pixel_size = 256;

  font_manager();
  ~font_manager();
  font_manager(const font_manager&) = delete;
  font_manager& operator=(const font_manager&) = delete;

  // The folder the face files are looked up in; set once at start-up.
  void set_fonts_folder(const std::string& folder) { fonts_folder_ = folder; }
  const std::string& get_fonts_folder() const { return fonts_folder_; }

  // The face of the style's (name, size), loaded on a miss; null when it
  // cannot be loaded (a failed load is tried again on the next request).
  const font_face* get_face(const gl::font_style& style);
  // Pixel width of the text: the sum of its characters' advances; 0 for an
  // empty text or a face that cannot be loaded.
  int get_text_width(const std::string& text, const gl::font_style& style);
  // The face's text height in pixels; 0 when it cannot be loaded.
  int get_text_height(const gl::font_style& style);
  // The text height under the name the toolkit measures its lines with.
  unsigned get_face_id(const gl::font_style& style) {
    return static_cast<unsigned>(get_text_height(style));
  }
  // Pixel advance of one character; 0 when the face cannot be loaded.
  int get_char_advance(unsigned char character, const gl::font_style& style);

  // Draws the text now with the current GL colour and returns the record that
  // redraws it. The alignment is 3 x row + column: column 1 centres the text
  // on x, column 2 ends it there; row 0 puts its top at y, row 1 its middle,
  // row 2 (and alignment 6, which shifts nothing) its bottom, y growing
  // downwards. Empty record, nothing drawn, for an empty text or no face.
  font_text create_text(const std::string& text, float x, float y, const gl::font_style& style,
                        int alignment);
  // Draws a record of create_text again, translated by (x, y).
  void draw_text(const font_text& record, float x, float y);
  // draw_text under the name the toolkit calls it by.
  void draw_cached_text(const font_text& record, float x, float y) { draw_text(record, x, y); }

  // The file a face name resolves to: the name with ".ttf" appended unless it
  // names a font file type, inside the fonts folder; else, for a family name,
  // the face the system's font configuration gives for the family (as on any
  // desktop: "Arial" finds a metric-compatible face); else the system's
  // sans-serif face. A face that is not the family's own is logged once per name.
  std::string resolve_path(const std::string& name) const;
  // Opens the face file of a name at a pixel size, for renderers that draw
  // glyphs of their own; null (with an error entry) when it cannot be opened
  // or sized. It must not outlive the manager.
  std::unique_ptr<font_rasterizer> open_rasterizer(const std::string& name, int size);

 private:
  using face_key = std::pair<std::string, unsigned>;

  struct resolved_face {
    std::string path;
    std::string family;  // empty for a file of the fonts folder
    bool substitute;     // not the family's own face
    // No face of the system's fonts at all: the fallback file is used.
    bool last_resort = false;
  };
  resolved_face resolve(const std::string& name) const;
  font_face* find_or_load(const gl::font_style& style);
  // True the first time a problem is seen, so each is logged once.
  bool first_report(const std::string& problem);

  FT_LibraryRec_* font_library_ = nullptr;
  std::string fonts_folder_;
  std::map<face_key, std::unique_ptr<font_face>> faces_;
  std::set<std::string> reported_;
};

}  // namespace oxel
