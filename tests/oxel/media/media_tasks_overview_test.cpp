// The tasks overview of the media manager window built in the toolkit: its
// lanes and queue rows, the status texts, the order of failed rows, the kept
// selection, the row menu's entries and the control tasks its commands post.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/media_controller.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/media/media_view.h"
#include "oxel/singleton.h"
#include "oxel/xml_stream.h"
#include "tests/oxel/media/media_panel_helpers.h"

namespace oxel::media {
namespace {

using oxel::media::panel_helpers::base;
using task_ptr = std::shared_ptr<media_task>;
using rows_t = std::vector<std::vector<std::string>>;


std::shared_ptr<media_task_import> import_of(const std::string& name) {
  return std::make_shared<media_task_import>("/in/" + name, 1, 10, "");
}

std::shared_ptr<media_task_convert> conversion_of(const std::string& name) {
  return std::make_shared<media_task_convert>(name, converter(), "");
}

// A window whose tasks overview shows the tasks of an unstarted manager: the
// tests post tasks (they wait in the pending queue) and give them the state
// the case needs; the overview places rows by state.
class tasks_overview : public ::testing::Test {
 protected:
  void SetUp() override { window = panel_helpers::open_file_manager(system); }
  void TearDown() override { singleton<oglui::oglui_interface>::destroy_instance(); }

  media_view& view() { return system.get_view(); }
  media_view_tasks& tasks() { return view().tasks; }
  oglui::table_widget& table() { return *tasks().get_table(); }
  media_task_manager& manager() { return system.get_task_manager(); }

  template <class T>
  T& post(std::shared_ptr<T> task, int state, double progress = 0.0) {
    manager().post_task(task, false);
    task->set_state(state);
    task->set_progress(progress);
    return *task;
  }
  // A task that ended: the manager reports it and the overview keeps it.
  void report_finished(const task_ptr& task, int state) {
    task->set_state(state);
    const int code = state == 3 ? media_task_notification::code_done
                                : state == 4 ? media_task_notification::code_cancelled
                                             : media_task_notification::code_failed;
    tasks().on_notification(std::make_shared<media_task_notification>(code, task));
  }
  // Each row as its three cells; the overview refreshed first.
  rows_t rows() {
    tasks().dirty = true;
    view().update(true);
    rows_t out;
    for (int row = 0; row < table().get_row_count(); ++row)
      out.push_back({table().get_cell(0, row).text, table().get_cell(1, row).text, table().get_cell(2, row).text});
    return out;
  }
  int row_of(const std::string& name) {
    for (int row = 0; row < table().get_row_count(); ++row)
      if (table().get_cell(1, row).text == name) return row;
    return -1;
  }
  void select(const std::string& name) { table().select_cells({{row_of(name), 0}}); }
  bool dispatch(int offset, int event_type, const std::string& caller) {
    oglui::event e(0, base + offset);
    e.event_type = event_type;
    e.caller_string_id = caller;
    e.string_id = caller;
    return system.get_controller().dispatch(e);
  }
  void transfer(const std::string& task_id, double progress) {
    system.get_network_manager().on_network_message(make_task_progress_message(task_id, progress)->to_string(),
                                                    "peer");
  }
  // The control tasks posted and sent to the other servers (they act at
  // once and wait in no queue), as (type, category or ids).
  std::vector<std::pair<int, std::string>> controls() {
    std::vector<std::pair<int, std::string>> out;
    for (const std::string& text : system.get_network_manager().get_sent_messages()) {
      const xml_stream_ptr message = xml_stream::make_shared(text, true);
      int type = -1;
      if (!message || message->get_tag() != "task" || !message->find_child("type")->parse_current_value(type)) continue;
      const task_ptr task = create_media_task(type, *message);
      if (type == media_task_pause_task::type || type == media_task_resume_task::type) {
        out.emplace_back(type,
                         std::to_string(static_cast<const media_task_category_base&>(*task).get_target_category()));
      } else if (type >= media_task_move_task_on_top::type && type <= media_task_force_error_on_task::type) {
        std::string ids;
        for (const std::string& id : static_cast<const media_task_task_ids_base&>(*task).get_task_ids())
          ids += (ids.empty() ? "" : " ") + id;
        out.emplace_back(type, ids);
      }
    }
    return out;
  }

