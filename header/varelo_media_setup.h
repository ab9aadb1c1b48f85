#pragma once

#include <functional>
#include <string>

namespace oxel::media {
class media_system;
class media_task_manager;
}

namespace varelo_media {

// The program's media preferences: watched folders 7, 9 and 10 (content,
// models, plugins), import base folder 5 (the project), imports of kinds 1-4
// into folder 7, kind 5 into 9, kind 7 into 10, temporary folder 11.
void set_media_preferences(oxel::media::media_system& system);

// Once the system playlists are registered: the preferences, the library's
// folder (7, where the thumbnail cache lives, whose thumbnails are read
// again), the kinds' icons from the skin folder (2), the categories' extra
// detail columns and "All Playback Media" selected. With `project_loaded`
// the media system's mode becomes 1 (conversions keep to the preview limit).
void configure_media_system(oxel::media::media_system& system, bool project_loaded);

// The progress of the media task the station's state reports: the first task
// (running ones, then waiting ones) of the first import lane, else of the
// second, else the first task; -1 without any task.
double get_media_task_progress(const oxel::media::media_task_manager& tasks);

// The icon file of each media kind in the skin folder; empty for other kinds.
std::string get_media_type_icon_file(int kind);

}  // namespace varelo_media
