#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "oglui_test_support.h"
#include "oxel/gl/ui/oglui/file_dialog.h"
#include "oxel/gl/ui/oglui/workspace_elements.h"
#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

using test::oglui_fixture;
using test::probe_container;
using test::ui;

// Every test starts and ends without bookmarks, which are kept process-wide.
class toolkit_settings : public oglui_fixture {
 protected:
  void SetUp() override {
    oglui_fixture::SetUp();
    file_dialog::bookmarks.clear();
  }
  void TearDown() override {
    file_dialog::bookmarks.clear();
    oglui_fixture::TearDown();
  }
  static void read(const std::string& text) {
    std::istringstream in(text);
    ui().read(in);
  }
  static std::string written() {
    std::ostringstream out;
    ui().write(out);
    return out.str();
  }
};

std::string settings_with(const std::string& fields) {
  return "<oglui_save_v2>\n" + fields + " </oglui_save_v2>\n";
}

TEST_F(toolkit_settings, written_settings_read_into_a_fresh_toolkit_give_the_same_text) {
  read(settings_with("<zui_zoom> 2.5 </zui_zoom> <zui_pan> -40 12 </zui_pan> <system_zoom> 1.5 </system_zoom> "
                     "<snap_dist> 6 </snap_dist> <widget_opacity_v2> 0.6 </widget_opacity_v2> "
                     "<global_brightness_v2> 1.25 </global_brightness_v2> "
                     "<color_brightness_v2> 0.8 </color_brightness_v2>"));
  file_dialog::bookmarks = {bookmark_item("Show media", "/srv/show media/été"),
                            bookmark_item("Root", "/")};
  ASSERT_TRUE(ui().write_workspace(2));
  const std::string text = written();

  EXPECT_EQ(text.rfind("<oglui_save_v2>\n<zui_zoom> 2.5 </zui_zoom> <zui_pan> -40 12 </zui_pan> "
                       "<system_zoom> 1.5 </system_zoom> <snap_dist> 6 </snap_dist> "
                       "<widget_opacity_v2> 0.6 </widget_opacity_v2> "
                       "<global_brightness_v2> 1.25 </global_brightness_v2> "
                       "<color_brightness_v2> 0.8 </color_brightness_v2> \n<file_dialog_bookmarks>\n"
                       "<bookmark_item>\n<name>\nShow media\n</name>\n<path>\n/srv/show media/été\n</path>\n"
                       "</bookmark_item>\n",
                       0),
            0u)
      << text;
  EXPECT_EQ(text.substr(text.size() - 17), "</oglui_save_v2>\n");

  singleton<oglui_interface>::destroy_instance();
  file_dialog::bookmarks.clear();
  read(text);
  EXPECT_EQ(written(), text);
  ASSERT_EQ(file_dialog::bookmarks.size(), 2u);
  EXPECT_EQ(file_dialog::bookmarks[0].path, "/srv/show media/été");
  EXPECT_EQ(ui().get_workspace(2), "<oglui_workspace> </oglui_workspace> ");
}

TEST_F(toolkit_settings, an_empty_bookmark_block_empties_the_list_and_a_missing_one_keeps_it) {
  const std::vector<bookmark_item> kept = {bookmark_item("Root", "/"), bookmark_item("Media", "/srv/media")};
  file_dialog::bookmarks = kept;
  read(settings_with("<snap_dist> 4 </snap_dist>"));
  ASSERT_EQ(file_dialog::bookmarks.size(), 2u);
  EXPECT_EQ(file_dialog::bookmarks[1].path, "/srv/media");
  read(settings_with("<file_dialog_bookmarks>\n</file_dialog_bookmarks>\n"));
  EXPECT_TRUE(file_dialog::bookmarks.empty());
  // An item without a path keeps an empty one; other tokens inside are skipped.
  read(settings_with("<file_dialog_bookmarks>\n<bookmark_item>\n<name>\nNo path\n</name>\n<extra>\n"
                     "</bookmark_item>\n</file_dialog_bookmarks>\n"));
  ASSERT_EQ(file_dialog::bookmarks.size(), 1u);
  EXPECT_EQ(file_dialog::bookmarks[0].name, "No path");
  EXPECT_EQ(file_dialog::bookmarks[0].path, "");
}

