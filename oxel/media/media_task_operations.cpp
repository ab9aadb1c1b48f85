// Factories and accessors of the media tasks, and the executor's recycling.
#include "oxel/media/media_task_operations.h"

#include "oxel/assert.h"
#include "oxel/file_utils.h"
#include "oxel/media/media_task_executor.h"
#include "oxel/media/tables/media_extensions.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/system/folder_registry.h"
#include "oxel/system/win32/file_facts.h"

namespace oxel::media {
namespace {

// Accepts both separators, so "a\b/c.mov" gives "c.mov". A path without one comes back whole, and
// a path that ends in one gives an empty name.
std::string file_name_of(const std::string& path) {
  const std::size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

// The media kind of a conversion source's extension index; -1 for others.
int conversion_kind_of_index(int index) {
  // The ranges leave gaps: 0, 11, 16, 18 and anything above 23 match no test and end as
  // media_kind_none, which makes make_conversion_task return null. A change in the order of the
  // extension table has to be matched here, since the kinds are told apart by position alone.
  if (index >= 1 && index <= 10) return media_kind_video;
  if (index >= 12 && index <= 15) return media_kind_image;
  if (index == 17) return media_kind_image_sequence;
  if (index >= 19 && index <= 23) return media_kind_audio;
  return media_kind_none;
}

}  // namespace

// Returns a finished executor to idle so it can take another task. The state test and the reset
// happen under one lock, so no other holder of mutex_ sees the idle state with the old task still
// attached.
void media_task_executor::recycle() {
  std::lock_guard lock(mutex_);
  // Every state from state_done upwards passes. Below it the call returns early and leaves both
  // state and task as they were.
  if (!OXEL_ASSERT(state_ >= state_done,
                   "Cannot recycle task executor : state_ != media_task_executor_state_done"))
    return;
  state_ = state_idle;
  task_.reset();
}

// The sequence test decides the name: the source path is consulted only when the task holds no
// valid sequence. The folder is looked up in the registry on each call, so the result follows the
// folder registered at that moment.
std::string get_destination_path(const media_task_import& task) {
  const std::string& folder =
      singleton<system::folder_registry>::get_instance()->get_folder(task.get_destination_directory());
  const file_sequence sequence = task.get_sequence();
  const std::string name =
      sequence.is_valid() ? sequence.get_sequence_name() : string_utils::get_file_name(task.get_source_path(), true);
  return file_utils::build_path(folder, name);
}

// The downcasts are static, so they depend on get_type() matching the object's real class. A new
// case must cast to a class that the kind really derives from.
std::string get_first_text(const media_task& task) {
  switch (task.get_type()) {
    case media_task_install_apk::type:
      return static_cast<const media_task_install_apk&>(task).get_apk_filename();
    case media_task_load_model::type:
      return static_cast<const media_task_load_model&>(task).get_model_file_name();
    case media_task_rename_playlist::type:
      return static_cast<const media_task_rename_playlist&>(task).get_old_playlist_name();
    // These six kinds keep their playlist name in the shared base, so one cast serves them all.
    // The rename kind has its own case because it holds two names, of which the old one is
    // returned.
    case media_task_select_playlist::type:
    case media_task_create_playlist::type:
    case media_task_delete_playlist::type:
    case media_task_duplicate_playlist::type:
    case media_task_add_medias_to_playlist::type:
    case media_task_remove_medias_from_playlist::type:
      return static_cast<const media_task_playlist_base&>(task).get_playlist_name();
    default:
      return {};
  }
}

std::shared_ptr<media_task_convert> make_conversion_task(const converter& parameters, const std::string& media_path,
                                                         const std::string& source_text,
                                                         const media_system_preferences& preferences,
                                                         const std::map<std::int32_t, math::quad>& split_regions,
                                                         std::int32_t source_directory_key,
                                                         const std::string& user_playlist) {
  // The kind found here steers the rest: which codec names the output and which import folder
  // receives it. An unsupported extension stops before any task is built.
  const int kind = conversion_kind_of_index(get_supported_extension_index(string_utils::get_extension(media_path)));
  if (kind == media_kind_none) return nullptr;
  // Works on a copy because the split region is written into it below; the caller's converter
  // stays unchanged.
  converter params = parameters;
  // Only sound uses the audio codec. Still images and image sequences take their output extension
  // from the video codec, just as video does.
  const int codec = kind == media_kind_audio ? params.audio.codec : params.video.codec;
  const std::string output_extension = get_encoding_extension(codec);
  const auto region = split_regions.find(preferences.split_obj_id);
  params.video.split_bb = region == split_regions.end() ? math::quad() : region->second;
  // The task gets the bare file name; where the file lives travels separately, in the source
  // directory text and key.
  const std::string file_name = file_name_of(media_path);
  auto task = std::make_shared<media_task_convert>(file_name, params, user_playlist);
  // Having no preferred folder for this kind does not stop the task: it is still returned, with
  // key -1. The import factories below refuse that same value.
  const auto destination = preferences.prefered_import_directories.find(kind);
  task->set_destination_directory_key(destination == preferences.prefered_import_directories.end() ? -1
                                                                                                    : destination->second);
  // The two parts are joined as they are, with no dot added in between, so the codec's extension
  // has to bring its own. With ".mov" as that extension, "clip.avi" becomes "clip.mov".
  task->set_converted_media_name(string_utils::get_file_name(file_name, false) + output_extension);
  task->set_source_directory(source_text);
  task->set_source_directory_key(source_directory_key);
  return task;
}

std::shared_ptr<media_task_delete_medias> make_delete_media_task(const std::set<std::string>& media_names,
                                                                 const std::string& playlist_name) {
  auto task = std::make_shared<media_task_delete_medias>();
  task->set_media_names(media_names);
  // The follow-up is attached to the delete task instead of being returned, so a caller posts one
  // task and the playlist clean-up travels with it.
  if (!playlist_name.empty()) task->add_follow_up(make_remove_medias_from_playlist_task(media_names, playlist_name));
  return task;
}

std::shared_ptr<media_task_delete_medias> make_delete_media_task(const std::string& media_name,
                                                                 const std::string& playlist_name) {
  // Spelling out the set type selects the overload above; both overloads thus share one way of
  // building the task and its follow-up.
  return make_delete_media_task(std::set<std::string>{media_name}, playlist_name);
}

std::shared_ptr<media_task_import> make_import_task(const std::string& media_path, const std::string& destination,
                                                    std::int32_t folder_id,
                                                    const std::vector<std::string>& excluded_ip_addresses,
                                                    const std::vector<std::string>& ip_addresses) {
  if (folder_id == -1) return nullptr;
  // The size is read here, when the task is made, so a file that grows afterwards is still
  // described by its earlier size.
  auto task = std::make_shared<media_task_import>(media_path, folder_id, win32::get_file_size(media_path), destination);
  task->set_excluded_ip_addresses(excluded_ip_addresses);
  task->set_system_excluded_ip_addresses(ip_addresses);
  return task;
}

std::shared_ptr<media_task_import> make_sequence_import_task(const std::string& folder_path,
                                                             const std::vector<file_sequence>& sequences,
                                                             const std::string& sequence_name, std::int32_t folder_id,
                                                             const std::vector<std::string>& excluded_ip_addresses,
                                                             const std::vector<std::string>& ip_addresses) {
  (void)folder_path;  // the sequences carry their folder
  if (folder_id == -1) return nullptr;
  // The first sequence with the name wins; later ones with the same name are not looked at.
  for (const file_sequence& sequence : sequences) {
    if (sequence.get_sequence_name() != sequence_name) continue;
    // Entry i is the size of the file at get_file_path(i), so the list must stay in sequence
    // order. A sequence of length 0 gives an empty list.
    std::vector<std::uint64_t> sizes;
    for (std::int64_t i = 0; i < sequence.get_sequence_length(); ++i)
      sizes.push_back(win32::get_file_size(sequence.get_file_path(i)));
    auto task = std::make_shared<media_task_import>(sequence, folder_id, std::move(sizes), "");
    task->set_excluded_ip_addresses(excluded_ip_addresses);
    task->set_system_excluded_ip_addresses(ip_addresses);
    return task;
  }
  return nullptr;
}

}  // namespace oxel::media
