// The graph's lookups by id (modules, and links per slot) stay what a plain
// search of its lists answers after every kind of edit.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/module_type_catalogue.h"
#include "tests/support/graph_test_module.h"

namespace oxel::graph {
namespace {

using test::add_test_module;
using test::graph_test_module;
using test::test_slot;

constexpr int operator_type = 30;
constexpr int other_type = 31;
constexpr int family_type = 32;

// A module of its own type that also answers for the operator type, as a
// module of a family does: an unnamed operator's name counts it.
class operator_family_member : public graph_test_module {
 public:
  using graph_test_module::graph_test_module;
  bool is_type(int type_id) const override { return graph_test_module::is_type(type_id) || type_id == operator_type; }
};

void register_types() {
  test::register_test_module_type(operator_type);
  test::register_test_module_type(other_type);
  test::replace_module_creator(family_type, [](const std::string& name) {
    return std::make_unique<operator_family_member>(family_type, name);
  });
}

// An unnamed module of that type with a many-link input 0 and output 1.
graph_module* add_unnamed(graph& g, int type) {
  auto* made = static_cast<graph_test_module*>(graph_manager::create_graph_module(g, type, ""));
  made->set_slots({test_slot(0, graph_data_type::numeric, true)}, {test_slot(1, graph_data_type::numeric, true)});
  return made;
}

// An unnamed module's name by a plain count of the modules already in the
// graph that answer for its type: the first keeps the bare display name, the
// n-th gets " #n".
std::string plain_name(const std::vector<const graph_module*>& before, int type) {
  std::size_t same = 0;
  for (const graph_module* m : before)
    if (m->is_type(type)) ++same;
  std::string name = get_module_type_display_name(type);
  if (same >= 1) name += " #" + std::to_string(same + 1);
  return name;
}

std::vector<const graph_module*> modules_of(const graph& g) {
  std::vector<const graph_module*> out;
  for (const auto& m : g.get_module_list()) out.push_back(m.get());
  return out;
}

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

// A new unnamed module of each type gets the name of the plain count, and
// leaves again (the last module's removal); the lookups stay true.
void expect_new_names_follow_plain_count(graph& g, const std::string& after) {
  for (const int type : {operator_type, other_type, family_type}) {
    const std::string expected = plain_name(modules_of(g), type);
    graph_module* probe = add_unnamed(g, type);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->get_module_name(), expected) << "type " << type << " after " << after;
    g.remove_module(probe);
  }
  expect_lookups_match_plain_search(g, after + ", then the name probes");
}

TEST(graph_lookup, lookups_by_id_follow_every_edit_of_the_lists_and_of_the_ids) {
  register_types();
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
      {"adding unnamed and named modules of three types around a hub of many links",
       [&] {
         // m[3] is the hub: its links lie between the others in the list.
         for (int i = 0; i < 4; ++i) {
           m.push_back(add_operator(g, true));
           m.push_back(add_unnamed(g, i % 2 == 0 ? other_type : family_type));
           graph_test_module* named = add_test_module(g, operator_type, "named " + std::to_string(i));
           named->set_slots({test_slot(0, graph_data_type::numeric, true)},
                            {test_slot(1, graph_data_type::numeric, true)});
           m.push_back(named);
         }
         for (std::size_t i = 4; i < m.size(); ++i) {
           g.connect(id(i), 1, id(3), 0);
           g.connect(id(3), 1, id(i - 2), 0);
           g.connect(id(i - 1), 1, id(i), 0);
         }
       }},
      {"moving an older link's source to a slot that holds newer ones",
       [&] {
         const graph::link* older = g.find_link(id(3), 1, id(2), 0);
         ASSERT_NE(older, nullptr);
         ASSERT_TRUE(g.set_link_source_slot(older->link_id, 0));
       }},
      {"removing the last module",
       [&] {
         g.remove_module(m.back());
         m.pop_back();
       }},
      {"removing the module of many links", [&] {
         g.remove_module(m[3]);
         m.erase(m.begin() + 3);
       }},
      {"removing a module in the middle, then adding one of its type",
       [&] {
         g.remove_module(m[5]);
         m.erase(m.begin() + 5);
         m.push_back(add_unnamed(g, family_type));
         g.connect(id(4), 1, id(m.size() - 1), 0);
       }},
      {"removing the first holder of an id two modules hold",
       [&] {
         m[6]->set_module_id(id(4));
         g.remove_module(m[4]);
         m.erase(m.begin() + 4);
       }},
      {"removing a later holder of an id two modules hold",
       [&] {
         m[1]->set_module_id(id(0));
         g.remove_module(m[1]);
         m.erase(m.begin() + 1);
       }},
      {"removing the first module, then adding unnamed modules", [&] {
         g.remove_module(m.front());
         m.erase(m.begin());
         for (const int type : {operator_type, family_type, other_type}) m.push_back(add_unnamed(g, type));
       }},
  };
  for (const edit& e : edits) {
    e.run();
    expect_lookups_match_plain_search(g, e.what);
    expect_new_names_follow_plain_count(g, e.what);
  }
}

// A file whose modules of several types carry no names, with gaps in their
// ids: each read module is named by the plain count of the modules read
// before it, the lookups hold, and removals then adds go on counting so.
TEST(graph_lookup, modules_read_without_names_are_named_by_their_types_count) {
  register_types();
  graph source("source", 1);
  const int types[] = {operator_type, family_type, other_type, operator_type, operator_type,
                       family_type,   other_type,  operator_type, family_type};
  std::vector<graph_module*> made;
  for (const int type : types) made.push_back(add_test_module(source, type, "saved name"));
  source.remove_module(made[1]);
  source.remove_module(made[4]);
  made[6]->set_module_id(70);
  std::ostringstream saved;
  source.write(saved);
  const std::string unnamed =
      std::regex_replace(saved.str(), std::regex("<module_name>\n[^\n]*\n</module_name>\n"), "");
  ASSERT_EQ(unnamed.find("<module_name>"), std::string::npos);
  ASSERT_NE(unnamed, saved.str());

  graph g("g", 2);
  for (int i = 0; i < 3; ++i) add_unnamed(g, operator_type);  // the read clears them
  std::istringstream in(unnamed);
  g.read(in);
  ASSERT_EQ(g.get_module_list().size(), source.get_module_list().size());
  std::vector<const graph_module*> before;
  for (const graph_module* m : modules_of(g)) {
    EXPECT_EQ(m->get_module_name(), plain_name(before, m->get_type())) << "module " << m->get_module_id();
    before.push_back(m);
  }
  EXPECT_EQ(g.find_module_by_id(70), g.get_module_list()[4].get());
  expect_lookups_match_plain_search(g, "the read");
  expect_new_names_follow_plain_count(g, "the read");
  g.remove_module(g.get_module_list()[1].get());
  g.remove_module(g.get_module_list().front().get());
  expect_new_names_follow_plain_count(g, "removals after the read");
}

}  // namespace
}  // namespace oxel::graph
