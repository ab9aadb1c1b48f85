/*
 * Shows imports and conversions as a table and turns its buttons and menu entries into tasks
 * posted to the task manager. Notifications add finished tasks to two local lists and raise dirty;
 * update() then merges those lists with the manager's running and pending tasks, one row per media
 * name. Each filled row stores its task ids in the row header, and the selection methods read them
 * back from there, so commands on the selection act on the rows as update() last wrote them. Task
 * states are plain numbers throughout: 0 pending, 1 running, 2 paused, 3 done, 4 cancelled, 5
 * error.
 */
#include "oxel/media/media_view_tasks.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/media/media_view.h"
#include "oxel/string_utils.h"

namespace oxel::media {
namespace {

oglui::widget* row_box() {
  auto* box = new oglui::widget("", oglui::invalid_id, true, false, true);
  box->set_layout_mode(1);
  return box;
}

// The string id must equal task_list_id: pause_all and resume_all return at once for another
// caller, and cancel_all fills in no ids for one.
oglui::button* icon_button(const std::string& label, int id, int style, const std::string& tooltip) {
  auto* b = new oglui::button(label, id);
  b->set_style(style);
  b->set_size(32, 32);
  b->set_tooltip(tooltip);
  b->set_string_id("Task List");
  return b;
}

// The columns' opening widths. The lane names ("C-3") are wider than 26
// pixels in this face: the status column gives the two more the first one needs.
constexpr int column_widths[] = {28, 300, 158};
// The column that gives way when the panel narrows; set_size leaves the other two at their opening
// widths.
constexpr int name_column = 1;
// What the table keeps beside its columns, for its vertical scroll bar.
constexpr int scroll_room =
    media_view_tasks::opening_table_width - (column_widths[0] + column_widths[1] + column_widths[2]);

// A library refresh counts here although it never gets a row: its notifications still raise dirty,
// so the table is rebuilt after one.
bool is_overview_kind(int type) {
  return type == media_task_import::type || type == media_task_convert::type || type == media_task_refresh_library::type;
}

}  // namespace

// Widget ids are base_id plus the offsets of the header. base_id is kept because update() looks up
// the toggle by id and show_menu_entries subtracts it again to recognise the menu entries.
oglui::widget* media_view_tasks::build(int base_id) {
  base_id_ = base_id;
  root_ = new oglui::widget("Tasks Overview", oglui::invalid_id, visible_, true, true);
  root_->set_layout_mode(1);
  root_->set_colors({0.1, 0.1, 0.1, 1.0}, {0.1, 0.1, 0.1, 1.0});
  // The table and, below it, the row of its controls.
  auto* list = new oglui::widget("Task List", oglui::invalid_id, true, true, true);
  list->set_layout_mode(0);
  table_ = new oglui::table_widget("", base_id + task_table_offset);
  table_->set_string_id(task_list_id);
  table_->set_mode(2);
  table_->set_default_row_height(20);
  table_->set_header_height(20);
  table_->set_size(opening_table_width, 160);
  table_->set_column_count(3);
  const char* titles[] = {"#", "Media Name", "Status"};
  for (int column = 0; column < 3; ++column) {
    table_->set_column_header(column, titles[column]);
    table_->set_column_width(column, column_widths[column]);
  }
  list->add_item(table_);
  oglui::widget* controls = row_box();
  // 506 less the scroll room of 20 gives 486, the sum of the three columns, so the controls line
  // up with the columns and not with the scroll bar.
  controls->set_min_size(opening_table_width - scroll_room, controls->get_min_size()[1]);
  controls_ = controls;
  oglui::widget* bar = row_box();
  bar->add_item(icon_button("Pause All", base_id + pause_all_offset, 28, "Pause All Tasks"));
  bar->add_item(icon_button("Resume All", base_id + resume_all_offset, 25, "Resume All Tasks"));
  bar->add_item(icon_button("Cancel All", base_id + cancel_all_offset, 70, "Cancel All Tasks"));
  auto* clear = new oglui::button("Clear", base_id + clear_offset);
  clear->set_tooltip("Clear Tasks Completed");
  clear->set_string_id("Task List");
  clear->set_size(clear->get_size()[0], 24);
  bar->add_item(clear);
  controls->add_item(bar);
  // Starts as off whatever the preference says; update() sets it from the preferences at each
  // rebuild.
  auto* completed = new oglui::toggle("Show Completed", base_id + show_completed_offset, false);
  completed->set_string_id("Task List");
  controls->add_item(completed);
  list->add_item(controls);
  root_->add_item(list);
  return root_;
}

// The pointers must be nulled once the widgets go, since the other methods take a null table_ to
// mean that nothing is built. The finished lists are kept, so a panel built again still shows
// them.
void media_view_tasks::forget_widgets() {
  media_sub_view::forget_widgets();
  table_ = nullptr;
  controls_ = nullptr;
}

// Margins count twice, for the left and the right side. The table's parent is the box that build()
// put around it; without a parent only the root's margin counts.
int media_view_tasks::get_frames() const {
  if (!table_ || !root_) return 0;
  const oglui::container* box = table_->get_parent();
  return 2 * (root_->get_margin() + (box ? box->get_margin() : 0));
}

int media_view_tasks::get_table_height() const { return table_ ? table_->get_size()[1] : 0; }

// The clamp keeps the table between 352 and 506 wide. At the narrowest, 154 pixels are missing and
// the name column shrinks from 300 to 146, while the number and status columns keep their widths.
void media_view_tasks::set_size(int width, int height) {
  if (!table_ || !root_) return;
  const int table_width = std::clamp(width - get_frames(), narrowest_table_width, opening_table_width);
  const int narrowed_by = opening_table_width - table_width;
  // Compared with the current width, not the opening one, so that growing back also restores the
  // controls and the name column. A change of height alone skips this.
  if (table_width != table_->get_size()[0]) {
    // The row of buttons under the table is never wider than it.
    if (controls_) controls_->set_min_size(table_width - scroll_room, controls_->get_min_size()[1]);
    // Always worked out from the opening width; subtracting from the current width would add up
    // the loss over repeated resizes.
    table_->set_column_width(name_column, column_widths[name_column] - narrowed_by);
  }
  table_->set_size(table_width, height);
}

// Comparing the type name first is what makes each static_cast below valid, so a new kind of
// payload needs its own comparison before its cast.
void media_view_tasks::on_notification(const std::shared_ptr<notification_object>& payload) {
  if (!payload) return;
  const std::string type_name = payload->get_type_name();
  if (type_name == media_network_task_progress_notification::type_name) {
    const std::string& id = static_cast<const media_network_task_progress_notification&>(*payload).get_task_id();
    // Only finished conversions are searched, because conversion_text shows the transfer in state
    // 3 alone; progress of another task would change nothing in the table.
    for (const auto& task : finished_conversions_)
      if (task->get_id() == id) dirty = true;
    return;
  }
  if (type_name != media_task_notification::type_name) return;
  const auto& note = static_cast<const media_task_notification&>(*payload);
  const std::shared_ptr<media_task>& task = note.get_task();
  if (!task || !is_overview_kind(task->get_type())) return;
  // The shared pointer is stored, so the task stays alive for the panel until Clear, Remove or
  // Retry drops it.
  if (note.is_finished()) {
    if (task->get_type() == media_task_import::type) finished_imports_.push_back(task);
    if (task->get_type() == media_task_convert::type) finished_conversions_.push_back(task);
  }
  dirty = true;
}

media_task_manager* media_view_tasks::get_task_manager() const {
  media_system* system = get_media_system();
  return system ? &system->get_task_manager() : nullptr;
}

// A negative result means no transfer, and it is also the answer without a network manager. Zero
// counts as a transfer that has begun, so callers test for >= 0.0 or < 0.0.
double media_view_tasks::get_transfer_progress(const media_task& task) const {
  const media_network_manager* network = get_media_network_manager();
  return network ? network->get_task_transfer_progress(task.get_id()) : -1.0;
}

// Without a task manager the task is dropped silently, so the commands need no check of their own
// before posting.
void media_view_tasks::post(std::shared_ptr<media_task> task) const {
  if (media_task_manager* manager = get_task_manager()) manager->post_task(std::move(task), true);
}

namespace {

using task_ptr = std::shared_ptr<media_task>;

// An import and the conversion of the same media share a row.
struct task_row {
  task_ptr import;
  task_ptr conversion;

