// The refresh executor (the library against the files of its folders) and
// the library executor (playlist and media operations, each storing the task
// that undoes it, and the loading of 3D models).
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "oxel/log_stream.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_executor.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_utils.h"
#include "oxel/media/tables/media_extensions.h"
#include "oxel/sg/model_library.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/system/file_browser_entry.h"
#include "oxel/system/folder_registry.h"
#include "oxel/system/win32/file_facts.h"
#include "oxel/system/win32/folder_walk.h"
#include "oxel/threading/main_thread_dispatcher.h"
#include "oxel/timing/clock.h"

namespace oxel::media {
namespace {

// Callers append a file name directly to the result, so a registered folder path has to end with
// its separator.
std::string folder_path(std::int32_t id) {
  return singleton<system::folder_registry>::get_instance()->get_folder(id);
}

bool is_media_name(const std::string& name) { return get_extension_index(string_utils::get_extension(name)) != -1; }

// The files and folders directly inside a folder, names in byte order.
std::vector<std::string> list_folder(const std::string& folder) {
  auto root = std::make_shared<oglui::file_browser_entry>("dir", folder, true, 0, 0, "", 0, 0);
  win32::fill_file_tree(root, folder, 1, win32::walk_archive | win32::walk_folder | win32::walk_normal, false, false);
  std::vector<std::string> names;
  names.reserve(root->children.size());
  for (const auto& entry : root->children) names.push_back(entry->name);
  std::sort(names.begin(), names.end());
  return names;
}

// Playlists are compared in lower case, so names are lowered before they are stored or erased.
// "A.mov" and "a.mov" become one entry, and empty names are dropped.
std::set<std::string> lower_names(const std::set<std::string>& names) {
  std::set<std::string> out;
  for (const std::string& name : names)
    if (!name.empty()) out.insert(string_utils::to_lower(name));
  return out;
}

// Serves as the inverse of a deletion: running it sets the playlist up again with the medias it
// held.
std::shared_ptr<media_task_create_playlist> make_create_playlist(const std::string& name,
                                                                 const std::set<std::string>& medias) {
  auto task = std::make_shared<media_task_create_playlist>();
  task->set_playlist_name(name);
  task->set_media_names(medias);
  return task;
}

// A user playlist with the names taken out; system playlists follow their filters.
void remove_from_playlist(media_library& library, const std::string& playlist, const std::set<std::string>& names) {
  if (!library.has_user_playlist(playlist)) return;
  std::set<std::string> kept = library.get_playlist_medias(playlist);
  // The stored entries are in lower case, so the names must be lowered too or erase would miss
  // them. A name that is not in the playlist has no effect.
  for (const std::string& name : lower_names(names)) kept.erase(name);
  library.set_user_playlist(media_playlist(playlist, kept));
}

}  // namespace

// ---------------------------------------------------------------- refresh

int media_refresh_task_executor::execute(const std::shared_ptr<media_task>& task) {
  // The type is tested before the cast because static_cast does not check the object. A kind meant
  // for another executor ends as an error.
  if (task->get_type() == media_task_refresh_library::type)
    return refresh_library(static_cast<media_task_refresh_library&>(*task));
  if (task->get_type() == media_task_refresh_media::type)
    return refresh_medias(static_cast<media_task_refresh_media&>(*task));
  return 2;
}

int media_refresh_task_executor::refresh_library(media_task_refresh_library& task) {
  media_library* library = get_library();
  if (!library) return 0;
  std::vector<std::int32_t> folders = task.get_directories();
  // No folders means that no file can back an item, so the library is emptied.
  if (folders.empty()) {
    for (const std::string& name : library->get_media_names()) library->remove_media(name);
  } else {
    // Puts the folders in ascending id order, so the result does not depend on the order in which
    // the task names them.
    std::sort(folders.begin(), folders.end());
    const std::vector<std::string> known = library->get_media_names();
    std::set<std::string> gone;
    for (const std::string& name : known) gone.insert(string_utils::to_lower(name));
    // All folders are listed before any file is examined, because the progress needs the total
    // number of names.
    std::vector<std::vector<std::string>> listings;
    std::size_t total = 0;
    for (std::int32_t id : folders) {
      listings.push_back(list_folder(folder_path(id)));
      total += listings.back().size();
    }
    bool changed = false;
    std::size_t processed = 0;
    std::uint64_t last_report = timing::get_system_time_ms();
    for (std::size_t f = 0; f < folders.size(); ++f) {
      const std::uint32_t id = static_cast<std::uint32_t>(folders[f]);
      for (const std::string& name : listings[f]) {
        // A cancel must leave before the removal below: `gone` still holds names not yet looked
        // up, and their items would be lost although the files exist. Items added so far stay.
        if (task.get_state() == 4) return 1;
        // Struck out before the file is examined, so an item whose file is present but cannot be
        // measured is kept.
        gone.erase(string_utils::to_lower(name));
        if (is_media_name(name)) {
          // Reading the file facts comes first, so that the measuring of a media is spent only on
          // files whose date differs. Any difference counts, so a file replaced by an older one is
          // measured again.
          media facts;
          // The file's date against the one the library holds (zero without the item).
          if (fill_file_properties(facts, name, id) &&
              facts.get_property_value<date_time>(media_property_modification_date) !=
                  library->get_modification_date(name)) {
            media item;
            picture<3> thumbnail;
            if (helper_.extract_media_info(name, id, item, thumbnail)) {
              library->add_media_with_thumbnail(item, thumbnail);
              changed = true;
            }
          }
        }
        ++processed;
        const std::uint64_t now = timing::get_system_time_ms();
        // Progress is reported about once a second. The total cannot be zero here, since this loop
        // body needs at least one name; 50 of 200 names give 25.
        if (now - last_report > 1000) {
          last_report = now;
          set_progress(static_cast<double>(processed) / static_cast<double>(total) * 100.0);
        }
      }
    }
    for (const std::string& name : gone) {
      library->remove_media(name);
      changed = true;
    }
    // The thumbnail cache is written once at the end, and only when an item was added or removed.
    if (changed) library->save_thumbnail_cache();
  }
  // Selected again after the changes, so the selection is made from the library's new content.
  library->select_playlist(library->get_current_playlist());
  set_progress(100.0);
  return 0;
}

// Refreshes only the named medias. The folders are tried in the order given, and the first that
// holds the name decides; a name found in none of them is removed from the library.
int media_refresh_task_executor::refresh_medias(media_task_refresh_media& task) {
  media_library* library = get_library();
  if (!library) return 0;
  const std::set<std::string> names = task.get_media_names();
  const std::vector<std::int32_t> folders = task.get_directories();
  const std::size_t count = names.size();
  std::size_t n = 0;
  for (const std::string& name : names) {
    bool found = false;
    for (std::int32_t id : folders) {
      const std::string path = folder_path(id) + name;
      // A folder counts as well as a file, because an imported image sequence is a folder.
      if (!win32::is_file(path) && !win32::is_directory(path)) continue;
      found = true;
      media item;
      picture<3> thumbnail;
      if (is_media_name(name) && helper_.extract_media_info(name, static_cast<std::uint32_t>(id), item, thumbnail))
        library->add_media_with_thumbnail(item, thumbnail);
      break;
    }
    // Depends on presence alone: something that is there but could not be measured is not removed.
    if (!found) library->remove_media(name);
    // Three names give 0, 50 and 100. A single name would divide by zero, so it reports nothing
    // here and run sets 100 at the end.
    if (count > 1) set_progress(static_cast<double>(n) / static_cast<double>(count - 1) * 100.0);
    ++n;
  }
  return 0;
}

// ---------------------------------------------------------------- library

int media_library_task_executor::execute(const std::shared_ptr<media_task>& task) {
  // Without a library nothing can be carried out, so the task ends as an error, unlike in the
  // refresh executor, which ends as done.
  media_library* found = get_library();
  if (!found) return 2;
  media_library& library = *found;
  switch (task->get_type()) {
    case media_task_load_model::type:
      // An excluded server ends the task as done. A model that fails to load is only logged by
      // load_model and does not fail the task either.
      if (!is_excluded_here(*task)) load_model(static_cast<media_task_load_model&>(*task).get_model_file_name());
      return 0;
    case media_task_select_playlist::type:
      library.select_playlist(static_cast<media_task_select_playlist&>(*task).get_playlist_name());
      return 0;
    case media_task_create_playlist::type: {
      auto& t = static_cast<media_task_create_playlist&>(*task);
      const std::string name = t.get_playlist_name();
      library.set_user_playlist(media_playlist(name, lower_names(t.get_media_names())));
      t.set_inverse_task(make_delete_playlist_task(name));
      return 0;
    }
    case media_task_delete_playlist::type: {
      auto& t = static_cast<media_task_delete_playlist&>(*task);
      const std::string name = t.get_playlist_name();
      if (library.has_playlist(name)) {
        // The content is read before the removal, since the inverse task has to rebuild the
        // playlist from it. An unknown name leaves the task without an inverse.
        const std::set<std::string> medias = library.get_playlist_medias(name);
        library.remove_user_playlist(name);
        t.set_inverse_task(make_create_playlist(name, medias));
      }
      return 0;
    }
    case media_task_rename_playlist::type: {
      auto& t = static_cast<media_task_rename_playlist&>(*task);
      const std::string from = t.get_old_playlist_name();
      const std::string to = t.get_new_playlist_name();
      // A rename is a copy under the new name followed by removal of the old one. With equal names
      // that would delete the playlist just written, hence the first test.
      if (from != to && library.has_user_playlist(from)) {
        const std::set<std::string> medias = library.get_playlist_medias(from);
        // The old playlist goes only after the new one was accepted, so a refused name loses
        // nothing. The selection then follows if the old name was the current one.
        if (library.set_user_playlist(media_playlist(to, medias))) {
          library.remove_user_playlist(from);
          if (library.get_current_playlist() == from) library.select_playlist(to);
        }
      }
      t.set_inverse_task(std::make_shared<media_task_rename_playlist>(to, from));
      return 0;
    }
    case media_task_duplicate_playlist::type: {
      auto& t = static_cast<media_task_duplicate_playlist&>(*task);
      const std::string name = t.get_playlist_name();
      if (library.has_user_playlist(name)) {
        // The new name is checked against system playlists as well as user playlists, so the copy
        // replaces neither. The inverse deletes the copy by this name, not the original.
        const std::string copy =
            make_unique_name(name, [&library](const std::string& n) { return library.has_playlist(n); });
        library.set_user_playlist(media_playlist(copy, library.get_playlist_medias(name)));
        t.set_inverse_task(make_delete_playlist_task(copy));
      }
      return 0;
    }
    case media_task_reorder_playlist::type:
      return 0;
    case media_task_add_medias_to_playlist::type: {
      auto& t = static_cast<media_task_add_medias_to_playlist&>(*task);
      const std::set<std::string> names = t.get_media_names();
      const std::string playlist = t.get_playlist_name();
      for (const std::string& name : names) library.add_to_playlist(playlist, name);
      t.set_inverse_task(make_remove_medias_from_playlist_task(names, playlist));
      return 0;
    }
    case media_task_remove_medias_from_playlist::type: {
      auto& t = static_cast<media_task_remove_medias_from_playlist&>(*task);
      const std::set<std::string> names = t.get_media_names();
      const std::string playlist = t.get_playlist_name();
      remove_from_playlist(library, playlist, names);
      t.set_inverse_task(make_add_medias_to_playlist_task(names, playlist));
      return 0;
    }
    case media_task_select_medias::type:
      library.select_medias(static_cast<media_task_select_medias&>(*task).get_media_names());
      return 0;
    case media_task_delete_medias::type:
      // Deletion touches the server's files, so exclusion is respected here; the playlist
      // operations above run on excluded servers too. No inverse is stored.
      if (is_excluded_here(*task)) return 0;
      // Each name is locked while its files go; a failure is logged and the item stays.
      for (const std::string& name : static_cast<media_task_delete_medias&>(*task).get_media_names())
        library.delete_media(name);
      return 0;
    default:
      return 0;
  }
}

// Loads on the executor's own thread and hands only the finished model to the main thread.
void media_library_task_executor::load_model(const std::string& model_file_name) {
  // A media name is looked up in the library; a path is read where it is.
  std::string path = model_file_name;
  if (media_library* library = get_library()) {
    // Both kinds of slash are accepted: "models/stage.obj" is looked up as "stage.obj". When the
    // library knows that name, its path replaces the one given.
    const std::size_t slash = model_file_name.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? model_file_name : model_file_name.substr(slash + 1);
    const media item = library->get_media(name);
    if (!item.empty()) path = get_media_path(item);
  }
  std::shared_ptr<sg::mesh_model> model = singleton<sg::model_library>::get_instance()->load_model(path);
  if (!model) {
    log_error.begin_message("media") << "Cannot load the 3d model " << path << log_end;
    return;
  }
  // The lambda holds its own shared pointer, so the model stays alive until the main thread has
  // added it, even if this executor has ended by then.
  threading::main_thread_dispatcher::get_instance().post(
      [model] { singleton<sg::model_library>::get_instance()->add_model(model); });
}

}  // namespace oxel::media