struct value_case {
  const char* name;
  const char* fields;
  float zoom;
  float system_zoom;
  const char* written_part;
};

class toolkit_settings_values : public toolkit_settings,
                                public ::testing::WithParamInterface<value_case> {};

TEST_P(toolkit_settings_values, values_outside_their_range_are_refused_or_raised) {
  read(settings_with(GetParam().fields));
  EXPECT_FLOAT_EQ(ui().get_zoom(), GetParam().zoom);
  EXPECT_FLOAT_EQ(ui().get_system_zoom(), GetParam().system_zoom);
  EXPECT_NE(written().find(GetParam().written_part), std::string::npos) << written();
}

INSTANTIATE_TEST_SUITE_P(
    cases, toolkit_settings_values,
    ::testing::Values(
        value_case{"zoom_above_four_is_refused", "<zui_zoom> 5 </zui_zoom>", 1.0f, 1.0f, "<zui_zoom> 1 </zui_zoom>"},
        value_case{"zoom_of_four_is_taken", "<zui_zoom> 4 </zui_zoom>", 4.0f, 1.0f, "<zui_zoom> 4 </zui_zoom>"},
        value_case{"zoom_of_a_half_is_taken", "<zui_zoom> 0.5 </zui_zoom>", 0.5f, 1.0f, "<zui_zoom> 0.5 </zui_zoom>"},
        value_case{"system_zoom_below_one_becomes_one", "<system_zoom> 0.5 </system_zoom>", 1.0f, 1.0f,
                   "<system_zoom> 1 </system_zoom>"},
        value_case{"dim_global_brightness_is_saved_as_one", "<global_brightness_v2> 0.4 </global_brightness_v2>",
                   1.0f, 1.0f, "<global_brightness_v2> 1 </global_brightness_v2>"},
        value_case{"unreadable_zoom_keeps_the_zoom", "<zui_zoom> wide </zui_zoom>", 1.0f, 1.0f,
                   "<zui_zoom> 1 </zui_zoom>"},
        value_case{"opacity_above_one_is_read_as_one", "<widget_opacity_v2> 1.5 </widget_opacity_v2>", 1.0f,
                   1.0f, "<widget_opacity_v2> 1 </widget_opacity_v2>"},
        value_case{"negative_opacity_is_read_as_zero", "<widget_opacity_v2> -0.5 </widget_opacity_v2>", 1.0f,
                   1.0f, "<widget_opacity_v2> 0 </widget_opacity_v2>"},
        value_case{"unreadable_opacity_keeps_the_default", "<widget_opacity_v2> half </widget_opacity_v2>",
                   1.0f, 1.0f, "<widget_opacity_v2> 0.75 </widget_opacity_v2>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(toolkit_settings, the_callers_stream_is_left_where_it_was) {
  std::istringstream in(settings_with("<snap_dist> 3 </snap_dist>") + "<next_section>");
  ui().read(in);
  EXPECT_EQ(ui().get_snap_distance(), 3);
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<oglui_save_v2>");
}

TEST_F(toolkit_settings, another_first_token_is_consumed_and_changes_nothing) {
  std::istringstream in("<project> <snap_dist> 3 </snap_dist> </project>");
  ui().read(in);
  EXPECT_EQ(ui().get_snap_distance(), 10);
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<snap_dist>");
}

TEST_F(toolkit_settings, workspace_blocks_fill_the_slots_in_order_and_a_sixth_is_dropped) {
  std::string blocks;
  for (int i = 0; i < 6; ++i)
    blocks += "\n<oglui_wp>\n<oglui_workspace> <widget_visibility> " + std::to_string(100 + i) +
              " 1 </widget_visibility> </oglui_workspace>\n</oglui_wp>\n";
  read(settings_with(blocks));
  for (int slot = 0; slot < 5; ++slot)
    EXPECT_NE(ui().get_workspace(slot).find(std::to_string(100 + slot)), std::string::npos) << slot;
  EXPECT_EQ(ui().get_workspace(4).find("105"), std::string::npos);
}

TEST_F(toolkit_settings, a_broken_closing_tag_is_reported_and_reading_goes_on) {
  oxel::test::log_capture log;
  read(settings_with("<snap_dist> 4 </snap> <color_brightness_v2> 0.5 </color_brightness_v2>"));
  EXPECT_EQ(ui().get_snap_distance(), 4);
  EXPECT_EQ(log.count(WARNING, "the toolkit's settings <oglui_save_v2>: the saved record has \"</snap>\" where "
                               "</snap_dist> belongs"),
            1);
  EXPECT_EQ(log.count(ERROR), 0);
  EXPECT_NE(written().find("<color_brightness_v2> 0.5 </color_brightness_v2>"), std::string::npos);
}

TEST_F(toolkit_settings, the_older_form_sets_colour_opacity_and_window_places) {
  auto* window = new probe_container("w", 31);
  ui().add_container(window);
  read("<oglui> <zui_zoom> 2 </zui_zoom> <text_color> 0.5 0.25 0 </text_color> "
       "<widget_opacity> 0.3 </widget_opacity> <widget_pos> 31 70 90 </widget_pos> "
       "<widget_visibility> 31 0 </widget_visibility> <widget_pos> 999 1 1 </widget_pos> </oglui>");
  EXPECT_FLOAT_EQ(ui().get_zoom(), 2.0f);
  EXPECT_EQ(ui().get_default_item_color(), color4(0.5, 0.25, 0.0, 1.0));
  EXPECT_FLOAT_EQ(ui().get_widget_opacity(), 0.3f);
  EXPECT_EQ(window->get_position(), vector2i(70, 90));
  EXPECT_FALSE(window->is_visible());
}

class workspaces : public toolkit_settings {};

TEST_F(workspaces, a_stored_layout_brings_back_every_window_with_an_id) {
  auto* fixed = new probe_container("fixed", 41);
  fixed->set_size(300, 200);
  auto* automatic = new probe_container("auto", 42);
  auto* anonymous = new probe_container("anon", invalid_id);
  ui().add_container(fixed);
  ui().add_container(automatic);
  ui().add_container(anonymous);
  fixed->set_position(10, 20);
  automatic->set_position(30, 40);
  ASSERT_TRUE(ui().write_workspace(1));
  EXPECT_EQ(ui().get_workspace(1).find("<widget_size> 42"), std::string::npos)
      << "a window that sizes itself keeps no size";
  EXPECT_EQ(ui().get_workspace(1).find("<widget_pos> " + std::to_string(invalid_id)), std::string::npos);

  fixed->set_position(500, 500);
  fixed->set_size(90, 80);
  fixed->minimize();
  automatic->set_visible(false);
  anonymous->set_position(7, 7);
  ASSERT_TRUE(ui().read_workspace(1));

  EXPECT_EQ(fixed->get_position(), vector2i(10, 20));
  EXPECT_EQ(fixed->get_size(), vector2i(300, 200));
  EXPECT_FALSE(fixed->is_minimized());
  EXPECT_TRUE(automatic->is_visible());
  EXPECT_EQ(automatic->get_position(), vector2i(30, 40));
  EXPECT_EQ(anonymous->get_position(), vector2i(7, 7)) << "windows a layout does not name keep their state";
}

// A layout made for a larger screen outlives a session on a smaller one: a
// window the interface only moved or shrank to keep it on the smaller screen
// is stored as the larger one holds it, one the user moved since where the
// user put it.
TEST_F(workspaces, a_window_kept_on_a_smaller_screen_is_stored_as_the_larger_one_holds_it) {
  ui().set_layout_surface_size(1920, 1080);
  ui().set_surface_size(1280, 720);
  const auto add = [](const std::string& name, int id, vector2i position, vector2i size) {
    auto* window = new probe_container(name, id);
    ui().add_container(window);
    window->set_size(size.x(), size.y());
    window->set_position(position.x(), position.y());
    return window;
  };
  probe_container* kept = add("kept", 61, {1200, 600}, {600, 400});
  probe_container* moved = add("moved", 62, {1400, 100}, {300, 200});
  probe_container* low = add("low", 63, {100, 1000}, {200, 200});
  probe_container* inside = add("inside", 64, {20, 30}, {100, 100});
  ui().keep_shown_containers_on_surface();
  EXPECT_EQ(kept->get_position(), vector2i(680, 320));
  EXPECT_EQ(moved->get_position(), vector2i(980, 100));
  EXPECT_EQ(low->get_position(), vector2i(100, 520));
  moved->set_position(900, 50);  // the user's drag
  // A smaller screen still: shrunk and moved again, asked for as before.
  ui().set_surface_size(500, 300);
  ui().keep_shown_containers_on_surface();
  EXPECT_EQ(kept->get_size(), vector2i(500, 300));
  EXPECT_EQ(moved->get_position(), vector2i(200, 50));
  const std::vector<std::string> stored = {
      "<widget_pos> 61 1200 600 </widget_pos>", "<widget_size> 61 600 400 </widget_size>",
      "<widget_pos> 62 900 50 </widget_pos>",   "<widget_size> 62 300 200 </widget_size>",
      // Past the larger screen's lower edge too: as that screen holds it.
      "<widget_pos> 63 100 880 </widget_pos>",  "<widget_pos> 64 20 30 </widget_pos>"};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "stored" : "read back and stored again");
    ASSERT_TRUE(ui().write_workspace(0));
    const std::string& layout = ui().get_workspace(0);
    for (const std::string& field : stored)
      EXPECT_NE(layout.find(field), std::string::npos) << field << " in " << layout;
    // Applied, the layout places the shown windows where it says; the next
    // frame step keeps them on the screen again.
    ASSERT_TRUE(ui().read_workspace(0));
    EXPECT_EQ(kept->get_position(), vector2i(1200, 600));
    ui().keep_shown_containers_on_surface();
    EXPECT_EQ(kept->get_position(), vector2i(0, 0));
    EXPECT_EQ(kept->get_size(), vector2i(500, 300));
    EXPECT_EQ(inside->get_position(), vector2i(20, 30));
  }
  // Moved by the user, it is stored where the user put it.
  kept->set_position(10, 0);
  ASSERT_TRUE(ui().write_workspace(0));
  EXPECT_NE(ui().get_workspace(0).find("<widget_pos> 61 10 0 </widget_pos>"), std::string::npos);
  EXPECT_NE(ui().get_workspace(0).find("<widget_size> 61 500 300 </widget_size>"), std::string::npos);
  // Made for the screen itself, the layout stores the windows as it holds them.
  ui().set_layout_surface_size(0, 0);
  ASSERT_TRUE(ui().write_workspace(0));
  EXPECT_NE(ui().get_workspace(0).find("<widget_pos> 63 100 100 </widget_pos>"), std::string::npos)
      << ui().get_workspace(0);
}

