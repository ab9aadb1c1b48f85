// The thumbnail cache: one "<thumbnail>" record per media item with a
// thumbnail, holding its name, its picture as a binary PPM body without the
// magic, and the item's two dates. Pictures are read by byte count, so raw
// bytes equal to a line break or to "<" do not disturb the tags around them.

#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

#include "oxel/file_utils.h"
#include "oxel/log_stream.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_text_internal.h"
#include "oxel/string_utils.h"
#include "oxel/xml_utils.h"
#include "platform/os/atomic_file.h"

namespace oxel::media {
namespace {

const char* const cache_name = "thumb.cache";

// Thumbnails, stamps and waiting marks use the same lower-case key as the items, which lets the
// save step look up a thumbnail directly by an item's key.
std::string key_of(const std::string& name) { return string_utils::to_lower(name); }

// Bytes between the stream's position and its end; -1 when it cannot be told.
std::int64_t bytes_left(std::istream& in) {
  // The position is put back after the look at the end, so the caller can go on reading where it
  // was.
  const std::istream::pos_type here = in.tellg();
  if (here == std::istream::pos_type(-1)) return -1;
  in.seekg(0, std::ios::end);
  const std::istream::pos_type end = in.tellg();
  in.seekg(here);
  if (end == std::istream::pos_type(-1)) return -1;
  return static_cast<std::int64_t>(end - here);
}

// A closing tag out of place is bad input: by the tagged text's one rule,
// one warning names the thumbnail record, and reading goes on.
void expect_close(std::istream& in, const char* close_tag) { xml_utils::expect_record_close(in, close_tag); }

}  // namespace

picture<3> read_thumbnail_picture(std::istream& in) {
  std::int64_t width = 0;
  std::int64_t height = 0;
  int max_value = 0;
  // A failed read also leaves the stream in its failed state, which ends the reading loops of the
  // caller.
  if (!(in >> width >> height >> max_value)) return {};
  // Drops the single line break after the maximum value. The number read stops in front of it, and
  // without this step the picture would start one byte too early.
  in.get();
  if (width < 1 || height < 1) return {};
  // The sides are checked before they are multiplied: a side read from the
  // file can be large enough for the product to overflow.
  const bool within_limits =
      width <= media_library::max_thumbnail_side && height <= media_library::max_thumbnail_side;
  // Three bytes per pixel: 64 x 36 needs 6912 bytes. The size is compared with what the file still
  // holds before the buffer is allocated, so a damaged header cannot ask for memory the file has
  // no data for. An unknown remainder of -1 is refused too.
  const std::int64_t size = within_limits ? width * height * 3 : 0;
  if (!within_limits || bytes_left(in) < size) {
    log_error.begin_message("media") << "media_library::load_thumbnail_cache : a thumbnail of " << width << " x "
                                     << height << " pixels does not fit the limits or the file's data; it is left out"
                                     << log_end;
    // The pixel bytes stay unread; only this picture comes back empty, and the record's other
    // fields can still be taken.
    return {};
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) return {};
  return picture<3>(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), std::move(bytes));
}


std::vector<media_library::thumbnail_record> media_library::read_thumbnail_records(std::istream& in) {
  std::vector<thumbnail_record> records;
  std::string token;
  while (in >> token) {
    // Words outside a record are passed over until the next opening tag.
    if (token != "<thumbnail>") continue;
    thumbnail_record record;
    // The scope sees the record by reference, so a warning carries the name as far as it has been
    // read by then. The record is declared first because it has to outlive the scope.
    const xml_utils::record_scope scope([&record] { return "thumbnail record \"" + record.name + "\""; }, "media");
    // The token still holds the opening tag here, so the loop is entered. The fields may come in
    // another order, and unknown words between them are ignored.
    while (in && token != "</thumbnail>") {
      if (!(in >> token)) break;
      if (token == "<name>") {
        // A name may contain spaces, so it is read up to its closing tag and not as one word.
        record.name = detail::read_free_text(in, "</name>");
      } else if (token == "<pic>") {
        record.thumbnail = read_thumbnail_picture(in);
        expect_close(in, "</pic>");
      } else if (token == "<creation_date>") {
        record.creation_date.read(in);
        expect_close(in, "</creation_date>");
      } else if (token == "<date_modified>") {
        record.modification_date.read(in);
        expect_close(in, "</date_modified>");
      }
    }
    // A record cut by the end of the file is still taken.
    xml_utils::record_closes(xml_utils::token_met(in, token), "</thumbnail>");
    records.push_back(std::move(record));
  }
  return records;
}

