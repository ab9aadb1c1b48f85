#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace oxel {

// The measurements of one face: its height and the advance of each of the 256
// character codes, taken from FreeType once when the face is first asked for.
struct font_face {
  std::string name;
  int size = 0;
  // Tallest glyph box measured from the top of the cell: the line height the
  // toolkit lays text out with.
  int text_height = 0;
  bool has_glyph[256] = {};
  int advance[256] = {};
};

// Faces by font file name and pixel size, loaded on first request and kept
// until the manager goes. Text is measured byte by byte as codes 0 to 255.
class font_manager {
 public:
  font_manager();
  ~font_manager();
  font_manager(const font_manager&) = delete;
  font_manager& operator=(const font_manager&) = delete;

  // The folder the face files are looked up in; set once at start-up.
  void set_fonts_folder(const std::string& folder);
  const std::string& get_fonts_folder() const { return fonts_folder_; }

  // The face of (name, size), loaded on a miss; null when it cannot be loaded
  // (a failed load is tried again on the next request).
  const font_face* get_face(const std::string& name, int size);
  // Pixel width of the text; 0 for an empty text or a face that cannot be loaded.
  int get_text_width(const std::string& text, const std::string& name, int size);
  // The face's text height in pixels; 0 when it cannot be loaded.
  int get_text_height(const std::string& name, int size);
  // Pixel advance of one character; 0 when the face cannot be loaded.
  int get_char_advance(unsigned char character, const std::string& name, int size);

  // The file a face name resolves to: the name with ".ttf" appended unless it
  // names a font file type, inside the fonts folder; the system's sans-serif
  // face when no such file exists.
  std::string resolve_path(const std::string& name) const;

 private:
  void* font_library_ = nullptr;
  std::string fonts_folder_;
  std::map<std::pair<std::string, int>, std::unique_ptr<font_face>> faces_;
};

}  // namespace oxel