// One window's entry as a workspace is written.
std::string entry(int id, vector2i position, vector2i size, bool shown, bool minimised) {
  const std::string i = std::to_string(id);
  return "<widget_pos> " + i + " " + std::to_string(position.x()) + " " + std::to_string(position.y()) +
         " </widget_pos> <widget_size> " + i + " " + std::to_string(size.x()) + " " + std::to_string(size.y()) +
         " </widget_size> <widget_visibility> " + i + (shown ? " 1" : " 0") + " </widget_visibility>  <widget_mini> " +
         i + (minimised ? " 1" : " 0") + "  </widget_mini> ";
}

// The settings file with the entries of workspaces 0 and 1, the other slots empty.
std::string settings_with_layout(const std::string& entries, const std::string& second = "") {
  std::ostringstream text;
  text << "<oglui_save_v2>\n<zui_zoom> 1 </zui_zoom> <zui_pan> 0 0 </zui_pan> <system_zoom> 1 </system_zoom> "
          "<snap_dist> 10 </snap_dist> <widget_opacity_v2> 0.75 </widget_opacity_v2> "
          "<global_brightness_v2> 1 </global_brightness_v2> <color_brightness_v2> 1 </color_brightness_v2> "
          "\n<file_dialog_bookmarks>\n</file_dialog_bookmarks>\n ";
  text << "\n<oglui_wp>\n<oglui_workspace> " << entries << "</oglui_workspace> \n</oglui_wp>\n";
  text << "\n<oglui_wp>\n" << (second.empty() ? "" : "<oglui_workspace> " + second + "</oglui_workspace> ")
       << "\n</oglui_wp>\n";
  for (int slot = 2; slot < 5; ++slot) text << "\n<oglui_wp>\n\n</oglui_wp>\n";
  text << "</oglui_save_v2>\n";
  return text.str();
}

