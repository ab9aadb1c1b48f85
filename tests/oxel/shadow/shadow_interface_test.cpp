#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "oxel/shadow/shadow_interface.h"
#include "oxel/system/win32/file_facts.h"
#include "tests/oxel/shadow/shadow_test_support.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace oxel::shadow;

class shadow_file : public test::shadow_fixture {};

using oxel::test::read_file;

}  // namespace

TEST_F(shadow_file, setting_the_folder_creates_it_with_its_parents) {
  oxel::test::temp_folder root;
  shadow_interface recorder;
  recorder.set_folder(root.file("config/Shadow"));
  EXPECT_EQ(recorder.get_folder(), root.file("config/Shadow"));
  EXPECT_TRUE(oxel::win32::is_directory(root.file("config/Shadow")));
}

TEST_F(shadow_file, an_empty_name_writes_save_shadow_into_the_folder) {
  oxel::test::temp_folder root;
  shadow_interface recorder;
  recorder.set_folder(root.path());
  recorder.get_engine().set_tracker_id_offset(12);
  ASSERT_TRUE(recorder.write_shadow_file(""));
  const std::string text = read_file(root.file("save.shadow"));
  EXPECT_EQ(text.rfind("<shadow_interface>\n<sm>\n<shadow_manager>\n", 0), 0u) << text;
  EXPECT_NE(text.find("</shadow_manager>\n</sm>\n<se>\n<shadow_engine>\n"), std::string::npos) << text;
  EXPECT_NE(text.find("<pio>\n12\n</pio>\n\n</shadow_engine>\n</se>\n</shadow_interface>\n"), std::string::npos)
      << text;
  for (const auto& entry : std::filesystem::directory_iterator(root.path()))
    EXPECT_EQ(entry.path().filename().string(), "save.shadow") << "no temporary file is left";
}

TEST_F(shadow_file, reading_restores_the_catalogue_and_the_engine_and_keeps_the_selection) {
  oxel::test::temp_folder root;
  {
    shadow_interface recorder;
    recorder.set_folder(root.path());
    shadow& s = manager().add_new_shadow();
    s.sessions.push_back(test::make_session("a/a.sdw", "a", 0, 4));
    s.sessions.push_back(test::make_session("b/b.sdw", "b", 0, 5));
    s.sssi = 1;
    recorder.get_engine().set_play_types(2);
    ASSERT_TRUE(recorder.write_shadow_file(""));
  }
  oxel::singleton<shadow_manager>::destroy_instance();
  // The operator has "Shadow 2" open on its first session; the file says the second.
  shadow_manager& m = manager();
  shadow& open = m.add_new_shadow();
  open.sessions.push_back(test::make_session("a/a.sdw", "a", 0, 4));
  open.sessions.push_back(test::make_session("b/b.sdw", "b", 0, 5));
  open.sssi = 0;
  shadow_interface recorder;
  recorder.set_folder(root.path());
  ASSERT_TRUE(recorder.read_shadow_file(""));
  EXPECT_EQ(recorder.get_engine().get_play_types(), 2);
  ASSERT_EQ(m.get_session_count(shadow_manager::custom_key), 2);
  EXPECT_EQ(m.get_current_shadow_index(), 1);
  EXPECT_EQ(m.get_current_key(), shadow_manager::custom_key);
  ASSERT_NE(m.get_current_session(), nullptr);
  EXPECT_EQ(m.get_current_session()->id, 4);
}

TEST_F(shadow_file, unopenable_files_are_reported_on_the_console_and_change_nothing) {
  oxel::test::temp_folder root;
  shadow_interface recorder;
  recorder.set_folder(root.path());
  recorder.get_engine().set_play_types(4);
  const std::string missing = root.file("no/such/folder/file.shadow");
  ::testing::internal::CaptureStdout();
  const bool read = recorder.read_shadow_file(missing);
  const bool written = recorder.write_shadow_file(missing);
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(read);
  EXPECT_FALSE(written);
  EXPECT_EQ(console, "error: \nunable to find file : " + missing + "\nerror: \nunable to find file : " + missing + "\n");
  EXPECT_EQ(recorder.get_engine().get_play_types(), 4);
  EXPECT_FALSE(std::filesystem::exists(root.file("no")));
}

TEST_F(shadow_file, reading_rebuilds_the_default_list_from_the_recordings_folder) {
  oxel::test::temp_folder root;
  std::filesystem::create_directories(root.file("recordings/Intro/take_1"));
  std::filesystem::create_directories(root.file("recordings/Intro/take_2"));
  std::ofstream(root.file("recordings/Intro/take_1/take_1.sdw")) << "";
  std::ofstream(root.file("recordings/Intro/take_2/take_2.SDW")) << "";
  std::ofstream(root.file("recordings/Intro/take_2/notes.txt")) << "";
  std::ofstream(root.file("recordings/loose.sdw")) << "";
  manager().set_label(shadow_manager::recordings_key, root.file("recordings"));
  manager().add_shadow(shadow_manager::recordings_key, shadow("stale", -1), false, false);

  shadow_interface recorder;
  recorder.set_folder(root.path());
  ASSERT_TRUE(recorder.write_shadow_file(""));
  ASSERT_TRUE(recorder.read_shadow_file(""));

  const auto& defaults = manager().get_sessions(shadow_manager::recordings_key);
  ASSERT_EQ(defaults.size(), 1u);
  EXPECT_EQ(defaults[0].lbl, "Intro");
  ASSERT_EQ(defaults[0].sessions.size(), 2u);
  EXPECT_EQ(defaults[0].sessions[0].fn, "take_1/take_1.sdw");
  EXPECT_EQ(defaults[0].sessions[0].lbl, "take_1");
  EXPECT_EQ(defaults[0].sessions[1].fn, "take_2/take_2.SDW");
  EXPECT_EQ(manager().get_session_folder(defaults[0].sessions[0].id), root.file("recordings/Intro/"));
}

TEST_F(shadow_file, an_attached_player_replays_what_play_at_hands_it_until_the_interface_goes) {
  oxel::test::temp_folder root;
  manager().set_label(shadow_manager::custom_key, root.path());
  shadow s("First", 40);
  s.dn = "first/";
  s.sessions.push_back(test::make_session("take/take.sdw", "take", shadow_manager::custom_key, 7));
  manager().add_shadow(shadow_manager::custom_key, s, false, false);
  std::filesystem::create_directories(root.file("first/take"));
  std::ofstream(root.file("first/take/take.sdw")) << "<tsim>\n";
  {
    shadow_interface recorder;
    recorder.attach_player();
    ASSERT_TRUE(manager().play_at(7, 0));
    EXPECT_TRUE(recorder.get_engine().is_playing());
    recorder.get_engine().stop_playback();
  }
  EXPECT_FALSE(manager().play_at(7, 0)) << "the player went with its interface";
}
