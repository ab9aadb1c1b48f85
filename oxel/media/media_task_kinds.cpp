/*
 * Turns media tasks into element trees and back, and guards their fields for use from several
 * threads. write_xml creates one element named after the task kind and adds tagged children for
 * the fields; read_xml finds the same element under the record and takes the fields out by tag, so
 * the tags in the two methods must match. Constructors and setters that take names pass them
 * through accept_name and drop those it refuses. The getters, setters, write_xml and read_xml
 * defined here hold the task's mutex_ while they touch its fields.
 */
#include "oxel/media/media_task_kinds.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <sstream>

#include "oxel/log_stream.h"
#include "oxel/media/tables/media_extensions.h"

namespace oxel::media {
namespace {

// Leaf writers. Texts that would not read back as one leaf are left out (their
// creators refuse them; this keeps setters from slipping one through).
void add_text(xml_stream& parent, const char* tag, const std::string& value) {
  // The whole element is left out, not written empty. In a list of names the other names still
  // come through.
  if (!media_task::is_storable_text(value)) {
    log_error.begin_message("media") << "media_task : \"" << tag << "\" not written, its text cannot be stored"
                                     << log_end;
    return;
  }
  parent.add_child(xml_stream::make_shared_element(tag, value));
}

// The stream prints char-sized integers as characters, so T has to be a wider type; the calls here
// pass 32-bit and 64-bit integers.
template <typename T>
void add_number(xml_stream& parent, const char* tag, T value) {
  std::ostringstream text;
  text << value;
  parent.add_child(xml_stream::make_shared_element(tag, text.str()));
}

// Written as 1 or 0 because read_bool reads an integer, not a word such as "true".
void add_bool(xml_stream& parent, const char* tag, bool value) {
  parent.add_child(xml_stream::make_shared_element(tag, value ? "1" : "0"));
}

// A folder id: numbered folders are unsigned, so "none" (-1) is 4294967295.
void add_folder(xml_stream& parent, const char* tag, std::int32_t folder) {
  add_number(parent, tag, static_cast<std::uint32_t>(folder));
}

// Keeps a record's own tagged text, encoded as one line, as the value of
// `tag`: the element tree holds it byte for byte, whatever text it holds.
template <typename Write>
void add_record(xml_stream& parent, const char* tag, Write write) {
  // The record writes into a local stream first, because encode_text takes the finished text as a
  // whole. read_record undoes this step with decode_text.
  std::ostringstream text;
  write(text);
  parent.add_child(xml_stream::make_shared_element(tag, xml_stream::encode_text(text.str())));
}

// Runs a record's own reader on the text of the wrapper; false when the
// wrapper is missing or empty. A wrapper holding the record as an element
// (as older versions sent it) is read from that element's text.
template <typename Read>
bool read_record(const xml_stream& kind, const char* tag, Read read) {
  // Only the first wrapper found counts; further ones with the same tag are passed over.
  const std::vector<xml_stream_ptr> wrappers = kind.find_descendants(tag);
  if (wrappers.empty()) return false;
  std::string text;
  // A child element marks the unencoded form, so its text goes to the reader without decode_text.
  // With no child, the wrapper's value is taken as encoded text.
  if (const xml_stream_ptr child = wrappers.front()->get_first_child())
    text = child->to_string();
  else
    text = xml_stream::decode_text(wrappers.front()->get_value_text());
  // The reader is not run on empty text, so the caller's record keeps the value it had.
  if (text.empty()) return false;
  std::istringstream in(text);
  read(in);
  // True says that the reader ran; the state it left the stream in is not passed on.
  return true;
}

// Assigns in every case, so the earlier text in out is replaced by whatever get_string returns.
// The bool and folder readers below instead keep the old value when nothing was read.
void read_text(const xml_stream& kind, const char* tag, std::string& out) { out = kind.get_string(tag); }

// The result of get_value is dropped, so a caller cannot tell from this function whether a number
// was read.
template <typename T>
void read_number(const xml_stream& kind, const char* tag, T& out) {
  kind.get_value(tag, out);
}

// Reads through an int, so any number but 0 means true: 1 and 2 both give true. out changes only
// when get_value reports success.
void read_bool(const xml_stream& kind, const char* tag, bool& out) {
  int value = out ? 1 : 0;
  if (kind.get_value(tag, value)) out = value != 0;
}

// Undoes add_folder. 4294967295 does not fit a signed 32-bit field, so the number is read as 64
// bits and then cut to 32: 4294967295 becomes -1 again, 12 stays 12, and a plain -1 is taken as
// well. out keeps its value when get_value reports failure.
void read_folder(const xml_stream& kind, const char* tag, std::int32_t& out) {
  std::int64_t value = out;
  if (kind.get_value(tag, value)) out = static_cast<std::int32_t>(value);
}

// The items of a list field are the record's direct children of the tag, in
// document order; other children are passed over.
std::set<std::string> read_name_set(const xml_stream& kind, const char* tag) {
  // The set drops repeats and sorts, so the items b, a, b come back as a, b and the document order
  // is lost.
  std::set<std::string> names;
  for (const xml_stream_ptr& leaf : kind.find_children(tag)) names.insert(leaf->get_value_text());
  return names;
}

// An integer list (signed playlist indices, or folder ids written unsigned,
// which give back their 32 bits). An item that is not a whole decimal number
// in either range is skipped with one log line.
std::vector<std::int32_t> read_number_list(const xml_stream& kind, const char* tag) {
  std::vector<std::int32_t> numbers;
  for (const xml_stream_ptr& leaf : kind.find_children(tag)) {
    const std::string text = leaf->get_value_text();
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars skips no blanks, takes no plus sign and stops at the first character that does
    // not fit. Comparing stop with end therefore refuses "12x", whose first two digits would
    // parse. Empty text and numbers beyond 64 bits come back as an error.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The accepted range runs from -2147483648 to 4294967295, signed and unsigned 32-bit values
    // together, because this one reader serves both kinds of list.
    if (error != std::errc() || stop != end || value < INT32_MIN || value > UINT32_MAX) {
      log_error.begin_message("media") << "media_task : \"" << tag << "\" item \"" << text
                                       << "\" is not a decimal number, skipped" << log_end;
      continue;
    }
    // Going through uint32_t keeps the low 32 bits: 4294967295 and -1 both end as -1, and 7 stays
    // 7.
    numbers.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
  }
  return numbers;
}

// The names a creator gives, without those that cannot be stored.
std::set<std::string> storable_names(media_task& task, const std::set<std::string>& names) {
  // Each name is judged by itself, so a refused one does not cost the others. When all are refused
  // the result is an empty set.
  std::set<std::string> kept;
  for (const std::string& name : names)
    if (task.accept_name(name)) kept.insert(name);
  return kept;
}

// The lane handed out last, shared by all imports of the process. It starts at 0, so the first new
// import gets lane 1, and those after it get 2, 0, 1 and so on.
std::atomic<std::int32_t> import_rotation{0};

}  // namespace

// ---- import

std::int32_t media_task_import::next_idx() {
  std::int32_t current = import_rotation.load();
  std::int32_t next = 0;
  do {
    // A failed exchange puts the value now stored into current, so the next pass counts on from
    // what another thread has set, and two threads cannot take the same step. With 2 stored, next
    // is (2 + 1) % 3 = 0. The weak form may also fail for no reason, which the loop absorbs.
    next = (current + 1) % 3;
  } while (!import_rotation.compare_exchange_weak(current, next));
  return next;
}

// A lane is drawn even when a name is refused below; the field of a refused name stays empty.
media_task_import::media_task_import(const std::string& source_path, std::int32_t destination_directory,
                                     std::uint64_t size, const std::string& user_playlist)
    : idx_(next_idx()), destination_directory_(destination_directory), size_(size) {
  if (accept_name(source_path)) source_path_ = source_path;
  if (accept_name(user_playlist)) user_playlist_ = user_playlist;
}

// There is no single source file here, so source_path_ takes the sequence's name and size_ stays
// 0. file_sizes is taken by value and moved in, so a caller can hand over its vector without a
// copy. load_3d_model_ starts as true, unlike in the constructor for one file.
media_task_import::media_task_import(const file_sequence& sequence, std::int32_t destination_directory,
                                     std::vector<std::uint64_t> file_sizes, const std::string& user_playlist)
    : idx_(next_idx()),
      destination_directory_(destination_directory),
      load_3d_model_(true),
      sequence_(sequence),
      sequence_files_size_(std::move(file_sizes)) {
  if (accept_name(sequence.get_sequence_name())) source_path_ = sequence.get_sequence_name();
  if (accept_name(user_playlist)) user_playlist_ = user_playlist;
}

// Draws no lane from next_idx. idx_ starts at its default 0 and read_xml sets it from the record,
// so rebuilding a task does not move the rotation on for new imports.
media_task_import::media_task_import(const xml_stream& envelope) { from_xml(envelope); }

// read_xml can change the lane, so unlike the fixed categories of the other kinds this one is read
// under the lock.
std::int32_t media_task_import::get_category() const {
  std::lock_guard lock(mutex_);
  return idx_;
}

bool media_task_import::is_excluded(const std::string& address) const {
  std::lock_guard lock(mutex_);
  // A match in the system list settles the answer at once, and the task's own list is then not
  // asked. The answer is true unless the extension belongs to media_kind_model.
  for (const std::string& excluded : get_system_excluded_ip_addresses()) {
    if (excluded != address) continue;
    // The extension keeps its dot: "a.b.mov" gives ".mov". A path without a dot is looked up as an
    // empty extension.
    const std::size_t dot = source_path_.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : source_path_.substr(dot);
    return get_media_kind_of_index(get_extension_index(extension)) != media_kind_model;
  }
  return media_task::is_excluded(address);
}

xml_stream_ptr media_task_import::write_xml() const {
  std::lock_guard lock(mutex_);
  xml_stream_ptr kind = xml_stream::create("media_task_import");
  add_number(*kind, "idx_", idx_);
  add_text(*kind, "source_path_", source_path_);
  add_folder(*kind, "destination_directory_", destination_directory_);
  add_number(*kind, "size_", size_);
  add_number(*kind, "chunk_size_", chunk_size_);
  add_text(*kind, "user_playlist_", user_playlist_);
  add_bool(*kind, "merge_sequence_", merge_sequence_);
  add_bool(*kind, "load_3d_model_", load_3d_model_);
  // An import of a single file thus has no sequence_info_ in its record.
  if (sequence_.is_valid())
    add_record(*kind, "sequence_info_", [this](std::ostream& out) { sequence_.write_xml(out); });
  // The count comes first and the sizes follow, parted by blanks: sizes 100 and 250 become "2 100
  // 250". An empty list writes no element, which reads back as an empty list.
  if (!sequence_files_size_.empty()) {
    std::string text = std::to_string(sequence_files_size_.size());
    for (std::uint64_t size : sequence_files_size_) {
      text += ' ';
      text += std::to_string(size);
    }
    kind->add_child(xml_stream::make_shared_element("sequence_files_size_", text));
  }
  return kind;
}

// Fields are found by tag, so the order of the children does not matter. A record without the
// media_task_import element leaves the task as it is.
void media_task_import::read_xml(const xml_stream& record) {
  std::lock_guard lock(mutex_);
  const xml_stream_ptr kind = record.find_child("media_task_import");
  if (!kind) return;
  // The lane goes into a local first, so that a number outside 0..2 never reaches idx_ and,
  // through it, get_category. A record with lane 5 logs one line and gives lane 0.
  std::int32_t idx = idx_;
  read_number(*kind, "idx_", idx);
  if (idx < 0 || idx > 2) {
    log_error.begin_message("media") << "media_task_import : import lane " << idx << " out of 0..2, lane 0 used"
                                     << log_end;
    idx = 0;
  }
  idx_ = idx;
  read_text(*kind, "source_path_", source_path_);
  read_folder(*kind, "destination_directory_", destination_directory_);
  read_number(*kind, "size_", size_);
  read_number(*kind, "chunk_size_", chunk_size_);
  read_text(*kind, "user_playlist_", user_playlist_);
  read_bool(*kind, "merge_sequence_", merge_sequence_);
  read_bool(*kind, "load_3d_model_", load_3d_model_);
  // Without this wrapper the lambda does not run and sequence_ keeps its value, whereas the sizes
  // below are emptied in any case.
  read_record(*kind, "sequence_info_", [this](std::istream& in) { sequence_.read_xml(in); });
  // The loop below appends, so without this a second read would add its sizes to those of the
  // first.
  sequence_files_size_.clear();
  if (const xml_stream_ptr sizes = kind->find_child("sequence_files_size_")) {
    std::istringstream in(sizes->get_value_text());
    std::int64_t count = 0;
    in >> count;
    std::uint64_t size = 0;
    // Stops at the stated count or at the first size that cannot be read, whichever comes first:
    // "3 100 250" yields two sizes and "1 100 250" yields one. Text that does not start with a
    // number leaves count at 0 and yields none. The count reserves no memory, so a large one costs
    // nothing by itself.
    for (std::int64_t i = 0; i < count && in >> size; ++i) sequence_files_size_.push_back(size);
  }
}

// The getters return by value from under the lock, so a caller holds no reference into the task.
// Two getter calls in a row take the lock twice, and a setter or read_xml may change the fields
// between them.
std::int32_t media_task_import::get_idx() const {
  std::lock_guard lock(mutex_);
  return idx_;
}
std::string media_task_import::get_source_path() const {
  std::lock_guard lock(mutex_);
  return source_path_;
}
std::string media_task_import::get_media_name() const {
  std::lock_guard lock(mutex_);
  // For a valid sequence source_path_ is not looked at. Otherwise the text after the last slash of
  // either kind counts: "in\day1/a.mov" gives "a.mov", "a.mov" gives itself, and a path that ends
  // in a slash gives an empty name.
  if (sequence_.is_valid()) return sequence_.get_sequence_name();
  const std::size_t slash = source_path_.find_last_of("/\\");
  return slash == std::string::npos ? source_path_ : source_path_.substr(slash + 1);
}
std::int32_t media_task_import::get_destination_directory() const {
  std::lock_guard lock(mutex_);
  return destination_directory_;
}
std::uint64_t media_task_import::get_size() const {
  std::lock_guard lock(mutex_);
  return size_;
}
std::uint64_t media_task_import::get_chunk_size() const {
  std::lock_guard lock(mutex_);
  return chunk_size_;
}
void media_task_import::set_chunk_size(std::uint64_t bytes) {
  std::lock_guard lock(mutex_);
  chunk_size_ = bytes;
}
std::string media_task_import::get_user_playlist() const {
  std::lock_guard lock(mutex_);
  return user_playlist_;
}
bool media_task_import::get_merge_sequence() const {
  std::lock_guard lock(mutex_);
  return merge_sequence_;
}
void media_task_import::set_merge_sequence(bool on) {
  std::lock_guard lock(mutex_);
  merge_sequence_ = on;
}
bool media_task_import::get_load_3d_model() const {
  std::lock_guard lock(mutex_);
  return load_3d_model_;
}
void media_task_import::set_load_3d_model(bool on) {
  std::lock_guard lock(mutex_);
  load_3d_model_ = on;
}
file_sequence media_task_import::get_sequence() const {
  std::lock_guard lock(mutex_);
  return sequence_;
}
std::vector<std::uint64_t> media_task_import::get_sequence_files_size() const {
  std::lock_guard lock(mutex_);
  return sequence_files_size_;
}

// ---- convert

media_task_convert::media_task_convert(const std::string& media_name, const converter& parameters,
                                       const std::string& user_playlist)
    : conversion_parameters_(parameters) {
  // The directories and the converted name cannot be given here. Until their setters are called,
  // the texts are empty and both keys are -1.
  if (accept_name(media_name)) media_name_ = media_name;
  if (accept_name(user_playlist)) user_playlist_ = user_playlist;
}

// from_xml is called in the body, when the members already hold their defaults and virtual calls
// reach this class's own overrides.
media_task_convert::media_task_convert(const xml_stream& envelope) { from_xml(envelope); }

xml_stream_ptr media_task_convert::write_xml() const {
  std::lock_guard lock(mutex_);
  xml_stream_ptr kind = xml_stream::create("media_task_convert");
  add_text(*kind, "media_name_", media_name_);
  add_text(*kind, "user_playlist_", user_playlist_);
  // This tag and the three after it have no trailing underscore, though the fields do. The tags
  // are the record's format, so read_xml has to repeat this spelling exactly.
  add_text(*kind, "source_directory", source_directory_);
  add_text(*kind, "converted_media_name", converted_media_name_);
  add_folder(*kind, "destination_directory_key", destination_directory_key_);
  add_folder(*kind, "source_directory_key", source_directory_key_);
  // The converter has a text form of its own, so it goes in as one encoded value and not field by
  // field. The lambda runs inside this call, so the lock above covers it.
  add_record(*kind, "conversion_parameters_",
             [this](std::ostream& out) { converter::write(out, conversion_parameters_); });
  return kind;
}

void media_task_convert::read_xml(const xml_stream& record) {
  std::lock_guard lock(mutex_);
  const xml_stream_ptr kind = record.find_child("media_task_convert");
  if (!kind) return;
  read_text(*kind, "media_name_", media_name_);
  read_text(*kind, "user_playlist_", user_playlist_);
  read_text(*kind, "source_directory", source_directory_);
  read_text(*kind, "converted_media_name", converted_media_name_);
  read_folder(*kind, "destination_directory_key", destination_directory_key_);
  read_folder(*kind, "source_directory_key", source_directory_key_);
  // A missing or empty wrapper leaves conversion_parameters_ unchanged, while the fields above
  // have been read all the same.
  read_record(*kind, "conversion_parameters_",
              [this](std::istream& in) { converter::read(in, conversion_parameters_); });
}

std::string media_task_convert::get_media_name() const {
  std::lock_guard lock(mutex_);
  return media_name_;
}
std::string media_task_convert::get_user_playlist() const {
  std::lock_guard lock(mutex_);
  return user_playlist_;
}
std::string media_task_convert::get_source_directory() const {
  std::lock_guard lock(mutex_);
  return source_directory_;
}
// accept_name is asked before the lock is taken, as in the other name setters. A refused text
// leaves the old one in place, and the caller gets no result that tells the two cases apart.
void media_task_convert::set_source_directory(const std::string& directory) {
  if (!accept_name(directory)) return;
  std::lock_guard lock(mutex_);
  source_directory_ = directory;
}
std::string media_task_convert::get_converted_media_name() const {
  std::lock_guard lock(mutex_);
  return converted_media_name_;
}
void media_task_convert::set_converted_media_name(const std::string& name) {
  if (!accept_name(name)) return;
  std::lock_guard lock(mutex_);
  converted_media_name_ = name;
}
std::int32_t media_task_convert::get_destination_directory_key() const {
  std::lock_guard lock(mutex_);
  return destination_directory_key_;
}
void media_task_convert::set_destination_directory_key(std::int32_t key) {
  std::lock_guard lock(mutex_);
  destination_directory_key_ = key;
}
std::int32_t media_task_convert::get_source_directory_key() const {
  std::lock_guard lock(mutex_);
  return source_directory_key_;
}
void media_task_convert::set_source_directory_key(std::int32_t key) {
  std::lock_guard lock(mutex_);
  source_directory_key_ = key;
}
converter media_task_convert::get_conversion_parameters() const {
  std::lock_guard lock(mutex_);
  return conversion_parameters_;
}

// ---- install APK, load model

media_task_install_apk::media_task_install_apk(std::int32_t directory, const std::string& apk_filename)
    : directory_(directory) {
  // directory_ is set whether or not the file name is accepted; a refused name leaves
  // apk_filename_ empty.
  if (accept_name(apk_filename)) apk_filename_ = apk_filename;
}
media_task_install_apk::media_task_install_apk(const xml_stream& envelope) { from_xml(envelope); }

xml_stream_ptr media_task_install_apk::write_xml() const {
  std::lock_guard lock(mutex_);
  xml_stream_ptr kind = xml_stream::create("media_task_install_apk");
  add_text(*kind, "apk_filename", apk_filename_);
  add_folder(*kind, "directory", directory_);
  return kind;
}
void media_task_install_apk::read_xml(const xml_stream& record) {
  std::lock_guard lock(mutex_);
  const xml_stream_ptr kind = record.find_child("media_task_install_apk");
  // A record of another kind has no such element, and the task then keeps both fields.
  if (!kind) return;
  read_text(*kind, "apk_filename", apk_filename_);
  read_folder(*kind, "directory", directory_);
}
std::int32_t media_task_install_apk::get_directory() const {
  std::lock_guard lock(mutex_);
  return directory_;
}
std::string media_task_install_apk::get_apk_filename() const {
  std::lock_guard lock(mutex_);
  return apk_filename_;
}

media_task_load_model::media_task_load_model(const std::string& model_file_name) {
  if (accept_name(model_file_name)) model_file_name_ = model_file_name;
}
xml_stream_ptr media_task_load_model::write_xml() const {
  std::lock_guard lock(mutex_);
  xml_stream_ptr kind = xml_stream::create("media_task_load_model");
  add_text(*kind, "model_file_name", model_file_name_);
  return kind;
}
// Works on a task that already exists, as this kind has no constructor from an envelope.
void media_task_load_model::read_xml(const xml_stream& record) {
  std::lock_guard lock(mutex_);
  if (const xml_stream_ptr kind = record.find_child("media_task_load_model"))
    read_text(*kind, "model_file_name", model_file_name_);
}
std::string media_task_load_model::get_model_file_name() const {
  std::lock_guard lock(mutex_);
  return model_file_name_;
}

// ---- refresh

media_task_refresh_library::media_task_refresh_library(std::vector<std::int32_t> directories)
    : directories_(std::move(directories)) {}
media_task_refresh_library::media_task_refresh_library(const xml_stream& envelope) { from_xml(envelope); }

xml_stream_ptr media_task_refresh_library::write_xml() const {
  std::lock_guard lock(mutex_);
  xml_stream_ptr kind = xml_stream::create("media_task_refresh_library");
  // One element per folder, all with the same tag, in list order and with repeats kept. Folders -1
  // and 7 go out as 4294967295 and 7, and read_number_list turns them back into -1 and 7.
  for (std::int32_t folder : directories_) add_folder(*kind, "directory", folder);
  return kind;
}
void media_task_refresh_library::read_xml(const xml_stream& record) {
  std::lock_guard lock(mutex_);
  // The list is replaced as a whole. A record that has the kind but no directory gives an empty
  // list; one without the kind leaves the old list.
  if (const xml_stream_ptr kind = record.find_child("media_task_refresh_library"))
    directories_ = read_number_list(*kind, "directory");
}
std::vector<std::int32_t> media_task_refresh_library::get_directories() const {
  std::lock_guard lock(mutex_);
  return directories_;
}

media_task_refresh_media::media_task_refresh_media(const std::set<std::string>& media_names,
                                                   std::vector<std::int32_t> directories)
    : directories_(std::move(directories)) {
  // No lock is taken, as no other thread can know the task while its constructor runs.
  media_names_ = storable_names(*this, media_names);
}
media_task_refresh_media::media_task_refresh_media(const xml_stream& envelope) { from_xml(envelope); }

xml_stream_ptr media_task_refresh_media::write_xml() const {
  std::lock_guard lock(mutex_);
  xml_stream_ptr kind = xml_stream::create("media_task_refresh_media");
  for (const std::string& name : media_names_) add_text(*kind, "media_name", name);
  for (std::int32_t folder : directories_) add_folder(*kind, "directory", folder);
  return kind;
}
void media_task_refresh_media::read_xml(const xml_stream& record) {
  std::lock_guard lock(mutex_);
  const xml_stream_ptr kind = record.find_child("media_task_refresh_media");
  if (!kind) return;
  // Both lists are replaced, not added to, so reading a second record leaves nothing of the first.
  media_names_ = read_name_set(*kind, "media_name");
  directories_ = read_number_list(*kind, "directory");
}
std::set<std::string> media_task_refresh_media::get_media_names() const {
  std::lock_guard lock(mutex_);
  return media_names_;
}
std::vector<std::int32_t> media_task_refresh_media::get_directories() const {
  std::lock_guard lock(mutex_);
  return directories_;
}

// ---- playlists and media names

xml_stream_ptr media_task_playlist_base::write_xml() const {
  std::lock_guard lock(mutex_);
  xml_stream_ptr kind = xml_stream::create(tag_);
  // layout_ decides which parts are written and in what order. For name_then_medias the playlist
  // name goes out here, for medias_then_name after the media names, and for medias_only not at
  // all.
  if (layout_ == name_only || layout_ == name_then_medias) add_text(*kind, "playlist_name_", playlist_name_);
  // A name_only kind writes no media names even if set_media_names has filled the set.
  if (layout_ != name_only)
    for (const std::string& name : media_names_) add_text(*kind, "media_name", name);
  if (layout_ == medias_then_name) add_text(*kind, "playlist_name_", playlist_name_);
  return kind;
}
void media_task_playlist_base::read_xml(const xml_stream& record) {
  std::lock_guard lock(mutex_);
  const xml_stream_ptr kind = record.find_child(tag_);
  if (!kind) return;
  // Order plays no part in reading, since the parts are found by tag; layout_ only tells which
  // parts the kind has. A part it lacks keeps its value in the task.
  if (layout_ != medias_only) read_text(*kind, "playlist_name_", playlist_name_);
  if (layout_ != name_only) media_names_ = read_name_set(*kind, "media_name");
}
std::string media_task_playlist_base::get_playlist_name() const {
  std::lock_guard lock(mutex_);
  return playlist_name_;
}
void media_task_playlist_base::set_playlist_name(const std::string& name) {
  if (!accept_name(name)) return;
  std::lock_guard lock(mutex_);
  playlist_name_ = name;
}
std::set<std::string> media_task_playlist_base::get_media_names() const {
  std::lock_guard lock(mutex_);
  return media_names_;
}
// The names are filtered before the lock and the finished set is moved in, so other threads see
// the old set or the new one, never a mixture. A refused name does not keep the old set alive: if
// all names are refused, the set becomes empty.
void media_task_playlist_base::set_media_names(const std::set<std::string>& names) {
  std::set<std::string> kept = storable_names(*this, names);
  std::lock_guard lock(mutex_);
  media_names_ = std::move(kept);
}

namespace {
// The macro-made kinds have only a default and an envelope constructor, so values go in through
// the setters, and with them through accept_name. A null pointer stands for a part that the kind
// does not have; that setter is then not called.
template <typename Task>
std::shared_ptr<Task> playlist_task(const std::set<std::string>* names, const std::string* playlist) {
  auto task = std::make_shared<Task>();
  if (names) task->set_media_names(*names);
  if (playlist) task->set_playlist_name(*playlist);
  return task;
}
}  // namespace

std::shared_ptr<media_task_select_playlist> make_select_playlist_task(const std::string& playlist_name) {
  return playlist_task<media_task_select_playlist>(nullptr, &playlist_name);
}
std::shared_ptr<media_task_create_playlist> make_create_playlist_task(const std::string& playlist_name,
                                                                     const std::set<std::string>& media_names) {
  // playlist_task takes the media names first and the playlist second, the reverse of this
  // function's own order.
  return playlist_task<media_task_create_playlist>(&media_names, &playlist_name);
}
std::shared_ptr<media_task_delete_playlist> make_delete_playlist_task(const std::string& playlist_name) {
  return playlist_task<media_task_delete_playlist>(nullptr, &playlist_name);
}
std::shared_ptr<media_task_duplicate_playlist> make_duplicate_playlist_task(const std::string& playlist_name) {
  return playlist_task<media_task_duplicate_playlist>(nullptr, &playlist_name);
}
std::shared_ptr<media_task_add_medias_to_playlist> make_add_medias_to_playlist_task(
    const std::set<std::string>& media_names, const std::string& playlist_name) {
  return playlist_task<media_task_add_medias_to_playlist>(&media_names, &playlist_name);
}
std::shared_ptr<media_task_remove_medias_from_playlist> make_remove_medias_from_playlist_task(
    const std::set<std::string>& media_names, const std::string& playlist_name) {
  return playlist_task<media_task_remove_medias_from_playlist>(&media_names, &playlist_name);
}
// The record holds a set, so the one name is wrapped into a set of one. If accept_name refuses it,
// the task is still returned, with no names in it.
std::shared_ptr<media_task_delete_medias> make_delete_medias_task(const std::string& media_name) {
  const std::set<std::string> names{media_name};
  return playlist_task<media_task_delete_medias>(&names, nullptr);
}

// Each name is judged by itself: if just the new one is refused, the old one is still stored and
// new_playlist_name_ stays empty.
media_task_rename_playlist::media_task_rename_playlist(const std::string& old_name, const std::string& new_name) {
  if (accept_name(old_name)) old_playlist_name_ = old_name;
  if (accept_name(new_name)) new_playlist_name_ = new_name;
}
media_task_rename_playlist::media_task_rename_playlist(const xml_stream& envelope) { from_xml(envelope); }
xml_stream_ptr media_task_rename_playlist::write_xml() const {
  std::lock_guard lock(mutex_);
  xml_stream_ptr kind = xml_stream::create("media_task_rename_playlist");
  add_text(*kind, "old_playlist_name_", old_playlist_name_);
  add_text(*kind, "new_playlist_name_", new_playlist_name_);
  return kind;
}
void media_task_rename_playlist::read_xml(const xml_stream& record) {
  std::lock_guard lock(mutex_);
  const xml_stream_ptr kind = record.find_child("media_task_rename_playlist");
  if (!kind) return;
  read_text(*kind, "old_playlist_name_", old_playlist_name_);
  read_text(*kind, "new_playlist_name_", new_playlist_name_);
}
std::string media_task_rename_playlist::get_old_playlist_name() const {
  std::lock_guard lock(mutex_);
  return old_playlist_name_;
}
std::string media_task_rename_playlist::get_new_playlist_name() const {
  std::lock_guard lock(mutex_);
  return new_playlist_name_;
}

xml_stream_ptr media_task_reorder_playlist::write_xml() const {
  std::lock_guard lock(mutex_);
  xml_stream_ptr kind = xml_stream::create("media_task_reorder_playlist");
  // Indices go out signed, not through add_folder: -1 is written as "-1", which read_number_list
  // accepts too. Order and repeats are kept, as the order of the list is its content.
  for (std::int32_t index : indices_) add_number(*kind, "index", index);
  return kind;
}
void media_task_reorder_playlist::read_xml(const xml_stream& record) {
  std::lock_guard lock(mutex_);
  // Items that are not numbers are skipped and later ones move up, so the list can be shorter than
  // the row of index elements.
  if (const xml_stream_ptr kind = record.find_child("media_task_reorder_playlist"))
    indices_ = read_number_list(*kind, "index");
}
std::vector<std::int32_t> media_task_reorder_playlist::get_indices() const {
  std::lock_guard lock(mutex_);
  return indices_;
}
// The vector is taken by value, so a copy, if one is needed, is made before the lock is held.
void media_task_reorder_playlist::set_indices(std::vector<std::int32_t> indices) {
  std::lock_guard lock(mutex_);
  indices_ = std::move(indices);
}

xml_stream_ptr media_task_select_medias::write_xml() const {
  std::lock_guard lock(mutex_);
  xml_stream_ptr kind = xml_stream::create("media_task_select_medias");
  for (const std::string& name : media_names_) add_text(*kind, "media_name", name);
  // Written also when false, so a reader gets an explicit 0 and does not depend on the flag's
  // earlier value.
  add_bool(*kind, "double_click_selection_", double_click_selection_);
  return kind;
}
void media_task_select_medias::read_xml(const xml_stream& record) {
  std::lock_guard lock(mutex_);
  const xml_stream_ptr kind = record.find_child("media_task_select_medias");
  if (!kind) return;
  media_names_ = read_name_set(*kind, "media_name");
  read_bool(*kind, "double_click_selection_", double_click_selection_);
}
std::set<std::string> media_task_select_medias::get_media_names() const {
  std::lock_guard lock(mutex_);
  return media_names_;
}
// Filtering comes before the lock here too, and the new set replaces the old one in a single step.
void media_task_select_medias::set_media_names(const std::set<std::string>& names) {
  std::set<std::string> kept = storable_names(*this, names);
  std::lock_guard lock(mutex_);
  media_names_ = std::move(kept);
}
bool media_task_select_medias::get_double_click_selection() const {
  std::lock_guard lock(mutex_);
  return double_click_selection_;
}
void media_task_select_medias::set_double_click_selection(bool on) {
  std::lock_guard lock(mutex_);
  double_click_selection_ = on;
}

// ---- control tasks

xml_stream_ptr media_task_task_ids_base::write_xml() const {
  std::lock_guard lock(mutex_);
  xml_stream_ptr kind = xml_stream::create(tag_);
  // set_task_ids does not ask accept_name, so an id that cannot be stored is held by the task and
  // left out here, with a log line from add_text.
  for (const std::string& id : task_ids_) add_text(*kind, "task_id", id);
  return kind;
}
void media_task_task_ids_base::read_xml(const xml_stream& record) {
  std::lock_guard lock(mutex_);
  const xml_stream_ptr kind = record.find_child(tag_);
  if (!kind) return;
  // Going through a set gives the ids the same form as set_task_ids does, whatever their order in
  // the record.
  const std::set<std::string> ids = read_name_set(*kind, "task_id");
  task_ids_.assign(ids.begin(), ids.end());
}
std::vector<std::string> media_task_task_ids_base::get_task_ids() const {
  std::lock_guard lock(mutex_);
  return task_ids_;
}
void media_task_task_ids_base::set_task_ids(std::vector<std::string> ids) {
  // A set of ids: each once, in ascending order.
  std::sort(ids.begin(), ids.end());
  // unique drops only equal neighbours, so the sort has to come first: b, a, b is sorted to a, b,
  // b and cut to a, b. Both steps work on the parameter and need no lock.
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::lock_guard lock(mutex_);
  task_ids_ = std::move(ids);
}

xml_stream_ptr media_task_category_base::write_xml() const {
  std::lock_guard lock(mutex_);
  xml_stream_ptr kind = xml_stream::create(tag_);
  add_number(*kind, "category_", category_);
  return kind;
}
void media_task_category_base::read_xml(const xml_stream& record) {
  std::lock_guard lock(mutex_);
  // Pause and resume tasks have different tags, so a pause task finds nothing in a resume record
  // and keeps its category.
  if (const xml_stream_ptr kind = record.find_child(tag_)) read_number(*kind, "category_", category_);
}
std::uint32_t media_task_category_base::get_target_category() const {
  std::lock_guard lock(mutex_);
  return category_;
}
void media_task_category_base::set_target_category(std::uint32_t category) {
  std::lock_guard lock(mutex_);
  category_ = category;
}

xml_stream_ptr media_task_set_system_preferences::write_xml() const {
  std::lock_guard lock(mutex_);
  xml_stream_ptr kind = xml_stream::create("media_task_set_system_preferences");
  // Old and new preferences get a wrapper each, encoded as one line, so the text of one cannot run
  // into the other.
  add_record(*kind, "old_system_preferences_", [this](std::ostream& out) { old_system_preferences_.write(out); });
  add_record(*kind, "new_system_preferences_", [this](std::ostream& out) { new_system_preferences_.write(out); });
  return kind;
}
void media_task_set_system_preferences::read_xml(const xml_stream& record) {
  std::lock_guard lock(mutex_);
  const xml_stream_ptr kind = record.find_child("media_task_set_system_preferences");
  if (!kind) return;
  // The wrappers are read independently: when one is missing, its preferences stay as they were
  // and the other is still read.
  read_record(*kind, "old_system_preferences_", [this](std::istream& in) { old_system_preferences_.read(in); });
  read_record(*kind, "new_system_preferences_", [this](std::istream& in) { new_system_preferences_.read(in); });
}
media_system_preferences media_task_set_system_preferences::get_old_system_preferences() const {
  std::lock_guard lock(mutex_);
  return old_system_preferences_;
}
// Old and new are set by two calls with a lock each, so a thread that looks between them sees one
// changed and the other not.
void media_task_set_system_preferences::set_old_system_preferences(const media_system_preferences& preferences) {
  std::lock_guard lock(mutex_);
  old_system_preferences_ = preferences;
}
media_system_preferences media_task_set_system_preferences::get_new_system_preferences() const {
  std::lock_guard lock(mutex_);
  return new_system_preferences_;
}
void media_task_set_system_preferences::set_new_system_preferences(const media_system_preferences& preferences) {
  std::lock_guard lock(mutex_);
  new_system_preferences_ = preferences;
}

}  // namespace oxel::media
