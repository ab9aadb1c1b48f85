#include "oxel/graph/graph_module_plugins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/plugin/graph_plugin_module_impl.h"
#include "oxel/singleton.h"
#include "tests/support/graph_module_types.h"
#include "tests/support/temp_folder.h"

namespace oxel::graph {
namespace {

void touch(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << "not a library";
}

// The scan walks the folder and its subfolders and loads nothing (the files
// here are text); the factory names a plug-in module's file from the table.
TEST(graph_module_plugins, registers_pgr_files_of_the_tree_by_name_and_makes_modules_by_name) {
  const oxel::test::temp_folder folder;
  touch(folder.file("a/blur.pgr"));
  touch(folder.file("b/blur.pgr"));  // the later in the walk wins
  touch(folder.file("c/d/edge.pgr"));
  touch(folder.file("noise.pgr"));
  touch(folder.file("Noise.pgr"));     // another name: capitals count in names
  touch(folder.file("loud.PGR"));      // capitals in the extension: not a graph plug-in
  touch(folder.file("old.pgr.bak"));
  touch(folder.file("notes.txt"));
  touch(folder.file("pgr"));

  EXPECT_EQ(get_plugin_folder(), "");
  scan_graph_plugins(folder.path());
  EXPECT_EQ(get_plugin_folder(), folder.path());
  graph_module_plugins& plugins = *singleton<graph_module_plugins>::get_instance();
  EXPECT_EQ(plugins.get_plugin_files(),
            (std::map<std::string, std::string>{{"Noise", folder.file("Noise.pgr")},
                                                {"blur", folder.file("b/blur.pgr")},
                                                {"edge", folder.file("c/d/edge.pgr")},
                                                {"noise", folder.file("noise.pgr")}}));

  graph g("g", 0);
  auto* blur = static_cast<graph_plugin_module*>(graph_manager::create_graph_module(g, 1119, "blur"));
  ASSERT_NE(blur, nullptr);
  EXPECT_EQ(blur->get_plugin_file_name(), "blur.pgr");
  EXPECT_EQ(blur->get_module_name(), "blur");
  EXPECT_FALSE(blur->is_bound()) << "a text does not load";
  auto* unknown = static_cast<graph_plugin_module*>(graph_manager::create_graph_module(g, 1119, "loud"));
  EXPECT_EQ(unknown->get_plugin_file_name(), "");

  // A second scan starts a new table.
  const oxel::test::temp_folder other;
  scan_graph_plugins(other.path());
  EXPECT_TRUE(plugins.get_plugin_files().empty());
  EXPECT_EQ(get_plugin_folder(), other.path());
  scan_graph_plugins("");
}

}  // namespace
}  // namespace oxel::graph
