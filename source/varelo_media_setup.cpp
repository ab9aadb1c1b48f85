/*
 * Sets up the media system with this program's folders, icons and table columns, and reports the
 * progress of its tasks. configure_media_system is the entry for the setup: it stores the
 * preferences first, then prepares the media library, then the detail view, and selects the
 * default playlist. Nothing is kept here between calls: the folders come from the shared folder
 * registry and the settings go into the media_system passed in, so a newly made media system has
 * to be configured anew.
 */
#include "header/varelo_media_setup.h"

#include "oxel/media/media_categories.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_view.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"

namespace varelo_media {
namespace {

constexpr std::int32_t skin_folder = 2;
constexpr std::int32_t project_folder = 5;
constexpr std::int32_t content_folder = 7;
constexpr std::int32_t models_folder = 9;
constexpr std::int32_t plugins_folder = 10;
constexpr std::int32_t tmp_folder = 11;

const std::string& folder(std::int32_t id) {
  return oxel::singleton<oxel::system::folder_registry>::get_instance()->get_folder(id);
}

}  // namespace

std::string get_media_type_icon_file(int kind) {
  switch (kind) {
    case -1: return "not_valid.png";
    case 1: return "image.png";
    case 2:
    case 4: return "movie.png";
    case 3: return "audio.png";
    case 5: return "3d.png";
    case 6: return "fx.png";
    case 7: return "plugin.png";
    default: return {};
  }
}

// Gives -1.0 when no task runs or waits. Category 0 wins over category 1 even when its task is
// only pending, since running and pending tasks share one list; with neither category present the
// first task counts.
double get_media_task_progress(const oxel::media::media_task_manager& tasks) {
  std::vector<std::shared_ptr<oxel::media::media_task>> list = tasks.get_running_tasks();
  for (auto& task : tasks.get_pending_tasks()) list.push_back(std::move(task));
  if (list.empty()) return -1.0;
  for (const std::int32_t category : {0, 1})
    for (const auto& task : list)
      if (task->get_category() == category) return task->get_progress();
  return list.front()->get_progress();
}

void set_media_preferences(oxel::media::media_system& system) {
  oxel::media::media_system_preferences preferences = system.get_system_preferences();
  // The preferences are read, changed and stored as a whole, so the fields not named here keep
  // their values.
  preferences.monitored_directories = {content_folder, models_folder, plugins_folder};
  preferences.import_base_directory = project_folder;
  preferences.prefered_import_directories = {{1, content_folder}, {2, content_folder}, {3, content_folder},
                                             {4, content_folder}, {5, models_folder},  {7, plugins_folder}};
  preferences.tmp_directory = tmp_folder;
  system.set_system_preferences(preferences);
}

void configure_media_system(oxel::media::media_system& system, bool project_loaded) {
  set_media_preferences(system);
  oxel::media::media_library& library = system.get_media_library();
  library.set_folder(folder(content_folder));
  library.load_thumbnail_cache();
  for (const int kind : {-1, 1, 2, 3, 4, 5, 6, 7})
    library.set_media_type_icon(kind,
                                oxel::media::load_media_type_icon(folder(skin_folder) + get_media_type_icon_file(kind)));
  oxel::media::media_view_detail& detail = system.get_view().detail;
  // The categories are built with empty queries because only their names and extra columns are
  // used here.
  for (const oxel::media::media_category& category : oxel::media::make_media_categories({}))
    for (const std::int32_t column : category.extra_columns) detail.set_property_visible(library, category.name, column, true);
  library.select_playlist(oxel::media::default_media_category);
  if (project_loaded) {
    oxel::media::media_system_callbacks callbacks = system.get_callbacks();
    callbacks.mode = 1;
    system.set_callbacks(callbacks);
  }
}

}  // namespace varelo_media
