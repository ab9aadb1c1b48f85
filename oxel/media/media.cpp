/*
 * Describes a media file as a map from a kind number to a typed property, and derives its type,
 * path, sort order and text record from that map. make_property_of_kind() fixes the value type of
 * a kind, and both create_property() and read() depend on it. Copying clones the properties, so
 * two media never share one through a copy. The free functions at the end sort lists, classify
 * extensions and build the filter text of a file dialog.
 */
#include "oxel/media/media.h"

#include <algorithm>
#include <filesystem>
#include <istream>
#include <ostream>

#include "oxel/media/media_text_internal.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/system/folder_registry.h"
#include "oxel/xml_utils.h"

namespace oxel::media {
namespace {

// Indexed by kind, so the order must follow the media_property constants. A list shorter than
// media_property_count would compile and leave null pointers at its end.
constexpr const char* property_titles[media_property_count] = {
    "Name", "Directory", "Extension", "Size", "Creation Date", "Modification Date",
    "Resolution", "", "Duration", "Codec", "Encoding", "FPS", "A", "V", "Net", "Vertices", "Polygons"};

// Changes ASCII letters alone and ignores the locale, so other bytes, such as those of UTF-8 text,
// stay as they are.
std::string upper_case(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Code that reads a property must ask for the type chosen here: the directory, for instance, is an
// unsigned number and not a path. An unknown kind gives null, which create_property() drops.
std::shared_ptr<property> make_property_of_kind(std::int32_t kind) {
  switch (kind) {
    case media_property_name:
    case media_property_extension:
      return make_property<std::string>();
    case media_property_directory:
    case media_property_audio:
    case media_property_video:
    case media_property_vertices:
    case media_property_polygons:
      return make_property<std::uint32_t>();
    case media_property_size:
      return make_property<std::uint64_t>();
    case media_property_creation_date:
    case media_property_modification_date:
      return make_property<date_time>();
    case media_property_resolution:
    case media_property_source_resolution:
      return make_property<resolution>();
    case media_property_duration:
      return make_property<timing::time>();
    case media_property_codec:
      return make_property<video::codec_type>();
    case media_property_encoding:
      return make_property<video::pixel_encoding>();
    case media_property_fps:
      return make_property<double>();
    case media_property_net:
      return make_property<bool>();
    default:
      return nullptr;
  }
}

}  // namespace

const char* get_property_title(int kind) {
  return kind >= 0 && kind < media_property_count ? property_titles[kind] : "";
}

media::media(const media& other) { copy_properties(other); }

media& media::operator=(const media& other) {
  // Without this test, assigning a media to itself would clear its properties before they could be
  // copied.
  if (this != &other) {
    properties_.clear();
    copy_properties(other);
  }
  return *this;
}

media media::make_named(const std::string& name) {
  media item;
  item.create_property(media_property_name);
  item.get_property(media_property_name)->set_value(name);
  const std::string extension = string_utils::get_extension(name);
  if (!extension.empty()) {
    item.create_property(media_property_extension);
    item.get_property(media_property_extension)->set_value(extension);
  }
  return item;
}

std::string media::get_name() const { return get_property_value<std::string>(media_property_name); }

void media::create_property(std::int32_t kind) {
  // An existing property of the kind is replaced by a fresh one, so its value is lost.
  if (std::shared_ptr<property> created = make_property_of_kind(kind)) properties_[kind] = std::move(created);
}

// The returned pointer shares the stored property, so setting a value through it changes this
// media.
std::shared_ptr<property> media::get_property(std::int32_t kind) const {
  const auto found = properties_.find(kind);
  return found == properties_.end() ? nullptr : found->second;
}

// Works by cloning in both directions, so property pointers fetched before the swap belong to
// neither media afterwards.
void media::swap(media& other) {
  media temporary(*this);
  properties_.clear();
  copy_properties(other);
  other.properties_.clear();
  other.copy_properties(temporary);
}

// Kinds that the other media lacks stay in place; assignment and swap() therefore clear the map
// first.
void media::copy_properties(const media& other) {
  for (const auto& [kind, value] : other.properties_) properties_[kind] = value->clone();
}

// A stored extension wins over the one in the name, even if it is empty. For kinds other than
// video the extension decides alone; a video is then checked for its streams and its length.
int media::get_media_type() const {
  std::string extension = get_property_value<std::string>(media_property_extension);
  if (!has_property(media_property_extension)) extension = string_utils::get_extension(get_name());
  const int kind = get_media_kind_of_index(get_supported_extension_index(extension));
  if (kind != media_kind_video) return kind;
  // A video container with sound but no picture counts as audio. Without either property the type
  // remains video.
  if (get_property_value<std::uint32_t>(media_property_audio) != 0 &&
      get_property_value<std::uint32_t>(media_property_video) == 0)
    return media_kind_audio;
  // A single-frame video is a still; a video whose duration is not known
  // (no Duration property yet) stays a video.
  timing::time two_frames;
  two_frames.from_frames(2);
  // One frame is less than two and makes an image; a clip of exactly two frames stays a video.
  if (has_property(media_property_duration) && get_duration() < two_frames) return media_kind_image;
  return kind;
}

void media::write(std::ostream& out) const {
  out << "<media>\n";
  for (const auto& [kind, value] : properties_) {
    out << "<property>\n" << "<type>\n" << kind << "\n</type>\n" << "<value>\n" << value->to_string()
        << "\n</value>\n" << "\n</property>\n";
  }
  out << "\n</media>\n";
}

// Tests each value against the closing tag that read() looks for, stopping at the first one that
// fails. Pass null for kind when the culprit does not matter.
bool media::is_writable(std::int32_t* kind) const {
  for (const auto& [k, value] : properties_) {
    if (detail::is_writable_free_text(value->to_string(), "</value>")) continue;
    if (kind) *kind = k;
    return false;
  }
  return true;
}

// Properties already present stay unless the record brings the same kind, and of two entries of
// one kind the later one wins. The type must come before the value, because it creates the
// property that the value is parsed into.
void media::read(std::istream& in) {
  if (!detail::take_open_tag(in, "<media>")) return;
  // A closing tag out of place is one warning naming the media; read in the
  // library, its wrapper there is the same record.
  const xml_utils::record_scope record([this] { return "media <media> \"" + get_name() + "\""; }, "media", this);
  std::int32_t current_kind = 0;
  std::string token;
  while (in && token != "</media>") {
    if (!(in >> token)) break;
    if (token != "<property>") continue;
    while (in && token != "</property>") {
      if (!(in >> token)) break;
      if (token == "<type>") {
        current_kind = 0;
        in >> current_kind;
        detail::expect_token(in, "</type>", "media::read");
        create_property(current_kind);
      } else if (token == "<value>") {
        // The text is taken from the stream even if no property exists for the kind, so an unknown
        // kind is skipped and reading goes on behind it.
        const std::string text = detail::read_free_text(in, "</value>");
        if (const std::shared_ptr<property> target = get_property(current_kind)) target->from_string(text);
      }
    }
    xml_utils::closes_as_expected("media::read", xml_utils::token_met(in, token), "</property>");
  }
  xml_utils::closes_as_expected("media::read", xml_utils::token_met(in, token), "</media>");
}

bool media::less(const media& other, std::int32_t kind) const {
  const std::shared_ptr<property> mine = get_property(kind);
  const std::shared_ptr<property> theirs = other.get_property(kind);
  if (mine && theirs) return mine->less_than(*theirs);
  // A missing property counts as smaller than a present one, and two missing ones as equal.
  return !mine && theirs ? true : false;
}

void sort_medias(std::vector<media>& items, std::int32_t kind, bool ascending) {
  std::sort(items.begin(), items.end(), [kind, ascending](const media& a, const media& b) {
    const bool a_has = a.has_property(kind);
    const bool b_has = b.has_property(kind);
    // Items without the property go last in both directions: none, 3, 1 becomes 1, 3, none
    // ascending and 3, 1, none descending. Two such items compare as equal, which std::sort needs
    // for a consistent order. Equal items may change places.
    if (!a_has) return false;
    if (!b_has) return true;
    return ascending ? a.less(b, kind) : b.less(a, kind);
  });
}

bool is_convertible_extension(const std::string& name_or_extension) {
  std::string extension = string_utils::get_extension(name_or_extension);
  // Lets a bare extension with its leading dot be passed in place of a file name.
  if (extension.empty() && !name_or_extension.empty() && name_or_extension[0] == '.') extension = name_or_extension;
  const int index = get_supported_extension_index(extension);
  // These are positions in the supported extension list, so inserting an entry there shifts them
  // and the ranges must follow.
  return (index >= 3 && index <= 10) || (index >= 12 && index <= 15) || index == 17 || (index >= 20 && index <= 23);
}

std::string get_media_path(const media& item) {
  const std::string& folder = singleton<system::folder_registry>::get_instance()->get_folder(
      static_cast<std::int32_t>(item.get_property_value<std::uint32_t>(media_property_directory)));
  // No separator is added, so the folder text has to end with one.
  return folder + item.get_name();
}

// Appends a label and its patterns, each closed by a null character. end is exclusive: 12 and 16
// cover the indexes 12 to 15.
void add_file_dialog_filter_group(std::string& filter, const std::string& label, int first, int end) {
  std::string names, patterns;
  for (int index = first; index < end; ++index) {
    const std::string extension = get_supported_extension(index);
    // Skipping an empty extension also protects substr(1) below, which throws on an empty string.
    if (extension.empty()) continue;
    const std::string separator = index == end - 1 ? "" : ";";
    names += upper_case(extension.substr(1)) + separator;
    patterns += "*" + extension + separator;
  }
  filter += label + " (" + names + ")";
  // Added as a single character, because appending the literal "\0" as a C string would add
  // nothing.
  filter += '\0';
  filter += patterns;
  filter += '\0';
}

// The result holds null characters inside, so copying it as a C string would stop after "All
// Files". The last one, together with the terminator of c_str(), forms the double null that ends
// the list.
std::string get_file_dialog_filter() {
  std::string filter = "All Files";
  filter += '\0';
  filter += "*.*";
  filter += '\0';
  add_file_dialog_filter_group(filter, "Video Files", 1, 11);
  add_file_dialog_filter_group(filter, "Image Files", 12, 16);
  add_file_dialog_filter_group(filter, "Audio Files", 19, 24);
  add_file_dialog_filter_group(filter, "3D Files", 25, 32);
  add_file_dialog_filter_group(filter, "Plugin Files", 35, 36);
  return filter;
}

}  // namespace oxel::media
