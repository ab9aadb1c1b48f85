// The graph list: ids and names, copies, removal and selection, order,
// filter and rows, the saved element with its older forms, and graph files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_base_module/graph_source_modules.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/log_level.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/graph_module_types.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::graph {
namespace {

// Reads through the index, so the result is in list order with hidden graphs included; the
// reorder, import and read tests compare whole lists with it.
std::vector<std::string> names(const graph_manager& m) {
  std::vector<std::string> out;
  for (int i = 0; i < m.get_graph_count(); ++i) out.push_back(m.get_graph_by_index(i)->get_name());
  return out;
}

// Adds to whatever the manager already holds, and since creating a graph selects it, the last name
// given is the selected graph afterwards. Tests that need another selection set it after this
// call.
void name_graphs(graph_manager& m, const std::vector<std::string>& graph_names) {
  for (const std::string& n : graph_names) m.create_graph()->set_name(n);
}

// The saved text stands in for an equality test: two graphs count as equal when they write the
// same, name and id included.
std::string written(const graph& g) {
  std::ostringstream out;
  g.write(out);
  return out.str();
}

// Covers the graphs, the selected index and the id counter, so comparing two results checks all
// three at once.
std::string written(const graph_manager& m) {
  std::ostringstream out;
  m.write(out);
  return out.str();
}

// A texture source linked into a texture output, and a vec3 source.
void fill(graph& g) {
  // The graph must be empty on entry: the link below names its ends by module id, and the three
  // modules get ids 0, 1 and 2 in this order.
  graph_manager::create_graph_module(g, graph_module::texture_source_type, "");
  graph_manager::create_graph_module(g, graph_numeric_source_module::vec3_type, "offset");
  graph_manager::create_graph_module(g, graph_module::texture_output_type, "");
  // Joins slot 0 of module 0 to slot 0 of module 2 and leaves the vec3 source unlinked, hence the
  // three modules and one link expected after an import. A failed ASSERT here leaves this function
  // but not the calling test.
  ASSERT_NE(g.connect(0, 0, 2, 0), nullptr);
}

// Clearing must not restart the ids, or a new graph could take an id that was already handed out.
// Three graphs use 0, 1 and 2, so the first one after the clear is 3, and its default name follows
// that id.
TEST(graph_manager, graphs_are_numbered_from_zero_and_clear_keeps_the_counter) {
  graph_manager m;
  graph* first = m.create_graph();
  EXPECT_EQ(first->get_id(), 0);
  EXPECT_EQ(first->get_name(), "Graph 0");
  EXPECT_EQ(m.get_selected_graph_index(), 0);
  EXPECT_EQ(m.create_graph()->get_name(), "Graph 1");
  EXPECT_EQ(m.get_selected_graph_index(), 1);
  m.create_graph();
  m.clear();
  EXPECT_EQ(m.get_graph_count(), 0);
  EXPECT_EQ(m.get_selected_graph_index(), -1);
  graph* next = m.create_graph();
  EXPECT_EQ(next->get_id(), 3);
  EXPECT_EQ(next->get_name(), "Graph 3");
}

TEST(graph_manager, a_copy_takes_the_next_id_and_the_sources_contents) {
  graph_manager m;
  // Ids 0 to 5 are used up, so the copy must get 6, although its source has id 2.
  for (int i = 0; i < 6; ++i) m.create_graph();
  graph* main = m.get_graph_by_index(2);
  main->set_name("Main");
  fill(*main);
  // Moves the selection away from both the source and the end of the list, so that the check below
  // shows the copy itself being selected.
  m.select_graph_by_id(0);
  graph* copy = m.copy_graph(main);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->get_id(), 6);
  EXPECT_EQ(copy->get_name(), "Copy of Main");
  EXPECT_EQ(m.get_selected_graph(), copy);
  EXPECT_EQ(m.get_graph_by_index(m.get_graph_count() - 1), copy);
  // Apart from name and id, the copy writes what the source writes.
  std::string expected = written(*main);
  // Both texts are taken before the edits below, which turn the source's text into the one the
  // copy should have written: the first "Main" becomes "Copy of Main", then the seven characters
  // of "<id> 2 " become "<id> 6 ". The id is searched for after the name has changed, because the
  // longer name shifts every later position.
  std::string got = written(*copy);
  expected.replace(expected.find("Main"), 4, "Copy of Main");
  expected.replace(expected.find("<id> 2 "), 7, "<id> 6 ");
  EXPECT_EQ(got, expected);
  EXPECT_EQ(m.copy_graph(nullptr), nullptr);
}

