// The media manager window's operations: its task lists and their pruning,
// the pausing of the queues, finished and received tasks, thumbnails, view
// preferences, and the deletion of a media item's files.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "oxel/assert.h"
#include "oxel/log_stream.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_system_module.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_utils.h"
#include "oxel/media/tables/media_extensions.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/system/folder_registry.h"
#include "oxel/xml_utils.h"

namespace oxel::media {
namespace {

namespace fs = std::filesystem;

// True when `path` lies strictly below `folder` (both canonical).
bool is_below(const fs::path& folder, const fs::path& path) {
  // Compares whole path parts, not characters: below "/media", "/media/clip.mov" passes but
  // "/media2/clip.mov" does not. The folder itself is not below itself, since no part is left over
  // at the end.
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator
    if (p == path.end() || *f != *p) return false;
  }
  return p != path.end();
}

// The <vcd_count> of the info file at `path`; -1 when it names none.
long long vcd_count_of_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened also gives -1, which makes the deletion take the data files of
  // any index.
  return in ? read_vcd_count(in) : -1;
}

// The index of a data file name stem + digits + ".vcd"; -1 for other names.
long long data_file_index(const std::string& file, const std::string& stem) {
  static const std::string suffix = ".vcd";
  // The length test comes first, so that the cuts below stay inside the name and at least one
  // character is left for the digits.
  if (file.size() <= stem.size() + suffix.size() || file.compare(0, stem.size(), stem) != 0) return -1;
  if (string_utils::to_lower(file.substr(file.size() - suffix.size())) != suffix) return -1;
  // For the stem "clip", "clip12.vcd" leaves "12" and gives 12. The stem must match in case, the
  // suffix need not.
  const std::string digits = file.substr(stem.size(), file.size() - stem.size() - suffix.size());
  // At most nine digits, so the conversion below cannot overflow. Padded numbers such as "07" are
  // refused, while a single "0" is index 0.
  if (digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) return -1;
  for (const char c : digits)
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
  return std::stoll(digits);
}

bool remove_if_present(const fs::path& path) {
  std::error_code error;
  fs::remove(path, error);
  // A file that was not there counts as success, because what matters is that nothing is left. The
  // link status looks at a link itself, so a link with a missing target still counts as present.
  return !error && !fs::exists(fs::symlink_status(path, error));
}

// Logs the reason and returns false, so a caller can refuse and leave in one statement.
bool refuse(const std::string& name, const std::string& why) {
  log_error.begin_message("media") << "delete_media_files : the media \"" << name << "\" is not deleted : " << why
                                   << log_end;
  return false;
}

}  // namespace

long long read_vcd_count(std::istream& info) {
  // Only the first 65536 bytes are searched; a count further on is not found.
  std::string head(65536, '\0');
  info.read(head.data(), static_cast<std::streamsize>(head.size()));
  // A shorter file fills only part of the buffer; the rest is cut off so that its zero bytes are
  // not parsed as text.
  head.resize(static_cast<std::size_t>(info.gcount()));
  std::istringstream text(head);
  std::string token;
  while (text >> token) {
    if (token != "<vcd_count>") continue;
    long long count = -1;
    // A missing or negative number is treated like a missing tag.
    if (!(text >> count) || count < 0) return -1;
    std::string close;
    text >> close;
    // A wrong closing tag does not change the result: the count has been read and is returned.
    xml_utils::closes_as_expected("delete_media_files", close, "</vcd_count>");
    return count;
  }
  return -1;
}

