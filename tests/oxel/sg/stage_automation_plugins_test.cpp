// The registry of stage-automation protocol plug-ins, over the ".qxv" probe
// libraries the build makes: "probe" (both entry points), "lonely" (get_name
// only) and one that reports an empty name.
#include "oxel/sg/stage_automation_plugins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::sg {
namespace {

TEST(stage_automation_plugins, keeps_only_plugins_with_both_entries_and_a_name) {
  stage_automation_plugins plugins;
  test::log_capture log;
  EXPECT_EQ(plugins.load(AUTOMATION_PROBE_FOLDER), 1);
  EXPECT_EQ(plugins.get_names(), (std::vector<std::string>{"probe"}));
  EXPECT_EQ(plugins.count(), 1u);
  EXPECT_EQ(log.count(WARNING, "lacks get_name or process_packet"), 1);
  EXPECT_EQ(log.count(WARNING, "has no name"), 1);
}

TEST(stage_automation_plugins, loading_twice_leaves_each_plugin_loaded_once) {
  stage_automation_plugins plugins;
  plugins.load(AUTOMATION_PROBE_FOLDER);
  EXPECT_EQ(plugins.load(AUTOMATION_PROBE_FOLDER), 1);
  EXPECT_EQ(plugins.get_names(), (std::vector<std::string>{"probe"}));
  plugins.release();
  EXPECT_EQ(plugins.count(), 0u);
  EXPECT_TRUE(plugins.get_names().empty());
}

TEST(stage_automation_plugins, packets_go_to_the_named_plugin_and_rejections_are_logged) {
  stage_automation_plugins plugins;
  plugins.load(AUTOMATION_PROBE_FOLDER);
  const unsigned char accepted[] = {'A', 1, 2};
  const unsigned char rejected[] = {'B', 1, 2};
  test::log_capture log;
  EXPECT_TRUE(plugins.process_packet("probe", accepted, 3));
  EXPECT_FALSE(plugins.process_packet("probe", rejected, 3));
  EXPECT_EQ(log.count(WARNING, "Automation plugin invalid packet"), 1);
  EXPECT_FALSE(plugins.process_packet("lonely", accepted, 3)) << "never loaded";
  EXPECT_FALSE(plugins.process_packet("probe", accepted, 0));
}

TEST(stage_automation_plugins, an_empty_folder_loads_nothing) {
  test::temp_folder folder;
  stage_automation_plugins plugins;
  EXPECT_EQ(plugins.load(folder.path()), 0);
  EXPECT_TRUE(plugins.get_names().empty());
}

}  // namespace
}  // namespace oxel::sg