TEST(graph_manager, removing_graphs_moves_the_selection_with_them) {
  graph_manager m;
  // C is selected at index 2, the last one created, so removing index 2 takes away the selected
  // graph itself.
  name_graphs(m, {"A", "B", "C"});
  m.destroy_graph_by_index(2);
  EXPECT_EQ(m.get_selected_graph()->get_name(), "B") << "the selected last graph gone, the new last one";
  m.select_graph_by_id(1);
  // B stays selected while its index drops from 1 to 0; a selection left at index 1 would point
  // past the end of the one-graph list.
  m.destroy_graph_by_index(0);
  EXPECT_EQ(m.get_selected_graph()->get_name(), "B") << "a graph before the selected one gone";
  m.destroy_graph_by_index(0);
  EXPECT_EQ(m.get_selected_graph_index(), -1);
  test::log_capture log;
  {
    test::expect_assertions reported;
    // The list is empty by now, so index 0 is as invalid as -1. Each of the three calls logs one
    // error, and the lookups return null.
    m.destroy_graph_by_index(0);
    EXPECT_EQ(m.get_graph_by_index(-1), nullptr);
    EXPECT_EQ(m.get_graph_by_index(0), nullptr);
  }
  EXPECT_EQ(log.count(ERROR, "graph_manager::destroy_graph_by_index : invalid index"), 1);
  EXPECT_EQ(log.count(ERROR, "graph_manager::get_graph_by_index : invalid index"), 2);
}

// The drop position counts rows of the list as it was before the move, from 0 to the number of
// graphs. With A to E, rows 0 and 2 and position 4, A and C land just before E: B and D, which
// stood before the drop, come first, then A and C in their old order, then E. Position 3 in a list
// of three means the end; position 4 is out of range and changes nothing.
TEST(graph_manager, reordering_moves_the_rows_after_the_rows_before_the_drop) {
  struct drop {
    std::vector<std::string> before;
    std::vector<int> rows;
    int position;
    std::vector<std::string> after;
  };
  for (const drop& d : {drop{{"A", "B", "C", "D", "E"}, {0, 2}, 4, {"B", "D", "A", "C", "E"}},
                        drop{{"A", "B", "C", "D", "E"}, {3}, 1, {"A", "D", "B", "C", "E"}},
                        drop{{"A", "B", "C"}, {1}, 0, {"B", "A", "C"}},
                        drop{{"A", "B", "C"}, {0}, 3, {"B", "C", "A"}},
                        drop{{"A", "B", "C"}, {0}, 4, {"A", "B", "C"}}}) {
    graph_manager m;
    name_graphs(m, d.before);
    m.reorder_graph_list(d.rows, d.position);
    EXPECT_EQ(names(m), d.after) << d.position;
  }
  graph_manager m;
  name_graphs(m, {"A", "B", "C"});
  test::log_capture log;
  {
    test::expect_assertions reported;
    // Row 7 does not exist and is logged once, while row 2 is still moved to the front, giving C,
    // A, B.
    m.reorder_graph_list({7, 2}, 0);
  }
  EXPECT_EQ(log.count(ERROR, "graph_manager::reorder_graph_list : invalid index"), 1);
  EXPECT_EQ(names(m), (std::vector<std::string>{"C", "A", "B"})) << "the good rows still move";
}

