#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/shadow/shadow_manager.h"
#include "tests/oxel/shadow/shadow_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::shadow {
namespace {

namespace fs = std::filesystem;

// A custom root folder with one custom shadow "First" (folder "first/",
// selected) holding session 3, "take", whose recording folder has two files.
class shadow_operations : public test::shadow_fixture {
 protected:
  void SetUp() override {
    test::shadow_fixture::SetUp();
    manager().set_label(shadow_manager::custom_key, root.file("custom"));
    manager().get_sessions(shadow_manager::custom_key).clear();
    shadow s("First", 40);
    s.dn = "first/";
    s.sessions.push_back(test::make_session("take/take.sdw", "take", shadow_manager::custom_key, 3));
    manager().add_shadow(shadow_manager::custom_key, s, false, true);
    fs::create_directories(root.file("custom/first/take"));
    std::ofstream(root.file("custom/first/take/take.sdw")) << "<tsim>\n";
    std::ofstream(root.file("custom/first/take/take.sdw.vrx")) << "project";
  }
  shadow& first() { return *manager().get_shadow(0, shadow_manager::custom_key); }

  oxel::test::temp_folder root;
};

TEST_F(shadow_operations, new_sessions_take_the_first_free_session_number) {
  struct naming_case {
    std::vector<std::string> labels;
    std::string expected;
  };
  const naming_case cases[] = {
      {{}, "Session 1"},
      {{"Session 1", "Session 2"}, "Session 3"},
      {{"Take", "Session 2"}, "Session 1"},  // Session 1 renamed "Take"
      {{"Session 1", "Session 3"}, "Session 2"},
  };
  for (const naming_case& c : cases) {
    shadow s("Lib", 1);
    for (const std::string& label : c.labels) s.sessions.push_back(test::make_session("", label, 0, -1));
    EXPECT_EQ(s.new_session(shadow_manager::custom_key, true).lbl, c.expected);
    EXPECT_EQ(s.sssi, static_cast<int>(c.labels.size()));
  }
}

TEST_F(shadow_operations, a_new_session_gets_a_fresh_id_and_its_folder_below_the_shadows) {
  const shadow_session& added = first().new_session(shadow_manager::custom_key, true);
  EXPECT_EQ(added.id, 4);
  const std::string path = manager().get_session_path(added.id);
  EXPECT_EQ(path.rfind(root.file("custom/first/Session 1_"), 0), 0u) << path;
  EXPECT_TRUE(fs::is_directory(fs::path(path).parent_path())) << path;
  EXPECT_EQ(manager().get_current_session_path(), path);
}

TEST_F(shadow_operations, adding_a_shadow_numbers_only_those_without_an_id_and_makes_its_list_current) {
  shadow kept("Kept", 7);
  kept.sessions.push_back(test::make_session("a/a.sdw", "a", 0, 0));
  shadow& k = manager().add_shadow(shadow_manager::recordings_key, kept, true, false);
  EXPECT_EQ(k.s_id, 7);
  EXPECT_EQ(k.sessions[0].type, shadow_manager::recordings_key);
  EXPECT_EQ(k.sessions[0].id, 4) << "renumbered from the highest id in use";
  EXPECT_EQ(manager().get_current_key(), shadow_manager::recordings_key);
  EXPECT_EQ(manager().add_shadow(shadow_manager::custom_key, shadow("New", -1), false, true).s_id, 41);
  EXPECT_EQ(manager().get_current_shadow_index(), 1);
}

TEST_F(shadow_operations, an_exported_session_is_a_folder_with_its_files_and_the_descriptor) {
  for (const char* name : {"take", "take.SSD"}) {
    const std::string target = root.file(std::string("out/") + name);
    fs::create_directories(root.file("out"));
    ASSERT_TRUE(manager().export_session(target)) << name;
    const std::string folder = std::string(name) == "take" ? target + ".ssd" : target;
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_TRUE(fs::is_regular_file(folder + "/take.sdw"));
    EXPECT_TRUE(fs::is_regular_file(folder + "/take.sdw.vrx"));
    const std::string descriptor = folder + "/" + fs::path(folder).filename().string();
    std::ifstream in(descriptor);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().rfind("<shadow_session_export>\n<se_session>\n<shadow_session>\n", 0), 0u) << text.str();
    EXPECT_FALSE(fs::exists(root.file("out/take.SSD.ssd")));
    fs::remove_all(root.file("out"));
  }
}

