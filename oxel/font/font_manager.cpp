#include "oxel/font/font_manager.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <filesystem>

#include "oxel/assert.h"
#include "oxel/log_stream.h"

namespace oxel {
namespace {

// Stands in for the system font of the original platform when a face file is missing.
constexpr const char* fallback_face_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// FreeType's 26.6 fixed-point values in whole pixels, rounding toward zero.
int to_pixels(long value) { return static_cast<int>(value / 64); }

bool names_font_file(const std::string& name) {
  for (const char* extension : {".otf", ".otc", ".ttf", ".ttc"})
    if (name.find(extension) != std::string::npos) return true;
  return false;
}

bool is_file(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// Measures the 256 codes of an opened face; the digits share their largest advance.
void measure_face(FT_Face face, font_face& result) {
  int cell_height = 0;
  int digit_advance = 0;
  for (int code = 0; code < 256; ++code) {
    if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER) != 0) continue;
    cell_height = std::max(cell_height, static_cast<int>(face->glyph->bitmap.rows));
    if (code >= '0' && code <= '9')
      digit_advance = std::max(digit_advance, to_pixels(face->glyph->advance.x));
  }
  for (int code = 0; code < 256; ++code) {
    if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot glyph = face->glyph;
    const int top_offset = cell_height - glyph->bitmap_top;
    result.has_glyph[code] = true;
    result.advance[code] = (code >= '0' && code <= '9') ? digit_advance : to_pixels(glyph->advance.x);
    result.text_height = std::max(result.text_height, static_cast<int>(glyph->bitmap.rows) + top_offset);
  }
}

int advance_of(const font_face& face, unsigned char code) {
  if (face.has_glyph[code]) return face.advance[code];
  return face.has_glyph[0] ? face.advance[0] : 0;
}

}  // namespace

font_manager::font_manager() {
  FT_Library library = nullptr;
  OXEL_ASSERT(FT_Init_FreeType(&library) == 0);
  font_library_ = library;
}

font_manager::~font_manager() {
  faces_.clear();
  if (font_library_) FT_Done_FreeType(static_cast<FT_Library>(font_library_));
}

void font_manager::set_fonts_folder(const std::string& folder) { fonts_folder_ = folder; }

std::string font_manager::resolve_path(const std::string& name) const {
  std::string file = name;
  if (!names_font_file(file)) file += ".ttf";
  std::string path = fonts_folder_;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += file;
  return is_file(path) ? path : std::string(fallback_face_path);
}

const font_face* font_manager::get_face(const std::string& name, int size) {
  const auto key = std::make_pair(name, size);
  if (const auto found = faces_.find(key); found != faces_.end()) return found->second.get();
  if (!font_library_ || size <= 0) return nullptr;

  const std::string path = resolve_path(name);
  FT_Face face = nullptr;
  if (FT_New_Face(static_cast<FT_Library>(font_library_), path.c_str(), 0, &face) != 0) {
    log_error.begin_message("font_manager") << "font_manager : cannot open the face file " << path
                                            << log_end;
    return nullptr;
  }
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size) * 64, 0, 0) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  auto measured = std::make_unique<font_face>();
  measured->name = name;
  measured->size = size;
  measure_face(face, *measured);
  FT_Done_Face(face);
  return faces_.emplace(key, std::move(measured)).first->second.get();
}

int font_manager::get_text_width(const std::string& text, const std::string& name, int size) {
  if (text.empty()) return 0;
  const font_face* face = get_face(name, size);
  if (!face) return 0;
  int width = 0;
  for (const char c : text) width += advance_of(*face, static_cast<unsigned char>(c));
  return width;
}

int font_manager::get_text_height(const std::string& name, int size) {
  const font_face* face = get_face(name, size);
  return face ? face->text_height : 0;
}

int font_manager::get_char_advance(unsigned char character, const std::string& name, int size) {
  const font_face* face = get_face(name, size);
  return face ? advance_of(*face, character) : 0;
}

}  // namespace oxel