TEST(graph_manager, the_filter_compares_lower_case_names_with_the_words_as_given) {
  graph_manager m;
  name_graphs(m, {"Graph 2", "my graph 12", "Graph 3"});
  // Each word must occur somewhere in the name, and part of a number is enough: "my graph 12"
  // holds both "gr" and "2". "Graph 3" has no 2 and is hidden.
  m.filter_graphs_by_name("gr 2");
  EXPECT_EQ(m.get_visible_graph_count(), 2);
  EXPECT_FALSE(m.is_graph_visible(2));
  // The names are lowered but the filter words are not, so a capital letter in the filter can
  // match nothing.
  m.filter_graphs_by_name("GR");
  EXPECT_EQ(m.get_visible_graph_count(), 0);
  // An empty filter has no word to fail on and shows every graph again.
  m.filter_graphs_by_name("");
  EXPECT_EQ(m.get_visible_graph_count(), 3);
}

// A row is a position among the visible graphs, an index a position in the whole list. With "yb"
// hidden, row 1 is index 2, and mixing the two up would pick the wrong graph.
TEST(graph_manager, rows_count_the_visible_graphs_only) {
  graph_manager hidden;
  name_graphs(hidden, {"xa", "yb", "xc"});
  hidden.filter_graphs_by_name("x");  // hides the middle one
  EXPECT_EQ(hidden.get_visible_graph(1)->get_name(), "xc");
  EXPECT_EQ(hidden.get_graph_index_of_row(1), 2);
  EXPECT_EQ(hidden.get_graph_index_of_row(2), -1);
  // Index 1 is hidden and index 9 does not exist; both are dropped without an entry, so the result
  // can be shorter than the input.
  EXPECT_EQ(hidden.get_rows_of_graph_indices({0, 1, 2, 9}), (std::vector<int>{0, 1}));
  hidden.select_visible_graph(1);
  EXPECT_EQ(hidden.get_selected_graph()->get_name(), "xc");
  // Declared this late so that it covers just the next call, which asks for a row past the two
  // visible ones and gets null.
  test::expect_assertions reported;
  EXPECT_EQ(hidden.get_visible_graph(2), nullptr);
}

TEST(graph_manager, the_saved_element_reads_back_to_the_same_text) {
  graph_manager m;
  name_graphs(m, {"Intro", "with spaces in it"});
  fill(*m.get_graph_by_index(0));
  // Selects the first graph, so the saved index 0 differs from the last graph, which a read would
  // select if the index were ignored.
  m.select_graph_by_id(0);
  const std::string text = written(m);
  // A search backwards from position 0 can match only at the start, so this checks how the text
  // begins.
  EXPECT_EQ(text.rfind("<graph_manager>\n<graph_collection>\n<graph_iter>\n<graph>\n", 0), 0u);
  EXPECT_NE(text.find("</graph_collection>\n<selected_graph_index>\n0\n</selected_graph_index>\n"
                      "<next_graph_id>\n1\n</next_graph_id>\n</graph_manager>\n"),
            std::string::npos);
  graph_manager read;
  // A graph already present must vanish when the current form is read; the older form further down
  // appends instead.
  name_graphs(read, {"dropped"});
  // The extra word shows where the read stops: it must consume the closing tag and nothing of what
  // follows.
  std::istringstream in(text + "after");
  read.read(in);
  EXPECT_EQ(written(read), text);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "after");
}

