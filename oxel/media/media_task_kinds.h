/*
 * Declares the kinds of media task, each with its own type number, a category, and a record that
 * write_xml produces and read_xml takes back. Imports use categories 0 to 2, conversion 3, package
 * installs 4, refreshes 5, playlists, selection and model loading 6, system preferences 7, and
 * tasks that act on other tasks 8. Kinds with records of the same shape share a base class and
 * differ in type number, tag and, for playlists, label and layout. Apart from
 * media_task_load_model, the concrete kinds can also be built from an envelope, through from_xml.
 */
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "oxel/media/converter.h"
#include "oxel/media/media_system_preferences.h"
#include "oxel/media/media_task.h"
#include "oxel/system/file_sequence_impl.h"

namespace oxel::media {

// Copies a media file (or an image sequence) into a media folder. Imports are
// spread over three import lanes; the lane is also the task's category.
class media_task_import : public media_task {
 public:
  // The type numbers are all different within this header, and 11, 12 and 23 are not used in it. A
  // new kind needs a number that no other has. Being static, the number can be read without a task
  // object.
  static constexpr int type = 0;
  // The start value of chunk_size_, until set_chunk_size or a record replaces it.
  static constexpr std::uint64_t default_chunk_size = 500000;

  media_task_import(const std::string& source_path, std::int32_t destination_directory, std::uint64_t size,
                    const std::string& user_playlist);
  // get_size gives 0 for a task built this way; the sizes are found in get_sequence_files_size.
  media_task_import(const file_sequence& sequence, std::int32_t destination_directory,
                    std::vector<std::uint64_t> file_sizes, const std::string& user_playlist);
  // Marked explicit so that an xml_stream is not turned into a task by a silent conversion.
  explicit media_task_import(const xml_stream& envelope);

  // The same number as get_idx, so 0, 1 or 2.
  std::int32_t get_category() const override;
  int get_type() const override { return type; }
  std::string get_name() const override { return "Import Media"; }
  // A server in the system's excluded list skips every import but 3D models;
  // otherwise the task's own excluded list decides.
  bool is_excluded(const std::string& address) const override;
  xml_stream_ptr write_xml() const override;
  void read_xml(const xml_stream& record) override;

  std::int32_t get_idx() const;
  std::string get_source_path() const;
  // The name the media gets: the sequence's name, else the source's file name.
  std::string get_media_name() const;
  std::int32_t get_destination_directory() const;
  std::uint64_t get_size() const;
  std::uint64_t get_chunk_size() const;
  void set_chunk_size(std::uint64_t bytes);
  std::string get_user_playlist() const;
  bool get_merge_sequence() const;
  void set_merge_sequence(bool on);
  bool get_load_3d_model() const;
  void set_load_3d_model(bool on);
  file_sequence get_sequence() const;
  std::vector<std::uint64_t> get_sequence_files_size() const;

 private:
  // Each call moves the shared rotation on by one, so the two constructors for new imports call it
  // once and the envelope constructor does not call it.
  static std::int32_t next_idx();

  // Stays within 0..2: next_idx yields a remainder of 3, and read_xml turns any other number into
  // 0.
  std::int32_t idx_ = 0;
  std::string source_path_;
  // -1 means no folder and appears in the record as 4294967295.
  std::int32_t destination_directory_ = -1;
  std::uint64_t size_ = 0;
  std::uint64_t chunk_size_ = default_chunk_size;
  std::string user_playlist_;
  // Starts as true for both forms of import, until the setter or a record changes it.
  bool merge_sequence_ = true;
  // False for a single file; the constructor for a sequence sets it to true.
  bool load_3d_model_ = false;
  // Its is_valid decides two things: get_media_name then takes the name from it, and write_xml
  // then adds it to the record.
  file_sequence sequence_;
  // Written on its own condition, that it is not empty, and not on whether sequence_ is valid.
  std::vector<std::uint64_t> sequence_files_size_;
};

// Converts a media item into the program's own clip format.
class media_task_convert : public media_task {
 public:
  static constexpr int type = 1;
  media_task_convert(const std::string& media_name, const converter& parameters, const std::string& user_playlist);
  explicit media_task_convert(const xml_stream& envelope);

  std::int32_t get_category() const override { return 3; }
  int get_type() const override { return type; }
  std::string get_name() const override { return "Convert Media"; }
  xml_stream_ptr write_xml() const override;
  void read_xml(const xml_stream& record) override;

  std::string get_media_name() const;
  std::string get_user_playlist() const;
  std::string get_source_directory() const;
  // A text that accept_name refuses leaves the earlier one in place; the same holds for
  // set_converted_media_name.
  void set_source_directory(const std::string& directory);
  std::string get_converted_media_name() const;
  void set_converted_media_name(const std::string& name);
  std::int32_t get_destination_directory_key() const;
  void set_destination_directory_key(std::int32_t key);
  std::int32_t get_source_directory_key() const;
  void set_source_directory_key(std::int32_t key);
  converter get_conversion_parameters() const;