// Checks the name, the folder and the resolved path before anything is removed. A refusal is
// logged and leaves the disk as it was. What is then deleted depends on the extension's index: an
// info file with its data files, a directory, or one file.
bool delete_media_files(const media& item) {
  const std::string name = item.get_name();
  if (name.empty()) return refuse(name, "it has no name");
  const std::int32_t folder_id =
      static_cast<std::int32_t>(item.get_property_value<std::uint32_t>(media_property_directory));
  const std::string& folder_text = singleton<system::folder_registry>::get_instance()->get_folder(folder_id);
  if (folder_text.empty()) return refuse(name, "no media folder is registered under its folder id");
  std::error_code error;
  // The folder must exist to be resolved. The media's own path below uses the weak form, so a file
  // that is already gone still passes and its remaining companions can be removed.
  const fs::path folder = fs::canonical(folder_text, error);
  if (error) return refuse(name, "its media folder " + folder_text + " cannot be resolved");
  const fs::path path = fs::weakly_canonical(fs::path(folder_text) / name, error);
  // Links are resolved by now, so a link that leads out of the folder is refused like "..". A
  // separator in the name is refused even when the path would end inside the folder.
  if (error || !is_below(folder, path) || name.find_first_of("/\\") != std::string::npos)
    return refuse(name, "its path leads outside its media folder " + folder_text);

  const int index = get_supported_extension_index(string_utils::get_extension(name));
  // Built from the unresolved folder and name, so that a link inside the folder is removed itself
  // and not its target.
  const std::string full = (fs::path(folder_text) / name).string();
  if (index == 1) {
    // The count has to be read before the info file goes. If that file cannot be removed, the
    // function stops here and the data files stay with it.
    const long long count = vcd_count_of_file(full);
    if (!remove_if_present(full)) return false;
    const std::string stem = string_utils::get_file_name(name, false);
    bool all = true;
    for (const auto& entry : fs::directory_iterator(folder_text, error)) {
      const long long data = data_file_index(entry.path().filename().string(), stem);
      // With a count of 3, clip0.vcd to clip2.vcd are deleted. The limit protects other media:
      // clip10.vcd may belong to a media called clip1, yet reads as index 10 of clip. Without a
      // count, matching files of any index go.
      if (data < 0 || (count >= 0 && data >= count)) continue;
      // The removal stands in front of the "and", so it still runs after an earlier file has
      // failed.
      all = remove_if_present(entry.path()) && all;
    }
    const std::string stem_path = (fs::path(folder_text) / stem).string();
    all = remove_if_present(stem_path + ".aci") && all;
    all = remove_if_present(stem_path + ".acd") && all;
    // The error tells whether the folder could be listed; a failure there means that data files
    // may be left.
    return all && !error;
  }
  // A real directory is removed with its contents. A link to a directory does not pass this test,
  // so only the link is removed further below.
  if (index == 17 && fs::is_directory(fs::symlink_status(full, error))) {
    fs::remove_all(full, error);
    return !error && !fs::exists(fs::symlink_status(full, error));
  }
  return remove_if_present(full);
}

bool media::delete_files() const { return delete_media_files(*this); }

// ---------------------------------------------------------------- module

bool media_system_module::system_ready() const { return OXEL_ASSERT(media_system_ != 0); }

void media_system_module::add_task(int list, std::shared_ptr<media_task> task) {
  // Lists are numbered 0 to 2; a null task or another number is ignored.
  if (!task || list < 0 || list > 2) return;
  std::lock_guard lock(lists_mutex_);
  task_lists_[static_cast<std::size_t>(list)].push_back(std::move(task));
  task_view_dirty_ = true;
}

std::vector<std::shared_ptr<media_task>> media_system_module::get_tasks(int list) const {
  if (list < 0 || list > 2) return {};
  std::lock_guard lock(lists_mutex_);
  // Returns a copy of the list that shares the tasks, so the caller can walk it without the lock
  // while the module changes its own.
  return task_lists_[static_cast<std::size_t>(list)];
}

std::vector<std::shared_ptr<media_task>> media_system_module::get_all_tasks() const {
  std::lock_guard lock(lists_mutex_);
  std::vector<std::shared_ptr<media_task>> all;
  for (const auto& list : task_lists_) all.insert(all.end(), list.begin(), list.end());
  return all;
}

void media_system_module::prune_tasks(bool keep_finished) {
  // The media system is needed only to look up task records, so a full clearing works without it.
  if (keep_finished && !system_ready()) return;
  std::lock_guard lock(lists_mutex_);
  auto& ended = task_lists_[ended_list];
  ended.erase(std::remove_if(ended.begin(), ended.end(),
                             [&](const std::shared_ptr<media_task>& task) {
                               // With keep_finished, a task stays only if its state is 3 and the
                               // media system still has a record for it. Without it the list is
                               // emptied.
                               return !(keep_finished && task->get_state() == 3 &&
                                        media_system_->get_task_record(task->get_id()) >= 0);
                             }),
              ended.end());
  task_view_dirty_ = true;
}

void media_system_module::set_selected_task_ids(std::set<std::string> ids) {
  std::lock_guard lock(lists_mutex_);
  // The selection is kept here for the two prune functions that work by id; it has to be set
  // before they are called.
  selected_task_ids_ = std::move(ids);
}