TEST(graph_manager, reading_without_selection_or_counter_keeps_the_last_graph_selected) {
  graph_manager m;
  name_graphs(m, {"x", "y"});
  std::istringstream in(
      "<graph_manager>\n<graph_collection>\n"
      "<graph_iter>\n<graph>\n<name>\na\n</name>\n<id> 0 </id>\n</graph>\n</graph_iter>\n"
      "<graph_iter>\n<graph>\n<name>\nb\n</name>\n<id> 1 </id>\n</graph>\n</graph_iter>\n"
      "<graph_iter>\n<graph>\n<name>\nc\n</name>\n<id> 2 </id>\n</graph>\n</graph_iter>\n"
      "</graph_collection>\n</graph_manager>\n");
  m.read(in);
  EXPECT_EQ(names(m), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(m.get_graph_by_index(2)->get_id(), 2);
  EXPECT_EQ(m.get_selected_graph_index(), 2);
  // The counter holds the last id handed out, here 1 after "x" and "y". Each of the three graphs
  // read draws an id before its saved one replaces it, so it ends at 4 although the highest id
  // read is 2.
  EXPECT_EQ(m.get_next_graph_id(), 1 + 3);
}

TEST(graph_manager, a_saved_counter_below_a_graph_id_read_is_raised) {
  graph_manager m;
  std::istringstream in(
      "<graph_manager>\n<graph_collection>\n"
      "<graph_iter>\n<graph>\n<name>\nlate\n</name>\n<id> 7 </id>\n</graph>\n</graph_iter>\n"
      "</graph_collection>\n<next_graph_id>\n2\n</next_graph_id>\n</graph_manager>\n");
  m.read(in);
  // The larger of the saved counter, 2, and the highest id read, 7, wins; the next graph then gets
  // 7 + 1.
  EXPECT_EQ(m.get_next_graph_id(), 7);
  EXPECT_EQ(m.create_graph()->get_id(), 8) << "no graph shares the id read";
}

// A graph id, or a saved counter, at the top of the range: the counter
// never wraps to a negative id, and the ids it hands out then are the
// least ones no graph holds.
TEST(graph_manager, a_graph_counter_at_the_top_of_the_range_never_wraps) {
  graph_manager m;
  std::istringstream in(
      "<graph_manager>\n<graph_collection>\n"
      "<graph_iter>\n<graph>\n<name>\ntop\n</name>\n<id> 2147483647 </id>\n</graph>\n</graph_iter>\n"
      "<graph_iter>\n<graph>\n<name>\nfirst\n</name>\n<id> 0 </id>\n</graph>\n</graph_iter>\n"
      "</graph_collection>\n<next_graph_id>\n5\n</next_graph_id>\n</graph_manager>\n");
  m.read(in);
  EXPECT_EQ(m.get_next_graph_id(), 2147483647);
  EXPECT_EQ(m.find_graph_by_id(2147483647)->get_name(), "top") << "the clips that name it still find it";
  // Counting up from the largest int would overflow, so the least free id is used: 0 and
  // 2147483647 are held, which leaves 1, then 2. The counter itself stays where it is.
  EXPECT_EQ(m.create_graph()->get_id(), 1);
  EXPECT_EQ(m.create_graph()->get_id(), 2);
  EXPECT_EQ(m.get_next_graph_id(), 2147483647);
  graph_manager again;
  std::istringstream saved(written(m));
  again.read(saved);
  EXPECT_EQ(written(again), written(m));
  // The search for a free id depends on the graphs held, so it goes on after a save and a read: 0,
  // 1 and 2 are now taken.
  EXPECT_EQ(again.create_graph()->get_id(), 3);
}

TEST(graph_manager, another_element_leaves_the_manager_and_the_stream_alone) {
  graph_manager m;
  name_graphs(m, {"kept"});
  std::istringstream in("<graph_list>\n</graph_list>\n");
  // The opening tag is not the manager's, so the read must put the stream back; the caller can
  // then offer the same element to another reader.
  m.read(in);
  EXPECT_EQ(names(m), (std::vector<std::string>{"kept"}));
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<graph_list>");
}

TEST(graph_manager, older_forms_append_their_embedded_graphs) {
  graph_manager m;
  name_graphs(m, {"present"});
  std::istringstream in(
      "<fx_graphs_manager>\n<fx_graphs>\n"
      "<fx_graph_iter>\n<root>\n<graph_manager>\n<name>\nold one\n</name>\n</graph_manager>\n</root>\n"
      "</fx_graph_iter>\n"
      "<fx_graph_iter>\n<root>\n<graph_manager>\n</graph_manager>\n<graph_manager>\n</graph_manager>\n</root>\n"
      "</fx_graph_iter>\n"
      "</fx_graphs>\n<selected_fx_tree_index>\n1\n</selected_fx_tree_index>\n</fx_graphs_manager>\n");
  m.read(in);
  ASSERT_EQ(m.get_graph_count(), 3);
  // "old one" brings its own name. The second item holds two embedded graphs where one is
  // expected, so neither is used and the new graph keeps its default name, with id 2 following 0
  // for "present" and 1 for "old one".
  EXPECT_EQ(names(m), (std::vector<std::string>{"present", "old one", "Graph 2"}))
      << "two embedded graph elements give an empty graph";
  EXPECT_TRUE(m.get_graph_by_index(2)->get_modules().empty());
  EXPECT_EQ(m.get_selected_graph_index(), 1);
}

TEST(graph_manager, graph_files_store_export_names_and_import_as_new_graphs) {
  test::temp_folder folder;
  graph_manager m;
  name_graphs(m, {"Intro", "Outro"});
  fill(*m.get_graph_by_index(1));
  const std::string two = folder.file("show1.fxt");
  m.export_graphs(two, {0, 1});
  // The "show1 : " prefix goes into the file alone; the graphs in the manager keep their names.
  EXPECT_EQ(names(m), (std::vector<std::string>{"Intro", "Outro"}));
  std::ifstream file(two);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.rfind("<graph_save>\n<graph_iter>\n<graph>\n<name>\nshow1 : Intro\n</name>\n", 0), 0u);
  EXPECT_NE(text.find("<name>\nshow1 : Outro\n</name>"), std::string::npos);
  const std::string end = "\n</graph_iter>\n\n</graph_save>\n";
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
  const std::string one = folder.file("one.fxt");
  m.export_graphs(one, {0});
  std::ifstream single(one);
  const std::string single_text((std::istreambuf_iterator<char>(single)), std::istreambuf_iterator<char>());
  EXPECT_NE(single_text.find("<name>\nIntro\n</name>"), std::string::npos) << "one graph keeps its own name";

  graph_manager other;
  // Runs the counter up to 9 with an empty list, so the imported graphs must become 10 and 11.
  // Their saved ids, 0 and 1, are free here and would show up if they were kept.
  for (int i = 0; i < 10; ++i) other.create_graph();
  other.clear();
  ASSERT_EQ(other.get_next_graph_id(), 9);
  other.import_graphs(two);
  ASSERT_EQ(other.get_graph_count(), 2);
  EXPECT_EQ(other.get_graph_by_index(0)->get_id(), 10);
  EXPECT_EQ(other.get_graph_by_index(1)->get_id(), 11);
  EXPECT_EQ(names(other), (std::vector<std::string>{"show1 : Intro", "show1 : Outro"}));
  EXPECT_EQ(other.get_selected_graph()->get_id(), 11);
  EXPECT_EQ(other.get_graph_by_index(1)->get_modules().size(), 3u);
  EXPECT_EQ(other.get_graph_by_index(1)->get_links().size(), 1u);
}