 private:
  std::string media_name_;
  std::string user_playlist_;
  std::string source_directory_;
  std::string converted_media_name_;
  // Both keys start at -1, no folder, and are written in the unsigned form used for folder ids.
  std::int32_t destination_directory_key_ = -1;
  std::int32_t source_directory_key_ = -1;
  converter conversion_parameters_;
};

// Installs an Android package found in a media folder.
class media_task_install_apk : public media_task {
 public:
  static constexpr int type = 2;
  media_task_install_apk(std::int32_t directory, const std::string& apk_filename);
  explicit media_task_install_apk(const xml_stream& envelope);

  std::int32_t get_category() const override { return 4; }
  int get_type() const override { return type; }
  std::string get_name() const override { return "Install APK"; }
  xml_stream_ptr write_xml() const override;
  void read_xml(const xml_stream& record) override;

  std::int32_t get_directory() const;
  std::string get_apk_filename() const;

 private:
  std::int32_t directory_ = -1;
  std::string apk_filename_;
};

// Loads a 3D model. Its record is written but never rebuilt into a task.
class media_task_load_model : public media_task {
 public:
  static constexpr int type = 3;
  explicit media_task_load_model(const std::string& model_file_name);

  // Shares its category with the playlist and selection kinds.
  std::int32_t get_category() const override { return 6; }
  int get_type() const override { return type; }
  std::string get_name() const override { return "Load 3d model"; }
  xml_stream_ptr write_xml() const override;
  void read_xml(const xml_stream& record) override;

  std::string get_model_file_name() const;

 private:
  std::string model_file_name_;
};

// Brings the library in line with the files of the given media folders.
class media_task_refresh_library : public media_task {
 public:
  static constexpr int type = 4;
  explicit media_task_refresh_library(std::vector<std::int32_t> directories);
  explicit media_task_refresh_library(const xml_stream& envelope);

  std::int32_t get_category() const override { return 5; }
  int get_type() const override { return type; }
  std::string get_name() const override { return "Refresh Library"; }
  xml_stream_ptr write_xml() const override;
  void read_xml(const xml_stream& record) override;

  std::vector<std::int32_t> get_directories() const;

 private:
  // Order and repeats are kept as given, and also through the record.
  std::vector<std::int32_t> directories_;
};

// Reads the properties of some media items again.
class media_task_refresh_media : public media_task {
 public:
  static constexpr int type = 5;
  media_task_refresh_media(const std::set<std::string>& media_names, std::vector<std::int32_t> directories);
  explicit media_task_refresh_media(const xml_stream& envelope);

  // The same category as media_task_refresh_library.
  std::int32_t get_category() const override { return 5; }
  int get_type() const override { return type; }
  std::string get_name() const override { return "Refresh Media"; }
  xml_stream_ptr write_xml() const override;
  void read_xml(const xml_stream& record) override;

  std::set<std::string> get_media_names() const;
  std::vector<std::int32_t> get_directories() const;

 private:
  // A set, so each name is held once and the record lists the names in ascending order.
  std::set<std::string> media_names_;
  std::vector<std::int32_t> directories_;
};

// The kinds whose record is one playlist name and a set of media names; each
// kind writes the parts it has.
class media_task_playlist_base : public media_task {
 public:
  std::int32_t get_category() const override { return 6; }
  int get_type() const override { return type_; }
  std::string get_name() const override { return name_; }
  xml_stream_ptr write_xml() const override;
  void read_xml(const xml_stream& record) override;

  std::string get_playlist_name() const;
  void set_playlist_name(const std::string& name);
  std::set<std::string> get_media_names() const;
  void set_media_names(const std::set<std::string>& names);

 protected:
  // Tells which parts a record has and how they are ordered when written. With name_then_medias
  // the playlist name precedes the media names, with medias_then_name it follows them. read_xml
  // finds parts by tag, so there only the choice of parts matters.
  enum layout { name_only, name_then_medias, medias_then_name, medias_only };
  // tag and name are kept as pointers and not copied, so the texts must outlive the task. The
  // macro below passes string literals, which last as long as the program.
  media_task_playlist_base(int type, const char* tag, const char* name, layout order)
      : type_(type), tag_(tag), name_(name), layout_(order) {}