std::set<std::string> media_system_module::get_selected_task_ids() const {
  std::lock_guard lock(lists_mutex_);
  return selected_task_ids_;
}

void media_system_module::prune_tasks_by_ids(bool keep_finished) {
  if (keep_finished && !system_ready()) return;
  std::lock_guard lock(lists_mutex_);
  auto& ended = task_lists_[ended_list];
  ended.erase(std::remove_if(ended.begin(), ended.end(),
                             [&](const std::shared_ptr<media_task>& task) {
                               // A task that is not selected stays, whatever its state. The
                               // selected ones follow the same rule as in prune_tasks.
                               if (selected_task_ids_.count(task->get_id()) == 0) return false;
                               return !(keep_finished && task->get_state() == 3 &&
                                        media_system_->get_task_record(task->get_id()) >= 0);
                             }),
              ended.end());
  task_view_dirty_ = true;
}

void media_system_module::prune_pending_tasks_by_ids() {
  std::lock_guard lock(lists_mutex_);
  auto& pending = task_lists_[pending_list];
  pending.erase(std::remove_if(pending.begin(), pending.end(),
                               [&](const std::shared_ptr<media_task>& task) {
                                 // A selected task leaves the pending list without going to the
                                 // ended list, unlike one that a cancel task takes out.
                                 return selected_task_ids_.count(task->get_id()) != 0;
                               }),
                pending.end());
  task_view_dirty_ = true;
}

bool media_system_module::is_task_view_dirty() const {
  std::lock_guard lock(lists_mutex_);
  return task_view_dirty_;
}

void media_system_module::clear_task_view_dirty() {
  std::lock_guard lock(lists_mutex_);
  task_view_dirty_ = false;
}

template <class T>
void media_system_module::post_category_tasks(bool forward) {
  // Posts one task for each of the categories 0 to 3, since a pause or resume task names a single
  // category.
  for (std::uint32_t category = 0; category < 4; ++category) {
    auto task = std::make_shared<T>();
    task->set_target_category(category);
    post_task(std::move(task), forward);
  }
}
// The template's body is in this source file, so the two versions in use are created here for
// callers in other files to link against.
template void media_system_module::post_category_tasks<media_task_pause_task>(bool);
template void media_system_module::post_category_tasks<media_task_resume_task>(bool);

void media_system_module::pause_all_queues() {
  post_category_tasks<media_task_pause_task>(false);
  // The lock is taken after the posting, so post_task is not called with it held. The flag is set
  // once the tasks are posted; it does not wait for them to run.
  std::lock_guard lock(lists_mutex_);
  queues_paused_ = true;
}

bool media_system_module::are_queues_paused() const {
  std::lock_guard lock(lists_mutex_);
  return queues_paused_;
}

void media_system_module::set_queue_functions(category_function pause, category_function resume) {
  std::lock_guard lock(lists_mutex_);
  pause_function_ = std::move(pause);
  resume_function_ = std::move(resume);
}

// Applies what a control task stands for once it has finished: moving, cancelling or failing
// pending tasks by their ids, or calling the stored pause or resume function. Other kinds of task
// change nothing here.
void media_system_module::on_task_finished(const std::shared_ptr<media_task>& task) {
  if (!task) return;
  const int kind = task->get_type();
  if (kind == media_task_move_task_on_top::type || kind == media_task_cancel_task::type ||
      kind == media_task_force_error_on_task::type) {
    // The kind has been checked, which is what allows the cast to the class that holds the ids.
    const std::vector<std::string> ids = static_cast<const media_task_task_ids_base&>(*task).get_task_ids();
    std::lock_guard lock(lists_mutex_);
    auto& pending = task_lists_[pending_list];
    // The ids are taken in order and each found task goes to the front, so the last id ends up
    // first: with A B C D pending, the ids B and D give D B A C.
    for (const std::string& id : ids) {
      const auto found = std::find_if(pending.begin(), pending.end(),
                                      [&id](const std::shared_ptr<media_task>& t) { return t->get_id() == id; });
      // A task that is no longer pending is skipped, and the remaining ids are still handled.
      if (found == pending.end()) continue;
      // The pointer is copied before the erase, which would otherwise drop the list's hold on the
      // task and leave found invalid.
      std::shared_ptr<media_task> target = *found;
      pending.erase(found);
      if (kind == media_task_move_task_on_top::type)
        pending.insert(pending.begin(), std::move(target));
      else
        task_lists_[ended_list].push_back(std::move(target));
      task_view_dirty_ = true;
    }
  } else if (kind == media_task_pause_task::type || kind == media_task_resume_task::type) {
    const std::uint32_t category = static_cast<const media_task_category_base&>(*task).get_target_category();
    category_function function;
    {
      // The function is copied under the lock and called after it is released, so it may call back
      // into the module.
      std::lock_guard lock(lists_mutex_);
      function = kind == media_task_pause_task::type ? pause_function_ : resume_function_;
    }
    if (function) function(category);
  }
}

