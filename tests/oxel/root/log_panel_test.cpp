/*
 * Drives the "Logs" window as a user and the application would. Messages go into a log_manager,
 * update_oglui() carries the new ones into the panel, and the tests read the labels, toggles and
 * channel list back from the interface by id. Clicks and selections are only queued until
 * deliver_events(), so the helpers deliver them before returning. What the list shows depends on
 * the chosen channel, the level toggles, the history limit and whether the window is visible.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_manager.h"
#include "oxel/panels/log_panel.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/temp_folder.h"

namespace oxel {
namespace {

using oglui::color4;
using oglui::test::ui;

// The panel's items have ids counted from this one, so each lookup adds an offset from log_panel.
constexpr int p = log_panel::widget_id;

// A log manager of its own with the "Logs" widget filled and registered as
// the application does it. The manager's own two opening INFO lines are in
// its history from the start.
class log_panel_test : public oglui::test::oglui_fixture {
 protected:
  void SetUp() override {
    oglui_fixture::SetUp();
    // Must come before make_log, because the manager opens its files in the folder set at that
    // moment.
    log_manager::set_log_folder(folder.path());
    make_log(500);
  }
  void TearDown() override {
    // The manager goes first, while the interface that holds its panel still exists.
    log.reset();
    oglui_fixture::TearDown();
  }
  // per_level is the history limit for each level. The panel gets its size before it is filled and
  // joins the interface afterwards. The member panel is a plain pointer, so a test that removes
  // the container has to set it again.
  void make_log(int per_level) {
    log = std::make_unique<log_manager>("log.txt", per_level, 100000);
    ui().set_surface_size(1600, 1000);
    panel = new oglui::widget("Logs", p, true, true, false);
    panel->set_size(log_panel::widget_width, log_panel::widget_height);
    log->fill_oglui(panel);
    ui().add_container(panel);
  }

  // The cast is not checked at run time, so type has to be the one that belongs to T. An item that
  // is not found comes back as null.
  template <typename T>
  T* get(int offset, int type) {
    return static_cast<T*>(ui().get_item(p + offset, type));
  }
  oglui::toggle* toggle(int offset) { return get<oglui::toggle>(offset, oglui::type_toggle); }
  oglui::container* box(int offset) { return get<oglui::container>(offset, oglui::type_widget); }
  oglui::combo* modules() { return get<oglui::combo>(log_panel::modules, oglui::type_combo); }

  // The list holds nothing but labels, which is what allows the cast.
  std::vector<oglui::label*> message_labels() {
    std::vector<oglui::label*> result;
    for (oglui::item* it : box(log_panel::messages)->get_items())
      result.push_back(static_cast<oglui::label*>(it));
    return result;
  }
  // The texts of the listed messages, the log line's prefix up to the date cut off.
  std::vector<std::string> shown() {
    // The line "[global.a] - INFO - 2024/03/07 - 09:05:00 : loud" becomes "[global.a] loud": the
    // part before the first " - " and the part after the last " : ". A message text that contains
    // " : " itself would lose its beginning here.
    std::vector<std::string> result;
    for (oglui::label* l : message_labels()) {
      const std::string& line = l->get_label();
      result.push_back(line.substr(0, line.find(" - ")) + " " + line.substr(line.rfind(" : ") + 3));
    }
    return result;
  }

  // A left click in the middle of the item, delivered.
  void click(oglui::item* it) {
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_NE(it, nullptr);
    const oglui::vector2i at = it->get_absolute_position() + oglui::vector2i(it->get_width() / 2, it->get_height() / 2);
    // The pointer moves to the item first, then the button goes down and up at the same place; the
    // reaction follows when the events are delivered.
    ui().on_mouse_move(at.x(), at.y());
    ui().on_mouse_button(at.x(), at.y(), 0, 0);
    ui().on_mouse_button(at.x(), at.y(), 0, 1);
    ui().deliver_events();
  }
  // Moves the pointer off the panel.
  void leave_panel() {
    const oglui::item* panel = ui().get_item(log_panel::widget_id, oglui::type_any);
    ASSERT_NE(panel, nullptr);
    ui().on_mouse_move(panel->get_absolute_position().x() + panel->get_width() + 10, 5);
  }
  void choose_channel(const std::string& channel) {
    ASSERT_TRUE(modules()->select_by_name(channel)) << channel;
    // Selecting by name changes only the combo; the event that makes the panel rebuild its list
    // has to be posted as well.
    modules()->post_selection_changed();
    ui().deliver_events();
  }

  // Declared before log and therefore destroyed after it, so the folder outlasts the files in it.
  test::temp_folder folder;
  std::unique_ptr<log_manager> log;
  oglui::widget* panel = nullptr;
};

const std::vector<std::string> opening = {"[global] Varelo-Drevan", "[global] Beginning of log file."};

// The parameter is a copy, and the shared opening lines are copied too, so neither the caller's
// list nor the constant changes.
std::vector<std::string> with_opening(std::vector<std::string> more) {
  std::vector<std::string> all = opening;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

// The product line carries the version: compare only its start.
void expect_shown(const std::vector<std::string>& got, const std::vector<std::string>& expected) {
  // Stops here if the sizes differ, since the loop uses one index for both lists. Each line is
  // compared only over the length of the expected text.
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(got[i].substr(0, expected[i].size()), expected[i]) << i;
}

TEST_F(log_panel_test, fill_builds_the_items_of_the_panel) {
  struct expected_item {
    int offset;
    int type;
    const char* label;
  };
  const expected_item items[] = {
      {log_panel::options, oglui::type_widget, "Log Options"},
      {log_panel::modules, oglui::type_combo, "global"},
      {log_panel::errors, oglui::type_toggle, "Errors"},
      {log_panel::auto_show_errors, oglui::type_toggle, ""},
      {log_panel::warnings, oglui::type_toggle, "Warnings"},
      {log_panel::auto_show_warnings, oglui::type_toggle, ""},
      {log_panel::infos, oglui::type_toggle, "Infos"},
      {log_panel::recent_errors, oglui::type_widget, "Recent Errors"},
      {log_panel::show_errors, oglui::type_button, "Show Errors"},
      {log_panel::clear_logs, oglui::type_button, "Clear Logs"},
      {log_panel::messages, oglui::type_widget, "Log Messages"},
  };
  log->update_oglui();
  for (const expected_item& e : items) {
    // Looked up by id and type together, so an item of the wrong kind counts as missing. The
    // combo's label is the name of the selected channel.
    oglui::item* it = ui().get_item(p + e.offset, e.type);
    ASSERT_NE(it, nullptr) << e.label;
    EXPECT_EQ(it->get_label(), e.label);
  }
  EXPECT_EQ(modules()->get_width(), 180);
  for (const int offset : {log_panel::errors, log_panel::warnings, log_panel::infos})
    EXPECT_TRUE(toggle(offset)->get_value()) << "INFO, WARNING and ERROR are shown at first";
  EXPECT_EQ(toggle(log_panel::auto_show_errors)->get_tooltip(),
            "Automatically show Logs window when an error occurs.");
  EXPECT_EQ(toggle(log_panel::auto_show_warnings)->get_tooltip(),
            "Automatically show Logs window when a warning occurs.");
  for (const int offset : {log_panel::auto_show_errors, log_panel::auto_show_warnings}) {
    EXPECT_TRUE(toggle(offset)->get_value());
    EXPECT_EQ(toggle(offset)->get_size(), oglui::vector2i(12, 12));
  }
  auto* show = get<oglui::button>(log_panel::show_errors, oglui::type_button);
  EXPECT_TRUE(show->has_text_color());
  EXPECT_EQ(show->get_text_color(), color4(0.4, 0.0, 0.0, 1.0));
  // No error has been logged yet, so the box with the "Show Errors" button is there but hidden.
  EXPECT_FALSE(box(log_panel::recent_errors)->is_visible());
  EXPECT_EQ(box(log_panel::recent_errors)->get_parent(), box(log_panel::options));

  // The list fills the widget below the options without making it scroll.
  oglui::container* list = box(log_panel::messages);
  EXPECT_GT(list->get_position().y(), box(log_panel::options)->get_position().y());
  // The margin is taken off on both sides.
  EXPECT_EQ(list->get_width(), panel->get_width() - 2 * panel->get_margin());
  EXPECT_GT(list->get_height(), 100);
  EXPECT_FALSE(panel->is_vertical_scroll_active());
}

TEST_F(log_panel_test, messages_are_listed_oldest_first_with_their_line_and_level_look) {
  log->add_message("started", INFO, "show");
  log->add_message("slow disk", WARNING, "io.disk");
  log->add_message("no texture", ERROR, "gl.texture");
  log->update_oglui();
  expect_shown(shown(), with_opening({"[global.show] started", "[global.io.disk] slow disk",
                                      "[global.gl.texture] no texture"}));

  struct look {
    int style;
    color4 color;
  };
  // In the order in which the messages were added: info, warning, error. The loop starts at 2 to
  // pass over the opening lines, hence the index i - 2.
  const look looks[] = {{15, {0.4, 0.4, 0.4, 1.0}}, {18, {0.4, 0.4, 0.0, 1.0}}, {16, {0.4, 0.0, 0.0, 1.0}}};
  const auto labels = message_labels();
  // No filter is set, so label i and message i of the history are the same message.
  const auto history = log->get_messages("", 1u << 5, 0);
  oglui::container* list = box(log_panel::messages);
  // The room left for a line inside the list: its width without both margins and the scroll bar.
  const int inner = list->get_width() - 2 * list->get_margin() - list->get_vertical_scroll_bar().get_width();
  for (std::size_t i = 2; i < labels.size(); ++i) {
    const std::string line = log_manager::format_message(history[i]);
    EXPECT_EQ(labels[i]->get_label(), line);
    EXPECT_EQ(labels[i]->get_tooltip(), line);
    EXPECT_EQ(labels[i]->get_style(), looks[i - 2].style);
    EXPECT_EQ(labels[i]->get_text_colors(), looks[i - 2].color);
    EXPECT_EQ(labels[i]->get_size(), oglui::vector2i(inner, 20));
  }
  // A second refresh appends only what is new.
  log->add_message("later", INFO, "show");
  log->update_oglui();
  // Nothing is new at the second call, so it must add nothing: two opening lines, three messages
  // and "later" make six.
  log->update_oglui();
  EXPECT_EQ(shown().size(), 6u);
  EXPECT_EQ(shown().back(), "[global.show] later");
}

TEST_F(log_panel_test, an_error_shows_the_hidden_window_with_errors_enabled_and_the_list_rebuilt) {
  log->add_message("before", INFO, "show");
  log->update_oglui();
  // Errors are switched off and the window is hidden, so the next error has to undo both to be
  // seen.
  click(toggle(log_panel::errors));
  ASSERT_FALSE(toggle(log_panel::errors)->get_value());
  log->show_oglui(false);
  ASSERT_FALSE(log->is_oglui_visible());

  log->add_message("broken", ERROR, "media");
  log->update_oglui();
  EXPECT_TRUE(log->is_oglui_visible());
  EXPECT_TRUE(toggle(log_panel::errors)->get_value());
  EXPECT_TRUE(box(log_panel::recent_errors)->is_visible());
  // "before" is still listed although it is no error: the rebuilt list keeps the other levels that
  // were on.
  expect_shown(shown(), with_opening({"[global.show] before", "[global.media] broken"}));
}

TEST_F(log_panel_test, without_auto_show_an_error_only_shows_recent_errors_whose_button_lists_every_error) {
  log->update_oglui();
  click(toggle(log_panel::auto_show_errors));
  ASSERT_FALSE(toggle(log_panel::auto_show_errors)->get_value());
  choose_channel("global");
  log->show_oglui(false);
  // Logged in the same batch as the errors, so it would stay in the list if the button only
  // switched errors on.
  log->add_message("warned", WARNING, "a");
  log->add_message("failed a", ERROR, "a");
  log->add_message("failed b", ERROR, "b.c");
  log->update_oglui();
  // The warning still opens the window: auto-show on warning is on.
  ASSERT_TRUE(log->is_oglui_visible());
  EXPECT_TRUE(box(log_panel::recent_errors)->is_visible());
  // It came up under the pointer, which goes through it until it leaves it.
  leave_panel();

  click(get<oglui::button>(log_panel::show_errors, oglui::type_button));
  EXPECT_FALSE(box(log_panel::recent_errors)->is_visible());
  // The button switches the other levels off, which also removes the manager's opening lines.
  // Errors from different channels appear together because "global" is selected.
  EXPECT_EQ(shown(), (std::vector<std::string>{"[global.a] failed a", "[global.b.c] failed b"}));
  EXPECT_TRUE(toggle(log_panel::errors)->get_value());
  EXPECT_FALSE(toggle(log_panel::warnings)->get_value());
  EXPECT_FALSE(toggle(log_panel::infos)->get_value());
  EXPECT_EQ(modules()->get_selected_name(), "global");
}

TEST_F(log_panel_test, warnings_open_the_window_only_while_auto_show_on_warning_is_on) {
  log->update_oglui();
  click(toggle(log_panel::warnings));
  click(toggle(log_panel::auto_show_warnings));
  ASSERT_FALSE(toggle(log_panel::auto_show_warnings)->get_value());
  log->show_oglui(false);
  log->add_message("quiet", WARNING, "a");
  log->update_oglui();
  EXPECT_FALSE(log->is_oglui_visible());
  EXPECT_FALSE(box(log_panel::recent_errors)->is_visible());

  // Shown again first, because the click below needs a visible toggle under the pointer.
  log->show_oglui(true);
  click(toggle(log_panel::auto_show_warnings));
  log->show_oglui(false);
  log->add_message("loud", WARNING, "a");
  log->update_oglui();
  EXPECT_TRUE(log->is_oglui_visible());
  // The toggle was switched off at the beginning; opening the window for a warning switches it on,
  // or the warning would not be listed.
  EXPECT_TRUE(toggle(log_panel::warnings)->get_value());
  EXPECT_EQ(shown().back(), "[global.a] loud");
}

TEST_F(log_panel_test, a_channel_lists_itself_and_the_channels_below_it_only) {
  log->add_message("in", INFO, "io");
  log->add_message("below", INFO, "io.audio");
  // Begins with the same letters as "io" but is not below it: a channel matches only if it is
  // equal or goes on with a dot.
  log->add_message("beside", INFO, "iox");
  log->add_message("elsewhere", INFO, "gl");
  log->update_oglui();
  EXPECT_EQ(modules()->get_item_count(), 5) << "global, global.gl, global.io, global.io.audio, global.iox";
  EXPECT_EQ(modules()->get_selected_name(), "global");

  choose_channel("global.io");
  EXPECT_EQ(shown(), (std::vector<std::string>{"[global.io] in", "[global.io.audio] below"}));

  // A new channel joins the list and the choice stays.
  log->add_message("new", INFO, "net");
  log->update_oglui();
  // The combo is filled anew or extended without falling back to "global".
  EXPECT_EQ(modules()->get_item_count(), 6);
  EXPECT_EQ(modules()->get_selected_name(), "global.io");
}

TEST_F(log_panel_test, clear_logs_empties_the_list_and_only_later_messages_appear) {
  log->add_message("old", ERROR, "a");
  log->update_oglui();
  ASSERT_TRUE(box(log_panel::recent_errors)->is_visible());
  click(get<oglui::button>(log_panel::clear_logs, oglui::type_button));
  EXPECT_TRUE(shown().empty());
  // Clearing also takes back the notice about the error that was logged before.
  EXPECT_FALSE(box(log_panel::recent_errors)->is_visible());
  log->add_message("new", INFO, "a");
  log->update_oglui();
  EXPECT_EQ(shown(), (std::vector<std::string>{"[global.a] new"}));
}

TEST_F(log_panel_test, the_list_never_holds_more_than_five_levels_worth_of_lines) {
  // The old manager must be gone before make_log runs, as assigning to log would construct the new
  // one while the old one still existed.
  log.reset();
  ui().remove_container(panel, true);
  make_log(4);  // at most 20 lines
  // Each refresh appends the 4 newest of its batch (the history keeps no
  // more), so the lines pile up beyond what the history holds.
  for (int batch = 0; batch < 8; ++batch) {
    // Only the last four of the ten survive until the refresh. Eight batches would give 32 lines,
    // of which the newest 20 remain. These come from batches 3 to 7, and the first of them is the
    // 7th message of batch 3, with the number 36.
    for (int i = 0; i < 10; ++i) log->add_message(std::to_string(batch * 10 + i), INFO, "a");
    log->update_oglui();
  }
  const auto texts = shown();
  ASSERT_EQ(texts.size(), 20u);
  EXPECT_EQ(texts.front(), "[global.a] 36");
  EXPECT_EQ(texts.back(), "[global.a] 79");
}

TEST_F(log_panel_test, set_filter_rebuilds_the_list_with_the_channel_and_levels) {
  log->add_message("m1", INFO, "media");
  log->add_message("m2", ERROR, "media");
  log->add_message("other", ERROR, "gl");
  log->update_oglui();
  // The list is read without another refresh, so set_filter has to rebuild it at once. "m1" fails
  // on its level and "other" on its channel, and the controls are changed to agree with the
  // filter.
  log->set_filter("global.media", 1u << ERROR);
  EXPECT_EQ(shown(), (std::vector<std::string>{"[global.media] m2"}));
  EXPECT_EQ(modules()->get_selected_name(), "global.media");
  EXPECT_FALSE(toggle(log_panel::infos)->get_value());
}

TEST_F(log_panel_test, the_list_and_its_lines_follow_the_window_size) {
  log->add_message("x", INFO, "a");
  log->update_oglui();
  panel->set_size(640, 400);
  // The new size reaches the list and its labels with the refresh.
  log->update_oglui();
  oglui::container* list = box(log_panel::messages);
  EXPECT_EQ(list->get_width(), 640 - 2 * panel->get_margin());
  // The list ends one margin above the lower edge, at the new height of 400.
  EXPECT_EQ(list->get_position().y() + list->get_height() + panel->get_margin(), 400);
  EXPECT_FALSE(panel->is_vertical_scroll_active());
  const int inner = list->get_width() - 2 * list->get_margin() - list->get_vertical_scroll_bar().get_width();
  for (oglui::label* l : message_labels()) EXPECT_EQ(l->get_width(), inner);
}

// A line longer than the list is wide wraps: its label grows by whole lines
// and no line of it runs past the edge, also after the window narrows.
TEST_F(log_panel_test, a_long_line_wraps_so_that_it_is_read_whole) {
  std::string words;
  // Ten words of 6 characters and thirty of 7, spaces included, make 270, too many for one line at
  // either width tested.
  for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
  log->add_message(words, WARNING, "show");
  log->add_message("short", INFO, "show");
  log->update_oglui();
  const auto check = [&](int width) {
    SCOPED_TRACE(width);
    panel->set_size(width, 300);
    log->update_oglui();
    // Fetched again at each width, because a refresh may replace the labels. The long message was
    // added before the short one and is therefore the last but one.
    const auto labels = message_labels();
    ASSERT_GE(labels.size(), 2u);
    const oglui::label* long_line = labels[labels.size() - 2];
    EXPECT_GT(long_line->get_height(), 20) << "it takes more than one line";
    EXPECT_GE(long_line->get_text_lines().size(), 2u);
    EXPECT_EQ(long_line->get_cut_text_width(), 0) << "no line runs past its edge";
    EXPECT_EQ(labels.back()->get_height(), 20) << "a short line keeps one line's height";
  };
  check(log_panel::widget_width);
  // The same messages at a smaller width, so lines that are already listed have to wrap again.
  check(400);
}

TEST_F(log_panel_test, a_hidden_window_is_not_refreshed_until_it_is_shown) {
  log->update_oglui();
  log->show_oglui(false);
  log->add_message("while hidden", INFO, "a");
  log->update_oglui();
  // Just the two opening lines from the first refresh; the new message waits in the history.
  EXPECT_EQ(shown().size(), 2u);
  log->show_oglui(true);
  log->update_oglui();
  // The refresh while hidden must not mark the message as listed, or it would be missing here.
  EXPECT_EQ(shown().back(), "[global.a] while hidden");
}

TEST_F(log_panel_test, a_panel_filled_again_lists_its_channels) {
  log->add_message("x", INFO, "net");
  log->update_oglui();
  // Only the panel is replaced; the manager with its history and channels stays.
  ui().remove_container(panel, true);
  panel = new oglui::widget("Logs", p, true, true, false);
  panel->set_size(log_panel::widget_width, log_panel::widget_height);
  log->fill_oglui(panel);
  ui().add_container(panel);
  log->update_oglui();
  // "global" and "global.net" were known before this panel existed, so a combo that received only
  // new channels would be empty. The list likewise starts over with all three messages.
  EXPECT_EQ(modules()->get_item_count(), 2);
  EXPECT_EQ(shown().size(), 3u);
}

TEST_F(log_panel_test, panel_events_go_to_the_panel_and_a_queued_one_outlives_the_manager_safely) {
  int application_events = 0;
  // Counts events that reach the application; those of the log panel are handled before they get
  // here.
  ui().set_event_callback([&](oglui::event&) {
    ++application_events;
    return true;
  });
  log->update_oglui();
  oglui::toggle* errors = toggle(log_panel::errors);
  errors->set_value(false);
  // set_value alone posts nothing, so the event is queued by hand, and it stays in the queue while
  // the manager is destroyed.
  errors->post_value_changed();
  // Delivered after the manager is gone: the sanitizer reports any use of it.
  log.reset();
  ui().deliver_events();
  EXPECT_EQ(application_events, 0);
}

TEST(log_panel_without_widget, panel_operations_do_nothing_before_a_panel_is_filled) {
  // Declared before the manager, so that it is destroyed after it.
  test::temp_folder folder;
  log_manager::set_log_folder(folder.path());
  log_manager log("log.txt", 500, 100000);
  // No panel has been given to the manager yet, so each of these calls has to return without
  // touching one.
  log.update_oglui();
  log.show_oglui(true);
  log.show_recent_errors(true);
  log.set_filter("global.media", 1u << ERROR);
  EXPECT_FALSE(log.is_oglui_visible());
  // A null panel leaves the manager in the same state as no panel.
  log.fill_oglui(nullptr);
  EXPECT_FALSE(log.is_oglui_visible());
  EXPECT_TRUE(ui().get_top_containers().empty());
  // This test has no fixture to tear the interface down, so it destroys the shared instance itself
  // and the next test starts without one.
  singleton<oglui::oglui_interface>::destroy_instance();
}

}  // namespace
}  // namespace oxel