  media_system system;
  oglui::widget* window = nullptr;
};

const rows_t idle_lanes = {{"I-1", "", "Ready to import"},  {"I-2", "", "Ready to import"},
                           {"I-3", "", "Ready to import"},  {"C-1", "", "Ready to convert"},
                           {"C-2", "", "Ready to convert"}, {"C-3", "", "Ready to convert"}};

TEST_F(tasks_overview, an_empty_queue_shows_the_six_idle_lanes_without_a_separator) {
  EXPECT_EQ(rows(), idle_lanes);
}

// An import and the conversion of its media share a row: in the import lane
// while the import runs (the conversion's state hidden), a queue row once the
// import is done, the conversion lane while the conversion runs.
TEST_F(tasks_overview, an_import_and_the_conversion_of_its_media_share_a_row) {
  auto import = import_of("clip.mov");
  auto conversion = conversion_of("clip.mov");
  post(import, 1, 12.5);
  post(conversion, 0);
  rows_t expected = idle_lanes;
  expected[0] = {"I-1", "clip.mov", "Importing 12%"};
  EXPECT_EQ(rows(), expected);
  EXPECT_EQ(table().get_row_header(0), import->get_id() + " " + conversion->get_id());
  EXPECT_EQ(table().get_cell(1, 0).tooltip, "clip.mov");
  EXPECT_TRUE(table().has_cell_contextual_menu(2, 0));

  report_finished(import, 3);
  expected = idle_lanes;
  expected.push_back({"", "", ""});
  expected.push_back({"1", "clip.mov", "Imported - Convert pending"});
  EXPECT_EQ(rows(), expected);

  conversion->set_state(1);
  conversion->set_progress(61.9);
  expected = idle_lanes;
  expected[3] = {"C-1", "clip.mov", "Converting 61%"};
  EXPECT_EQ(rows(), expected);
}

// The status texts by state, alone and after a finished import.
TEST_F(tasks_overview, each_state_reads_its_import_and_conversion_text) {
  struct state_case {
    int state;
    const char* import;
    const char* conversion;
  };
  const state_case cases[] = {{0, "Import pending", "Convert pending"},
                              {2, "Import paused", "Convert paused"},
                              {4, "Import cancelled", "Convert cancelled"},
                              {5, "Import error", "Convert error"}};
  view().preferences.show_tasks_completed = true;
  for (const auto& c : cases) {
    const std::string name = "s" + std::to_string(c.state);
    post(import_of(name + ".mov"), c.state, 33.3);
    post(conversion_of(name + ".vci"), c.state, 33.3);
    auto done = import_of(name + ".png");
    post(done, 3);
    post(conversion_of(name + ".png"), c.state);
  }
  rows();
  for (const auto& c : cases) {
    const std::string name = "s" + std::to_string(c.state);
    EXPECT_EQ(table().get_cell(2, row_of(name + ".mov")).text, c.import);
    EXPECT_EQ(table().get_cell(2, row_of(name + ".vci")).text, c.conversion);
    EXPECT_EQ(table().get_cell(2, row_of(name + ".png")).text, std::string("Imported - ") + c.conversion);
  }
  auto paused = import_of("p.mov");
  post(paused, 2, 42.9);
  EXPECT_EQ(paused->get_status_text(), "Paused 42%");
}

// A Done conversion still being sent to another server reads its network
// progress and stays listed; once the transfer ended it is "Converted" and
// hidden unless completed rows show.
TEST_F(tasks_overview, a_done_conversion_stays_listed_while_it_is_transferred) {
  auto conversion = conversion_of("clip.mov");
  post(conversion, 1);
  transfer(conversion->get_id(), 40.7);
  report_finished(conversion, 3);
  view().update(true);  // the network progress notification is handled too
  EXPECT_EQ(rows().back(), (std::vector<std::string>{"1", "clip.mov", "Convert Net 40%"}));

  tasks().dirty = false;
  transfer(conversion->get_id(), 100.0);
  view().update(false);
  EXPECT_TRUE(tasks().dirty) << "the transfer of a listed conversion redraws";
  EXPECT_EQ(rows(), idle_lanes);
  view().preferences.show_tasks_completed = true;
  EXPECT_EQ(rows().back(), (std::vector<std::string>{"1", "clip.mov", "Converted"}));
}

// Failed rows come first in the order they were built; the others keep theirs.
TEST_F(tasks_overview, failed_rows_come_first_and_a_selection_follows_its_ids) {
  post(import_of("p1.mov"), 0);
  post(import_of("f1.mov"), 5);
  post(import_of("p2.mov"), 0);
  post(import_of("f2.mov"), 5);
  auto moving = import_of("p3.mov");
  post(moving, 0);
  rows_t table_rows = rows();
  std::vector<std::string> order;
  for (std::size_t row = 7; row < table_rows.size(); ++row) order.push_back(table_rows[row][1]);
  EXPECT_EQ(order, (std::vector<std::string>{"f1.mov", "f2.mov", "p1.mov", "p2.mov", "p3.mov"}));

  select("p3.mov");
  moving->set_state(1);  // it runs: the row moves to the first import lane
  rows();
  EXPECT_EQ(table().get_selection().get_selected_rows(), std::vector<int>{0});
  EXPECT_EQ(tasks().get_selected_import_task_ids(), std::set<std::string>{moving->get_id()});
}

// The row menu shows the entries the selected tasks' states allow.
TEST_F(tasks_overview, the_row_menu_offers_what_the_selected_states_allow) {
  struct menu_case {
    std::vector<int> states;
    std::vector<std::string> shown;
  };
  const menu_case cases[] = {
      {{0}, {"Move On Top", "Cancel"}},
      {{4, 5}, {"Retry", "Remove"}},
      {{0, 1, 3}, {"Cancel"}},
      {{3}, {"Remove"}},
      {{}, {"Retry", "Remove"}},
  };
  view().preferences.show_tasks_completed = true;
  int made = 0;
  for (const auto& c : cases) {
    std::vector<oglui::cell_index> cells;
    std::vector<std::string> names;
    while (names.size() < c.states.size()) names.push_back("m" + std::to_string(made++) + ".mov");
    for (std::size_t i = 0; i < names.size(); ++i) post(import_of(names[i]), c.states[i]);
    rows();
    for (const std::string& name : names) cells.emplace_back(row_of(name), 0);
    table().select_cells(cells);
    ASSERT_TRUE(dispatch(media_view_tasks::task_menu_offset, 24, media_view_tasks::task_list_id));
    std::vector<std::string> shown;
    for (const oglui::item* entry : view().get_task_menu()->get_items_widget()->get_items())
      if (entry->is_visible()) shown.push_back(entry->get_label());
    EXPECT_EQ(shown, c.shown) << c.states.size() << " states";
  }
}

// Pause All and Resume All post one task per category in order, Cancel All
// the ids of every import and conversion, Move On Top and Cancel the
// selected rows' ids; from another page they gather nothing.
TEST_F(tasks_overview, the_buttons_and_menu_entries_post_their_control_tasks) {
  auto import = import_of("clip.mov");
  auto conversion = conversion_of("clip.mov");
  post(import, 0);
  post(conversion, 0);
  post(import_of("other.mov"), 0);
  manager().post_task(std::make_shared<media_task_refresh_library>(std::vector<std::int32_t>{}), false);
  rows();
  select("clip.mov");
  ASSERT_TRUE(dispatch(media_view_tasks::pause_all_offset, 0, media_view_tasks::task_list_id));
  ASSERT_TRUE(dispatch(media_view_tasks::resume_all_offset, 0, "Media"));
  ASSERT_TRUE(dispatch(media_view_tasks::move_on_top_offset, 0, media_view_tasks::task_list_id));
  ASSERT_TRUE(dispatch(media_view_tasks::cancel_offset, 0, "Media"));
  const std::string pair = std::min(import->get_id(), conversion->get_id()) + " " +
                           std::max(import->get_id(), conversion->get_id());
  const std::vector<std::pair<int, std::string>> expected = {
      {21, "0"}, {21, "1"}, {21, "2"}, {21, "3"}, {18, pair}, {19, ""}};
  EXPECT_EQ(controls(), expected);
}

// Clear empties the finished lists but keeps a Done conversion still being
// transferred; Remove takes the selected finished tasks and leaves a pending
// one listed.
TEST_F(tasks_overview, clear_keeps_transferring_conversions_and_remove_leaves_pending_rows) {
  view().preferences.show_tasks_completed = true;
  auto imported = import_of("a.mov");
  auto sending = conversion_of("b.mov");
  auto converted = conversion_of("c.mov");
  for (const task_ptr& task : {task_ptr(imported), task_ptr(sending), task_ptr(converted)}) report_finished(task, 3);
  transfer(sending->get_id(), 10.0);
  ASSERT_TRUE(dispatch(media_view_tasks::clear_offset, 0, media_view_tasks::task_list_id));
  EXPECT_TRUE(tasks().get_finished_imports().empty());
  ASSERT_EQ(tasks().get_finished_conversions().size(), 1u);
  EXPECT_EQ(tasks().get_finished_conversions()[0], sending);

  auto pending = import_of("p.mov");
  post(pending, 0);
  auto failed = import_of("f.mov");
  post(failed, 5);
  report_finished(failed, 5);
  rows();
  table().select_cells({{row_of("p.mov"), 0}, {row_of("f.mov"), 0}});
  ASSERT_TRUE(dispatch(media_view_tasks::remove_offset, 0, media_view_tasks::task_list_id));
  EXPECT_TRUE(tasks().get_finished_imports().empty());
  EXPECT_GE(row_of("p.mov"), 0);
  rows();
  EXPECT_GE(row_of("p.mov"), 0) << "a pending row comes back";
}

// Retry posts a fresh task with a new id, the preferences' excluded servers
// and the old task's follow-ups, and lets the old one go.
TEST_F(tasks_overview, retry_posts_a_fresh_copy_with_the_excluded_servers_and_follow_ups) {
  media_system_preferences preferences = system.get_system_preferences();
  preferences.excluded_ip_addresses = {"10.0.0.2"};
  preferences.system_excluded_ip_addresses = {"10.0.0.9"};
  system.set_system_preferences(preferences);
  auto old = import_of("clip.mov");
  old->add_follow_up(conversion_of("clip.mov"));
  post(old, 0);
  manager().cancel_task(old->get_id());
  view().update(false);  // the overview hears of the cancelled import
  ASSERT_EQ(tasks().get_finished_imports().size(), 1u);
  rows();
  select("clip.mov");
  ASSERT_TRUE(dispatch(media_view_tasks::retry_offset, 0, media_view_tasks::task_list_id));
  EXPECT_TRUE(tasks().get_finished_imports().empty());
  std::shared_ptr<media_task_import> fresh;
  for (const task_ptr& task : manager().get_pending_tasks())
    if (task != old && task->get_type() == media_task_import::type)
      fresh = std::static_pointer_cast<media_task_import>(task);
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh->get_id(), old->get_id());
  EXPECT_EQ(fresh->get_source_path(), "/in/clip.mov");
  EXPECT_EQ(fresh->get_destination_directory(), 1);
  EXPECT_EQ(fresh->get_excluded_ip_addresses(), (std::vector<std::string>{"10.0.0.2", "10.0.0.9"}));
  EXPECT_EQ(fresh->get_system_excluded_ip_addresses(), std::vector<std::string>{"10.0.0.9"});
  ASSERT_EQ(fresh->get_follow_ups().size(), 1u);
  EXPECT_EQ(fresh->get_follow_ups()[0]->get_type(), media_task_convert::type);
}

// "Show Completed" is a view preference: the toggle follows it and the
// finished rows show.
TEST_F(tasks_overview, show_completed_shows_the_rows_of_tasks_that_ended_well) {
  report_finished(import_of("a.mov"), 3);
  EXPECT_EQ(rows(), idle_lanes);
  oglui::event e(0, base + media_view_tasks::show_completed_offset);
  e.event_type = 12;
  e.b_value = true;
  ASSERT_TRUE(system.get_controller().dispatch(e));
  EXPECT_TRUE(view().preferences.show_tasks_completed);
  EXPECT_EQ(rows().back(), (std::vector<std::string>{"1", "a.mov", "Imported"}));
}

}  // namespace
}  // namespace oxel::media
