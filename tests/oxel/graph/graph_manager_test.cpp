// The graph list: order, filter rows, saved records, files and the numeric
// sources that clips drive.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/numeric_source_module.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/graph_module_types.h"
#include "tests/support/temp_folder.h"

namespace oxel::graph {
namespace {

std::vector<std::string> names(const graph_manager& m) {
  std::vector<std::string> out;
  for (int i = 0; i < m.get_graph_count(); ++i) out.push_back(m.get_graph_by_index(i)->get_name());
  return out;
}

graph_manager named(const std::vector<std::string>& graph_names) {
  graph_manager m;
  for (const std::string& n : graph_names) m.create_graph()->set_name(n);
  return m;
}

// A graph of a source, a three-component numeric source and an output, linked.
graph* fill(graph_manager& m, graph& g) {
  m.create_graph_module(g, graph_module::texture_source_type, "Texture Source");
  auto* numeric =
      static_cast<numeric_source_module*>(m.create_graph_module(g, graph_module::numeric_source_family, "Offset xyz"));
  numeric->configure(numeric_source_module::kind::real, 3);
  numeric->set_position(10, 5);
  numeric->set_component_value(2, 1.5);
  graph_module* out = m.create_graph_module(g, graph_module::texture_output_type, "Texture Output");
  out->set_position(40, 80);
  g.auto_connect(0, 2);
  return &g;
}

TEST(graph_manager, graphs_keep_list_order_and_new_ones_take_the_next_id) {
  graph_manager m = named({"a", "b"});
  m.add_graph(7);
  EXPECT_EQ(m.create_graph()->get_id(), 8);
  EXPECT_EQ(m.get_graph_by_index(2)->get_id(), 7);
  EXPECT_EQ(m.get_selected_graph_index(), 3) << "a created graph is selected";
  EXPECT_EQ(m.get_graph_by_index(4), nullptr);
  m.reorder_graph_list({0}, 3);
  EXPECT_EQ(names(m), (std::vector<std::string>{"b", "", "a", "Graph 3"}));
  m.reorder_graph_list({2, 3}, 0);
  EXPECT_EQ(names(m), (std::vector<std::string>{"a", "Graph 3", "b", ""}));
  m.reorder_graph_list({0}, 99);
  EXPECT_EQ(names(m), (std::vector<std::string>{"Graph 3", "b", "", "a"}));
}

TEST(graph_manager, the_filter_keeps_names_holding_every_word_in_any_case_and_rows_count_those) {
  graph_manager m = named({"Blue Wall", "red wall", "Wall blue sky", "floor"});
  m.set_filter("WALL  blue");
  EXPECT_EQ(m.get_visible_count(), 2);
  EXPECT_EQ(m.get_visible_graph(1)->get_name(), "Wall blue sky");
  EXPECT_EQ(m.map_rows_to_visible({2, 0, 1}), (std::vector<int>{1, 0})) << "a hidden graph drops out";
  m.destroy_visible_graph(1);
  EXPECT_EQ(names(m), (std::vector<std::string>{"Blue Wall", "red wall", "floor"}));
  {
    test::expect_assertions reported;
    EXPECT_EQ(m.get_visible_graph(5), nullptr) << "a row that names no graph is reported";
    m.destroy_visible_graph(5);
  }
  EXPECT_EQ(m.get_graph_count(), 3);
  m.set_filter("");
  EXPECT_EQ(m.get_visible_count(), 3);
  EXPECT_TRUE(name_matches_filter("Anything", "  "));
}

TEST(graph_manager, a_duplicate_reads_the_saved_record_under_its_own_id) {
  graph_manager m;
  graph* original = fill(m, *m.create_graph());
  original->set_name("Main - Graph 1");
  original->find_module_by_id(2)->set_pass_through(false);
  graph* copy = m.duplicate_graph(*original);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->get_id(), original->get_id());
  EXPECT_EQ(copy->get_name(), "Main - Graph 1");
  std::ostringstream a;
  std::ostringstream b;
  original->write_save(a);
  copy->write_save(b);
  EXPECT_EQ(a.str(), b.str());
  const auto numerics = copy->get_modules_of_type(graph_module::numeric_source_family);
  ASSERT_EQ(numerics.size(), 1u);
  const auto* n = dynamic_cast<const numeric_source_module*>(numerics[0]);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->get_component_count(), 3);
  EXPECT_DOUBLE_EQ(n->get_component_value(2), 1.5);
  EXPECT_EQ(n->get_position(), (std::array<int, 2>{10, 5}));
  EXPECT_EQ(copy->get_links().size(), 1u);
}