TEST_F(shadow_operations, an_exported_shadow_imports_back_with_fresh_ids_and_its_recordings) {
  ASSERT_TRUE(manager().export_shadow(root.file("first")));
  ASSERT_TRUE(fs::is_regular_file(root.file("first.shd/take/take.sdw")));
  fs::remove_all(root.file("custom/first"));
  manager().get_sessions(shadow_manager::custom_key)[0].dn = "gone/";

  ASSERT_TRUE(manager().import_shadow(root.file("first.shd")));
  ASSERT_EQ(manager().get_session_count(shadow_manager::custom_key), 2);
  const shadow& imported = *manager().get_shadow(1, shadow_manager::custom_key);
  EXPECT_EQ(imported.lbl, "First");
  EXPECT_EQ(imported.s_id, 41);
  ASSERT_EQ(imported.sessions.size(), 1u);
  EXPECT_EQ(imported.sessions[0].id, 4);
  EXPECT_TRUE(fs::is_regular_file(manager().get_session_path(4)));
  EXPECT_FALSE(fs::exists(root.file("custom/first/first.shd"))) << "the descriptor is not copied";
  EXPECT_EQ(manager().get_current_shadow_index(), 1);
}

TEST_F(shadow_operations, an_exported_session_imports_into_the_current_custom_shadow) {
  ASSERT_TRUE(manager().export_session(root.file("take")));
  manager().add_shadow(shadow_manager::custom_key, shadow("Second", -1), false, true);
  fs::create_directories(root.file("custom/") + manager().get_current_shadow()->get_folder());
  ASSERT_TRUE(manager().import_session(root.file("take.ssd")));
  const shadow_session* imported = manager().get_current_session();
  ASSERT_NE(imported, nullptr);
  EXPECT_EQ(imported->id, 4);
  EXPECT_TRUE(fs::is_regular_file(manager().get_session_path(4))) << manager().get_session_path(4);
}

TEST_F(shadow_operations, a_session_copied_from_another_shadow_brings_its_folder) {
  shadow& second = manager().add_shadow(shadow_manager::custom_key, shadow("Second", -1), false, false);
  second.dn = "second/";
  fs::create_directories(root.file("custom/second"));
  second.copy_session_from(first().sessions[0], first());
  ASSERT_EQ(second.sessions.size(), 1u);
  EXPECT_EQ(second.sessions[0].id, 4);
  EXPECT_EQ(second.sssi, 0);
  EXPECT_TRUE(fs::is_regular_file(root.file("custom/second/take/take.sdw.vrx")));
  EXPECT_TRUE(fs::is_regular_file(root.file("custom/first/take/take.sdw")));
}

TEST_F(shadow_operations, removing_a_session_removes_its_folder_but_never_one_outside_the_root) {
  fs::create_directories(root.file("outside"));
  std::ofstream(root.file("outside/keep.sdw")) << "x";
  first().sessions.push_back(test::make_session("../../outside/keep.sdw", "evil", shadow_manager::custom_key, 9));
  first().remove_session(1);
  EXPECT_TRUE(fs::exists(root.file("outside/keep.sdw")));
  first().remove_session(0);
  EXPECT_FALSE(fs::exists(root.file("custom/first/take")));
  EXPECT_TRUE(first().sessions.empty());
  EXPECT_EQ(first().sssi, -1);
}

TEST_F(shadow_operations, forgetting_the_custom_shadows_keeps_their_recordings_and_the_installed_list) {
  shadow installed("Installed", 70);
  manager().add_shadow(shadow_manager::recordings_key, installed, false, true);
  manager().forget_custom_shadows();
  ASSERT_EQ(manager().get_session_count(shadow_manager::custom_key), 1);
  const shadow* fresh = manager().get_shadow(0, shadow_manager::custom_key);
  EXPECT_EQ(fresh->lbl, "Shadow 1");
  EXPECT_TRUE(fresh->sessions.empty());
  EXPECT_EQ(manager().get_current_shadow(), fresh) << "the fresh shadow is current, in the custom list";
  EXPECT_EQ(manager().get_session_label(3), "") << "the session is no longer known";
  EXPECT_TRUE(fs::is_regular_file(root.file("custom/first/take/take.sdw")));
  EXPECT_TRUE(fs::is_regular_file(root.file("custom/first/take/take.sdw.vrx")));
  ASSERT_EQ(manager().get_session_count(shadow_manager::recordings_key), 1);
  EXPECT_EQ(manager().get_shadow(0, shadow_manager::recordings_key)->lbl, "Installed");
  EXPECT_EQ(manager().get_label(shadow_manager::custom_key), root.file("custom"));
}

