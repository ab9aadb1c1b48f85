#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/shadow/shadow_interface.h"
#include "oxel/singleton.h"
#include "oxel/threading/main_thread_dispatcher.h"
#include "oxel/threading/thread_id.h"
#include "tests/oxel/shadow/shadow_test_support.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_folder.h"

namespace oxel::shadow {
namespace {

namespace fs = std::filesystem;
constexpr int base = 120500000;

using oxel::test::read_file;

// The panel built into a fresh toolkit over a temporary recordings folder;
// the project saves and loads that recording asks for are noted.
class shadow_panel : public test::shadow_fixture {
 protected:
  void SetUp() override {
    test::shadow_fixture::SetUp();
    threading::main_thread_dispatcher::get_instance().set_owner(threading::get_current_thread_id());
    singleton<oglui::oglui_interface>::destroy_instance();
    ui().set_surface_size(1280, 720);
    ui().set_event_callback([this](oglui::event& e) { return recorder.on_oglui_event(e); });
    recorder.set_folder(root.path());
    manager().set_label(shadow_manager::custom_key, root.path());
    saves = recorder.get_save_request_callbacks().add_callback([this](const std::string& p) { saved.push_back(p); });
    loads = recorder.get_load_request_callbacks().add_callback([this](const std::string& p) { loaded.push_back(p); });
    recorder.build_panel(base);
  }
  void TearDown() override {
    recorder.get_engine().stop_recording();
    recorder.get_engine().stop_playback();
    recorder.get_engine().wait_for_playback();
    ui().set_event_callback(nullptr);
    singleton<oglui::oglui_interface>::destroy_instance();
    test::shadow_fixture::TearDown();
  }
  static oglui::oglui_interface& ui() { return *singleton<oglui::oglui_interface>::get_instance(); }

  bool send(int offset, int event_type = oglui::event_type::button_pressed, int i = 0, bool b = false) {
    oglui::event e;
    e.id = base + offset;
    e.event_type = event_type;
    e.i_value = i;
    e.b_value = b;
    return recorder.on_oglui_event(e);
  }
  int session_rows() {
    auto* rows = dynamic_cast<oglui::list*>(ui().get_item(base + shadow_interface::sessions_list, oglui::type_list));
    return rows == nullptr ? -1 : rows->get_row_count();
  }
  // Gives the current shadow sessions whose recordings exist.
  void add_recorded_sessions(int count) {
    for (int n = 0; n < count; ++n) {
      ASSERT_TRUE(send(shadow_interface::add_session_button));
      const std::string path = manager().get_current_session_path();
      std::ofstream(path) << "<tsim>\n";
    }
  }