TEST(graph_manager, exported_rows_import_as_new_graphs_after_the_others) {
  test::temp_folder folder;
  graph_manager m = named({"one", "two", "three"});
  fill(m, *m.get_graph_by_index(2));
  ASSERT_TRUE(m.export_graphs(folder.file("g.fxt"), {2, 0}));
  graph_manager other = named({"kept"});
  EXPECT_EQ(other.import_graphs(folder.file("g.fxt")), 2);
  EXPECT_EQ(names(other), (std::vector<std::string>{"kept", "three", "one"}));
  EXPECT_EQ(other.get_graph_by_index(1)->get_modules().size(), 3u);
  EXPECT_EQ(other.import_graphs(folder.file("missing.fxt")), 0);
  EXPECT_FALSE(m.export_graphs(folder.file("no/such/folder/g.fxt"), {0}));
}

TEST(numeric_source_module, kinds_hold_their_values_as_choices_integers_or_reals) {
  numeric_source_module flag("flag");
  flag.configure(numeric_source_module::kind::boolean, 3);
  EXPECT_EQ(flag.get_component_count(), 1) << "a boolean source has one component";
  flag.set_component_value(0, 0.2);
  EXPECT_DOUBLE_EQ(flag.get_component_value(0), 1.0);
  numeric_source_module whole("whole");
  whole.configure(numeric_source_module::kind::integer, 1);
  whole.get_auto_parameter_float(0)->value = 3.7f;
  whole.on_editable_parameter_change(0);
  EXPECT_DOUBLE_EQ(whole.get_component_value(0), 3.0) << "a clip's value reaches the module through its parameter";
  numeric_source_module xy("xy");
  xy.configure(numeric_source_module::kind::real, 9);
  EXPECT_EQ(xy.get_component_count(), 3);
  EXPECT_EQ(xy.get_auto_parameters()[1]->s_value, "Y");
  EXPECT_FLOAT_EQ(xy.get_auto_parameter_float(0)->min_value, -10.0f);
  EXPECT_EQ(xy.input_slots.size(), 3u) << "one hidden slot per component";
  numeric_source_module one("one");
  one.configure(numeric_source_module::kind::real, 1);
  EXPECT_EQ(one.get_auto_parameters()[0]->s_value, "") << "a one-component source has no component name";
}

// Broken or hostile records: the graphs before and after them still come in.
struct broken_record {
  const char* what;
  const char* record;
  // A record cut short takes the rest of the file with it: it comes last.
  bool truncated;
};

class graph_records : public ::testing::TestWithParam<broken_record> {};

TEST_P(graph_records, a_broken_record_gives_no_graph_and_no_crash) {
  graph_manager m;
  const std::string good = "<graph_save>\n<name>\nok\n</name>\n</graph_save>\n";
  const std::string record = GetParam().record;
  EXPECT_EQ(m.read_graphs(GetParam().truncated ? good + good + record : good + record + good), 2) << GetParam().what;
  EXPECT_EQ(names(m), (std::vector<std::string>{"ok", "ok"}));
}

INSTANTIATE_TEST_SUITE_P(
    graph_manager, graph_records,
    ::testing::Values(broken_record{"bad module header", "<graph_save>\n<module>\n78 x\n</module>\n</graph_save>\n", false},
                      broken_record{"module id out of range", "<graph_save>\n<module>\n78 2000000 0 0 0\n</module>\n", false},
                      broken_record{"negative module id", "<graph_save>\n<module>\n78 -4 0 0 0\n</module>\n", false},
                      broken_record{"unfinished name", "<graph_save>\n<name>\nhalf\n", true},
                      broken_record{"unfinished module data",
                                    "<graph_save>\n<module>\n71 0 0 0 0\n<module_data>\n<numeric_source>\n", true}));

TEST(graph_manager, records_skip_unknown_modules_and_links_to_missing_slots) {
  graph_manager m;
  const std::string text =
      "<graph_save>\n<name>\nmixed\n</name>\n"
      "<module>\n9999 0 0 0 0\n<module_name>\nalien\n</module_name>\n</module>\n"
      "<module>\n78 1 3 4 0\n<module_name>\nsrc\n</module_name>\n<module_data>\n</module_data>\n</module>\n"
      "<module>\n71 2 0 0 0\n<module_data>\n<numeric_source>\n0 99 1 2 3 4\n</numeric_source>\n</module_data>\n"
      "</module>\n<link>\n1 0 5 0\n</link>\n<link>\n1 7 2 0\n</link>\n</graph_save>\n";
  ASSERT_EQ(m.read_graphs(text), 1);
  const graph* g = m.get_graph_by_index(0);
  EXPECT_EQ(g->get_modules().size(), 2u);
  EXPECT_EQ(g->find_module_by_id(0), nullptr);
  EXPECT_EQ(g->find_module_by_id(1)->get_module_name(), "src");
  EXPECT_EQ(g->find_module_by_id(2)->get_auto_parameters().size(), 3u) << "components kept within 1..3";
  EXPECT_TRUE(g->get_links().empty());
}

}  // namespace
}  // namespace oxel::graph