  // True if either half is in the state; an absent half never matches.
  bool has(int state) const {
    return (import && import->get_state() == state) || (conversion && conversion->get_state() == state);
  }
  // At least one half must be set, or the last line dereferences null; update() fills a slot in
  // each row it makes. The space between the ids is the separator on which get_selected_task_ids
  // splits, so an id must not contain one.
  std::string header() const {
    if (import && conversion) return import->get_id() + " " + conversion->get_id();
    return import ? import->get_id() : conversion->get_id();
  }
};

// The file name an import gives its media; a conversion's media name.
std::string row_key(const media_task& task) {
  if (task.get_type() == media_task_import::type) return static_cast<const media_task_import&>(task).get_media_name();
  if (task.get_type() == media_task_convert::type) return static_cast<const media_task_convert&>(task).get_media_name();
  return {};
}

std::string import_text(const media_task& task) {
  switch (task.get_state()) {
    case 0: return "Import pending";
    case 1: return "Importing " + task.get_status_text();
    case 2: return "Import paused";
    case 3: return "Imported";
    case 4: return "Import cancelled";
    case 5: return "Import error";
    default: return {};
  }
}

// The transfer value matters only in state 3: a done conversion with 0.0 or more reads "Convert
// Net" and the percentage, one with -1.0 reads "Converted".
std::string conversion_text(const media_task& task, double transfer) {
  switch (task.get_state()) {
    case 0: return "Convert pending";
    case 1: return "Converting " + task.get_status_text();
    case 2: return "Convert paused";
    case 3:
      if (transfer >= 0.0) return "Convert Net " + percent_text(transfer);
      return "Converted";
    case 4: return "Convert cancelled";
    case 5: return "Convert error";
    default: return {};
  }
}

constexpr int lane_count = 3;
// Rows 0 to 2 are the import lanes, 3 to 5 the conversion lanes, and row 6 stays blank as a
// divider. It must remain above 2 * lane_count for the divider to exist.
constexpr int first_queue_row = 7;

}  // namespace

// Rebuilds the whole table in four steps: merge the tasks into rows, filter and order them, lay
// out empty lanes, then fill in the rows. It does nothing while the panel is hidden, and it does
// not reset dirty itself.
void media_view_tasks::update() {
  if (!table_ || !is_displayed()) return;
  media_task_manager* manager = get_task_manager();
  if (!manager) return;
  // The order decides which task wins a row, since the first one to reach a slot keeps it:
  // running, then pending, then finished with the newest first. A retried import that is pending
  // thus hides its older failed run of the same name.
  std::vector<task_ptr> fed = manager->get_running_tasks();
  const std::vector<task_ptr> pending = manager->get_pending_tasks();
  fed.insert(fed.end(), pending.begin(), pending.end());
  fed.insert(fed.end(), finished_imports_.rbegin(), finished_imports_.rend());
  fed.insert(fed.end(), finished_conversions_.rbegin(), finished_conversions_.rend());

  std::map<std::string, std::size_t> index_of;
  std::vector<task_row> rows;
  for (const task_ptr& task : fed) {
    const int type = task->get_type();
    if (type != media_task_import::type && type != media_task_convert::type) continue;
    const std::string key = row_key(*task);
    if (key.empty()) continue;
    // emplace leaves an existing key alone and returns its entry, so the index always leads to the
    // row of that name. The new row is appended before the reference to it is taken, because
    // growing the vector would invalidate an earlier reference.
    const auto [at, fresh] = index_of.emplace(key, rows.size());
    if (fresh) rows.emplace_back();
    task_row& row = rows[at->second];
    task_ptr& slot = type == media_task_import::type ? row.import : row.conversion;
    if (!slot) slot = task;
  }
  // A row goes only if both halves are done, an absent half counting as done. Import 3 with
  // conversion 1 stays, and so does a done conversion still at 0.4 of its transfer; cancelled and
  // failed tasks are not done and stay too.
  if (!view_.preferences.show_tasks_completed) {
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [this](const task_row& row) {
                                const bool import_done = !row.import || row.import->get_state() == 3;
                                const bool conversion_done =
                                    !row.conversion || (row.conversion->get_state() == 3 &&
                                                        get_transfer_progress(*row.conversion) < 0.0);
                                return import_done && conversion_done;
                              }),
               rows.end());
  }
  // Rows with a failed half come first, so errors head the queue; the stable form keeps the merge
  // order within both groups.
  std::stable_partition(rows.begin(), rows.end(), [](const task_row& row) { return row.has(5); });
  // Counts the rows without a running task; they size the part of the table below the lanes.
  const auto queued = static_cast<int>(
      std::count_if(rows.begin(), rows.end(), [](const task_row& row) { return !row.has(1); }));

  std::set<std::string> remembered;
  // The selection is remembered by header, since row numbers shift between rebuilds. It must be
  // read before the rows are cleared, and a row is selected again only if its whole header is
  // unchanged.
  for (const int row : table_->get_selection().get_selected_rows()) remembered.insert(table_->get_row_header(row));
  table_->clear_selection();
  // With nothing queued the table ends after the six lanes, without the divider; with 4 queued
  // rows it has 7 + 4 = 11.
  table_->set_row_count(queued == 0 ? 2 * lane_count : first_queue_row + queued);
  // Every row is reset first, so a lane that gets no task below keeps its "Ready" text. Labels run
  // I-1 to I-3, C-1 to C-3, nothing for row 6, then "1" at row 7, as 7 - 6 = 1.
  for (int row = 0; row < table_->get_row_count(); ++row) {
    table_->clear_row(row);
    std::string label;
    if (row < lane_count) label = "I-" + std::to_string(row + 1);
    else if (row < 2 * lane_count) label = "C-" + std::to_string(row - lane_count + 1);
    else if (row >= first_queue_row) label = std::to_string(row - 2 * lane_count);
    table_->set_cell_text(0, row, label);
    if (row < 2 * lane_count) {
      table_->set_cell_text(1, row, "");
      table_->set_cell_tooltip(1, row, "");
      table_->set_cell_text(2, row, row < lane_count ? "Ready to import" : "Ready to convert");
    }
  }
  int next_import = 0;
  int next_conversion = lane_count;
  int next_queued = first_queue_row;
  const std::shared_ptr<oglui::contextual_menu> menu = view_.get_task_menu();
  std::vector<oglui::cell_index> reselected;
  for (const task_row& row : rows) {
    // A running import takes an import lane even if the same row's conversion runs too, so a row
    // is placed once. Rows that get no lane go to the queue in their sorted order.
    int at = -1;
    if (row.import && row.import->get_state() == 1 && next_import < lane_count)
      at = next_import++;
    else if (row.conversion && row.conversion->get_state() == 1 && next_conversion < 2 * lane_count)
      at = next_conversion++;
    else
      at = next_queued++;
    const std::string header = row.header();
    table_->set_row_header(at, header);
    const std::string name = row_key(row.import ? *row.import : *row.conversion);
    table_->set_cell_text(1, at, name);
    table_->set_cell_tooltip(1, at, name);
    const std::string conversion =
        row.conversion ? conversion_text(*row.conversion, get_transfer_progress(*row.conversion)) : std::string();
    std::string status;
    // A running conversion hides the import's text. An import that is done is joined with its
    // conversion, as in "Imported - Convert pending"; in the remaining cases the import speaks for
    // the row, so import 1 with conversion 0 shows just "Importing" and its progress.
    if (!row.import || (row.conversion && row.conversion->get_state() == 1))
      status = conversion;
    else if (row.import->get_state() == 3 && row.conversion)
      status = import_text(*row.import) + " - " + conversion;
    else
      status = import_text(*row.import);
    table_->set_cell_text(2, at, status);
    for (int column = 0; column < 3; ++column) table_->set_cell_contextual_menu(column, at, menu);
    if (remembered.count(header) != 0) reselected.emplace_back(at, 0);
  }
  // Selected after the loop, when the rows have their final places.
  table_->select_cells(reselected);
  table_->rebuild();
  if (root_)
    if (auto* completed = oglui::find_typed_item<oglui::toggle>(root_, base_id_ + show_completed_offset,
                                                                oglui::type_toggle))
      completed->set_value(view_.preferences.show_tasks_completed);
}

