// The media manager window's import of selected files with the chain of
// tasks that follows each, the conflict dialog's questions, and the pause
// and resume of the import and conversion queues.
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "oxel/media/media_conflict_panel.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_system_module.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/tables/media_extensions.h"
#include "oxel/string_utils.h"
#include "oxel/system/file_sequence_impl.h"

namespace oxel::media {
namespace {

constexpr int apk_index = 33;
constexpr std::int32_t apk_directory = 15;

// Every video but the own clip format, every image, image sequences and
// every audio file are converted.
bool needs_conversion(int index) {
  return (index >= 3 && index <= 10) || (index >= 12 && index <= 15) || index == 17 || (index >= 20 && index <= 23);
}

int kind_of(const std::string& name) {
  return get_media_kind_of_index(get_extension_index(string_utils::get_extension(name)));
}

std::string file_name_of(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stem_of(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::uint64_t size_on_disk(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<std::uint64_t>(size);
}

std::string sequence_path(const file_sequence& sequence) {
  std::string folder = sequence.get_directory();
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder + "/" + sequence.get_sequence_name();
}

const file_sequence* find_sequence(const std::vector<file_sequence>& sequences, const std::string& path) {
  for (const file_sequence& sequence : sequences)
    if (sequence_path(sequence) == path || sequence.get_sequence_name() == path) return &sequence;
  return nullptr;
}

}  // namespace

void media_system_module::import_files(const std::vector<std::string>& paths,
                                       const std::vector<file_sequence>& sequences, bool conflict_check) {
  const media_system_preferences preferences = system_.get_system_preferences();
  const media_library& library = system_.get_media_library();
  for (const std::string& path : paths) {
    const std::string name = file_name_of(path);
    const int index = get_extension_index(string_utils::get_extension(name));
    const int kind = get_media_kind_of_index(index);
    const auto folder_entry = preferences.prefered_import_directories.find(kind);
    const std::int32_t folder =
        folder_entry == preferences.prefered_import_directories.end() ? -1 : folder_entry->second;
    if (kind == media_kind_none || folder == -1) continue;
    const std::string playlist = library.get_current_playlist();

    std::shared_ptr<media_task_import> import;
    if (kind == media_kind_image_sequence) {
      const file_sequence* sequence = find_sequence(sequences, path);
      if (!sequence) continue;
      std::vector<std::uint64_t> sizes;
      for (std::int64_t i = 0; i < sequence->get_sequence_length(); ++i)
        sizes.push_back(size_on_disk(sequence->get_file_path(i)));
      import = std::make_shared<media_task_import>(*sequence, folder, std::move(sizes), playlist);
    } else {
      import = std::make_shared<media_task_import>(path, folder, size_on_disk(path), playlist);
    }
    import->set_excluded_ip_addresses(preferences.excluded_ip_addresses);
    import->set_system_excluded_ip_addresses(preferences.system_excluded_ip_addresses);

    if (preferences.auto_convert && needs_conversion(index)) {
      const converter& params = preferences.conversion_parameters;
      auto convert = std::make_shared<media_task_convert>(name, params, playlist);
      std::string extension = get_encoding_extension(params.video.codec);
      if (extension.empty()) extension = ".vci";
      convert->set_converted_media_name(stem_of(name) + extension);
      convert->set_source_directory_key(folder);
      const auto video_folder = preferences.prefered_import_directories.find(media_kind_video);
      convert->set_destination_directory_key(
          video_folder == preferences.prefered_import_directories.end() ? folder : video_folder->second);
      convert->set_excluded_ip_addresses(preferences.excluded_ip_addresses);
      if (preferences.auto_delete) {
        auto remove = make_delete_medias_task(name);
        if (library.has_user_playlist(playlist))
          remove->add_follow_up(make_remove_medias_from_playlist_task({name}, playlist));
        convert->add_follow_up(remove);
      }
      convert->add_follow_up(std::make_shared<media_task_refresh_library>(preferences.monitored_directories));
      import->add_follow_up(convert);
    }
    if (preferences.auto_load_3d_models && kind_of(import->get_source_path()) == media_kind_model)
      import->add_follow_up(std::make_shared<media_task_load_model>(import->get_source_path()));
    if (index == apk_index) {
      auto install = std::make_shared<media_task_install_apk>(apk_directory, name);
      install->set_excluded_ip_addresses(preferences.excluded_ip_addresses);
      import->add_follow_up(install);
    }

    if (conflict_check && library.has_media(name)) {
      std::shared_ptr<media_task> playlist_task;
      const std::string user_playlist = import->get_user_playlist();
      if (!user_playlist.empty()) {
        std::set<std::string> names{name};
        const std::string counterpart = stem_of(name) + ".vci";
        if (string_utils::to_lower(counterpart) != string_utils::to_lower(name) && library.has_media(counterpart))
          names.insert(library.get_media(counterpart).get_name());
        playlist_task = make_add_medias_to_playlist_task(names, user_playlist);
      }
      open_conflict_dialog(import, playlist_task, kind, name);
    } else {
      post_task(import, true);
    }
  }
}

media_conflict_panel& media_system_module::get_conflict_panel() {
  if (!conflicts_)
    conflicts_ = std::make_shared<media_conflict_panel>(
        [this](std::shared_ptr<media_task> task, bool forward) { post_task(std::move(task), forward); });
  return *conflicts_;
}

void media_system_module::open_conflict_dialog(std::shared_ptr<media_task_import> import,
                                               std::shared_ptr<media_task> playlist_task, std::int32_t kind,
                                               const std::string& name) {
  media_conflict conflict;
  conflict.texts.push_back(name);
  if (kind == media_kind_image_sequence) {
    conflict.kind = "image_sequence";
    conflict.message = "The image sequence '" + name +
                       "' already exists in the library.\n Do you want to merge, overwrite or keep the current "
                       "sequence ?";
    conflict.actions[0] = {"Merge", [import] { import->set_merge_sequence(true); }, import};
    conflict.actions[1] = {"Overwrite", [import] { import->set_merge_sequence(false); }, import};
    conflict.actions[2] = {"Keep Existing", nullptr, playlist_task};
    conflict.actions[3] = {"Cancel", nullptr, nullptr};
  } else {
    conflict.kind = "media";
    conflict.message = "The media '" + name + "' already exists in the library. Do you want to overwrite it ?";
    conflict.actions[0] = {"Overwrite", nullptr, import};
    conflict.actions[1] = {"Keep Existing", nullptr, playlist_task};
    conflict.actions[2] = {"Cancel", nullptr, nullptr};
  }
  get_conflict_panel().add_conflict(std::move(conflict));
}

void media_system_module::pause_all_tasks(const std::string& page_title) {
  if (page_title != "Task List") return;
  post_category_tasks<media_task_pause_task>(true);
}

void media_system_module::resume_all_tasks() {
  post_category_tasks<media_task_resume_task>(true);
  std::lock_guard lock(lists_mutex_);
  queues_paused_ = false;
}

}  // namespace oxel::media
