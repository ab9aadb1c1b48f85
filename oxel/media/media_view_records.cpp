// The saved records of the media manager window: its preferences and the
// records of the playlists, detail and thumbnail panels.
#include "oxel/media/media_view.h"

#include <istream>
#include <ostream>

#include "oxel/media/media.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_text_internal.h"
#include "oxel/xml_utils.h"

namespace oxel::media {
namespace {

namespace text = ::oxel::media::detail;

// The line breaks around the value matter: the readers take words separated by white space, so a
// tag joined to its value would not be recognised.
void write_element(std::ostream& out, const char* name, const auto& value) {
  out << '<' << name << ">\n" << value << "\n</" << name << ">\n";
}

void write_flag(std::ostream& out, const char* name, bool value) { write_element(out, name, value ? 1 : 0); }

// A value read into a start value, then its closing tag checked.
template <typename T>
T read_value(std::istream& in, T start, const std::string& close_tag, const char* where) {
  // `start` survives only when the stream has already failed or ended. A number that does not
  // parse stores 0, and one out of range stores the nearest limit of T; both leave the stream
  // failed.
  T value = start;
  in >> value;
  text::expect_token(in, close_tag, where);
  return value;
}

bool read_flag(std::istream& in, const std::string& close_tag, const char* where) {
  // Any number above 0 counts as true; 0, a negative number or a missing value is false.
  return read_value<std::int32_t>(in, 0, close_tag, where) > 0;
}

// The record one of the media view's saved sections is read in: a closing
// tag out of place in it is one warning naming it ("media view <what>"),
// and reading goes on.
xml_utils::record_scope view_record(const char* what) {
  // The lambda keeps the pointer and not a copy of the text, so `what` must outlive the scope; the
  // callers pass string literals. They also hold the result in a named local, which keeps the
  // record open until their read() returns.
  return xml_utils::record_scope([what] { return std::string("media view ") + what; }, "media");
}

void write_properties(std::ostream& out, const std::set<std::int32_t>& types) {
  for (const std::int32_t type : types) write_element(out, "property", type);
}

// "<property>" elements up to `close_tag` (then checked).
std::set<std::int32_t> read_properties(std::istream& in, const std::string& close_tag, const char* where,
                                       std::string* name = nullptr) {
  // Words that are not known are skipped, so the blank lines and any foreign elements do no harm.
  // Without a `name` pointer a "<name>" element is skipped in the same way.
  std::set<std::int32_t> types;
  std::string token;
  while (in && token != close_tag) {
    // At the end of the stream the extraction fails and leaves the previous word in `token`.
    // Without the break that word would be handled a second time.
    if (!(in >> token)) break;
    if (token == "<property>")
      types.insert(read_value<std::int32_t>(in, -1, "</property>", where));
    else if (token == "<name>" && name)
      *name = text::read_free_text(in, "</name>");
  }
  // The result is not passed on: the types read so far are returned even when the closing tag is
  // wrong.
  xml_utils::closes_as_expected(where, xml_utils::token_met(in, token), close_tag);
  return types;
}

}  // namespace

// Each element written here needs its branch in read(), which skips tags it does not know; the
// order of the elements is free.
void media_view_preferences::write(std::ostream& out) const {
  out << "<media_view_preferences>\n";
  out << "<size>\n" << width << ' ' << height << "\n</size>\n";
  write_flag(out, "hide_original_format", hide_original_format);
  write_flag(out, "regroup_medias_by_base_name", regroup_medias_by_base_name);
  write_element(out, "view_mode", view_mode);
  write_flag(out, "preview_view_visible", preview_view_visible);
  write_flag(out, "task_view_visible", task_view_visible);
  write_flag(out, "show_tasks_completed", show_tasks_completed);
  out << "<sorting_preferences>\n";
  write_element(out, "property_type", sorting_preferences.property_type);
  write_flag(out, "ascending", sorting_preferences.ascending);
  out << "\n</sorting_preferences>\n";
  out << "<user_playlists_prefered_order>\n";
  // A name that would not read back as itself is left out of the order.
  for (const std::string& name : user_playlists_prefered_order)
    if (text::is_writable_view_name(name, "</playlist_name>")) write_element(out, "playlist_name", name);
  out << "\n</user_playlists_prefered_order>\n";
  out << "\n</media_view_preferences>\n";
}

// A wrong opening tag returns false before any field changes. After that, a field whose element is
// absent keeps the value it had before the call, so records with fewer elements can be read over
// defaults.
bool media_view_preferences::read(std::istream& in) {
  static const char* const where = "media_view_preferences::read";
  if (!text::take_open_tag(in, "<media_view_preferences>")) return false;
  const xml_utils::record_scope record = view_record("preferences <media_view_preferences>");
  std::string token;
  while (in && token != "</media_view_preferences>") {
    if (!(in >> token)) break;
    if (token == "<size>") {
      in >> width >> height;
      text::expect_token(in, "</size>", where);
    } else if (token == "<hide_original_format>") {
      hide_original_format = read_flag(in, "</hide_original_format>", where);
    } else if (token == "<regroup_medias_by_base_name>") {
      regroup_medias_by_base_name = read_flag(in, "</regroup_medias_by_base_name>", where);
    } else if (token == "<view_mode>") {
      view_mode = read_value<std::int32_t>(in, 0, "</view_mode>", where);
    } else if (token == "<preview_view_visible>") {
      preview_view_visible = read_flag(in, "</preview_view_visible>", where);
    } else if (token == "<task_view_visible>") {
      task_view_visible = read_flag(in, "</task_view_visible>", where);
    } else if (token == "<show_tasks_completed>") {
      show_tasks_completed = read_flag(in, "</show_tasks_completed>", where);
    } else if (token == "<sorting_preferences>") {
      // The nested loop has its own word and uses up the section's closing tag, so the outer
      // `token` stays at the opening tag and the outer loop goes on with the next element.
      std::string inner;
      while (in && inner != "</sorting_preferences>") {
        if (!(in >> inner)) break;
        if (inner == "<property_type>")
          sorting_preferences.property_type = read_value<std::int32_t>(in, 0, "</property_type>", where);
        else if (inner == "<ascending>")
          sorting_preferences.ascending = read_flag(in, "</ascending>", where);
      }
    } else if (token == "<user_playlists_prefered_order>") {
      // The stored order replaces the old one instead of being appended to it. Names are read up
      // to their closing tag, because >> would stop at the first space.
      user_playlists_prefered_order.clear();
      std::string inner;
      while (in && inner != "</user_playlists_prefered_order>") {
        if (!(in >> inner)) break;
        if (inner == "<playlist_name>")
          user_playlists_prefered_order.push_back(text::read_free_text(in, "</playlist_name>"));
      }
    }
  }
  return xml_utils::closes_as_expected(where, xml_utils::token_met(in, token), "</media_view_preferences>");
}

// The panel has nothing to save, so its record is an empty pair of tags. read() accepts and
// ignores whatever stands between them.
void media_view_playlist::write(std::ostream& out) const {
  out << "<media_view_playlist>\n" << "\n</media_view_playlist>\n";
}

bool media_view_playlist::read(std::istream& in) {
  if (!text::take_open_tag(in, "<media_view_playlist>")) return false;
  const xml_utils::record_scope record = view_record("playlist panel <media_view_playlist>");
  std::string token;
  while (in && token != "</media_view_playlist>") in >> token;
  return xml_utils::closes_as_expected("media_view_playlist::read", xml_utils::token_met(in, token),
                                       "</media_view_playlist>");
}

// The order lists sixteen columns, while the width table starts without entries for net, vertices
// and polygons, so a lookup of a width has to allow for a missing one. write() saves the widths
// and the visible columns but not column_order.
media_view_detail::media_view_detail(media_view& view)
    : media_sub_view(view),
      column_order{media_property_net,          media_property_name,       media_property_resolution,
                   media_property_fps,          media_property_encoding,   media_property_duration,
                   media_property_size,         media_property_extension,  media_property_codec,
                   media_property_audio,        media_property_video,      media_property_directory,
                   media_property_creation_date, media_property_modification_date, media_property_vertices,
                   media_property_polygons},
      column_widths{{media_property_name, 240u},       {media_property_directory, 300u},
                    {media_property_extension, 60u},   {media_property_size, 60u},
                    {media_property_creation_date, 180u}, {media_property_modification_date, 130u},
                    {media_property_resolution, 75u},  {media_property_duration, 90u},
                    {media_property_codec, 65u},       {media_property_encoding, 75u},
                    {media_property_fps, 55u},         {media_property_audio, 25u},
                    {media_property_video, 25u}},
      user_visible{media_property_name,     media_property_extension, media_property_size,
                   media_property_resolution, media_property_duration, media_property_codec,
                   media_property_encoding, media_property_fps,       media_property_net} {}

std::set<std::int32_t> media_view_detail::default_system_columns() {
  return {media_property_name, media_property_extension, media_property_size, media_property_net};
}

void media_view_detail::write(std::ostream& out) const {
  out << "<media_view_detail>\n";
  out << "<user_playlists_visible_properties>\n";
  write_properties(out, user_visible);
  out << "\n</user_playlists_visible_properties>\n";
  // Has to come before the entries of the system playlists: read() empties system_visible when it
  // meets this element, and would drop any entry read ahead of it.
  out << "<sys_playlist_clear_visible_properties>\n" << "\n</sys_playlist_clear_visible_properties>\n";
  for (const auto& [name, types] : system_visible) {
    // A name that would not read back as itself keeps the default columns.
    if (!text::is_writable_view_name(name, "</name>")) continue;
    // An entry is written even when its set is empty, so a playlist with no visible columns reads
    // back as that and not as one without an entry.
    out << "<sys_playlist_visible_properties>\n";
    write_element(out, "name", name);
    write_properties(out, types);
    out << "\n</sys_playlist_visible_properties>\n";
  }
  out << "<column_width>\n";
  // A width is saved as a pair of elements, where "name" holds the number of the property type and
  // "width" follows it. read() relies on this order.
  for (const auto& [type, width] : column_widths) {
    write_element(out, "name", type);
    write_element(out, "width", width);
  }
  out << "\n</column_width>\n";
  out << "\n</media_view_detail>\n";
}

bool media_view_detail::read(std::istream& in) {
  static const char* const where = "media_view_detail::read";
  if (!text::take_open_tag(in, "<media_view_detail>")) return false;
  const xml_utils::record_scope record = view_record("detail panel <media_view_detail>");
  // Cleared only once the opening tag has matched. The widths then come from the record alone, and
  // a record without them leaves the table empty. The visible columns, in contrast, keep their old
  // values until their own elements are met.
  column_widths.clear();
  std::string token;
  while (in && token != "</media_view_detail>") {
    if (!(in >> token)) break;
    if (token == "<user_playlists_visible_properties>") {
      user_visible = read_properties(in, "</user_playlists_visible_properties>", where);
    } else if (token == "<sys_playlist_clear_visible_properties>") {
      system_visible.clear();
      text::expect_token(in, "</sys_playlist_clear_visible_properties>", where);
    } else if (token == "<sys_playlist_visible_properties>") {
      std::string name;
      std::set<std::int32_t> types = read_properties(in, "</sys_playlist_visible_properties>", where, &name);
      // If a name occurs twice, the later entry replaces the earlier one.
      system_visible[name] = std::move(types);
    } else if (token == "<column_width>") {
      std::string inner;
      std::int32_t type = -1;
      // A width counts only when a type was read since the last width. Type 3, width 60, width 90
      // stores 60 for type 3 and drops the 90, and a width ahead of any type is dropped too.
      bool have_type = false;
      while (in && inner != "</column_width>") {
        if (!(in >> inner)) break;
        if (inner == "<name>") {
          type = read_value<std::int32_t>(in, -1, "</name>", where);
          have_type = true;
        } else if (inner == "<width>") {
          const auto width = read_value<std::uint32_t>(in, 0, "</width>", where);
          if (have_type) column_widths[type] = width;
          have_type = false;
        }
      }
      // A wrong end of this section does not make read() return false; only the closing tag of the
      // whole record decides that.
      xml_utils::closes_as_expected(where, xml_utils::token_met(in, inner), "</column_width>");
    }
  }
  return xml_utils::closes_as_expected(where, xml_utils::token_met(in, token), "</media_view_detail>");
}

void media_view_detail::set_column_width(std::int32_t type, std::uint32_t width) {
  column_widths[type] = width;
  dirty = true;
}

// Copies the column settings field by field, including column_order, which the saved record does
// not hold. The dirty flag is raised so that the change is taken up by the panel.
void media_view_detail::copy_record(const media_view_detail& other) {
  column_order = other.column_order;
  column_widths = other.column_widths;
  user_visible = other.user_visible;
  system_visible = other.system_visible;
  dirty = true;
}

void media_view_thumbnail::write(std::ostream& out) const {
  out << "<media_view_thumbnail>\n";
  write_element(out, "thumb_size", thumb_size);
  out << "\n</media_view_thumbnail>\n";
}

bool media_view_thumbnail::read(std::istream& in) {
  static const char* const where = "media_view_thumbnail::read";
  if (!text::take_open_tag(in, "<media_view_thumbnail>")) return false;
  const xml_utils::record_scope record = view_record("thumbnail panel <media_view_thumbnail>");
  std::string token;
  in >> token;
  // The element is optional and thumb_size keeps its value without it. In both cases `token` ends
  // on the word that should be the closing tag: either the first word read, or the one after the
  // element.
  if (token == "<thumb_size>") {
    in >> thumb_size;
    text::expect_token(in, "</thumb_size>", where);
    in >> token;
  }
  return xml_utils::closes_as_expected(where, xml_utils::token_met(in, token), "</media_view_thumbnail>");
}

}  // namespace oxel::media