// ---------------------------------------------------------------- selection

std::set<std::string> media_view_tasks::get_selected_task_ids(int type) const {
  // Turns the selected rows back into ids: the header "a b" gives both a and b, and the manager's
  // lookup tells which is of the wanted type. Ids the manager no longer finds are left out.
  std::set<std::string> ids;
  media_task_manager* manager = get_task_manager();
  if (!table_ || !manager) return ids;
  for (const int row : table_->get_selection().get_selected_rows())
    for (const std::string& id : string_utils::split(table_->get_row_header(row), ' ', false)) {
      if (id.empty()) continue;
      const task_ptr task = manager->find_task(id);
      if (task && task->get_type() == type) ids.insert(id);
    }
  return ids;
}

std::vector<task_ptr> media_view_tasks::get_selected_tasks(int type) const {
  std::vector<task_ptr> tasks;
  media_task_manager* manager = get_task_manager();
  if (!manager) return tasks;
  // Each id is looked up again, and the result is tested before use because find_task can return
  // null.
  for (const std::string& id : get_selected_task_ids(type))
    if (task_ptr task = manager->find_task(id); task && task->get_type() == type) tasks.push_back(std::move(task));
  return tasks;
}

std::set<std::string> media_view_tasks::get_selected_import_task_ids() const {
  return get_selected_task_ids(media_task_import::type);
}

