// The graph's lookups by id (modules, and links per slot) stay what a plain
// search of its lists answers after every kind of edit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_manager.h"
#include "tests/support/graph_test_module.h"

namespace oxel::graph {
namespace {

using test::add_test_module;
using test::graph_test_module;
using test::test_slot;

constexpr int operator_type = 30;

// Input 0 (many links when `gathering`) and output 1, both Numeric.
graph_test_module* add_operator(graph& g, bool gathering = false) {
  graph_test_module* m = add_test_module(g, operator_type);
  m->set_slots({test_slot(0, graph_data_type::numeric, gathering)}, {test_slot(1, graph_data_type::numeric, true)});
  return m;
}

const graph_module* plain_find_module(const graph& g, int id) {
  for (const auto& m : g.get_module_list())
    if (m->get_module_id() == id) return m.get();
  return nullptr;
}

std::vector<int> link_ids(const std::vector<graph::link>& links) {
  std::vector<int> ids;
  for (const graph::link& l : links) ids.push_back(l.link_id);
  return ids;
}

// Every id around the ones held, every slot of every module and every link's
// ends, each against a plain search.
void expect_lookups_match_plain_search(const graph& g, const std::string& after) {
  int highest = 0;
  for (const auto& m : g.get_module_list()) highest = std::max(highest, m->get_module_id());
  for (int id = -1; id <= highest + 2; ++id)
    EXPECT_EQ(g.find_module_by_id(id), plain_find_module(g, id)) << "module " << id << " after " << after;
  for (const auto& m : g.get_module_list())
    for (int slot = 0; slot <= 2; ++slot) {
      const int id = m->get_module_id();
      std::vector<graph::link> plain;
      for (const graph::link& l : g.get_links())
        if ((l.src_module_id == id && l.src_slot_idx == slot) || (l.dst_module_id == id && l.dst_slot_idx == slot))
          plain.push_back(l);
      EXPECT_EQ(link_ids(g.get_links_of_slot(id, slot)), link_ids(plain))
          << "slot " << slot << " of " << id << " after " << after;
    }
  for (const graph::link& l : g.get_links()) {
    const graph::link* first = nullptr;
    for (const graph::link& other : g.get_links())
      if (first == nullptr && other.src_module_id == l.src_module_id && other.src_slot_idx == l.src_slot_idx &&
          other.dst_module_id == l.dst_module_id && other.dst_slot_idx == l.dst_slot_idx)
        first = &other;
    EXPECT_EQ(g.find_link(l.src_module_id, l.src_slot_idx, l.dst_module_id, l.dst_slot_idx), first)
        << "link " << l.link_id << " after " << after;
  }
}

TEST(graph_lookup, lookups_by_id_follow_every_edit_of_the_lists_and_of_the_ids) {
  graph g("g", 1);
  std::vector<graph_module*> m;
  const auto id = [&m](std::size_t i) { return m[i]->get_module_id(); };
  struct edit {
    const char* what;
    std::function<void()> run;
  };
  const std::vector<edit> edits = {
      {"adding and linking",
       [&] {
         for (int i = 0; i < 5; ++i) m.push_back(add_operator(g, i == 2));
         g.connect(id(0), 1, id(2), 0);
         g.connect(id(1), 1, id(2), 0);
         g.connect(id(2), 1, id(3), 0);
         g.connect(id(3), 1, id(4), 0);
       }},
      {"a refused link (a cycle)", [&] { g.connect(id(4), 1, id(0), 0); }},
      {"removing a link by its ends", [&] { g.remove_link(id(1), 1, id(2), 0); }},
      {"removing a link by id", [&] { g.remove_link_by_id(g.get_links().front().link_id); }},
      {"moving a link's source slot", [&] { g.set_link_source_slot(g.get_links().front().link_id, 0); }},
      {"auto-linking", [&] { g.auto_connect(id(1), id(2)); }},
      {"removing a module in the middle",
       [&] {
         g.remove_module(m[3]);
         m.erase(m.begin() + 3);
       }},
      {"a clone (read under the source's id, then its own)", [&] { m.push_back(g.clone_module(m[1])); }},
      {"the newest module taking an earlier module's id", [&] { m.back()->set_module_id(id(0)); }},
      {"an earlier module taking a new id", [&] { m[1]->set_module_id(40); }},
      {"an earlier module taking the first module's id", [&] { m[2]->set_module_id(id(0)); }},
      {"the first module giving its id up", [&] { m[0]->set_module_id(41); }},
      {"removing the first module",
       [&] {
         g.remove_module(m[0]);
         m.erase(m.begin());
       }},
      {"clearing and adding again",
       [&] {
         g.clear();
         m.clear();
         for (int i = 0; i < 3; ++i) m.push_back(add_operator(g));
         g.connect(id(0), 1, id(1), 0);
       }},
  };
  for (const edit& e : edits) {
    e.run();
    expect_lookups_match_plain_search(g, e.what);
  }
}

}  // namespace
}  // namespace oxel::graph