TEST(graph_manager, importing_odd_files) {
  test::temp_folder folder;
  graph_manager m;
  {
    // The unnamed streams close at the end of their statements, so both files are complete on disk
    // before the imports open them.
    std::ofstream(folder.file("empty.fxt"));
    std::ofstream(folder.file("bare.fxt")) << "<graph>\n<name>\nbare\n</name>\n<id> 40 </id>\n</graph>\n";
  }
  m.import_graphs(folder.file("empty.fxt"));
  EXPECT_EQ(names(m), (std::vector<std::string>{"Graph 0"})) << "an empty file adds one empty graph";
  // A lone graph element without the surrounding save element is accepted as well.
  m.import_graphs(folder.file("bare.fxt"));
  EXPECT_EQ(names(m), (std::vector<std::string>{"Graph 0", "bare"}));
  EXPECT_EQ(m.get_graph_by_index(1)->get_id(), 1) << "the id saved in the file is not kept";
  test::log_capture log;
  const std::string missing = folder.file("missing.fxt");
  // A file that cannot be opened adds nothing, unlike the empty file above, which opens and yields
  // one graph.
  m.import_graphs(missing);
  EXPECT_EQ(m.get_graph_count(), 2);
  EXPECT_EQ(log.count(ERROR, "Unable to import the graph : " + missing + "."), 1);
  m.export_graphs("", {0});
  EXPECT_EQ(log.count(ERROR, "Unable to export the selected graphs."), 1);
}