probe_container* add_window(int id, vector2i position, vector2i size) {
  auto* window = new probe_container("w" + std::to_string(id), id);
  ui().add_container(window);
  window->set_size(size.x(), size.y());
  window->set_position(position.x(), position.y());
  return window;
}

// A session that does not make a window (one made only when opened) saves
// its entries as they were read, after those of the windows it made; a
// window it made is saved as it stands, and the next save gives the same.
TEST_F(workspaces, a_save_keeps_as_read_the_entries_of_windows_this_session_did_not_make) {
  const std::string made = entry(71, {10, 20}, {300, 200}, true, false);
  const std::string search = entry(72, {640, 400}, {420, 260}, false, true);
  // Another program's element for that window, spaced its own way.
  const std::string foreign = "<widget_layer>\t72 3 </widget_layer>   ";
  const std::string graph = entry(73, {1500, 90}, {700, 500}, true, false);
  const std::string file = settings_with_layout(made + search + foreign + graph);
  probe_container* window = add_window(71, {0, 0}, {100, 100});
  read(file);
  ASSERT_EQ(window->get_position(), vector2i(10, 20));
  ASSERT_TRUE(ui().write_workspace(0));
  EXPECT_EQ(written(), file) << "nothing changed: the file comes back byte for byte";

  window->set_position(33, 44);
  window->set_visible(false);
  ASSERT_TRUE(ui().write_workspace(0));
  const std::string first = ui().get_workspace(0);
  EXPECT_EQ(first, "<oglui_workspace> " + entry(71, {33, 44}, {300, 200}, false, false) + search + foreign + graph +
                       "</oglui_workspace> ");
  ASSERT_TRUE(ui().write_workspace(0));
  EXPECT_EQ(ui().get_workspace(0), first) << "a second save equals the first";
  // Each slot keeps its own: one saved for the first time has nothing to keep.
  ASSERT_TRUE(ui().write_workspace(3));
  EXPECT_EQ(ui().get_workspace(3), "<oglui_workspace> " + entry(71, {33, 44}, {300, 200}, false, false) +
                                       "</oglui_workspace> ");
}