TEST_F(shadow_operations, names_that_leave_the_recordings_folder_are_refused_when_read) {
  oxel::test::log_capture log;
  const std::string text =
      "<shadow_manager>\n"
      "<s_item>\n<shadow>\n<lbl>\nbad\n</lbl>\n<dn>\n../../etc/\n</dn>\n</shadow>\n</s_item>\n"
      "<s_item>\n<shadow>\n<lbl>\ngood\n</lbl>\n<dn>\ngood/\n</dn>\n"
      "<ss_item>\n<shadow_session>\n<fn>\n/etc/passwd\n</fn>\n</shadow_session>\n</ss_item>\n"
      "<ss_item>\n<shadow_session>\n<fn>\nok/ok.sdw\n</fn>\n</shadow_session>\n</ss_item>\n"
      "</shadow>\n</s_item>\n"
      "</shadow_manager>\n";
  std::istringstream in(text);
  shadow_manager::read(in, manager());
  ASSERT_EQ(manager().get_session_count(shadow_manager::custom_key), 1);
  const shadow& good = *manager().get_shadow(0, shadow_manager::custom_key);
  EXPECT_EQ(good.lbl, "good");
  ASSERT_EQ(good.sessions.size(), 1u);
  EXPECT_EQ(good.sessions[0].fn, "ok/ok.sdw");
  EXPECT_EQ(log.count(WARNING, "outside"), 2);
}

TEST_F(shadow_operations, shadows_and_sessions_are_renamed_and_moved_within_their_lists) {
  manager().add_shadow(shadow_manager::custom_key, shadow("Second", -1), false, false);
  manager().move_shadow(0, 5);
  EXPECT_EQ(manager().get_shadow(1, shadow_manager::custom_key)->lbl, "First");
  manager().rename_shadow(0, "Renamed");
  EXPECT_EQ(manager().get_shadow(0, shadow_manager::custom_key)->lbl, "Renamed");
  shadow& s = *manager().get_shadow(1, shadow_manager::custom_key);
  s.new_session(shadow_manager::custom_key, false);
  s.move_session(1, 0);
  EXPECT_EQ(s.sessions[0].lbl, "Session 1");
  s.rename_session(1, "Kept take");
  EXPECT_EQ(s.sessions[1].lbl, "Kept take");
}

TEST_F(shadow_operations, a_renamed_shadow_takes_its_recordings_folder_to_the_new_dated_name) {
  manager().rename_shadow(0, "Renamed");
  const std::string dn = first().dn;
  EXPECT_EQ(first().lbl, "Renamed");
  ASSERT_EQ(dn.rfind("Renamed_", 0), 0u) << dn;
  EXPECT_EQ(dn.size(), std::string("Renamed_YYYYMMDD_HHMMSS/").size()) << dn;
  EXPECT_TRUE(fs::exists(root.file("custom/" + dn + "take/take.sdw")));
  EXPECT_FALSE(fs::exists(root.file("custom/first")));
  EXPECT_EQ(manager().get_session_path(3), root.file("custom/" + dn + "take/take.sdw"));
}

TEST_F(shadow_operations, a_shadow_whose_folder_cannot_move_keeps_its_folder_and_its_recordings) {
  oxel::test::log_capture log;
  struct kept_case {
    std::string label;
    std::string warning;
  };
  // A folder inside a missing one cannot be made by a rename; ".." would leave the root.
  const kept_case cases[] = {{"missing/inner", "could not be renamed"}, {"../outside", "outside"}};
  for (const kept_case& c : cases) {
    manager().rename_shadow(0, c.label);
    EXPECT_EQ(first().lbl, c.label);
    EXPECT_EQ(first().dn, "first/") << c.label;
    EXPECT_TRUE(fs::exists(root.file("custom/first/take/take.sdw"))) << c.label;
    EXPECT_EQ(log.count(WARNING, c.warning), 1) << c.label;
  }
  // Without a custom root only the label changes.
  manager().set_label(shadow_manager::custom_key, "");
  manager().rename_shadow(0, "Plain");
  EXPECT_EQ(first().lbl, "Plain");
  EXPECT_EQ(first().dn, "first/");
}

}  // namespace
}  // namespace oxel::shadow