void media_system_module::on_task_text(const xml_stream& element) {
  const xml_stream_ptr type_element = element.find_child("type");
  // An element without a type or without a media_task child is dropped without a message, as is a
  // type that cannot be parsed or created.
  if (!type_element || !element.find_child("media_task")) return;
  int type = -1;
  if (!type_element->parse_current_value(type)) return;
  std::shared_ptr<media_task> task = create_media_task(type, element);
  if (!task) return;
  // Set before posting, so the task cannot be undone from here once it is in the queue.
  task->set_undoable(false);
  post_task(std::move(task), false);
}

std::vector<media> media_system_module::get_library_playlist_medias(const std::string& playlist_name,
                                                                    const std::string& search) const {
  std::vector<media> items = system_.get_media_library().get_playlist_media_items(playlist_name);
  // With the flag set, the filter runs even for an empty search text.
  if (!search.empty() || filter_flag_)
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&search](const media& item) {
                                 return !string_utils::contains_all_words(item.get_name(), search);
                               }),
                items.end());
  // Sorting comes last, so the result does not keep the playlist's own order.
  sort_items(items);
  return items;
}

// Falls back step by step: the media's own thumbnail, the icon of its type, one black pixel. A
// name the library does not know gets the icon of kind -1. The caller therefore never receives an
// empty picture.
picture<3> media_system_module::get_thumbnail(const std::string& media_name) const {
  const media_library& library = system_.get_media_library();
  const media item = library.get_media(media_name);
  picture<3> found;
  if (item.empty()) {
    found = library.get_media_type_icon(-1);
  } else {
    found = library.get_thumbnail(media_name);
    if (found.empty()) found = library.get_media_type_icon(item.get_media_type());
  }
  if (!found.empty()) return found;
  // One pixel of three zero bytes, created once and then copied out.
  static const picture<3> black(1, 1, std::vector<std::uint8_t>(3, 0));
  return black;
}

void media_system_module::set_view_preferences(const media_view_preferences& preferences) {
  if (!system_ready()) return;
  // The view is changed as a copy and refreshed before it is handed back, so the media system gets
  // the new preferences and the refreshed state in one step.
  media_view view = media_system_->get_view();
  view.preferences = preferences;
  view.refresh();
  media_system_->set_view(view);
  std::lock_guard lock(lists_mutex_);
  // The panels show the view, so each of them is marked to be redrawn.
  panel_refresh_.fill(true);
}

media_view_preferences media_system_module::get_view_preferences() const { return system_.get_view().preferences; }

std::array<bool, 4> media_system_module::take_panel_refresh_flags() {
  std::lock_guard lock(lists_mutex_);
  // Reading and clearing share one lock, so a flag raised by another thread is either in this
  // result or left for the next call. A second call right after returns only false.
  const std::array<bool, 4> flags = panel_refresh_;
  panel_refresh_.fill(false);
  return flags;
}

void media_system_module::forget_task_record(const std::string& task_id) {
  if (system_ready()) media_system_->erase_task_record(task_id);
}

std::string media_system_module::get_task_kind_name(int kind) {
  switch (kind) {
    case 0: return "Import Media";
    case 1: return "Convert Media";
    case 2: return "Install APK";
    case 3: return "Load 3d model";
    case 4: return "Refresh Library";
    case 5: return "Refresh Media";
    case 6: return "Select Playlist";
    case 7: return "Create Playlist";
    case 8: return "Delete Playlist";
    case 9: return "Rename Playlist";
    case 10: return "Duplicate Playlist";
    case 13: return "Reorder Playlist";
    case 14: return "Add Media to Playlist";
    case 15: return "Remove Media from Playlist";
    case 16: return "Select Media";
    case 17: return "Delete Media";
    // Kinds 11 and 12 have no name here; like unknown numbers, they give an empty string.
    default: return {};
  }
}

}  // namespace oxel::media