// A window made after the layout was applied takes its place, size and
// minimised state at the next frame step, over the place its maker gave it;
// whether it shows is its maker's. The entry serves once; a save before the
// step stores the window where it takes its place.
TEST_F(workspaces, a_window_made_after_the_layout_takes_its_saved_place_at_the_next_frame_step) {
  read(settings_with_layout(entry(81, {640, 400}, {420, 260}, false, true) +
                            entry(82, {50, 60}, {200, 150}, true, false)));
  probe_container* search = add_window(81, {960, 540}, {300, 200});
  probe_container* other = add_window(83, {5, 6}, {70, 80});
  EXPECT_EQ(search->get_position(), vector2i(960, 540)) << "not before the frame step";
  ui().place_windows_made_since_layout();
  EXPECT_EQ(search->get_position(), vector2i(640, 400));
  EXPECT_TRUE(search->is_minimized());
  EXPECT_TRUE(search->is_visible()) << "shown as its maker opened it";
  search->restore();
  EXPECT_EQ(search->get_size(), vector2i(420, 260));
  EXPECT_EQ(other->get_position(), vector2i(5, 6)) << "a window the layout does not name";

  search->set_position(100, 100);
  ui().place_windows_made_since_layout();
  EXPECT_EQ(search->get_position(), vector2i(100, 100)) << "placed once";
  // Made again later in the session, it stays where its maker puts it.
  ui().remove_container(search, true);
  search = add_window(81, {960, 540}, {300, 200});
  ui().place_windows_made_since_layout();
  EXPECT_EQ(search->get_position(), vector2i(960, 540));

  // Made and saved before the frame step came.
  probe_container* preview = add_window(82, {900, 900}, {10, 10});
  ASSERT_TRUE(ui().write_workspace(0));
  EXPECT_EQ(preview->get_position(), vector2i(50, 60));
  EXPECT_NE(ui().get_workspace(0).find(entry(82, {50, 60}, {200, 150}, true, false)), std::string::npos)
      << ui().get_workspace(0);
}