// Writes the layout that read_thumbnail_records expects; the two have to change together.
void media_library::write_thumbnail_record(std::ostream& out, const thumbnail_record& record) {
  const picture<3>& pic = record.thumbnail;
  out << "<thumbnail>\n<name>\n" << record.name << "\n</name>\n";
  // Exactly one line break may follow 255: the reader drops one byte there and takes the next as
  // the first pixel byte.
  out << "<pic>\n" << pic.width() << ' ' << pic.height() << "\n255\n";
  out.write(reinterpret_cast<const char*>(pic.data()), static_cast<std::streamsize>(pic.byte_count()));
  out << "\n</pic>\n<creation_date>\n";
  record.creation_date.write(out);
  out << "\n</creation_date>\n<date_modified>\n";
  record.modification_date.write(out);
  out << "\n</date_modified>\n\n</thumbnail>\n";
}

std::string media_library::get_thumbnail_cache_path() const {
  std::lock_guard lock(mutex_);
  // An empty path means that the library has no folder; saving and loading then do nothing.
  return folder_.empty() ? std::string() : file_utils::build_path(folder_, cache_name);
}

void media_library::save_thumbnail_cache() const {
  std::lock_guard lock(mutex_);
  const std::string path = get_thumbnail_cache_path();
  if (path.empty()) return;
  const auto produce = [this](std::ostream& out) {
    // The loop runs over the items and not over the thumbnails, so a picture whose media has left
    // the library is not saved. The record carries the item's own spelling of the name, not the
    // lower-case key.
    for (const auto& [key, item] : items_) {
      const auto found = thumbnails_.find(key);
      if (found == thumbnails_.end() || found->second.width() < 1 || found->second.height() < 1) continue;
      write_thumbnail_record(out, {item.get_name(), found->second,
                                   item.get_property_value<date_time>(media_property_creation_date),
                                   item.get_property_value<date_time>(media_property_modification_date)});
    }
    return true;
  };
  // The lock is held until the write has ended, because the producer reads the live maps.
  const platform::os::atomic_write_result result = platform::os::write_file_atomically(path, produce);
  // A folder where no file can be created is skipped silently; a cache that
  // could be started but not finished is reported (the old one stays).
  if (!result && result.failed_step != platform::os::atomic_write_result::step::create)
    log_warning.begin_message("media") << "media_library::save_thumbnail_cache : " << result.message() << log_end;
}

void media_library::load_thumbnail_cache() {
  std::lock_guard lock(mutex_);
  // The old thumbnails go before the file is looked for, so a missing cache leaves the library
  // without any.
  thumbnails_.clear();
  thumbnail_stamps_.clear();
  waiting_thumbnails_.clear();
  const std::string path = get_thumbnail_cache_path();
  if (path.empty()) return;
  // Binary mode is needed because the pictures are raw bytes; a translation of line ends would
  // change them and their count.
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  for (thumbnail_record& record : read_thumbnail_records(in)) {
    const auto item = items_.find(key_of(record.name));
    // The dates go only to a media the library already holds, and they replace the dates it had.
    if (item != items_.end()) {
      media& target = item->second;
      if (!target.has_property(media_property_creation_date)) target.create_property(media_property_creation_date);
      if (!target.has_property(media_property_modification_date))
        target.create_property(media_property_modification_date);
      target.set_property_value(media_property_creation_date, record.creation_date);
      target.set_property_value(media_property_modification_date, record.modification_date);
    }
    // The thumbnail is kept even when no item has this name yet. A record with an empty picture
    // removes the entry instead.
    set_thumbnail(record.name, record.thumbnail);
  }
}