std::set<std::string> media_view_tasks::get_selected_conversion_task_ids() const {
  return get_selected_task_ids(media_task_convert::type);
}

std::vector<task_ptr> media_view_tasks::get_selected_import_tasks() const {
  return get_selected_tasks(media_task_import::type);
}

std::vector<task_ptr> media_view_tasks::get_selected_conversion_tasks() const {
  return get_selected_tasks(media_task_convert::type);
}

// Touches only the finished list: a selected import that is pending or running is not in it and
// stays as it is.
void media_view_tasks::remove_selected_imports() {
  const std::set<std::string> ids = get_selected_import_task_ids();
  std::erase_if(finished_imports_, [&ids](const task_ptr& task) { return ids.count(task->get_id()) != 0; });
  dirty = true;
}

void media_view_tasks::remove_selected_conversions(bool keep_transferring) {
  const std::set<std::string> ids = get_selected_conversion_task_ids();
  // The predicate returns true for tasks to drop. With keep_transferring, a selected conversion in
  // state 3 at 0.4 stays, while one in state 3 at -1.0 or in state 5 goes.
  std::erase_if(finished_conversions_, [&](const task_ptr& task) {
    if (ids.count(task->get_id()) == 0) return false;
    return !(keep_transferring && task->get_state() == 3 && get_transfer_progress(*task) >= 0.0);
  });
  dirty = true;
}

