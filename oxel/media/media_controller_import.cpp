// The media controller's import and conversion: the Import command and its
// file dialog, image sequences among the chosen files, the import entry with
// the chain of tasks that follows each file, the conflict question, and the
// Convert command.
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/log_stream.h"
#include "oxel/media/media_controller.h"
#include "oxel/media/media_pickers.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_task_operations.h"
#include "oxel/media/media_view.h"
#include "oxel/media/tables/media_extensions.h"
#include "oxel/string_utils.h"
#include "oxel/system/file_sequence_impl.h"

namespace oxel::media {
namespace {

constexpr int vci_index = 1;
constexpr int seq_index = 17;
constexpr int apk_index = 33;
constexpr std::int32_t apk_directory = 15;
// The conversion's source folder key of the Convert command.
constexpr std::int32_t convert_source_directory_key = 7;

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

std::vector<std::string> split_paths(const std::string& text) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t bar = text.find('|', start);
    if (bar == std::string::npos) bar = text.size();
    if (bar > start) paths.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
  return paths;
}

}  // namespace

void media_controller::choose_import_files(const oglui::event& click, const std::string& filter) {
  // The toolkit's dialog needs no way out of full screen: it is the only one here.
  ::oxel::media::import_files(click, filter, base_id_);
}

void media_controller::on_import(oglui::event& e) {
  if (!get_media_system()) return;
  choose_import_files(e, get_file_dialog_filter());
}

void media_controller::on_import_files(oglui::event& e) {
  media_system* system = get_media_system();
  if (!system || !e.b_value) return;
  const std::vector<std::string> chosen = split_paths(e.s_value);
  if (chosen.empty()) return;
  std::vector<std::string> separate = chosen;
  std::vector<file_sequence> sequences;
  if (system->get_system_preferences().image_sequence_enabled)
    sequences = file_sequence::group_sequences(separate);
  if (sequences.empty()) {
    import_files(chosen, {}, true);
    return;
  }
  for (const file_sequence& sequence : sequences) separate.push_back(sequence.get_sequence_name());
  media_dialog question;
  question.kind = "Import Image Sequence";
  question.title = "Import Image Sequence";
  question.message = "An image sequence has been detected.\nHow should we import these files?";
  question.buttons[0] = {"As sequence", nullptr, 13,
                         [this, separate, sequences] { import_files(separate, sequences, true); }};
  question.buttons[1] = {"As separate images", nullptr, -1, [this, chosen] { import_files(chosen, {}, true); }};
  question.buttons[2] = {"Cancel", nullptr, 27, nullptr};
  system->get_view().dialogs.queue(std::move(question));
}

void media_controller::import_files(const std::vector<std::string>& paths, const std::vector<file_sequence>& sequences,
                                    bool check_conflicts) {
  media_system* system = get_media_system();
  if (!system) return;
  const media_system_preferences preferences = system->get_system_preferences();
  const media_library& library = system->get_media_library();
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

    if (preferences.auto_convert && is_convertible_extension(name)) {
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

    if (check_conflicts && library.has_media(name)) {
      std::shared_ptr<media_task> keep;
      const std::string user_playlist = import->get_user_playlist();
      if (library.has_user_playlist(user_playlist)) {
        std::set<std::string> names{name};
        const std::string counterpart = stem_of(name) + ".vci";
        if (string_utils::to_lower(counterpart) != string_utils::to_lower(name) && library.has_media(counterpart))
          names.insert(library.get_media(counterpart).get_name());
        keep = make_add_medias_to_playlist_task(names, user_playlist);
      }
      queue_conflict_dialog(import, keep, kind, name);
    } else {
      system->get_task_manager().post_task(import, true);
    }
  }
}

void media_controller::on_sync_selected(oglui::event& e) {
  (void)e;
  sync_selected_medias();
}

void media_controller::sync_selected_medias() {
  media_system* system = get_media_system();
  if (!system) return;
  const media_library& library = system->get_media_library();
  std::set<std::string> paths;
  for (const std::string& name : library.get_selected_medias()) {
    std::string path = get_media_path(library.get_media(name));
    const media original = library.get_original_media(name);
    if (!original.get_name().empty()) {
      path = get_media_path(original);
    } else if (get_extension_index(string_utils::get_extension(path)) == vci_index) {
      log_warning.begin_message("") << "The media file '" << file_name_of(path)
                                    << "' can not be synchronized because the original media is missing." << log_end;
      continue;
    }
    if (!path.empty()) paths.insert(path);
  }
  std::vector<std::string> list(paths.begin(), paths.end());
  std::vector<file_sequence> sequences;
  for (std::string& path : list) {
    if (get_extension_index(string_utils::get_extension(path)) != seq_index) continue;
    const std::vector<file_sequence> found = file_sequence::find_sequences(path);
    if (found.empty()) continue;
    sequences.push_back(found.front());
    path = found.front().get_sequence_name();
  }
  if (!list.empty()) import_files(list, sequences, false);
}

void media_controller::queue_conflict_dialog(std::shared_ptr<media_task_import> import,
                                             std::shared_ptr<media_task> keep, std::int32_t kind,
                                             const std::string& name) {
  media_system* system = get_media_system();
  if (!system) return;
  media_dialog question;
  if (kind == media_kind_image_sequence) {
    question.kind = "Import Image Sequence";
    question.title = "Import Image Sequence";
    question.message = "The image sequence '" + name +
                       "' already exists in the library.\n Do you want to merge, overwrite or keep the current "
                       "sequence ?";
    question.buttons[0] = {"Merge", import, 13, nullptr};
    question.buttons[1] = {"Overwrite", import, -1, [import] { import->set_merge_sequence(false); }};
    question.buttons[2] = {"Keep Existing", keep, -1, nullptr};
    question.buttons[3] = {"Cancel", nullptr, 27, nullptr};
  } else {
    question.kind = "Import";
    question.title = "Import Media";
    question.message = "The media '" + name + "' already exists in the library. Do you want to overwrite it ?";
    question.buttons[0] = {"Overwrite", import, 13, nullptr};
    question.buttons[1] = {"Keep Existing", keep, -1, nullptr};
    question.buttons[2] = {"Cancel", nullptr, 27, nullptr};
  }
  system->get_view().dialogs.queue(std::move(question));
}

void media_controller::on_convert(oglui::event& e) {
  (void)e;
  media_system* system = get_media_system();
  if (!system) return;
  const media_system_preferences preferences = system->get_system_preferences();
  const media_library& library = system->get_media_library();
  const std::string current = library.get_current_playlist();
  const std::string user_playlist = library.has_user_playlist(current) ? current : std::string();
  for (const std::string& name : library.get_selected_medias()) {
    if (!is_convertible_extension(name)) continue;
    std::shared_ptr<media_task_convert> convert = make_conversion_task(
        preferences.conversion_parameters, name, "", preferences, {}, convert_source_directory_key, current);
    if (!convert) continue;
    convert->set_excluded_ip_addresses(preferences.get_excluded_ip_addresses());
    if (preferences.auto_delete) {
      auto original = std::make_shared<media_task_delete_medias>();
      original->set_media_names({name});
      original->set_playlist_name(user_playlist);
      convert->add_follow_up(original);
    }
    convert->add_follow_up(std::make_shared<media_task_refresh_library>(preferences.monitored_directories));
    system->get_task_manager().post_task(convert, true);
  }
}

}  // namespace oxel::media