TEST(graph_manager, a_damaged_graph_file_is_logged_and_loses_none_of_its_graphs) {
  const auto graph_text = [](const std::string& name) {
    return "<graph>\n<name>\n" + name + "\n</name>\n<id> 4 </id>\n</graph>\n";
  };
  struct damaged_file {
    const char* name;
    std::string text;
    std::vector<std::string> graphs;
    int errors;
  };
  // One error is expected for each closing tag that is absent. The cut file lacks both the item's
  // and the file's own, which makes two; stray words between items are skipped without an error.
  // Every graph carries the saved id 4, which must not matter, as an import gives new ids.
  const damaged_file cases[] = {
      {"item_without_its_closing_tag",
       "<graph_save>\n<graph_iter>\n" + graph_text("a") + "<graph_iter>\n" + graph_text("b") + "</graph_iter>\n</graph_save>\n",
       {"a", "b"}, 1},
      {"file_cut_after_an_item", "<graph_save>\n<graph_iter>\n" + graph_text("a"), {"a"}, 2},
      {"last_item_closed_by_the_file", "<graph_save>\n<graph_iter>\n" + graph_text("a") + "</graph_save>\n", {"a"}, 1},
      {"words_between_items",
       "<graph_save>\nnoise\n<graph_iter>\n" + graph_text("a") + "</graph_iter>\nmore\n<graph_iter>\n" + graph_text("b") +
           "</graph_iter>\n</graph_save>\n",
       {"a", "b"}, 0},
  };
  for (const damaged_file& c : cases) {
    SCOPED_TRACE(c.name);
    graph_manager m;
    test::log_capture log;
    std::istringstream in(c.text);
    m.import_graphs(in);
    EXPECT_EQ(names(m), c.graphs);
    EXPECT_EQ(log.count(ERROR), c.errors);
    // However damaged the file is, the last graph imported ends up selected.
    EXPECT_EQ(m.get_selected_graph_index(), m.get_graph_count() - 1);
  }
}

TEST(graph_manager, a_failed_export_keeps_the_old_file) {
  test::temp_folder folder;
  graph_manager m;
  name_graphs(m, {"Intro"});
  // The modules and the link make the saved text longer than the 64 bytes allowed below; a graph
  // that fitted would be exported without an error.
  fill(*m.get_graph_by_index(0));
  const std::string path = folder.file("kept.fxt");
  { std::ofstream(path) << "old contents"; }
  test::log_capture log;
  {
    // As on a full disk: the graph file cannot be written whole.
    test::file_size_limit small(64);
    // The old file may be replaced only once the new text is written whole. Opening it for writing
    // first would already have emptied it when the limit is hit.
    m.export_graphs(path, {0});
  }
  EXPECT_EQ(log.count(ERROR, "Unable to export the selected graphs."), 1);
  std::ifstream in(path);
  const std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(contents, "old contents");
}

}  // namespace
}  // namespace oxel::graph