void media_view_tasks::clear_completed_conversions(bool keep_transferring) {
  std::erase_if(finished_conversions_, [&](const task_ptr& task) {
    return !(keep_transferring && task->get_state() == 3 && get_transfer_progress(*task) >= 0.0);
  });
  dirty = true;
}

// ---------------------------------------------------------------- commands

void media_view_tasks::show_menu_entries(const std::string& caller) {
  const std::shared_ptr<oglui::contextual_menu> menu = view_.get_task_menu();
  std::set<int> states;
  if (caller == task_list_id) {
    for (const task_ptr& task : get_selected_import_tasks()) states.insert(task->get_state());
    for (const task_ptr& task : get_selected_conversion_tasks()) states.insert(task->get_state());
  }
  const auto all_in = [&states](std::initializer_list<int> allowed) {
    return std::all_of(states.begin(), states.end(), [&](int state) {
      return std::find(allowed.begin(), allowed.end(), state) != allowed.end();
    });
  };
  const bool retry_shown = all_in({4, 5});
  const bool remove_shown = all_in({3, 4, 5});
  // Needs a pending task in the selection and at most two distinct states: {0} and {0, 3} show the
  // entry, {0, 1, 3} and {3} do not.
  const bool move_shown = !states.empty() && states.size() <= 2 && states.count(0) != 0;
  const bool cancel_shown = states.count(0) != 0 || states.count(1) != 0 || states.count(2) != 0;
  for (oglui::item* entry : menu->get_items_widget()->get_items()) {
    const int offset = entry->get_id() - base_id_;
    if (offset == retry_offset) entry->set_visible(retry_shown);
    if (offset == remove_offset) entry->set_visible(remove_shown);
    if (offset == move_on_top_offset) entry->set_visible(move_shown);
    if (offset == cancel_offset) entry->set_visible(cancel_shown);
  }
  // The layout is updated last, once the entries have their new visibility.
  menu->update_layout();
}