  oxel::test::temp_folder root;
  shadow_interface recorder;
  std::vector<std::string> saved;
  std::vector<std::string> loaded;
  std::unique_ptr<callback_handle> saves;
  std::unique_ptr<callback_handle> loads;
};

TEST_F(shadow_panel, the_panel_fills_the_shadow_window_and_add_makes_a_session_saved_in_the_catalogue) {
  ASSERT_NE(ui().get_container(base, oglui::type_any), nullptr);
  EXPECT_EQ(session_rows(), 0);
  ASSERT_TRUE(send(shadow_interface::add_session_button));
  ASSERT_NE(manager().get_current_session(), nullptr);
  EXPECT_EQ(manager().get_current_session()->lbl, "Session 1");
  EXPECT_EQ(session_rows(), 1);
  const std::string catalogue = read_file(root.file("save.shadow"));
  EXPECT_NE(catalogue.find("<lbl>\nSession 1\n</lbl>"), std::string::npos) << catalogue;
}

TEST_F(shadow_panel, network_events_never_change_the_catalogue) {
  oglui::event e;
  e.id = base + shadow_interface::add_session_button;
  e.network_event = true;
  EXPECT_FALSE(recorder.on_oglui_event(e));
  EXPECT_EQ(manager().get_current_session(), nullptr);
  EXPECT_FALSE(fs::exists(root.file("save.shadow")));
  EXPECT_FALSE(send(9999 + 1)) << "an id outside the panel";
}

TEST_F(shadow_panel, record_saves_the_project_beside_the_recording_and_stops_on_release) {
  ASSERT_TRUE(send(shadow_interface::add_session_button));
  const std::string path = manager().get_current_session_path();
  ASSERT_TRUE(send(shadow_interface::record_toggle, 0, 0, true));
  EXPECT_EQ(saved, std::vector<std::string>{path + ".vrx"});
  EXPECT_TRUE(recorder.get_engine().is_recording());
  ASSERT_TRUE(send(shadow_interface::play_list, oglui::event_type::selection_changed, 0));
  EXPECT_FALSE(recorder.get_engine().is_playing()) << "play does nothing while recording";
  EXPECT_FALSE(recorder.has_escape_listener());
  ASSERT_TRUE(send(shadow_interface::record_toggle, 0, 0, false));
  EXPECT_FALSE(recorder.get_engine().is_recording());
  EXPECT_EQ(read_file(path).rfind("<index_pos>", 0), 0u);
}

TEST_F(shadow_panel, playing_loads_the_project_moves_the_selection_on_and_escape_stops_it) {
  add_recorded_sessions(2);
  const std::string first = manager().get_session_path(manager().get_current_shadow()->sessions[0].id);
  EXPECT_FALSE(recorder.has_escape_listener());
  ASSERT_TRUE(send(shadow_interface::play_list, oglui::event_type::selection_changed, 0));
  EXPECT_EQ(loaded, std::vector<std::string>{first + ".vrx"});
  EXPECT_TRUE(recorder.get_engine().is_playing());
  EXPECT_EQ(manager().get_current_session_index(), 1) << "the next row is selected";
  ASSERT_TRUE(send(shadow_interface::record_toggle, 0, 0, true));
  EXPECT_FALSE(recorder.get_engine().is_recording()) << "record does nothing while playing";
  EXPECT_TRUE(saved.empty());

  ASSERT_TRUE(recorder.has_escape_listener());
  ui().on_key(27, 1);
  EXPECT_FALSE(recorder.get_engine().is_playing());
  recorder.get_engine().wait_for_playback();

  ASSERT_TRUE(send(shadow_interface::play_list, oglui::event_type::selection_changed, 1));
  EXPECT_EQ(manager().get_current_session_index(), 1) << "the last row stays selected";
}

TEST_F(shadow_panel, the_option_toggles_set_the_engines_types) {
  struct toggle_case {
    int item;
    bool on;
    std::int32_t play, record;
  };
  const toggle_case cases[] = {
      {shadow_interface::play_input_toggle, false, 0, 6},
      {shadow_interface::play_tracker_toggle, true, 8, 6},
      {shadow_interface::record_input_toggle, false, 8, 0},
      {shadow_interface::record_tracker_toggle, true, 8, 8},
  };
  for (const toggle_case& c : cases) {
    ASSERT_TRUE(send(c.item, 0, 0, c.on));
    EXPECT_EQ(recorder.get_engine().get_play_types(), c.play) << c.item;
    EXPECT_EQ(recorder.get_engine().get_record_types(), c.record) << c.item;
  }
}

TEST_F(shadow_panel, a_session_dropped_on_a_custom_shadow_is_copied_there) {
  add_recorded_sessions(1);
  ASSERT_TRUE(send(shadow_interface::add_shadow_button));
  ASSERT_EQ(manager().get_session_count(shadow_manager::custom_key), 2);
  fs::create_directories(root.file(manager().get_shadow(1, shadow_manager::custom_key)->get_folder()));
  oglui::event drop;
  drop.id = base + shadow_interface::custom_list;
  drop.event_type = oglui::event_type::drop;
  drop.caller_string_id = "0";
  drop.c_data = 1;
  drop.l_value = {0};
  ASSERT_TRUE(recorder.on_oglui_event(drop));
  const shadow& target = *manager().get_shadow(1, shadow_manager::custom_key);
  ASSERT_EQ(target.sessions.size(), 1u);
  EXPECT_EQ(manager().get_current_shadow_index(), 1);
  EXPECT_TRUE(fs::is_regular_file(manager().get_session_path(target.sessions[0].id)));
}

TEST_F(shadow_panel, a_catalogue_read_while_the_panel_is_up_shows_its_sessions) {
  add_recorded_sessions(2);
  ASSERT_TRUE(recorder.write_shadow_file(root.file("two.shadow")));
  manager().get_current_shadow()->sessions.clear();
  recorder.refresh_panel();
  ASSERT_EQ(session_rows(), 0);
  ASSERT_TRUE(recorder.read_shadow_file(root.file("two.shadow")));
  EXPECT_EQ(session_rows(), 2);
}

}  // namespace
}  // namespace oxel::shadow