// A window's entry damaged so that it lacks its exact closing tag, that of
// a window the session never makes, is kept as its own text alone: the next
// entry stays the next window's. That window's moves are stored and read
// back, every time; the damaged text is written back once, byte for byte,
// and places its window when the window is made.
TEST_F(workspaces, a_damaged_entry_of_a_window_not_made_costs_only_its_own_entry) {
  oxel::test::log_capture log;
  const std::string damaged = "<widget_pos> 120 10 20 </widget_po> ";
  probe_container* timeline = add_window(130, {0, 0}, {300, 200});
  read(settings_with_layout(damaged + "<widget_pos> 130 1 1 </widget_pos> "));
  ASSERT_EQ(timeline->get_position(), vector2i(1, 1));
  EXPECT_EQ(log.count(WARNING, "<widget_pos> of window 120"), 1) << "the damaged entry is named";
  for (const vector2i moved : {vector2i(600, 400), vector2i(70, 80)}) {
    SCOPED_TRACE(moved.x());
    timeline->set_position(moved.x(), moved.y());
    ASSERT_TRUE(ui().write_workspace(0));
    const std::string saved = "<oglui_workspace> " +
                              entry(130, moved, {300, 200}, timeline->is_visible(), false) + damaged +
                              "</oglui_workspace> ";
    EXPECT_EQ(ui().get_workspace(0), saved);
    timeline->set_position(5, 5);
    ASSERT_TRUE(ui().read_workspace(0));
    EXPECT_EQ(timeline->get_position(), moved);
    ASSERT_TRUE(ui().write_workspace(0));
    EXPECT_EQ(ui().get_workspace(0), saved) << "saved again, the same text";
  }
  probe_container* made_later = add_window(120, {900, 900}, {100, 100});
  ui().place_windows_made_since_layout();
  EXPECT_EQ(made_later->get_position(), vector2i(10, 20));
}

// Applied, a damaged entry reads its values from its own text alone: the
// entry after it, of another window, applies in full. An entry that names
// no window is kept, once.
TEST_F(workspaces, a_damaged_entry_applies_without_taking_in_the_next_one) {
  oxel::test::log_capture log;
  const std::string no_window = "<widget_mini> 13x 1 </widget_mini> ";
  probe_container* first = add_window(120, {5, 6}, {100, 100});
  probe_container* second = add_window(130, {7, 8}, {100, 100});
  read(settings_with_layout("<widget_pos> 120 10 <widget_size> 130 300 200 </widget_size> " + no_window +
                            "<widget_pos> 130 40 50 </widget_pos> "));
  EXPECT_EQ(first->get_position(), vector2i(5, 6)) << "an entry whose values do not read";
  EXPECT_EQ(second->get_size(), vector2i(300, 200));
  EXPECT_EQ(second->get_position(), vector2i(40, 50));
  EXPECT_FALSE(second->is_minimized());
  EXPECT_EQ(log.count(WARNING, "<widget_mini> names no window"), 1);
  for (int save = 0; save < 2; ++save) {
    ASSERT_TRUE(ui().write_workspace(0));
    const std::string& saved = ui().get_workspace(0);
    EXPECT_EQ(saved.find(no_window), saved.rfind(no_window)) << saved;
    EXPECT_NE(saved.find(no_window), std::string::npos) << saved;
  }
}