// Posts a new task built from the old one's settings, then takes the old one off the finished
// list. The old tasks must still be found by id here, so the removal comes after the loop in both
// halves.
void media_view_tasks::retry(const std::string& caller) {
  media_task_manager* manager = get_task_manager();
  media_system* system = get_media_system();
  if (!manager || !system) return;
  const media_system_preferences preferences = system->get_system_preferences();
  // The excluded addresses come from the preferences as they are now, not from the old task; the
  // follow-ups are carried over from it.
  const auto prepare = [&](media_task& fresh, const media_task& old) {
    fresh.set_excluded_ip_addresses(preferences.get_excluded_ip_addresses());
    fresh.add_follow_ups(old.get_follow_ups());
  };
  if (caller == "Import" || caller == task_list_id) {
    for (const std::string& id : get_selected_import_task_ids()) {
      const task_ptr found = manager->find_task(id);
      if (!found || found->get_type() != media_task_import::type) continue;
      const auto& old = static_cast<const media_task_import&>(*found);
      std::shared_ptr<media_task_import> fresh;
      // A sequence is imported again by its sequence and the size of its files, a single file by
      // its source path and size.
      if (old.get_sequence().is_valid())
        fresh = std::make_shared<media_task_import>(old.get_sequence(), old.get_destination_directory(),
                                                    old.get_sequence_files_size(), old.get_user_playlist());
      else
        fresh = std::make_shared<media_task_import>(old.get_source_path(), old.get_destination_directory(),
                                                    old.get_size(), old.get_user_playlist());
      fresh->set_merge_sequence(old.get_merge_sequence());
      fresh->set_load_3d_model(old.get_load_3d_model());
      prepare(*fresh, old);
      fresh->set_system_excluded_ip_addresses(preferences.system_excluded_ip_addresses);
      post(fresh);
    }
    remove_selected_imports();
  }
  if (caller == "Conversion" || caller == task_list_id) {
    for (const std::string& id : get_selected_conversion_task_ids()) {
      const task_ptr found = manager->find_task(id);
      if (!found || found->get_type() != media_task_convert::type) continue;
      const auto& old = static_cast<const media_task_convert&>(*found);
      auto fresh = std::make_shared<media_task_convert>(old.get_media_name(), old.get_conversion_parameters(), "");
      prepare(*fresh, old);
      post(fresh);
    }
    remove_selected_conversions(false);
  }
}