 private:
  int type_;
  const char* tag_;
  const char* name_;
  layout layout_;
  // Both this and the set below exist in all kinds of this base. A part that the layout leaves out
  // can still be set and read by the accessors, but it does not enter the record.
  std::string playlist_name_;
  std::set<std::string> media_names_;
};

// The tag is made from the kind: select_playlist gives "media_task_select_playlist". Renaming a
// kind therefore changes its tag, and records written under the old name are no longer found. The
// envelope constructor delegates to the default one, so tag_ and layout_ are set before from_xml
// runs. The layout names are protected in the base and can be used because they end up inside the
// derived class.
#define OXEL_PLAYLIST_TASK(kind, type_id, label, order)                                                      \
  class media_task_##kind : public media_task_playlist_base {                                                \
   public:                                                                                                   \
    static constexpr int type = type_id;                                                                     \
    media_task_##kind() : media_task_playlist_base(type, "media_task_" #kind, label, order) {}               \
    explicit media_task_##kind(const xml_stream& envelope) : media_task_##kind() { from_xml(envelope); }    \
  };

// Types 9, 13 and 16 belong to kinds written out as classes below, whose records have other parts.
OXEL_PLAYLIST_TASK(select_playlist, 6, "Select Playlist", name_only)
OXEL_PLAYLIST_TASK(create_playlist, 7, "Create Playlist", name_then_medias)
OXEL_PLAYLIST_TASK(delete_playlist, 8, "Delete Playlist", name_only)
OXEL_PLAYLIST_TASK(duplicate_playlist, 10, "Duplicate Playlist", name_only)
OXEL_PLAYLIST_TASK(add_medias_to_playlist, 14, "Add Media to Playlist", medias_then_name)
OXEL_PLAYLIST_TASK(remove_medias_from_playlist, 15, "Remove Media from Playlist", medias_then_name)
OXEL_PLAYLIST_TASK(delete_medias, 17, "Delete Media", medias_only)
#undef OXEL_PLAYLIST_TASK

// Value constructors of the playlist kinds.
std::shared_ptr<media_task_select_playlist> make_select_playlist_task(const std::string& playlist_name);
// The playlist name comes first here and last in the add and remove functions, as it does in their
// records.
std::shared_ptr<media_task_create_playlist> make_create_playlist_task(const std::string& playlist_name,
                                                                     const std::set<std::string>& media_names);
std::shared_ptr<media_task_delete_playlist> make_delete_playlist_task(const std::string& playlist_name);
std::shared_ptr<media_task_duplicate_playlist> make_duplicate_playlist_task(const std::string& playlist_name);
std::shared_ptr<media_task_add_medias_to_playlist> make_add_medias_to_playlist_task(
    const std::set<std::string>& media_names, const std::string& playlist_name);
std::shared_ptr<media_task_remove_medias_from_playlist> make_remove_medias_from_playlist_task(
    const std::set<std::string>& media_names, const std::string& playlist_name);
// Takes one name although the class holds a set. For several, create the task and call
// set_media_names.
std::shared_ptr<media_task_delete_medias> make_delete_medias_task(const std::string& media_name);

// Carries two playlist names, so the shared playlist base, which holds one, does not fit. Both are
// fixed once the task is built, except through read_xml.
class media_task_rename_playlist : public media_task {
 public:
  static constexpr int type = 9;
  media_task_rename_playlist(const std::string& old_name, const std::string& new_name);
  explicit media_task_rename_playlist(const xml_stream& envelope);

  std::int32_t get_category() const override { return 6; }
  int get_type() const override { return type; }
  std::string get_name() const override { return "Rename Playlist"; }
  xml_stream_ptr write_xml() const override;
  void read_xml(const xml_stream& record) override;

  std::string get_old_playlist_name() const;
  std::string get_new_playlist_name() const;

 private:
  std::string old_playlist_name_;
  std::string new_playlist_name_;
};

// Carries playlist indices in a vector, not a set, because their order is what the task passes on.
// An index may be negative or occur twice; nothing here checks it against a playlist.
class media_task_reorder_playlist : public media_task {
 public:
  static constexpr int type = 13;
  media_task_reorder_playlist() = default;
  explicit media_task_reorder_playlist(const xml_stream& envelope) { from_xml(envelope); }

  std::int32_t get_category() const override { return 6; }
  int get_type() const override { return type; }
  std::string get_name() const override { return "Reorder Playlist"; }
  xml_stream_ptr write_xml() const override;
  void read_xml(const xml_stream& record) override;

  std::vector<std::int32_t> get_indices() const;
  void set_indices(std::vector<std::int32_t> indices);

 private:
  std::vector<std::int32_t> indices_;
};

// Like a medias_only playlist kind with a flag added, which the shared base has no place for.
class media_task_select_medias : public media_task {
 public:
  static constexpr int type = 16;
  media_task_select_medias() = default;
  explicit media_task_select_medias(const xml_stream& envelope) { from_xml(envelope); }

  std::int32_t get_category() const override { return 6; }
  int get_type() const override { return type; }
  std::string get_name() const override { return "Select Media"; }
  xml_stream_ptr write_xml() const override;
  void read_xml(const xml_stream& record) override;