// Another program's entry damaged so that it lacks its closing tag costs
// only itself: the next entry, of another program or of the toolkit, stays
// its own, applies, and each is written back once as it was read. Another
// program's entries are kept also for a window the session made.
TEST_F(workspaces, a_damaged_foreign_entry_costs_only_itself) {
  const std::string damaged_foreign = "<widget_layer> 72 3 ";
  const std::string foreign = "<widget_dock>\t72 left </widget_dock> ";
  const std::string made_foreign = "<widget_layer> 71 2 </widget_layer> ";
  const std::string damaged_known = "<widget_mini> 72 1 ";
  const std::string foreign_after_known = "<widget_tint> 72 9 </widget_tint> ";
  probe_container* window = add_window(71, {0, 0}, {100, 100});
  read(settings_with_layout(damaged_foreign + foreign + made_foreign + damaged_known + foreign_after_known +
                            "<widget_pos> 71 30 40 </widget_pos> "));
  EXPECT_EQ(window->get_position(), vector2i(30, 40));
  for (int save = 0; save < 2; ++save) {
    SCOPED_TRACE(save);
    ASSERT_TRUE(ui().write_workspace(0));
    const std::string& saved = ui().get_workspace(0);
    for (const std::string& kept : {damaged_foreign, foreign, made_foreign, damaged_known, foreign_after_known}) {
      const std::size_t at = saved.find(kept);
      EXPECT_NE(at, std::string::npos) << kept << " is kept, in\n" << saved;
      EXPECT_EQ(saved.find(kept, at + 1), std::string::npos) << kept << " is kept once, in\n" << saved;
    }
    const std::vector<workspace_element> read_back = read_workspace_elements(saved);
    std::vector<std::string> texts;
    for (const workspace_element& e : read_back)
      if (e.id == 72) texts.push_back(e.text);
    EXPECT_EQ(texts, (std::vector<std::string>{damaged_foreign, foreign, damaged_known, foreign_after_known}))
        << "each entry of window 72 reads back as its own";
  }
  probe_container* made_later = add_window(72, {900, 900}, {100, 100});
  ui().place_windows_made_since_layout();
  EXPECT_TRUE(made_later->is_minimized()) << "the damaged entry applies as far as it goes";
}