void media_library::set_thumbnail(const std::string& name, const picture<3>& thumbnail) {
  std::lock_guard lock(mutex_);
  const std::string key = key_of(name);
  // An empty picture means removal: picture and stamp go together, so that a stamp is never left
  // without its thumbnail.
  if (thumbnail.width() < 1 || thumbnail.height() < 1) {
    thumbnails_.erase(key);
    thumbnail_stamps_.erase(key);
  } else {
    thumbnails_[key] = thumbnail;
    // The counter is raised before it is used, which leaves 0 free to mean "no thumbnail".
    // Replacing a picture gives the name a new stamp, by which a holder of the old one can tell
    // the change.
    thumbnail_stamps_[key] = ++thumbnails_revision_;
  }
  // The wait ends for an empty picture as well, so a media that yields no thumbnail does not stay
  // marked.
  waiting_thumbnails_.erase(key);
}

picture<3> media_library::get_thumbnail(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const auto found = thumbnails_.find(key_of(name));
  return found == thumbnails_.end() ? picture<3>() : found->second;
}

std::uint64_t media_library::get_thumbnail_stamp(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const auto found = thumbnail_stamps_.find(key_of(name));
  return found == thumbnail_stamps_.end() ? 0 : found->second;
}

bool media_library::has_thumbnail(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return thumbnails_.count(key_of(name)) != 0;
}

void media_library::request_thumbnail(const std::string& name) {
  std::lock_guard lock(mutex_);
  // Repeated requests leave one mark, which set_thumbnail takes away.
  waiting_thumbnails_.insert(key_of(name));
}

bool media_library::is_thumbnail_waiting(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return waiting_thumbnails_.count(key_of(name)) != 0;
}

void media_library::set_media_type_icon(int kind, const picture<3>& icon) {
  std::lock_guard lock(mutex_);
  media_type_icons_[kind] = icon;
  // Icons draw their stamps from the same counter as thumbnails, so a media that changes from its
  // icon to its own thumbnail also changes its stamp.
  media_type_icon_stamps_[kind] = ++thumbnails_revision_;
}

picture<3> media_library::get_media_type_icon(int kind) const {
  std::lock_guard lock(mutex_);
  const auto found = media_type_icons_.find(kind);
  return found == media_type_icons_.end() ? picture<3>() : found->second;
}

}  // namespace oxel::media

namespace oxel::media {

// Picks where the shown picture comes from: -1 for an unknown name, own_thumbnail when one is
// stored, otherwise the media type whose icon is used. The value of own_thumbnail must differ from
// -1 and from the media types, as the callers tell them apart by it.
int media_library::thumbnail_source_kind(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const auto item = items_.find(key_of(name));
  if (item == items_.end()) return -1;
  return thumbnails_.count(key_of(name)) != 0 ? own_thumbnail : item->second.get_media_type();
}

std::uint64_t media_library::get_thumbnail_picture_stamp(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const int source = thumbnail_source_kind(name);
  if (source == own_thumbnail) return get_thumbnail_stamp(name);
  const auto icon = media_type_icon_stamps_.find(source);
  // Gives 0 when there is no icon or an empty one. The at() finds its entry because
  // set_media_type_icon fills both icon maps under the same kind.
  return icon == media_type_icon_stamps_.end() || media_type_icons_.at(source).empty() ? 0 : icon->second;
}

picture<3> media_library::get_thumbnail_picture(const std::string& name) const {
  std::lock_guard lock(mutex_);
  // The same choice as for the stamp, so both speak of the same picture. The lock spans the choice
  // and the fetch, so the thumbnail cannot vanish in between.
  const int source = thumbnail_source_kind(name);
  return source == own_thumbnail ? get_thumbnail(name) : get_media_type_icon(source);
}

gl::texture_rectangle media_library::get_thumbnail_texture(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return textures_.get_picture_texture(*this, name);
}

std::size_t media_library::get_thumbnail_texture_count() const {
  std::lock_guard lock(mutex_);
  return textures_.size();
}

}  // namespace oxel::media