void media_view_tasks::remove(const std::string& caller) {
  if (caller != task_list_id) return;
  remove_selected_imports();
  remove_selected_conversions(false);
}

namespace {

// Goes through a set, so an id found in both groups is listed once and the result is sorted.
std::vector<std::string> joined_ids(const std::set<std::string>& first, const std::set<std::string>& second) {
  std::set<std::string> all = first;
  all.insert(second.begin(), second.end());
  return {all.begin(), all.end()};
}

}  // namespace

void media_view_tasks::move_on_top(const std::string& caller) {
  auto task = std::make_shared<media_task_move_task_on_top>();
  if (caller == task_list_id)
    task->set_task_ids(joined_ids(get_selected_import_task_ids(), get_selected_conversion_task_ids()));
  post(task);
}

void media_view_tasks::cancel(const std::string& caller) {
  auto task = std::make_shared<media_task_cancel_task>();
  if (caller == task_list_id)
    task->set_task_ids(joined_ids(get_selected_import_task_ids(), get_selected_conversion_task_ids()));
  post(task);
}

namespace {

// One control task of the kind per category: the three import lanes (0 to
// 2) and the conversions (3).
template <class T>
std::vector<task_ptr> for_each_category() {
  std::vector<task_ptr> tasks;
  for (std::uint32_t category = 0; category < 4; ++category) {
    auto task = std::make_shared<T>();
    task->set_target_category(category);
    tasks.push_back(std::move(task));
  }
  return tasks;
}

}  // namespace

void media_view_tasks::pause_all(const std::string& caller) {
  if (caller != task_list_id) return;
  for (task_ptr& task : for_each_category<media_task_pause_task>()) post(std::move(task));
}

void media_view_tasks::resume_all(const std::string& caller) {
  if (caller != task_list_id) return;
  for (task_ptr& task : for_each_category<media_task_resume_task>()) post(std::move(task));
}

void media_view_tasks::cancel_all(const std::string& caller) {
  auto task = std::make_shared<media_task_cancel_task>();
  media_task_manager* manager = get_task_manager();
  // The ids come from the manager's whole list, not from the selection or the visible rows, so
  // rows hidden by the completed filter make no difference.
  if (caller == task_list_id && manager) {
    std::set<std::string> imports;
    std::set<std::string> conversions;
    for (const task_ptr& each : manager->get_all_tasks()) {
      if (each->get_type() == media_task_import::type) imports.insert(each->get_id());
      if (each->get_type() == media_task_convert::type) conversions.insert(each->get_id());
    }
    task->set_task_ids(joined_ids(imports, conversions));
  }
  post(task);
}

// Finished imports all go, but a done conversion still being transferred is kept, so its progress
// stays in view until a later Clear.
void media_view_tasks::clear(const std::string& caller) {
  if (caller != task_list_id) return;
  finished_imports_.clear();
  dirty = true;
  clear_completed_conversions(true);
}

// Changes one field in a copy and hands the whole set to the view, so the other preferences keep
// their values.
void media_view_tasks::set_show_completed(bool show) {
  media_view_preferences changed = view_.preferences;
  changed.show_tasks_completed = show;
  view_.set_preferences(changed);
  dirty = true;
}

std::string media_view_tasks::get_task_kind_name(int kind) {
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
    // Kinds 11 and 12 have no case and fall through to the empty default.
    case 13: return "Reorder Playlist";
    case 14: return "Add Media to Playlist";
    case 15: return "Remove Media from Playlist";
    case 16: return "Select Media";
    case 17: return "Delete Media";
    default: return {};
  }
}

}  // namespace oxel::media
