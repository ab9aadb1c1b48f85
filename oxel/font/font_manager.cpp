/*
 * Turns a font name and pixel size into a face that can be measured and drawn, and keeps it for
 * later requests. A miss in faces_ goes through open_rasterizer, which resolves the name to a
 * path, opens it with FreeType and sizes it; find_or_load then builds the glyph table and atlas
 * from that rasterizer and lets it go. The measuring methods start from get_face and answer 0 when
 * it gives null. Problems are logged through reported_, which keeps repeated requests from
 * flooding the log.
 */
#include "oxel/font/font_manager.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <utility>

#include "oxel/assert.h"
#include "oxel/file_utils.h"
#include "oxel/font/font_manager_internal.h"
#include "oxel/font/system_faces.h"
#include "oxel/log_stream.h"
#include "oxel/string_utils.h"

namespace oxel {
namespace {

constexpr const char* channel = "font_manager";

// The system's own sans-serif face, used when neither a face file nor the
// system's fonts give a face.
constexpr const char* fallback_face_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The match is case-sensitive and may sit anywhere in the name: "a.ttf" is used as it is, while
// "a" becomes "a.ttf" in requested_path.
bool names_font_file(const std::string& name) {
  for (const char* extension : {".otf", ".otc", ".ttf", ".ttc"})
    if (name.find(extension) != std::string::npos) return true;
  return false;
}

bool is_file(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// The face file of a name inside the fonts folder.
std::string requested_path(const std::string& folder, const std::string& name) {
  return file_utils::build_path(folder, name, names_font_file(name) ? "" : ".ttf");
}

}  // namespace

font_manager::font_manager() {
  OXEL_ASSERT(FT_Init_FreeType(&font_library_) == 0);
}

font_manager::~font_manager() {
  faces_.clear();
  // FreeType frees the faces still open along with the library, so a font_rasterizer must be gone
  // by now or it would release its face a second time.
  if (font_library_ != nullptr) FT_Done_FreeType(font_library_);
}

bool font_manager::first_report(const std::string& problem) {
  // Callers start the key with the kind of problem ("size", "missing", "open"), so one kind does
  // not silence another for the same name.
  return reported_.insert(problem).second;
}

font_manager::resolved_face font_manager::resolve(const std::string& name) const {
  if (std::string path = requested_path(fonts_folder_, name); is_file(path)) return {std::move(path), {}, false};
  // A name with a font extension means a file, not a family, so when the folder lacks it the
  // fallback is next.
  if (!names_font_file(name)) {
    detail::system_face face = detail::find_system_face(name);
    if (!face.path.empty() && is_file(face.path)) return {std::move(face.path), std::move(face.family), face.substitute};
  }
  // The fallback is not checked for existence here; if it is absent, FT_New_Face fails in
  // open_rasterizer and the caller gets null.
  return {fallback_face_path, "DejaVu Sans", true, true};
}

std::string font_manager::resolve_path(const std::string& name) const { return resolve(name).path; }

std::unique_ptr<font_rasterizer> font_manager::open_rasterizer(const std::string& name, int size) {
  const std::string described = "\"" + name + "\" at " + std::to_string(size) + " pixels";
  if (size <= 0 || size > max_pixel_size) {
    if (first_report("size " + described))
      log_error.begin_message(channel) << "font_manager : the pixel size of " << described
                                       << " is outside 1 to " << max_pixel_size << log_end;
    return nullptr;
  }
  if (font_library_ == nullptr) return nullptr;
  const resolved_face resolved = resolve(name);
  const std::string& path = resolved.path;
  // A family this machine lacks, drawn with the face the system's font
  // configuration puts in its place, is worth knowing but no fault (a
  // warning would pop the Logs window up); a machine whose configuration
  // gives no face at all is warned about.
  if (resolved.substitute && first_report("missing " + string_utils::to_lower(name)))
    (resolved.last_resort ? log_warning : log_info).begin_message(channel)
        << "font_manager : no font file " << requested_path(fonts_folder_, name) << " and no face of the family \""
        << name << "\" here; using " << path << " (" << resolved.family << ")" << log_end;
  FT_Face face = nullptr;
  if (const FT_Error error = FT_New_Face(font_library_, path.c_str(), 0, &face); error != 0) {
    if (first_report("open " + path))
      log_error.begin_message(channel) << "font_manager : cannot open the font file " << path
                                       << " (FreeType error " << error << ")" << log_end;
    return nullptr;
  }
  // The size is the character height in 26.6 points at FreeType's default
  // resolution of 72 dpi, that is, in pixels.
  if (const FT_Error error = FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size) * 64, 0, 0);
      error != 0) {
    // No rasterizer owns the face yet, so it has to be released here.
    FT_Done_Face(face);
    if (first_report("size " + path + described))
      log_error.begin_message(channel) << "font_manager : cannot size " << path << " for "
                                       << described << " (FreeType error " << error << ")"
                                       << log_end;
    return nullptr;
  }
  return std::make_unique<font_rasterizer>(face, path);
}

const font_face* font_manager::get_face(const gl::font_style& style) {
  return find_or_load(style);
}

font_face* font_manager::find_or_load(const gl::font_style& style) {
  // The colour is not in the key, so styles that differ only in colour share a face. A negative
  // size wraps to a huge key that matches nothing, since open_rasterizer refuses it before
  // anything is stored.
  face_key key{style.name, static_cast<unsigned>(style.size)};
  if (const auto found = faces_.find(key); found != faces_.end()) return found->second.get();
  const auto rasterizer = open_rasterizer(style.name, style.size);
  if (!rasterizer) return nullptr;
  auto face = std::make_unique<font_face>();
  face->style = style;
  face->style.glyphs.clear();
  detail::build_face(*rasterizer, *face);
  // Without a GL context the texels stay pending and create_text uploads them later, so texts can
  // be measured before a context exists.
  detail::upload_atlas(*face);
  // The map holds pointers, so a face stays where it is while others are added, and pointers
  // handed out earlier keep their target.
  return faces_.emplace(std::move(key), std::move(face)).first->second.get();
}

int font_manager::get_text_width(const std::string& text, const gl::font_style& style) {
  if (text.empty()) return 0;
  const font_face* face = get_face(style);
  return face != nullptr ? detail::measure_text(*face, text) : 0;
}

int font_manager::get_text_height(const gl::font_style& style) {
  const font_face* face = get_face(style);
  return face != nullptr ? face->text_height : 0;
}

int font_manager::get_char_advance(unsigned char character, const gl::font_style& style) {
  const font_face* face = get_face(style);
  if (face == nullptr) return 0;
  const font_glyph* glyph = detail::glyph_for(*face, character);
  return glyph != nullptr ? glyph->advance : 0;
}

}  // namespace oxel
