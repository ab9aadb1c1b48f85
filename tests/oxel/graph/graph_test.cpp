// The node graph as its users see it: the frame's updated flag and the
// modules of one type.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_manager.h"

namespace oxel::graph {
namespace {

TEST(graph, an_update_marks_the_graph_until_the_manager_starts_the_next_frame) {
  graph_manager manager;
  graph* ran = manager.add_graph(3);
  graph* idle = manager.add_graph(4);
  EXPECT_FALSE(ran->is_updated()) << "a new graph";
  ran->update(false, false);
  EXPECT_TRUE(ran->is_updated());
  EXPECT_FALSE(idle->is_updated());
  manager.clear_updated_flags();
  EXPECT_FALSE(ran->is_updated());
  EXPECT_EQ(ran->get_update_count(), 1);
}

TEST(graph, modules_of_a_type_come_in_id_order_and_type_0_gives_all) {
  graph g(1);
  g.add_module(5, std::make_unique<graph_module>(104));
  g.add_module(2, std::make_unique<graph_module>(7));
  g.add_module(9, std::make_unique<graph_module>(104));
  const auto ids = [](const std::vector<graph_module*>& modules) {
    std::vector<int> out;
    for (const graph_module* m : modules) out.push_back(m->get_module_id());
    return out;
  };
  EXPECT_EQ(ids(g.get_modules_of_type(104)), (std::vector<int>{5, 9}));
  EXPECT_EQ(ids(g.get_modules_of_type(7)), (std::vector<int>{2}));
  EXPECT_EQ(ids(g.get_modules_of_type(0)), (std::vector<int>{2, 5, 9}));
  EXPECT_TRUE(g.get_modules_of_type(60).empty());
}

}  // namespace
}  // namespace oxel::graph
