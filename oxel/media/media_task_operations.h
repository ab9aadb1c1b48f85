#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "oxel/math/quad.h"
#include "oxel/media/converter.h"
#include "oxel/media/media_task_kinds.h"

namespace oxel::media {

// Factories and accessors of the media tasks used by the media manager
// window. Accessors kept under their own names: get_conversion_params is
// media_task_convert::get_conversion_parameters, get_text is
// media_task::get_error_message, get_follow_up_tasks is get_follow_ups,
// set_ip_addresses is set_system_excluded_ip_addresses, get_id_list is the
// reorder task's get_indices; get_category, get_destination_directory,
// get_chunk_size, get_destination_directory_key, set_source_directory_key,
// get_media_name and get_playlist_name are the kinds' own.

// The import's destination: the folder registered for its destination
// folder id joined with the sequence's name when it imports a numbered
// sequence, else with the file name of its source.
std::string get_destination_path(const media_task_import& task);

// The first text field of the playlist, package and model kinds (the
// playlist name, the old playlist name, the package or the model file);
// empty for other kinds.
std::string get_first_text(const media_task& task);

// A "Convert Media" task for the file at `media_path`, or null when its
// extension is not a conversion source (video 1-10, still image 12-15, image
// sequence 17, audio 19-23). The output name is the file name without
// extension followed by the extension of the parameters' codec (the audio
// codec for sound); the split region is the one of `split_regions` under the
// preferences' split index (an empty region when that index has none); the
// destination folder key is the preferences' import folder of the media kind
// (-1 when none); the converted media joins `user_playlist` when that names a
// playlist of the library.
std::shared_ptr<media_task_convert> make_conversion_task(const converter& parameters, const std::string& media_path,
                                                         const std::string& source_text,
                                                         const media_system_preferences& preferences,
                                                         const std::map<std::int32_t, math::quad>& split_regions,
                                                         std::int32_t source_directory_key,
                                                         const std::string& user_playlist = {});

// A "Delete Media" task for the names; with a playlist name it carries a
// "Remove Media from Playlist" follow-up for the same names and playlist.
std::shared_ptr<media_task_delete_medias> make_delete_media_task(const std::set<std::string>& media_names,
                                                                 const std::string& playlist_name);
std::shared_ptr<media_task_delete_medias> make_delete_media_task(const std::string& media_name,
                                                                 const std::string& playlist_name);

// An "Import Media" task for the file with its size and the two address
// lists; null when the folder id is -1.
std::shared_ptr<media_task_import> make_import_task(const std::string& media_path, const std::string& destination,
                                                    std::int32_t folder_id,
                                                    const std::vector<std::string>& excluded_ip_addresses,
                                                    const std::vector<std::string>& ip_addresses);

// An "Import Media" task for the numbered sequence of that name among the
// folder's sequences, with the sizes of its files in order; null when the
// folder id is -1 or no sequence has the name.
std::shared_ptr<media_task_import> make_sequence_import_task(const std::string& folder_path,
                                                             const std::vector<file_sequence>& sequences,
                                                             const std::string& sequence_name, std::int32_t folder_id,
                                                             const std::vector<std::string>& excluded_ip_addresses,
                                                             const std::vector<std::string>& ip_addresses);

}  // namespace oxel::media
