#include "header/program_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "header/varelo_model.h"
#include "oxel/config_singleton.h"
#include "oxel/log_manager.h"
#include "oxel/media/media_32_bits_task_manager.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/system/win32/file_facts.h"
#include "oxel/system/win32/file_operations.h"
#include "oxel/system/win32/program_folders.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

struct folder_case {
  const char* name;
  const char* registry;          // registry file text; "$T" stands for the temporary folder
  const char* expected_project;  // relative to $T
};

void PrintTo(const folder_case& c, std::ostream* out) { *out << c.name; }

std::string expand(std::string text, const std::string& root) {
  for (auto at = text.find("$T"); at != std::string::npos; at = text.find("$T"))
    text.replace(at, 2, root);
  return text;
}

class program_folders : public ::testing::TestWithParam<folder_case> {
 protected:
  void SetUp() override {
    // The log is opened here, before the folders move its future folder.
    oxel::singleton<oxel::log_manager>::get_instance();
    fs::create_directories(install());
  }
  void TearDown() override {
    oxel::win32::change_directory(working_folder_);
    oxel::log_manager::set_log_folder(".");
    oxel::singleton<oxel::system::folder_registry>::destroy_instance();
  }
  std::string install() const { return root_.file("install/bin"); }

  oxel::test::temp_folder root_;
  oxel::test::scoped_environment registry_{"OXEL_REGISTRY_FILE", root_.file("registry.txt")};
  std::string working_folder_ = oxel::win32::get_current_directory();
};

}  // namespace

TEST_P(program_folders, project_folder_comes_from_the_registry_or_the_install) {
  const folder_case& c = GetParam();
  if (c.registry[0] != '\0')
    std::ofstream(root_.file("registry.txt")) << expand(c.registry, root_.path());

  const folder_resolution result = resolve_folders(install());
  const std::string project = expand(c.expected_project, root_.path());
  EXPECT_EQ(result.project_folder, project);
  EXPECT_EQ(fs::canonical(oxel::win32::get_current_directory()), fs::canonical(project));

  auto* folders = oxel::singleton<oxel::system::folder_registry>::get_instance();
  const std::pair<int, const char*> project_folders[] = {
      {5, ""},        {6, "config/"},   {7, "content/"}, {8, "logs/"},
      {9, "models/"}, {10, "plugins/"}, {11, "tmp/"},    {12, "slac/"}};
  for (const auto& [id, name] : project_folders) {
    EXPECT_EQ(folders->get_folder(id), project + "/" + name) << id;
    EXPECT_TRUE(fs::is_directory(project + "/" + name)) << id;
  }
  const std::pair<int, const char*> install_folders[] = {
      {0, ""}, {1, "bin32/"}, {2, "skin/"}, {3, "fonts/"}, {4, "fx/"}, {13, "assets/"}};
  for (const auto& [id, name] : install_folders)
    EXPECT_EQ(folders->get_folder(id), install() + "/" + name) << id;
  EXPECT_FALSE(fs::exists(install() + "/skin")) << "install folders are not created";
  EXPECT_EQ(oxel::log_manager::get_log_folder(), project + "/logs/");
}

INSTANTIATE_TEST_SUITE_P(
    cases, program_folders,
    ::testing::Values(
        folder_case{"no_registry_file", "", "$T/install/bin"},
        folder_case{"key_without_values", "[machine\\Software\\Tavix\\software\\varelo_drevan]\n",
                    "$T/install/bin"},
        folder_case{"projects_folder_and_name",
                    "[machine\\Software\\Tavix\\software\\varelo_drevan]\n"
                    "ProjectsDir=string:$T/projects\nCurrentProject=string:show\n",
                    "$T/projects/show"},
        folder_case{"empty_name_is_default",
                    "[machine\\Software\\Tavix\\software\\varelo_drevan]\n"
                    "ProjectsDir=string:$T/projects/\nCurrentProject=string:\n",
                    "$T/projects/default"},
        folder_case{"missing_name_is_default",
                    "[machine\\Software\\Tavix\\software\\varelo_drevan]\n"
                    "ProjectsDir=string:$T\\projects\n",
                    "$T/projects/default"},
        folder_case{"absolute_name_is_the_project_folder",
                    "[machine\\Software\\Tavix\\software\\varelo_drevan]\n"
                    "ProjectsDir=string:$T/projects\nCurrentProject=string:$T/elsewhere\n",
                    "$T/elsewhere"},
        folder_case{"name_without_projects_folder_is_ignored",
                    "[machine\\Software\\Tavix\\software\\varelo_drevan]\n"
                    "CurrentProject=string:show\n",
                    "$T/install/bin"},
        folder_case{"projects_folder_that_cannot_be_made",
                    "[machine\\Software\\Tavix\\software\\varelo_drevan]\n"
                    "ProjectsDir=string:$T/a/b/c\nCurrentProject=string:show\n",
                    "$T/install/bin"},
        folder_case{"name_with_drive_colon_is_taken_whole",
                    "[machine\\Software\\Tavix\\software\\varelo_drevan]\n"
                    "ProjectsDir=string:$T/projects\nCurrentProject=string:C:\\shows\\x\n",
                    "$T/install/bin"},
        folder_case{"values_of_other_types_or_keys_are_ignored",
                    "[machine\\Software\\Tavix\\software\\other]\n"
                    "ProjectsDir=string:$T/wrong\n"
                    "[user\\Software\\Tavix\\software\\varelo_drevan]\n"
                    "ProjectsDir=string:$T/wrong\n"
                    "[machine\\Software\\Tavix\\software\\varelo_drevan]\n"
                    "CurrentProject=dword:7\nProjectsDir=string:$T/projects\n",
                    "$T/projects/default"}),
    [](const ::testing::TestParamInfo<folder_case>& info) { return std::string(info.param.name); });

