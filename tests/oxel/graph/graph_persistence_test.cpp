// The saved forms of graphs and modules: the graph element, the module base
// and its class wrapper, what a reader skips and where it stops.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_base_module/graph_output_modules.h"
#include "oxel/graph/graph_base_module/graph_source_modules.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/log_level.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/graph_module_types.h"
#include "tests/support/log_capture.h"

namespace oxel::graph {
namespace {

std::string written(const graph& g) {
  std::ostringstream out;
  g.write(out);
  return out.str();
}

std::string module_iter(const std::string& type_name, const std::string& element) {
  return "<module_iter>\n<module_type_name>\n" + type_name + "\n</module_type_name>\n" + element + "\n</module_iter>\n";
}

std::string link_iter(int id, int from, int from_slot, int to, int to_slot) {
  return "<module_link_iter>\n<link_id>\n" + std::to_string(id) + "\n</link_id>\n<src_module_id>\n" +
         std::to_string(from) + "\n</src_module_id>\n<src_slot_idx>\n" + std::to_string(from_slot) +
         "\n</src_slot_idx>\n<dst_module_id>\n" + std::to_string(to) + "\n</dst_module_id>\n<dst_slot_idx>\n" +
         std::to_string(to_slot) + "\n</dst_slot_idx>\n\n</module_link_iter>\n";
}

// A module base element with only an id and a name.
std::string base_of(int id, const std::string& name) {
  return "<graph_module>\n<module_id>\n" + std::to_string(id) + "\n</module_id>\n<module_name>\n" + name +
         "\n</module_name>\n</graph_module>\n";
}

std::string wrapped(const std::string& tag, const std::string& base) {
  return "<" + tag + ">\n<base>\n" + base + "</base>\n</" + tag + ">\n";
}

TEST(graph_persistence, an_empty_graph_writes_the_golden_text) {
  graph g("", 4);
  EXPECT_EQ(written(g),
            "<graph>\n<name>\n\n</name>\n<id> 4 </id>\n<next_module_id> 0 </next_module_id>\n"
            "<next_link_id> 0 </next_link_id>\n\n</graph>\n");
  graph read("something", 0);
  std::istringstream in(written(g));
  read.read(in);
  EXPECT_EQ(read.get_name(), "") << "an empty name reads back empty";
  EXPECT_EQ(read.get_id(), 4);
}

TEST(graph_persistence, a_module_writes_its_base_inside_its_class_wrapper) {
  graph g("g", 0);
  graph_module* out = graph_manager::create_graph_module(g, graph_module::texture_output_type, "");
  out->set_position(12, -3);
  out->is_selected = true;
  std::ostringstream text;
  out->write(text);
  EXPECT_EQ(text.str(),
            "<graph_output_module>\n<base>\n<graph_module>\n<module_id>\n0\n</module_id>\n"
            "<module_name>\nTexture Output\n</module_name>\n<pass_through>\n0\n</pass_through>\n"
            "<position>\n12 -3\n</position>\n<is_selected>\n1\n</is_selected>\n"
            "<slot_iter>\n<id>\n0\n</id>\n<visibility>\n1\n</visibility>\n\n</slot_iter>\n"
            "<slot_iter>\n<id>\n1\n</id>\n<visibility>\n1\n</visibility>\n\n</slot_iter>\n"
            "</graph_module>\n</base>\n</graph_output_module>\n");
}

TEST(graph_persistence, a_graph_reads_back_to_the_same_text) {
  graph g("Main stage", 3);
  graph_manager::create_graph_module(g, graph_module::texture_source_type, "");
  auto* offset = static_cast<graph_numeric_source_module*>(
      graph_manager::create_graph_module(g, graph_numeric_source_module::vec3_type, "offset xyz"));
  offset->set_value(2, 1.5f);
  offset->set_position(40, 80);
  graph_manager::create_graph_module(g, graph_module::texture_output_type, "");
  ASSERT_NE(g.connect(0, 0, 2, 0), nullptr);
  // A parameter slot shown in the editor stays shown.
  offset->find_slot(graph_module::parameter_slot_base + 1)->visibility = true;
  const std::string text = written(g);
  EXPECT_NE(text.find("<module_type_name>\nTexture Source\n</module_type_name>"), std::string::npos);
  graph read("", 0);
  std::istringstream in(text);
  read.read(in);
  EXPECT_EQ(written(read), text);
  const auto* source = dynamic_cast<const graph_numeric_source_module*>(read.find_module_by_id(1));
  ASSERT_NE(source, nullptr);
  EXPECT_FLOAT_EQ(source->get_value(2), 1.5f);
  EXPECT_EQ(source->get_module_name(), "offset xyz");
  EXPECT_TRUE(source->find_slot(graph_module::parameter_slot_base + 1)->visibility);
  EXPECT_FALSE(source->find_slot(graph_module::parameter_slot_base)->visibility);
}

// A parameter is found by the id of its iter; the id inside its saved
// element, whatever it holds, leaves the module's parameter where it is.
TEST(graph_persistence, a_saved_parameters_own_id_does_not_move_the_live_parameter) {
  graph g("g", 0);
  auto* offset = static_cast<graph_numeric_source_module*>(
      graph_manager::create_graph_module(g, graph_numeric_source_module::vec3_type, "offset"));
  offset->set_value(0, 0.25f);
  offset->set_value(2, 1.5f);
  std::ostringstream out;
  offset->write(out);
  const std::string text = out.str();
  const std::string inner = "<auto_parameter>\n<id>\n";
  const std::size_t at = text.find(inner);
  ASSERT_NE(at, std::string::npos) << text;
  const std::size_t end = text.find('\n', at + inner.size());
  for (const std::string saved_id : {"9", "-1", "e", "2147483647"}) {
    SCOPED_TRACE(saved_id);
    std::string changed = text;
    changed.replace(at + inner.size(), end - at - inner.size(), saved_id);
    graph h("h", 0);
    auto* read = static_cast<graph_numeric_source_module*>(
        graph_manager::create_graph_module(h, graph_numeric_source_module::vec3_type, ""));
    std::vector<int> ids;
    for (const auto* p : read->get_auto_parameters()) ids.push_back(p->get_id());
    std::istringstream in(changed);
    {
      test::expect_assertions assertions;  // an unreadable id reports its closing tag
      read->read(in);
    }
    std::vector<int> after;
    for (const auto* p : read->get_auto_parameters()) after.push_back(p->get_id());
    EXPECT_EQ(after, ids);
    if (saved_id != "e") {  // an unreadable id stops the stream: nothing after it is read
      EXPECT_FLOAT_EQ(read->get_value(0), 0.25f);
      EXPECT_FLOAT_EQ(read->get_value(2), 1.5f);
      std::ostringstream again;
      read->write(again);
      EXPECT_EQ(again.str(), text);
    }
  }
}

TEST(graph_persistence, readers_skip_unknown_types_tags_and_refused_links) {
  const std::string text =
      "<graph>\n<name>\nmixed\n</name>\n<unknown_tag> 5 </unknown_tag>\n" +
      module_iter("no such type", "<whatever>\n1 2 3\n</whatever>") +
      module_iter("Texture Source", wrapped("graph_source_module", base_of(4, "left"))) +
      module_iter("Texture Source", wrapped("graph_source_module", base_of(5, "right"))) +
      module_iter("Texture Output", "") + link_iter(9, 4, 0, 6, 0) + link_iter(10, 5, 0, 6, 0) +
      link_iter(11, 77, 0, 6, 0) + "<next_module_id> 6 </next_module_id>\n<next_link_id> 10 </next_link_id>\n</graph>\n";
  graph g("", 0);
  std::istringstream in(text);
  g.read(in);
  ASSERT_EQ(g.get_modules().size(), 3u);
  EXPECT_EQ(g.find_module_by_id(4)->get_module_name(), "left");
  // The output's element was missing: it keeps its default name and the next id.
  EXPECT_EQ(g.get_modules()[2]->get_module_name(), "Texture Output");
  EXPECT_EQ(g.get_modules()[2]->get_module_id(), 6);
  ASSERT_EQ(g.get_links().size(), 1u) << "of two links into one single-link input the first loads";
  EXPECT_EQ(g.get_links()[0].link_id, 9);
  EXPECT_EQ(g.get_links()[0].src_module_id, 4);
}

TEST(graph_persistence, a_second_module_with_a_taken_id_gets_a_new_one_and_a_warning) {
  // A hand-edited file: two modules with the id 7.
  const std::string text = "<graph>\n<name>\nstage\n</name>\n" +
                           module_iter("Texture Source", wrapped("graph_source_module", base_of(7, "first"))) +
                           module_iter("Texture Output", wrapped("graph_output_module", base_of(7, "second"))) +
                           module_iter("Texture Source", wrapped("graph_source_module", base_of(3, "third"))) +
                           "<next_module_id> 8 </next_module_id>\n</graph>\n";
  graph g("", 0);
  std::istringstream in(text);
  test::log_capture log;
  g.read(in);
  ASSERT_EQ(g.get_modules().size(), 3u);
  EXPECT_EQ(g.get_modules()[0]->get_module_id(), 7) << "the first keeps its id";
  const int given = g.get_modules()[1]->get_module_id();
  EXPECT_NE(given, 7);
  EXPECT_NE(given, 3);
  EXPECT_EQ(g.get_modules()[2]->get_module_id(), 3);
  EXPECT_GT(g.get_next_module_id(), given) << "the counter hands out none of them again";
  EXPECT_EQ(log.count(WARNING, "two modules hold the id 7; the second, \"second\", now has the id " + std::to_string(given)),
            1);
  EXPECT_EQ(log.count(WARNING), 1);
}

TEST(graph_persistence, counters_end_above_every_id_read) {
  // The saved counters lie below the ids the file holds.
  const std::string text = "<graph>\n" + module_iter("Texture Source", wrapped("graph_source_module", base_of(7, "s"))) +
                           module_iter("Texture Output", wrapped("graph_output_module", base_of(2, "o"))) +
                           link_iter(30, 7, 0, 2, 0) +
                           "<next_module_id> 1 </next_module_id>\n<next_link_id> 4 </next_link_id>\n</graph>\n";
  graph g("", 0);
  std::istringstream in(text);
  g.read(in);
  EXPECT_EQ(g.get_next_module_id(), 8);
  EXPECT_EQ(g.get_next_link_id(), 31);
  EXPECT_EQ(graph_manager::create_graph_module(g, graph_module::texture_source_type, "")->get_module_id(), 8)
      << "a new module shares no id";
  // A consistent file keeps its counters.
  graph consistent("", 0);
  graph_manager::create_graph_module(consistent, graph_module::texture_source_type, "");
  std::istringstream again(written(consistent));
  graph copy("", 0);
  copy.read(again);
  EXPECT_EQ(copy.get_next_module_id(), 1);
  EXPECT_EQ(written(copy), written(consistent));
}

TEST(graph_persistence, older_graph_manager_tags_read_as_a_graph_and_reading_stops_at_the_close) {
  graph g("", 0);
  std::istringstream older("<graph_manager>\n<name>\nolder\n</name>\n" + module_iter("Texture Output", "") +
                           "</graph_manager>\n<graph>\n");
  g.read(older);
  EXPECT_EQ(g.get_name(), "older");
  EXPECT_EQ(g.get_modules().size(), 1u);
  std::string rest;
  older >> rest;
  EXPECT_EQ(rest, "<graph>") << "the rest of the stream is the caller's";

  graph untouched("kept", 2);
  graph_manager::create_graph_module(untouched, graph_module::texture_output_type, "");
  std::istringstream other("<graph_list>\n");
  untouched.read(other);
  EXPECT_EQ(untouched.get_name(), "kept");
  EXPECT_EQ(untouched.get_modules().size(), 1u);
  other >> rest;
  EXPECT_EQ(rest, "<graph_list>");
}

TEST(graph_persistence, a_wrong_closing_tag_is_reported_and_reading_goes_on) {
  graph g("", 0);
  std::istringstream in("<graph>\n<id> 5 </name>\n<name>\nafter\n</name>\n</graph>\n");
  {
    test::expect_assertions reported;
    g.read(in);
  }
  EXPECT_EQ(g.get_id(), 5);
  EXPECT_EQ(g.get_name(), "after");
}

}  // namespace
}  // namespace oxel::graph
