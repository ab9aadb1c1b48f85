#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/date_time.h"
#include "oxel/math/vector.h"
#include "oxel/media/tables/media_extensions.h"
#include "oxel/property.h"
#include "oxel/timing/time.h"

namespace oxel {

// A resolution is written "width height" and ordered width first.
template <>
struct property_text<math::vector<2, int>> {
  static std::string to_string(const math::vector<2, int>& value) {
    std::ostringstream out;
    out << value[0] << ' ' << value[1];
    return out.str();
  }
  static math::vector<2, int> from_string(const std::string& text) {
    std::istringstream in(text);
    int width = 0, height = 0;
    if (!(in >> width >> height)) return {};
    return math::vector<2, int>(width, height);
  }
  static bool less(const math::vector<2, int>& a, const math::vector<2, int>& b) {
    return a[0] < b[0] || (a[0] == b[0] && a[1] < b[1]);
  }
};

}  // namespace oxel

namespace oxel::media {

// The attributes of a media item, by kind. Any other kind has no value type.
enum media_property_type : std::int32_t {
  media_property_name = 0,               // text: file name with extension
  media_property_directory = 1,          // uint32: media folder id
  media_property_extension = 2,          // text, with its dot
  media_property_size = 3,               // uint64: bytes
  media_property_creation_date = 4,      // date_time
  media_property_modification_date = 5,  // date_time
  media_property_resolution = 6,         // vector<2, int>
  media_property_source_resolution = 7,  // vector<2, int>
  media_property_duration = 8,           // timing::time
  media_property_codec = 9,              // video::codec_type
  media_property_encoding = 10,          // video::pixel_encoding
  media_property_fps = 11,               // double
  media_property_audio = 12,             // uint32: not 0 with sound
  media_property_video = 13,             // uint32: not 0 with pictures
  media_property_net = 14,               // bool
  media_property_vertices = 15,          // uint32
  media_property_polygons = 16,          // uint32
};
constexpr int media_property_count = 17;

using resolution = math::vector<2, int>;

// The column title of a kind ("" for kind 7 and for kinds without a type).
const char* get_property_title(int kind);
// The kind of a column title (kinds 0 to 16); -1 for an empty or unknown title.
int get_property_type_from_title(const std::string& title);

// One item of the media library: the attributes of one file as typed
// properties by kind. Copies clone every property, so two items never share
// one. No lock: the library guards the items it holds.
class media {
 public:
  using property_map = std::map<std::int32_t, std::shared_ptr<property>>;

  media() = default;
  media(const media& other);
  media& operator=(const media& other);
  media(media&&) noexcept = default;
  media& operator=(media&&) noexcept = default;

  // An item with only a Name (and its Extension, when the name has one).
  static media make_named(const std::string& name);

  // No Name, or an empty one.
  bool empty() const { return get_name().empty(); }
  // The Name property; empty when absent.
  std::string get_name() const;

  // A new property of the kind's value type with its default value, replacing
  // what the kind held; nothing for a kind outside 0..16.
  void create_property(std::int32_t kind);
  // The property of a kind; null when absent.
  std::shared_ptr<property> get_property(std::int32_t kind) const;
  bool has_property(std::int32_t kind) const { return properties_.count(kind) != 0; }
  const property_map& get_properties() const { return properties_; }

  // The value of a kind: T's default, silently, when the kind is absent; T's
  // default and one report when the kind holds another value type.
  template <typename T>
  T get_property_value(std::int32_t kind) const {
    const auto found = properties_.find(kind);
    return found == properties_.end() ? T{} : found->second->get_value<T>();
  }
  // Stores the value in the kind's property: nothing when the kind is absent
  // (create_property first), nothing and one report for another value type.
  template <typename T>
  void set_property_value(std::int32_t kind, const T& value) {
    const auto found = properties_.find(kind);
    if (found != properties_.end()) found->second->set_value<T>(value);
  }

  // Create the Name (Extension) property when absent and set its text.
  void set_name(const std::string& name);
  void set_extension(const std::string& extension);

  // Orders by one property: both hold it, the values' order; only `other`
  // holds it, true; otherwise false.
  bool less(const media& other, std::int32_t kind) const;
  std::string get_extension() const { return get_property_value<std::string>(media_property_extension); }
  timing::time get_duration() const { return get_property_value<timing::time>(media_property_duration); }
  date_time get_creation_date() const { return get_property_value<date_time>(media_property_creation_date); }
  date_time get_modification_date() const {
    return get_property_value<date_time>(media_property_modification_date);
  }
  std::uint32_t get_audio_channels() const { return get_property_value<std::uint32_t>(media_property_audio); }
  std::int32_t get_codec() const {
    return static_cast<std::int32_t>(get_property_value<video::codec_type>(media_property_codec));
  }

  // Exchanges the properties of two items, each ending with its own clones.
  void swap(media& other);
  // Stores a clone of every property of `other` under its kind; kinds only
  // this item holds stay.
  void copy_properties(const media& other);

  // The media kind from the extension (1 image, 2 video, 3 audio, 4 image
  // sequence, 5 3D model, 7 plug-in, 8 package, -1 none): the Extension, else
  // the Name's part from its last dot. A video with sound and no pictures is
  // audio, one shorter than 2 frames an image.
  int get_media_type() const;

  // delete_media_files(*this) (media_utils.h): the item's files, only inside
  // its registered media folder. True when nothing of it is left.
  bool delete_files() const;

  // The "<media>" record, properties in ascending kind.
  void write(std::ostream& out) const;
  // Reads a "<media>" record into this item; when the next token does not open
  // one, the item and the stream position stay as they were.
  void read(std::istream& in);
  // Whether write gives a text that reads back the same: false, with the
  // offending kind in `kind`, when a value holds a line "</value>" or a line
  // ending in CR.
  bool is_writable(std::int32_t* kind = nullptr) const;

 private:
  property_map properties_;
};

// What the media manager's lists show for one property of an item: the name,
// folder path, extension, size in KB to TB with one decimal, dates with the
// time of day, "WxH", the timecode, codec and encoding names, the frame rate,
// counts, "1"/"0" for Net; "-" when the item lacks the property.
std::string get_media_property_text(const media& item, int kind);

// Sorts items by one property, ascending or descending; items without the
// property come last either way.
void sort_medias(std::vector<media>& items, std::int32_t kind, bool ascending);

// True for the extensions the conversion takes (".mov", ".png", ".seq", ...;
// not the program's own clips nor 3D models); a file name or an extension.
bool is_convertible_extension(const std::string& name_or_extension);

// The full path of the item's file: the folder registered under its Directory
// joined with its Name.
std::string get_media_path(const media& item);

// Appends one group of the import dialog's filter: the label with the upper-case
// extensions of the supported-extension table from `first` up to `end`
// (excluded) in brackets, a NUL, the patterns and a NUL.
void add_file_dialog_filter_group(std::string& filter, const std::string& label, int first, int end);
// The import dialog's filter: NUL-ended pieces, label and patterns in pairs.
std::string get_file_dialog_filter();

}  // namespace oxel::media
