// The saved forms of graphs and modules: the graph element, the module base
// and its class wrapper, what a reader skips and where it stops.
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_base_module/graph_output_modules.h"
#include "oxel/graph/graph_base_module/graph_source_modules.h"
#include "oxel/graph/graph_base_module/graph_text_modules.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/log_level.h"
#include "tests/support/graph_module_types.h"
#include "tests/support/log_capture.h"

namespace oxel::graph {
namespace {

std::string written(const graph& g) {
  std::ostringstream out;
  g.write(out);
  return out.str();
}

// The type name tells the reader which module to create before its element is read. The element
// may be empty, which stands for a record that lost it.
std::string module_iter(const std::string& type_name, const std::string& element) {
  return "<module_iter>\n<module_type_name>\n" + type_name + "\n</module_type_name>\n" + element + "\n</module_iter>\n";
}

// The arguments run from source to destination: link id, source module and slot, then destination
// module and slot.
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

// The base text must bring its own line end, since none is put before the closing base tag. The
// tag names the class that reads the element, so it has to fit the type name in the module_iter
// around it.
std::string wrapped(const std::string& tag, const std::string& base) {
  return "<" + tag + ">\n<base>\n" + base + "</base>\n</" + tag + ">\n";
}

std::string source_iter(int id, const std::string& name) {
  return module_iter("Texture Source", wrapped("graph_source_module", base_of(id, name)));
}

std::string output_iter(int id, const std::string& name) {
  return module_iter("Texture Output", wrapped("graph_output_module", base_of(id, name)));
}

// Takes texts instead of numbers so that a test can spell out a wrapped, negative counter.
std::string counters(const std::string& modules, const std::string& links) {
  return "<next_module_id> " + modules + " </next_module_id>\n<next_link_id> " + links + " </next_link_id>\n";
}

// A counter has to lie above the ids in use, and nothing in the type lies above this value. That
// is why a module or link must not keep it.
constexpr int top_id = std::numeric_limits<std::int32_t>::max();
const std::string top_text = std::to_string(top_id);

std::vector<int> module_ids(const graph& g) {
  std::vector<int> ids;
  for (const auto& m : g.get_module_list()) ids.push_back(m->get_module_id());
  return ids;
}

// No two modules share an id, none holds the top one, and the counter is
// above them all without having wrapped.
void expect_sound_ids(const graph& g) {
  const std::vector<int> ids = module_ids(g);
  // The set drops repeated ids, so a smaller size than the list's reveals a duplicate.
  EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size()) << ::testing::PrintToString(ids);
  for (const int id : ids) EXPECT_NE(id, top_id);
  // A counter increased past the top of the range would show up as a negative number.
  EXPECT_GE(g.get_next_module_id(), 0);
  std::set<int> link_ids;
  for (const graph::link& l : g.get_links()) {
    EXPECT_TRUE(link_ids.insert(l.link_id).second) << "two links hold the id " << l.link_id;
    EXPECT_NE(l.link_id, top_id);
  }
  EXPECT_GE(g.get_next_link_id(), 0);
}

TEST(graph_persistence, an_empty_graph_writes_the_golden_text) {
  graph g("", 4);
  EXPECT_EQ(written(g),
            "<graph>\n<name>\n\n</name>\n<id> 4 </id>\n<next_module_id> 0 </next_module_id>\n"
            "<next_link_id> 0 </next_link_id>\n\n</graph>\n");
  // The graph starts with another name and id, so the checks fail if the reader skips the empty
  // name instead of assigning it.
  graph read("something", 0);
  std::istringstream in(written(g));
  read.read(in);
  EXPECT_EQ(read.get_name(), "") << "an empty name reads back empty";
  EXPECT_EQ(read.get_id(), 4);
}

TEST(graph_persistence, a_module_writes_its_base_inside_its_class_wrapper) {
  graph g("g", 0);
  graph_module* out = graph_manager::create_graph_module(g, graph_module::texture_output_type, "");
  // Position and selection are set before writing, so that the text shows these values and not
  // those of a fresh module.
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
  // Relies on ids being handed out from 0 in order of creation: 0 is the source, 1 the offset and
  // 2 the output.
  ASSERT_NE(g.connect(0, 0, 2, 0), nullptr);
  // A parameter slot shown in the editor stays shown.
  offset->find_slot(graph_module::parameter_slot_base + 1)->visibility = true;
  const std::string text = written(g);
  EXPECT_NE(text.find("<module_type_name>\nTexture Source\n</module_type_name>"), std::string::npos);
  graph read("", 0);
  std::istringstream in(text);
  read.read(in);
  // Comparing the two texts covers names, positions, links and counters at once. It would not show
  // a value that the writer leaves out, so the module itself is checked as well.
  EXPECT_EQ(written(read), text);
  const auto* source = dynamic_cast<const graph_numeric_source_module*>(read.find_module_by_id(1));
  ASSERT_NE(source, nullptr);
  EXPECT_FLOAT_EQ(source->get_value(2), 1.5f);
  EXPECT_EQ(source->get_module_name(), "offset xyz");
  EXPECT_TRUE(source->find_slot(graph_module::parameter_slot_base + 1)->visibility);
  // The neighbouring slot was not shown and has to come back hidden, so the visibility is matched
  // by slot id.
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
  // Finds the first parameter's saved element. The id follows directly after this piece of text
  // and ends at the next line end, so the replacement below exchanges the number and nothing else.
  const std::size_t at = text.find(inner);
  ASSERT_NE(at, std::string::npos) << text;
  const std::size_t end = text.find('\n', at + inner.size());
  // The ids cover one that no parameter has, a negative one, one that is no number and the top of
  // the range.
  for (const std::string saved_id : {"9", "-1", "e", "2147483647"}) {
    SCOPED_TRACE(saved_id);
    std::string changed = text;
    changed.replace(at + inner.size(), end - at - inner.size(), saved_id);
    graph h("h", 0);
    auto* read = static_cast<graph_numeric_source_module*>(
        graph_manager::create_graph_module(h, graph_numeric_source_module::vec3_type, ""));
    std::vector<int> ids;
    // Noted before reading, so that the ids the module was created with can be compared with those
    // after it.
    for (const auto* p : read->get_auto_parameters()) ids.push_back(p->get_id());
    std::istringstream in(changed);
    read->read(in);
    std::vector<int> after;
    for (const auto* p : read->get_auto_parameters()) after.push_back(p->get_id());
    EXPECT_EQ(after, ids);
    if (saved_id != "e") {  // an unreadable id stops the stream: nothing after it is read
      EXPECT_FLOAT_EQ(read->get_value(0), 0.25f);
      EXPECT_FLOAT_EQ(read->get_value(2), 1.5f);
      std::ostringstream again;
      read->write(again);
      // The second text equals the undamaged one because the writer takes the live parameter's id,
      // not the one it read.
      EXPECT_EQ(again.str(), text);
    }
  }
}

TEST(graph_persistence, readers_skip_unknown_types_tags_and_refused_links) {
  // Reading should leave three modules and one link. The unknown tag and the unknown type go with
  // their contents, link 10 finds its input taken by link 9, and link 11 names a source 77 that
  // does not exist.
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
  // 6 follows from the ids 4 and 5 read before it, since the saved counter comes later in the
  // text. The links to module 6 depend on this.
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
  // The capture has to be in place before the read, because the warnings come while reading.
  test::log_capture log;
  g.read(in);
  ASSERT_EQ(g.get_modules().size(), 3u);
  EXPECT_EQ(g.get_modules()[0]->get_module_id(), 7) << "the first keeps its id";
  const int given = g.get_modules()[1]->get_module_id();
  EXPECT_NE(given, 7);
  // The module with id 3 stands behind the one that is renumbered, and the new id must not collide
  // with it either.
  EXPECT_NE(given, 3);
  EXPECT_EQ(g.get_modules()[2]->get_module_id(), 3);
  EXPECT_GT(g.get_next_module_id(), given) << "the counter hands out none of them again";
  EXPECT_EQ(log.count(WARNING, "two modules hold the id 7; the second, \"second\", now has the id " + std::to_string(given)),
            1);
  // Together with the check before it, this says that the expected warning is the sole one.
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
  // The highest module id is 7 and the highest link id 30, so the counters become 8 and 31
  // although the file says 1 and 4.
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
  // The one module has the id 0, so the saved counter 1 is already high enough and stays.
  EXPECT_EQ(copy.get_next_module_id(), 1);
  EXPECT_EQ(written(copy), written(consistent));
}

TEST(graph_persistence, older_graph_manager_tags_read_as_a_graph_and_reading_stops_at_the_close) {
  graph g("", 0);
  std::istringstream older("<graph_manager>\n<name>\nolder\n</name>\n" + module_iter("Texture Output", "") +
                           "</graph_manager>\n<graph>\n");
  // The older outer tag has to be matched by its own closing tag, and reading stops right behind
  // it without touching what follows.
  g.read(older);
  EXPECT_EQ(g.get_name(), "older");
  EXPECT_EQ(g.get_modules().size(), 1u);
  std::string rest;
  older >> rest;
  EXPECT_EQ(rest, "<graph>") << "the rest of the stream is the caller's";

  // A text that opens with a foreign tag must leave the graph as it was, its name and module
  // included.
  graph untouched("kept", 2);
  graph_manager::create_graph_module(untouched, graph_module::texture_output_type, "");
  std::istringstream other("<graph_list>\n");
  untouched.read(other);
  EXPECT_EQ(untouched.get_name(), "kept");
  EXPECT_EQ(untouched.get_modules().size(), 1u);
  other >> rest;
  // The foreign tag was looked at but is still in the stream, so the caller can read it next.
  EXPECT_EQ(rest, "<graph_list>");
}

// Damage is a warning naming the record, never a failed assertion (the
// test main fails a test on any).
TEST(graph_persistence, a_wrong_closing_tag_is_a_warning_naming_the_record_and_reading_goes_on) {
  struct row {
    std::string text, warning;
  };
  // The module has no name element, so the warning shows the default name of its type. Its id 3
  // was read before the wrong closing tag and can be named too.
  const std::string module_damaged =
      module_iter("Texture Source", wrapped("graph_source_module",
                                            "<graph_module>\n<module_id>\n3\n</module_name>\n<position>\n7 8\n"
                                            "</position>\n</graph_module>\n"));
  // A warning names what is known when the damage is met: in the first row the name comes later,
  // so the graph is still called "". The graph's id and name stand in each row, partly behind the
  // damage, so the checks on 5 and "after" show that reading went on.
  for (const row& r : std::vector<row>{
           {"<graph>\n<id> 5 </name>\n<name>\nafter\n</name>\n</graph>\n",
            "graph \"\" (id 5): the saved record has \"</name>\" where </id> belongs; reading goes on"},
           {"<graph>\n<name>\nafter\n</name>\n<id> 5 </id>\n" + module_damaged + "</graph>\n",
            "graph \"after\", module \"Texture Source\" (Texture Source, id 3): the saved record has \"</module_name>\" "
            "where </module_id> belongs"},
           {"<graph>\n<name>\nafter\n</name>\n<id> 5 </id>\n" + source_iter(3, "s") + output_iter(4, "o") +
                "<module_link_iter>\n<link_id>\n2\n</src_module_id>\n<src_module_id>\n3\n</src_module_id>\n"
                "<src_slot_idx>\n0\n</src_slot_idx>\n<dst_module_id>\n4\n</dst_module_id>\n<dst_slot_idx>\n0\n"
                "</dst_slot_idx>\n</module_link_iter>\n</graph>\n",
            "graph \"after\" (id 5), a link: the saved record has \"</src_module_id>\" where </link_id> belongs"},
           {"<graph>\n<name>\nafter\n</name>\n<id> 5 </id>\n",
            "graph \"after\" (id 5): the saved record ends before </graph>"}}) {
    SCOPED_TRACE(r.text);
    graph g("", 0);
    std::istringstream in(r.text);
    test::log_capture log;
    g.read(in);
    EXPECT_EQ(g.get_id(), 5);
    EXPECT_EQ(g.get_name(), "after");
    EXPECT_EQ(log.count(WARNING, r.warning), 1) << ::testing::PrintToString(log.texts(WARNING));
    // The total keeps the outer levels from reporting the same damage a second time.
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
  }
}

// A damaged module is one fault of one record, however many levels it throws
// off: an element that loses its closing tag reads on into the tags of the
// levels around it, which then find the module's text ended. Each gives one
// warning naming the module (or its parameter, within it), and the module
// after it and the link still load.
TEST(graph_persistence, a_damaged_module_gives_one_warning_naming_it_whatever_the_levels_it_throws_off) {
  graph g("stage", 5);
  // Created first, so that its record is the first in the text and gets the damage. The link below
  // joins the other two modules, and so has to survive it.
  auto* offset = static_cast<graph_numeric_source_module*>(
      graph_manager::create_graph_module(g, graph_numeric_source_module::vec3_type, "offset"));
  offset->set_value(1, 2.5f);
  graph_manager::create_graph_module(g, graph_module::texture_source_type, "");
  graph_manager::create_graph_module(g, graph_module::texture_output_type, "");
  ASSERT_NE(g.connect(1, 0, 2, 0), nullptr);
  const std::string text = written(g);
  const std::string module = "graph \"stage\", module \"offset\" (numeric_vec3_source, id 0)";
  // The first module's part of the text, where each damage is made.
  const std::size_t second = text.find("<module_iter>", text.find("<module_iter>") + 1);
  ASSERT_NE(second, std::string::npos) << text;
  struct row {
    const char* what;
    std::string from, to, warning;
  };
  // The damage sits at different depths: in the module base, in its wrapper, in a parameter's
  // base, in a parameter's value and in a slot. The warning names the parameter where one is being
  // read, otherwise the module.
  for (const row& r : std::vector<row>{
           {"the module base loses its closing tag", "</graph_module>\n", "",
            module + ": the saved record ends before </graph_module>; reading goes on"},
           {"the wrapper's base element loses its closing tag", "</base>\n</graph_source_module>", "</graph_source_module>",
            module + ": the saved record has \"</graph_source_module>\" where </base> belongs; reading goes on"},
           // The parameter's reader stops at the closing tag of the element
           // around its kind's, where its kind's reader finds the list's.
           {"a parameter's base loses its closing tag", "</auto_parameter>\n\n</base>", "\n</base>",
            module + ", parameter \"Default Value\" (id 0): the saved record has \"</auto_parameter_iter>\" where </base> "
                     "belongs; reading goes on"},
           {"a parameter's value closes wrongly", "\n</value>", "\n</velue>",
            module + ", parameter \"Default Value\" (id 0): the saved record has \"</velue>\" where </value> belongs; "
                     "reading goes on"},
           {"a slot's id closes wrongly", "\n</id>\n<visibility>", "\n</idd>\n<visibility>",
            module + ": the saved record has \"</idd>\" where </id> belongs; reading goes on"}}) {
    SCOPED_TRACE(r.what);
    std::string damaged = text;
    const std::size_t at = damaged.find(r.from);
    // This also catches a text that was not found, because npos is the largest value of its type.
    ASSERT_LT(at, second) << r.from;
    damaged.replace(at, r.from.size(), r.to);
    graph read("", 0);
    std::istringstream in(damaged);
    test::log_capture log;
    read.read(in);
    EXPECT_EQ(log.count(WARNING, r.warning), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
    // All three modules load, the damaged one included; it is kept with what could be read of it.
    ASSERT_EQ(read.get_modules().size(), 3u);
    EXPECT_EQ(read.get_modules()[0]->get_module_name(), "offset");
    EXPECT_NE(read.find_module_by_id(2), nullptr);
    ASSERT_EQ(read.get_links().size(), 1u);
    EXPECT_EQ(read.get_links()[0].src_module_id, 1);
  }
}

// A text that ends inside a module is one fault: the module that ends
// reports it, the graph around it not again.
TEST(graph_persistence, a_text_ending_inside_a_module_gives_one_warning_naming_the_module) {
  graph g("stage", 5);
  auto* offset = static_cast<graph_numeric_source_module*>(
      graph_manager::create_graph_module(g, graph_numeric_source_module::vec3_type, "offset"));
  offset->set_value(1, 2.5f);
  const std::string text = written(g);
  // The text is cut before the first place of each tag: inside a parameter's value, before the
  // slots and before the end of a base element.
  for (const std::string cut : {"</value>", "<slot_iter>", "</base>"}) {
    SCOPED_TRACE(cut);
    graph read("", 0);
    std::istringstream in(text.substr(0, text.find(cut)));
    test::log_capture log;
    read.read(in);
    EXPECT_EQ(log.count(WARNING, "graph \"stage\", module \"offset\" (numeric_vec3_source, id 0)"), 1)
        << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    // The id is known although the graph's closing tag is gone, because it is written ahead of the
    // modules.
    EXPECT_EQ(read.get_id(), 5);
    ASSERT_EQ(read.get_modules().size(), 1u);
    EXPECT_EQ(read.get_modules()[0]->get_module_name(), "offset");
  }
}

// An older file whose module counter wrapped: two modules hold the top id
// (the counter handed it out again), the counter was saved below zero, and a
// link names the top id.
TEST(graph_persistence, a_module_id_at_the_top_of_the_range_is_renumbered_on_load_with_a_warning) {
  // The counter is the lowest number of the type, which is what the top id plus one wraps to. The
  // link names an id that two modules claim.
  const std::string text = "<graph>\n<name>\nstage\n</name>\n" + source_iter(top_id, "first") +
                           output_iter(4, "screen") + source_iter(top_id, "second") +
                           link_iter(0, top_id, 0, 4, 0) + counters("-2147483648", "1") + "</graph>\n";
  graph g("", 0);
  std::istringstream in(text);
  test::log_capture log;
  g.read(in);
  ASSERT_EQ(g.get_modules().size(), 3u);
  expect_sound_ids(g);
  // The new ids are not fixed by the test. It reads them here and asks that they are sound, lie
  // below the counter and appear in the warnings.
  const int first = g.get_modules()[0]->get_module_id();
  const int second = g.get_modules()[2]->get_module_id();
  EXPECT_EQ(g.get_modules()[1]->get_module_id(), 4);
  EXPECT_GT(g.get_next_module_id(), std::max({first, second, 4}));
  for (const auto& [name, id] : {std::pair<std::string, int>{"first", first}, {"second", second}})
    EXPECT_EQ(log.count(WARNING, "graph \"stage\": the module \"" + name + "\" holds the id " + top_text +
                                     ", the top of the range; it now has the id " + std::to_string(id)),
              1)
        << ::testing::PrintToString(log.texts(WARNING));
  // One warning for each of the two modules; the negative counter adds none.
  EXPECT_EQ(log.count(WARNING), 2);
  ASSERT_EQ(g.get_links().size(), 1u) << "the link follows the first module of the id it names";
  EXPECT_EQ(g.get_links()[0].src_module_id, first);
  EXPECT_EQ(g.get_links()[0].dst_module_id, 4);

  // A new module shares no id, and the text saved reads back the same,
  // without a warning: the load converted the file once.
  EXPECT_EQ(std::set<int>({first, second, 4}).count(
                graph_manager::create_graph_module(g, graph_module::texture_source_type, "")->get_module_id()),
            0u);
  expect_sound_ids(g);
  const std::string saved = written(g);
  graph again("", 0);
  std::istringstream saved_in(saved);
  test::log_capture quiet;
  again.read(saved_in);
  // The ids given on load were saved, so a second load has nothing left to convert and brings the
  // same text.
  EXPECT_EQ(written(again), saved);
  EXPECT_EQ(quiet.count(WARNING), 0) << ::testing::PrintToString(quiet.texts(WARNING));
}

// A counter saved at the top of the range (no id can be above it) hands out
// the least ids no module or link holds, and stays where it is.
TEST(graph_persistence, a_counter_at_the_top_of_the_range_never_wraps_nor_hands_out_a_held_id) {
  // Held are the module ids 0, 2, 5 and the one just below the top, and the link id 1. The gaps
  // between them are what the test expects to be filled.
  const std::string text = "<graph>\n" + source_iter(0, "a") + source_iter(2, "b") + output_iter(top_id - 1, "o") +
                           output_iter(5, "p") + link_iter(1, 0, 0, top_id - 1, 0) + counters(top_text, top_text) +
                           "</graph>\n";
  graph g("", 0);
  std::istringstream in(text);
  g.read(in);
  ASSERT_EQ(g.get_modules().size(), 4u);
  EXPECT_EQ(g.get_next_module_id(), top_id);
  EXPECT_EQ(g.get_next_link_id(), top_id);
  // Counting up from 0 and passing over the held 0 and 2, the next three free ids are 1, 3 and 4.
  std::vector<int> made;
  for (int k = 0; k < 3; ++k)
    made.push_back(graph_manager::create_graph_module(g, graph_module::texture_source_type, "")->get_module_id());
  EXPECT_EQ(made, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(g.get_next_module_id(), top_id) << "the counter does not wrap";
  // Links have their own range of ids, so 0 is free here although a module holds 0. The next link
  // passes over the held 1 and gets 2.
  const graph::link* link = g.connect(2, 0, 5, 0);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->link_id, 0) << "the least link id free";
  // The output is created within the call, because the existing ones already have a link at their
  // input.
  link = g.connect(made[0], 0, graph_manager::create_graph_module(g, graph_module::texture_output_type, "")->get_module_id(), 0);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->link_id, 2);
  EXPECT_EQ(g.get_next_link_id(), top_id);
  expect_sound_ids(g);
  // Saved and read, the graph and its counters stay as they are.
  const std::string saved = written(g);
  graph again("", 0);
  std::istringstream saved_in(saved);
  again.read(saved_in);
  // Covers the counters as well: they are part of the text and must come back at the top, neither
  // wrapped nor lowered.
  EXPECT_EQ(written(again), saved);
}

// Link ids stay unique too: a link read with the top id or with an id
// another link holds keeps the id the graph gives it, with a warning.
TEST(graph_persistence, a_link_id_at_the_top_or_held_twice_is_renumbered_on_load_with_a_warning) {
  // The links go to three different outputs, because an input with a single link would refuse the
  // second before its id mattered.
  const std::string text = "<graph>\n<name>\nstage\n</name>\n" + source_iter(0, "s") + output_iter(1, "o1") +
                           output_iter(2, "o2") + output_iter(3, "o3") + link_iter(6, 0, 0, 1, 0) +
                           link_iter(6, 0, 0, 2, 0) + link_iter(top_id, 0, 0, 3, 0) + counters("4", "7") +
                           "</graph>\n";
  graph g("", 0);
  std::istringstream in(text);
  test::log_capture log;
  g.read(in);
  ASSERT_EQ(g.get_links().size(), 3u);
  expect_sound_ids(g);
  EXPECT_EQ(g.get_links()[0].link_id, 6) << "the first keeps its id";
  // Links keep the order of the file, so index 1 is the repeated 6 and index 2 the one with the
  // top id.
  const int second = g.get_links()[1].link_id;
  const int third = g.get_links()[2].link_id;
  EXPECT_GT(g.get_next_link_id(), std::max({6, second, third}));
  EXPECT_EQ(log.count(WARNING, "graph \"stage\": two links hold the id 6; the second now has the id " +
                                   std::to_string(second)),
            1)
      << ::testing::PrintToString(log.texts(WARNING));
  EXPECT_EQ(log.count(WARNING, "graph \"stage\": a link holds the id " + top_text +
                                   ", the top of the range; it now has the id " + std::to_string(third)),
            1);
  EXPECT_EQ(log.count(WARNING), 2);
}

// What a user types (a parameter's text, a module's or graph's name) and a
// parameter's name, tags, escapes and line ends included, reads back as it
// was through the project's save and load.
TEST(graph_persistence, any_typed_text_reads_back_as_typed) {
  // Several texts imitate the tags of the format, so they would end or open an element if written
  // unescaped. "&lt;" and "&amp;lt;" look escaped already: unless the ampersand is escaped too,
  // "&lt;" would come back as "<".
  for (const std::string typed :
       {"plain", "two  blanks inside", "  blanks around  ", "</module_iter>", "<module_iter>", "</s_value>",
        "</auto_parameter>", "</graph>\n</graph_iter>", "<graph_manager>", "<id> 0 </id>", "a < b > c", "R&D", "&lt;",
        "&amp;lt;", "&#10;", "&#13;&", "back\\slash\\n", "tab\there", "first line\nsecond line", "ends with a line end\n",
        "\n", "carriage\rreturn\r\n", "", "\xc3\xbc and \xe2\x82\xac"}) {
    SCOPED_TRACE(::testing::PrintToString(typed));
    // Goes through the manager and not a single graph, so the typed text also has to survive the
    // readers of the outer elements.
    graph_manager saved;
    graph& g = *saved.create_graph();
    g.set_name(typed);
    graph_module& m = *graph_manager::create_graph_module(g, graph_string_module::type, "");
    m.set_module_name(typed);
    auto* text = m.get_auto_parameter_text(0);
    ASSERT_NE(text, nullptr);
    text->text = typed;
    // The same text now stands in four places: the names of graph, module and parameter, and the
    // parameter's value.
    text->s_value = typed;
    std::ostringstream out;
    saved.write(out);

    graph_manager loaded;
    std::istringstream in(out.str());
    test::log_capture log;
    loaded.read(in);
    EXPECT_EQ(log.count(WARNING), 0) << ::testing::PrintToString(log.texts(WARNING));
    ASSERT_EQ(loaded.get_graph_count(), 1);
    const graph& back = *loaded.get_graph_by_index(0);
    EXPECT_EQ(back.get_name(), typed);
    ASSERT_EQ(back.get_modules().size(), 1u);
    const graph_module& read = *back.get_modules()[0];
    EXPECT_EQ(read.get_module_name(), typed);
    const auto* read_text = read.get_auto_parameter_text(0);
    ASSERT_NE(read_text, nullptr);
    EXPECT_EQ(read_text->text, typed);
    EXPECT_EQ(read_text->s_value, typed);
    // A text that looks like a tag must not add a parameter or end the list early.
    EXPECT_EQ(read.get_auto_parameters().size(), 1u);
    std::ostringstream again;
    loaded.write(again);
    // Writing again has to give the same bytes, so escaping does not pile up from one save to the
    // next.
    EXPECT_EQ(again.str(), out.str());
  }
}

// Parameter names were written as they stood: such a name, which holds no
// escaped form, reads as it did.
TEST(graph_persistence, an_older_parameter_name_written_as_it_stood_reads_the_same) {
  graph g("g", 0);
  graph_module& m = *graph_manager::create_graph_module(g, graph_string_module::type, "");
  std::ostringstream out;
  m.write(out);
  const std::string text = out.str();
  // The name the parameter is created with, together with its tags, so that the replacement hits
  // the name and not another text.
  const std::string line = "<s_value>\nText\n</s_value>";
  const std::size_t at = text.find(line);
  ASSERT_NE(at, std::string::npos) << text;
  // The samples hold bare "<" and "&" signs, but none of the escape sequences. "&b;" has the shape
  // of one without being known, so it has to stay as it is.
  for (const std::string older : {"Speed (m/s) < 10", "R&D > 2", "a &b; c", "tail & "}) {
    SCOPED_TRACE(older);
    std::string changed = text;
    // The name is put in without escaping, the way such a file holds it.
    changed.replace(at, line.size(), "<s_value>\n" + older + "\n</s_value>");
    graph_module& read = *graph_manager::create_graph_module(g, graph_string_module::type, "");
    std::istringstream in(changed);
    read.read(in);
    EXPECT_EQ(read.get_auto_parameter_text(0)->s_value, older);
  }
}

}  // namespace
}  // namespace oxel::graph