  std::set<std::string> get_media_names() const;
  void set_media_names(const std::set<std::string>& names);
  bool get_double_click_selection() const;
  void set_double_click_selection(bool on);

 private:
  std::set<std::string> media_names_;
  bool double_click_selection_ = false;
};

// The kinds that act on other tasks, named by their ids.
class media_task_task_ids_base : public media_task {
 public:
  // Category 8 is shared by the kinds that act on other tasks and used by no other kind in this
  // header.
  std::int32_t get_category() const override { return 8; }
  int get_type() const override { return type_; }
  xml_stream_ptr write_xml() const override;
  void read_xml(const xml_stream& record) override;

  // A set of ids: each once, in ascending order.
  std::vector<std::string> get_task_ids() const;
  // Sorts the ids and removes repeats, so get_task_ids can return them in another order and number
  // than they were passed in.
  void set_task_ids(std::vector<std::string> ids);

 protected:
  // The tag is kept as a pointer here too, so it has to be a literal or otherwise outlive the
  // task.
  media_task_task_ids_base(int type, const char* tag) : type_(type), tag_(tag) {}

 private:
  int type_;
  const char* tag_;
  std::vector<std::string> task_ids_;
};

// Stringizing builds the tag here as well, so a kind's name is part of its record format. The
// constructor from an id delegates first and then stores a list of one; a task made with the
// default constructor has no ids until set_task_ids is called.
#define OXEL_TASK_IDS_TASK(kind, type_id)                                                                       \
  class media_task_##kind : public media_task_task_ids_base {                                                   \
   public:                                                                                                      \
    static constexpr int type = type_id;                                                                        \
    media_task_##kind() : media_task_task_ids_base(type, "media_task_" #kind) {}                                \
    explicit media_task_##kind(const std::string& task_id) : media_task_##kind() { set_task_ids({task_id}); }  \
    explicit media_task_##kind(const xml_stream& envelope) : media_task_##kind() { from_xml(envelope); }       \
  };

OXEL_TASK_IDS_TASK(move_task_on_top, 18)
OXEL_TASK_IDS_TASK(cancel_task, 19)
OXEL_TASK_IDS_TASK(force_error_on_task, 20)
#undef OXEL_TASK_IDS_TASK

// Pauses or resumes the tasks of one executor category.
class media_task_category_base : public media_task {
 public:
  std::int32_t get_category() const override { return 8; }
  int get_type() const override { return type_; }
  xml_stream_ptr write_xml() const override;
  void read_xml(const xml_stream& record) override;

  // The category whose tasks are to be paused or resumed, as opposed to get_category, which is the
  // task's own and fixed at 8.
  std::uint32_t get_target_category() const;
  void set_target_category(std::uint32_t category);

 protected:
  media_task_category_base(int type, const char* tag) : type_(type), tag_(tag) {}

 private:
  int type_;
  const char* tag_;
  // 0 is the number of an import lane and not a mark for "none", so a task that was given no
  // target still names a category.
  std::uint32_t category_ = 0;
};

// Differs from media_task_resume_task in type number and tag alone; the target category is stored
// the same way in both.
class media_task_pause_task : public media_task_category_base {
 public:
  static constexpr int type = 21;
  media_task_pause_task() : media_task_category_base(type, "media_task_pause_task") {}
  explicit media_task_pause_task(const xml_stream& envelope) : media_task_pause_task() { from_xml(envelope); }
};

class media_task_resume_task : public media_task_category_base {
 public:
  static constexpr int type = 22;
  media_task_resume_task() : media_task_category_base(type, "media_task_resume_task") {}
  explicit media_task_resume_task(const xml_stream& envelope) : media_task_resume_task() { from_xml(envelope); }
};

// Carries two complete sets of preferences, old and new, each kept in the record as its own
// encoded text.
class media_task_set_system_preferences : public media_task {
 public:
  static constexpr int type = 24;
  // Both sets stay as default-built until the setters or a record fill them.
  media_task_set_system_preferences() = default;
  explicit media_task_set_system_preferences(const xml_stream& envelope) { from_xml(envelope); }

  // No other kind in this header has category 7.
  std::int32_t get_category() const override { return 7; }
  int get_type() const override { return type; }
  xml_stream_ptr write_xml() const override;
  void read_xml(const xml_stream& record) override;

  media_system_preferences get_old_system_preferences() const;
  void set_old_system_preferences(const media_system_preferences& preferences);
  media_system_preferences get_new_system_preferences() const;
  void set_new_system_preferences(const media_system_preferences& preferences);

 private:
  media_system_preferences old_system_preferences_;
  media_system_preferences new_system_preferences_;
};

}  // namespace oxel::media