// A damaged entry is named once, by one line that names its window, whatever
// its damage; a window made later takes it without a word.
TEST_F(workspaces, each_damaged_entry_is_reported_once) {
  const struct {
    const char* entry;
    const char* named;
  } cases[] = {
      {"<widget_pos> 120 10 20 </widget_po> ", "<widget_pos> of window 120 ends without"},
      {"<widget_pos> 120 10 20 ", "<widget_pos> of window 120 ends without"},
      {"<widget_pos> 120 x 20 </widget_pos> ", "<widget_pos> of window 120 do not read"},
      {"<widget_pos> 120 x ", "<widget_pos> of window 120 ends without"},
      {"<widget_pos> 120 10 20 30 </widget_pos> ", "<widget_pos> of window 120 holds more"},
      {"<widget_layer> 120 3 ", "<widget_layer> of window 120 ends without"},
      {"<widget_layer> 120 3 </widget_laye> ", "<widget_layer> of window 120 ends without"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    oxel::test::log_capture log;
    read(settings_with_layout(std::string(c.entry) + "<widget_pos> 130 1 1 </widget_pos> "));
    EXPECT_EQ(log.count(WARNING, c.named), 1);
    EXPECT_EQ(log.count(WARNING) + log.count(ERROR), 1) << "no other line";
    add_window(120, {900, 900}, {100, 100});
    ui().place_windows_made_since_layout();
    EXPECT_EQ(log.count(WARNING) + log.count(ERROR), 1) << "nothing more when its window is made";
    ui().remove_container(ui().get_container(120, 0), true);
  }
}

// A save stores the entries of the windows it made before those it kept: a
// later entry of the same kind for a window (stale text that a damaged entry
// took in and an earlier save wrote back after the window's own) never
// overrides the window's own, whether the window is made at the read or
// after it. A save of the made window leaves the stale text out.
TEST_F(workspaces, the_first_entry_of_a_kind_for_a_window_holds_over_a_later_one) {
  oxel::test::log_capture log;
  const std::string damaged = "<widget_pos> 120 10 20 </widget_po> ";
  const std::string stale = "<widget_pos> 130 1 1 </widget_pos> <widget_visibility> 130 0 </widget_visibility> ";
  const std::string later_own = "<widget_pos> 140 50 60 </widget_pos> ";
  const std::string later_stale = "<widget_pos> 140 2 2 </widget_pos> ";
  probe_container* timeline = add_window(130, {0, 0}, {300, 200});
  timeline->set_visible(false);
  read(settings_with_layout(entry(130, {600, 400}, {300, 200}, true, false) + later_own + damaged + stale +
                            later_stale));
  EXPECT_EQ(timeline->get_position(), vector2i(600, 400));
  EXPECT_TRUE(timeline->is_visible());
  EXPECT_EQ(log.count(WARNING, "<widget_pos> entry of window 130"), 1) << "the stale entry is named";
  ASSERT_TRUE(ui().write_workspace(0));
  EXPECT_EQ(ui().get_workspace(0), "<oglui_workspace> " + entry(130, {600, 400}, {300, 200}, true, false) +
                                       later_own + damaged + later_stale + "</oglui_workspace> ");
  probe_container* made_later = add_window(140, {900, 900}, {100, 100});
  ui().place_windows_made_since_layout();
  EXPECT_EQ(made_later->get_position(), vector2i(50, 60));
}

// The layout applied last places the windows made after it: another
// workspace applied before the window is made replaces the first one's
// entries, and one that does not name the window leaves it to its maker.
TEST_F(workspaces, the_layout_applied_last_places_the_windows_made_after_it) {
  read(settings_with_layout(entry(91, {640, 400}, {420, 260}, false, false) + entry(92, {7, 8}, {90, 90}, true, false),
                            entry(91, {12, 34}, {500, 300}, true, false)));
  ASSERT_TRUE(ui().read_workspace(1));
  probe_container* search = add_window(91, {960, 540}, {300, 200});
  ui().place_windows_made_since_layout();
  EXPECT_EQ(search->get_position(), vector2i(12, 34));
  EXPECT_EQ(search->get_size(), vector2i(500, 300));
  // Workspace 2 holds its built-in layout, which names neither window.
  ASSERT_TRUE(ui().read_workspace(2));
  probe_container* preview = add_window(92, {900, 90}, {100, 100});
  ui().place_windows_made_since_layout();
  EXPECT_EQ(preview->get_position(), vector2i(900, 90));
}

TEST_F(workspaces, an_empty_slot_applies_the_built_in_layout) {
  auto* window = new probe_container("w", 51);
  ui().add_container(window);
  window->set_position(11, 12);
  EXPECT_TRUE(ui().read_workspace(0));
  EXPECT_EQ(window->get_position(), vector2i(11, 12));
}

TEST_F(workspaces, slots_outside_the_five_are_refused) {
  EXPECT_FALSE(ui().write_workspace(5));
  EXPECT_FALSE(ui().write_workspace(-1));
  EXPECT_FALSE(ui().read_workspace(5));
}

TEST_F(workspaces, reset_then_loading_slot_two_shows_exactly_its_four_windows_at_their_places) {
  const int ids[] = {10100221, 10113001, 20000037, 20030121, 20000040, 20001800, 70753101, 10147000, 120215500,
                     10114000, 120210000, 120200000, 10100275, 13,       10003078, 15,       10003002, 10141002,
                     10003400, 120215001, 120237000, 70001,    8,        20000050, 20003000};
  std::map<int, probe_container*> windows;
  for (int id : ids) {
    auto* window = new probe_container("w" + std::to_string(id), id);
    ui().add_container(window);
    window->set_position(-5, -5);
    window->set_visible(true);
    windows[id] = window;
  }
  ui().reset_workspaces();
  ASSERT_TRUE(ui().read_workspace(2));
  const std::map<int, vector2i> shown = {
      {10100275, {18, 85}}, {15, {1319, 23}}, {70001, {267, 767}}, {8, {18, 767}}};
  for (const auto& [id, window] : windows) {
    SCOPED_TRACE(id);
    const auto expected = shown.find(id);
    EXPECT_EQ(window->is_visible(), expected != shown.end());
    EXPECT_FALSE(window->is_minimized());
    if (expected != shown.end()) { EXPECT_EQ(window->get_position(), expected->second); }
  }
  EXPECT_EQ(windows[20003000]->get_position(), vector2i(535, 184)) << "hidden windows are placed too";
  EXPECT_EQ(ui().get_workspace(0), "<oglui_workspace> </oglui_workspace>");
  for (int slot : {-1, 5, 100}) EXPECT_EQ(ui().get_workspace(slot), "") << slot;
}

TEST_F(workspaces, reset_fills_every_slot_with_its_built_in_layout) {
  ASSERT_TRUE(ui().write_workspace(3));
  ui().reset_workspaces();
  for (int slot = 0; slot < 5; ++slot)
    EXPECT_EQ(ui().get_workspace(slot).rfind("<oglui_workspace>", 0), 0u) << slot;
  EXPECT_TRUE(ui().read_workspace(3));
}

}  // namespace
}  // namespace oxel::oglui
