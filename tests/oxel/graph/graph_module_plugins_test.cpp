#include "oxel/graph/graph_module_plugins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/support/temp_folder.h"

namespace oxel::graph {
namespace {

void touch(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << "not a library";
}

// The registry walks the folder and its subfolders; the libraries here do not
// load (they are text), which the registry still lists.
TEST(graph_module_plugins, registers_pgr_files_of_the_tree_by_name_and_makes_modules_by_name) {
  const oxel::test::temp_folder folder;
  touch(folder.file("a/blur.pgr"));
  touch(folder.file("b/blur.pgr"));  // the later in the walk wins
  touch(folder.file("c/d/edge.pgr"));
  touch(folder.file("loud.PGR"));  // capitals: not a graph plug-in
  touch(folder.file("notes.txt"));
  touch(folder.file("pgr"));

  graph_module_plugins plugins;
  EXPECT_EQ(plugins.get_plugin_folder(), "");
  EXPECT_EQ(plugins.load(folder.path()), 0);
  EXPECT_EQ(plugins.get_plugin_folder(), folder.path());
  EXPECT_EQ(plugins.get_plugin_files(), (std::map<std::string, std::string>{{"blur", folder.file("b/blur.pgr")},
                                                                            {"edge", folder.file("c/d/edge.pgr")}}));

  const auto blur = plugins.create_module("blur");
  EXPECT_EQ(blur->get_type(), 1119);
  EXPECT_EQ(blur->get_plugin_path(), folder.file("b/blur.pgr"));
  EXPECT_EQ(blur->get_module_name(), "blur");
  const auto unknown = plugins.create_module("loud");
  EXPECT_EQ(unknown->get_type(), 1119);
  EXPECT_EQ(unknown->get_plugin_path(), "");

  // A second scan starts a new table.
  const oxel::test::temp_folder other;
  EXPECT_EQ(plugins.load(other.path()), 0);
  EXPECT_TRUE(plugins.get_plugin_files().empty());
  EXPECT_EQ(plugins.get_plugin_folder(), other.path());
}

}  // namespace
}  // namespace oxel::graph