TEST(program_folders_problems, are_returned_for_the_caller_to_log) {
  oxel::singleton<oxel::log_manager>::get_instance();
  oxel::test::temp_folder root;
  oxel::test::scoped_environment registry("OXEL_REGISTRY_FILE", root.file("registry.txt"));
  std::ofstream(root.file("registry.txt"))
      << "[machine\\Software\\Tavix\\software\\varelo_drevan]\nbroken line\n"
      << "ProjectsDir=string:" << root.path() << "\nCurrentProject=string:" << root.path()
      << "/missing/show\n";
  const std::string working_folder = oxel::win32::get_current_directory();
  const folder_resolution result = resolve_folders(root.path());
  oxel::win32::change_directory(working_folder);
  oxel::log_manager::set_log_folder(".");
  oxel::singleton<oxel::system::folder_registry>::destroy_instance();

  EXPECT_EQ(result.project_folder, root.path());
  ASSERT_EQ(result.registry_problems.size(), 1u);
  EXPECT_NE(result.registry_problems[0].find("line 2 refused"), std::string::npos);
  ASSERT_EQ(result.folder_problems.size(), 1u);
  EXPECT_NE(result.folder_problems[0].find("Project folder " + root.path() + "/missing/show"),
            std::string::npos)
      << result.folder_problems[0];
}

namespace {

// The conversion helper starts from bin32 (folder 1), or from the program's
// own folder (folder 0) while option 40 is on; every step looks at the option.
TEST(program_folders_companion, the_helper_folder_follows_option_40) {
  auto* registry = oxel::singleton<oxel::system::folder_registry>::get_instance();
  const std::string own = registry->get_folder(0);
  const std::string bin32 = registry->get_folder(1);
  registry->set_folder(0, "/opt/varelo/");
  registry->set_folder(1, "/opt/varelo/bin32/");
  const bool option = oxel::config_singleton::get_static_menu_state(40);
  oxel::config_singleton::set_static_menu_state(40, false);
  {
    oxel::varelo_model model;
    model.update_companion_folder();
    EXPECT_EQ(oxel::media::media_32_bits_task_manager::get_program_folder(), "/opt/varelo/bin32/");
    oxel::config_singleton::set_static_menu_state(40, true);
    model.timer_update();
    EXPECT_EQ(oxel::media::media_32_bits_task_manager::get_program_folder(), "/opt/varelo/");
    // Unchanged option: a setting made elsewhere stays.
    oxel::media::set_companion_folder("/elsewhere/");
    model.timer_update();
    EXPECT_EQ(oxel::media::media_32_bits_task_manager::get_program_folder(), "/elsewhere/");
    oxel::config_singleton::set_static_menu_state(40, false);
    model.timer_update();
    EXPECT_EQ(oxel::media::media_32_bits_task_manager::get_program_folder(), "/opt/varelo/bin32/");
  }
  oxel::config_singleton::set_static_menu_state(40, option);
  oxel::media::set_companion_folder("");
  for (const auto& [id, path] : {std::pair{0, own}, std::pair{1, bin32}}) {
    if (path.empty())
      registry->unregister_folder(id);
    else
      registry->set_folder(id, path);
  }
}

}  // namespace
