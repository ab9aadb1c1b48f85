// The graph: checked links, the once-per-step latch, the time step,
// evaluation in dependency order with shared values, and its users.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_data.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/timing/clock.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/fake_clock.h"
#include "tests/support/graph_module_types.h"
#include "tests/support/graph_test_module.h"

namespace oxel::graph {
namespace {

using test::add_test_module;
using test::graph_test_module;
using test::test_slot;

constexpr int operator_type = 30;  // "+", a catalogue type the tests make

// Input 0 and output 1, both Numeric; each step the output is a new number:
// the input's first number (0 when empty) plus `step`.
graph_test_module* add_adder(graph& g, float step = 1.0f, bool gathering = false) {
  graph_test_module* m = add_test_module(g, operator_type);
  // The last argument of test_slot says whether the slot accepts several links. The output does,
  // so one adder can feed several modules; the input does only when gathering is set.
  m->set_slots({test_slot(0, graph_data_type::numeric, gathering)}, {test_slot(1, graph_data_type::numeric, true)});
  // step is captured by value because the function is stored in the module and runs long after
  // add_adder has returned.
  m->on_process = [step](graph_test_module& self, float) {
    const std::vector<float> in = get_slot_numbers(&self.input_slots[0]);
    // Makes a new object at every step instead of changing the old one, since other slots may
    // share the earlier value.
    self.output_slots[0].value = std::make_shared<graph_numeric_data>((in.empty() ? 0.0f : in[0]) + step);
  };
  return m;
}

// An empty output reads as -1, which the positive sums in these tests cannot produce, so a module
// that has not run is not mistaken for one that sent 0.
float output_of(const graph_module& m) {
  const std::vector<float> v = get_slot_numbers(&m.output_slots[0]);
  return v.empty() ? -1.0f : v[0];
}

class graph_test : public ::testing::Test {
 protected:
  void SetUp() override { timing::set_time_source(clock.function()); }
  // The installed function reads the fixture's own clock, so it has to be replaced before the
  // fixture and its clock are destroyed.
  void TearDown() override { timing::set_time_source({}); }
  test::fake_clock clock;
  graph g{"g", 1};
};

TEST_F(graph_test, modules_enter_numbered_by_the_counter_with_owner_parameters_and_slots) {
  graph_test_module* a = add_adder(g);
  graph_test_module* b = add_adder(g);
  EXPECT_EQ(a->get_module_id(), 0);
  EXPECT_EQ(b->get_module_id(), 1);
  EXPECT_EQ(a->get_owner(), &g);
  g.remove_module(a);
  EXPECT_EQ(add_adder(g)->get_module_id(), 2) << "a removed module's id is not handed out again";
  {
    // The guard is limited to this block, so it covers the one call that is meant to fail and none
    // of the later ones.
    test::expect_assertions invalid;
    EXPECT_EQ(graph_manager::create_graph_module(g, 424242, "none"), nullptr);
  }
  EXPECT_EQ(g.get_modules().size(), 2u) << "an unknown type adds nothing";
  auto* numeric = graph_manager::create_graph_module(g, 73, "n");
  ASSERT_EQ(numeric->get_auto_parameters().size(), 1u);
  // A parameter's slot id is the base plus the parameter's id, which keeps these slots apart from
  // the module's ordinary ones.
  EXPECT_NE(numeric->find_slot(graph_module::parameter_slot_base + 0), nullptr) << "parameter slots from the start";
}

TEST_F(graph_test, modules_of_a_type_follow_is_type_in_list_order) {
  add_test_module(g, 104);
  add_test_module(g, 7);
  add_test_module(g, 104);
  graph_manager::create_graph_module(g, graph_module::texture_source_type, "");
  const auto ids = [](const std::vector<graph_module*>& modules) {
    std::vector<int> out;
    for (const graph_module* m : modules) out.push_back(m->get_module_id());
    return out;
  };
  EXPECT_EQ(ids(g.get_modules_of_type(104)), (std::vector<int>{0, 2}));
  // Every module here answers type 0, so asking for it lists the whole graph.
  EXPECT_EQ(ids(g.get_modules_of_type(0)), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(ids(g.get_modules_of_type(72)), (std::vector<int>{3})) << "a family id the source answers";
  EXPECT_TRUE(g.get_modules_of_type(60).empty());
}

TEST_F(graph_test, one_evaluation_per_step_whichever_pass_comes_first) {
  graph_test_module* m = add_adder(g);
  // The first update evaluates the module and closes the latch. The two that follow, one from the
  // editor and one from the show, find it closed and do no more than set their flags, so the count
  // stays at 1 until reset().
  g.update(false, 0.0f);
  g.update(true, 0.0f);
  g.update(false, 0.0f);
  EXPECT_EQ(m->processed, 1);
  EXPECT_TRUE(g.is_updated_by_show());
  EXPECT_TRUE(g.is_updated_by_editor()) << "a skipped pass still sets its flag";
  g.reset();
  EXPECT_FALSE(g.is_updated());
  g.update(true, 0.0f);
  EXPECT_EQ(m->processed, 2);
  EXPECT_FALSE(g.is_updated_by_show());
}

TEST_F(graph_test, the_time_step_is_measured_when_zero_and_bounded_to_a_second) {
  graph_test_module* m = add_adder(g);
  // A given step of 0 means that the time since the previous step is measured. A result above one
  // second, measured or given, is replaced by 0.016: 1500 ms and a given 2.5 both end there, while
  // exactly 1000 ms passes as 1.0. That last row also shows that a rejected step still moves the
  // reference time; otherwise it would measure 2500 ms and be replaced too.
  struct step {
    double advance_ms;
    float given, expected;
  };
  // The first step of a new graph measures from 0: far above a second.
  const std::vector<step> steps = {{0, 0.0f, 0.016f}, {250, 0.0f, 0.25f}, {0, 2.5f, 0.016f}, {0, 0.5f, 0.5f},
                                   {1500, 0.0f, 0.016f}, {1000, 0.0f, 1.0f}};
  for (const step& s : steps) {
    clock.advance_ms(s.advance_ms);
    // Without the reset the latch would skip the update, and last_dt would still show the previous
    // row.
    g.reset();
    g.update(false, s.given);
    EXPECT_FLOAT_EQ(m->last_dt, s.expected) << "after " << s.advance_ms << " ms, given " << s.given;
  }
}

TEST_F(graph_test, a_chain_runs_in_depth_order_whatever_the_list_order) {
  // Created last-first: the list order is the reverse of the chain.
  graph_test_module* last = add_adder(g, 1000.0f);
  graph_test_module* third = add_adder(g, 100.0f);
  graph_test_module* second = add_adder(g, 10.0f);
  graph_test_module* first = add_adder(g, 1.0f);
  graph_test_module* loose = add_adder(g, 5.0f);
  ASSERT_NE(g.connect(first->get_module_id(), 1, second->get_module_id(), 0), nullptr);
  ASSERT_NE(g.connect(second->get_module_id(), 1, third->get_module_id(), 0), nullptr);
  ASSERT_NE(g.connect(third->get_module_id(), 1, last->get_module_id(), 0), nullptr);
  // Depth counts the links from the start of the chain: first 0, second 1, third 2, last 3.
  EXPECT_EQ(g.get_module_depth(last), 3);
  EXPECT_EQ(g.get_module_depth(first), 0);
  EXPECT_TRUE(g.is_root_module(loose));
  EXPECT_FALSE(g.is_root_module(second));
  std::vector<int> order;
  // Wraps each module's function so that it notes its id and then does its normal work. The
  // original function is copied into inner before it is replaced; order is captured by reference
  // and therefore has to outlive the updates below.
  for (graph_test_module* m : {last, third, second, first, loose})
    m->on_process = [&order, inner = m->on_process](graph_test_module& self, float dt) {
      order.push_back(self.get_module_id());
      inner(self, dt);
    };
  g.update(false, 0.1f);
  EXPECT_EQ(order, (std::vector<int>{first->get_module_id(), loose->get_module_id(), second->get_module_id(),
                                     third->get_module_id(), last->get_module_id()}))
      << "level 0 in list order, then each level";
  // Each module adds its own power of ten: 1, 11, 111, 1111. A module that ran before its source
  // would find an empty input and lose the lower digits.
  EXPECT_FLOAT_EQ(output_of(*last), 1111.0f);
  EXPECT_FLOAT_EQ(output_of(*loose), 5.0f) << "an unlinked input is empty when its module runs";
  g.reset();
  g.update(false, 0.1f);
  EXPECT_FLOAT_EQ(output_of(*last), 1111.0f) << "inputs are emptied before each evaluation";
  // Cuts the chain before its end, so last finds no input, adds 1000 to 0 and becomes a root at
  // depth 0.
  g.remove_link(third->get_module_id(), 1, last->get_module_id(), 0);
  g.reset();
  g.update(false, 0.1f);
  EXPECT_FLOAT_EQ(output_of(*last), 1000.0f) << "an evaluation follows the links as they are now";
  EXPECT_EQ(g.get_module_depth(last), 0);
}

TEST_F(graph_test, the_order_follows_input_slots_changed_between_evaluations) {
  // Listed sink first: linked, the source runs first; once the sink's input
  // slot is gone the link arrives nowhere and both run in list order.
  graph_test_module* sink = add_adder(g, 10.0f);
  graph_test_module* source = add_adder(g, 1.0f);
  ASSERT_NE(g.connect(source->get_module_id(), 1, sink->get_module_id(), 0), nullptr);
  std::vector<int> order;
  for (graph_test_module* m : {sink, source})
    m->on_process = [&order, inner = m->on_process](graph_test_module& self, float dt) {
      order.push_back(self.get_module_id());
      inner(self, dt);
    };
  const std::vector<int> linked{source->get_module_id(), sink->get_module_id()};
  // Runs the unchanged graph twice, so the order has to hold in a repeated evaluation as well as
  // in the first.
  for (int step = 0; step < 2; ++step) {
    order.clear();
    g.reset();
    g.update(false, 0.1f);
    EXPECT_EQ(order, linked) << "step " << step;
  }
  // The input's id changes from 0 to 5 while the link still names slot 0. The link therefore no
  // longer counts for depth, both modules are on level 0, and the list order decides.
  sink->set_slots({test_slot(5, graph_data_type::numeric, false)}, {test_slot(1, graph_data_type::numeric, true)});
  order.clear();
  g.reset();
  g.update(false, 0.1f);
  EXPECT_EQ(order, (std::vector<int>{sink->get_module_id(), source->get_module_id()}));
}

TEST_F(graph_test, values_travel_shared_and_links_into_a_gathering_input_arrive_as_one_array) {
  graph_test_module* a = add_adder(g, 1.0f);
  graph_test_module* b = add_adder(g, 2.0f);
  graph_test_module* c = add_adder(g, 3.0f);
  graph_test_module* sink = add_adder(g, 0.0f, true);
  graph_test_module* copy = add_adder(g, 0.0f);
  // The order of these links decides the order of the gathered numbers: a, b and c arrive as 1, 2,
  // 3.
  for (graph_test_module* m : {a, b, c}) ASSERT_NE(g.connect(m->get_module_id(), 1, sink->get_module_id(), 0), nullptr);
  ASSERT_NE(g.connect(a->get_module_id(), 1, copy->get_module_id(), 0), nullptr);
  std::shared_ptr<graph_data> seen;
  // Replaces the adder's function, so the sink computes nothing and just keeps hold of the input
  // it was given while running.
  sink->on_process = [&seen](graph_test_module& self, float) { seen = self.input_slots[0].value; };
  g.update(false, 0.1f);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(get_slot_numbers(&sink->input_slots[0]), (std::vector<float>{1, 2, 3}));
  ASSERT_TRUE(seen->is_type(graph_data_type::array));
  // Compares pointers, not numbers: equal numbers in a copied object would fail here.
  EXPECT_EQ(static_cast<graph_array_data&>(*seen).elements[0], a->output_slots[0].value)
      << "the array holds the outputs' own objects";
  EXPECT_EQ(copy->input_slots[0].value, a->output_slots[0].value) << "a single link shares the value";
}

TEST_F(graph_test, a_pass_through_module_hands_its_input_on_unprocessed) {
  graph_test_module* a = add_adder(g, 4.0f);
  graph_test_module* skipped = add_adder(g, 100.0f);
  graph_test_module* after = add_adder(g, 0.0f);
  ASSERT_TRUE(skipped->set_pass_through(true));
  g.connect(a->get_module_id(), 1, skipped->get_module_id(), 0);
  g.connect(skipped->get_module_id(), 1, after->get_module_id(), 0);
  g.update(false, 0.1f);
  EXPECT_EQ(skipped->processed, 0);
  // The output is the very object that entered, so the 100 is not added and the next module
  // receives 4, not 104.
  EXPECT_EQ(skipped->output_slots[0].value, a->output_slots[0].value);
  EXPECT_FLOAT_EQ(output_of(*after), 4.0f);
}

TEST_F(graph_test, links_are_refused_when_full_of_another_type_or_closing_a_cycle) {
  graph_test_module* a = add_adder(g);
  graph_test_module* b = add_adder(g);
  graph_test_module* gathering = add_adder(g, 1.0f, true);
  graph_test_module* picture = add_test_module(g, operator_type);
  picture->set_slots({test_slot(0, graph_data_type::texture)}, {test_slot(1, graph_data_type::texture, true)});
  graph_test_module* any = add_test_module(g, operator_type);
  // This module has one input and no outputs, and the input accepts a single link because
  // test_slot is called without the last argument.
  any->set_slots({test_slot(0, graph_data_type::any)}, {});
  const int ia = a->get_module_id();
  const int ib = b->get_module_id();

  const graph::link* ab = g.connect(ia, 1, ib, 0);
  ASSERT_NE(ab, nullptr);
  // The id is copied out because the links change further down, and the pointer is not relied on
  // after that.
  const int first_id = ab->link_id;
  // The test for a free input comes before the search for an existing link. That is why the same
  // pair gives null here but gives the first link on the gathering input below.
  EXPECT_EQ(g.connect(ia, 1, ib, 0), nullptr) << "a single-link input is full before it is a duplicate";
  const graph::link* gathered = g.connect(ia, 1, gathering->get_module_id(), 0);
  ASSERT_NE(gathered, nullptr);
  const int gathered_id = gathered->link_id;
  EXPECT_EQ(g.connect(ia, 1, gathering->get_module_id(), 0)->link_id, gathered_id)
      << "the same pair again gives the first link";
  // A copy of the list, so its size is the fixed reference for the refusals below.
  const std::vector<graph::link> before = g.get_links();
  struct refused {
    const char* what;
    int src_module, src_slot, dst_module, dst_slot;
  };
  // a already feeds b, so the row from b to a would close a loop, in which no depth order exists.
  // Each refusal has to return null and also leave the number of links unchanged.
  for (const refused& r : {refused{"full input", ib, 1, ib, 0}, refused{"Numeric into Texture", ia, 1, picture->get_module_id(), 0},
                           refused{"cycle", ib, 1, ia, 0}, refused{"missing slot", ia, 7, ib, 0},
                           refused{"missing module", 99, 1, ib, 0}}) {
    EXPECT_EQ(g.connect(r.src_module, r.src_slot, r.dst_module, r.dst_slot), nullptr) << r.what;
    EXPECT_EQ(g.get_links().size(), before.size()) << r.what;
  }
  EXPECT_NE(g.connect(picture->get_module_id(), 1, any->get_module_id(), 0), nullptr) << "a free Any input takes any type";
  EXPECT_EQ(g.connect(ia, 1, any->get_module_id(), 0), nullptr) << "but only one link";

  // Ids stay unique after removals: the refused cycle used one too.
  g.remove_link_by_id(first_id);
  const graph::link* again = g.connect(ia, 1, ib, 0);
  ASSERT_NE(again, nullptr);
  std::vector<int> ids;
  for (const graph::link& l : g.get_links()) ids.push_back(l.link_id);
  // Sorting comes first because adjacent_find compares neighbours only; finding no equal pair then
  // means that all ids differ.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  EXPECT_GT(again->link_id, first_id + 1);
}

TEST_F(graph_test, queries_and_removal_of_links_and_modules) {
  graph_test_module* a = add_adder(g);
  // Created as gathering so that both a and c can be linked into its one input.
  graph_test_module* b = add_adder(g, 1.0f, true);
  graph_test_module* c = add_adder(g);
  g.connect(a->get_module_id(), 1, b->get_module_id(), 0);
  g.connect(c->get_module_id(), 1, b->get_module_id(), 0);
  EXPECT_EQ(g.get_links_of_slot(b->get_module_id(), 0).size(), 2u) << "links arriving at an input";
  // The slot id decides the side: asked for an input, the query gives the modules that feed it, in
  // link order; asked for an output, the modules it feeds.
  EXPECT_EQ(g.get_connected_modules(b->get_module_id(), 0), (std::vector<graph_module*>{a, c}));
  EXPECT_EQ(g.get_connected_modules(a->get_module_id(), 1), (std::vector<graph_module*>{b}));
  // Follows the links in their direction only, so b is reachable from a but a is not reachable
  // from b.
  EXPECT_TRUE(g.is_reachable(a, b));
  EXPECT_FALSE(g.is_reachable(b, a));
  EXPECT_NE(g.find_link(a->get_module_id(), 1, b->get_module_id(), 0), nullptr);
  g.select_all_links();
  EXPECT_EQ(g.get_selected_links().size(), 2u);
  b->is_selected = true;
  EXPECT_EQ(g.get_selected_modules(), (std::vector<graph_module*>{b}));
  g.remove_module(b);
  EXPECT_TRUE(g.get_links().empty()) << "the links on both sides go with the module";
  EXPECT_EQ(g.get_modules().size(), 2u);
  // A null pointer is accepted and ignored.
  g.remove_module(nullptr);
  g.clear();
  EXPECT_TRUE(g.get_modules().empty());
  // Ids 0 to 2 have been used, and emptying the graph does not start the count again, so an old id
  // cannot come to mean a new module.
  EXPECT_EQ(add_adder(g)->get_module_id(), 3) << "clear keeps the counters";
}

TEST_F(graph_test, auto_connect_links_the_first_free_pair_of_one_type) {
  graph_test_module* source = add_test_module(g, operator_type);
  // The Numeric output and the Any input come first in their lists, so a match by compatibility
  // would pick that pair. Looking for equal types passes over both and links texture output 1 to
  // texture input 1.
  source->set_slots({}, {test_slot(0, graph_data_type::numeric, true), test_slot(1, graph_data_type::texture, true)});
  graph_test_module* effect = add_test_module(g, operator_type);
  effect->set_slots({test_slot(0, graph_data_type::any), test_slot(1, graph_data_type::texture),
                     test_slot(2, graph_data_type::texture)},
                    {});
  const graph::link* first = g.auto_connect(source->get_module_id(), effect->get_module_id());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->src_slot_idx, 1) << "Any is no wildcard here";
  EXPECT_EQ(first->dst_slot_idx, 1);
  // The texture output accepts several links, so it is used again, and the search moves on to the
  // next free texture input.
  EXPECT_EQ(g.auto_connect(source->get_module_id(), effect->get_module_id())->dst_slot_idx, 2) << "input 1 is taken";
  EXPECT_EQ(g.auto_connect(source->get_module_id(), effect->get_module_id()), nullptr) << "no free pair left";
  EXPECT_EQ(g.auto_connect(source->get_module_id(), 99), nullptr);
}

TEST_F(graph_test, the_last_user_out_releases_every_module_once) {
  graph_test_module* a = add_adder(g);
  graph_test_module* b = add_adder(g);
  g.connect(a->get_module_id(), 1, b->get_module_id(), 0);
  g.update(false, 0.1f);
  // Makes sure a value has arrived, so that finding null after the release proves it was dropped.
  ASSERT_NE(b->input_slots[0].value, nullptr);
  const auto clip = g.add_user();
  const auto editor = g.add_user();
  // A token of the right type that this graph did not hand out.
  g.release_user(std::make_shared<graph_user_token>());
  g.release_user(clip);
  // Releasing the same token twice must count once. If the second call took off another user, the
  // count would fall to 0 and the modules would be released while the editor still uses the graph.
  g.release_user(clip);
  EXPECT_EQ(a->releases, 0) << "a user remains; unknown tokens change nothing";
  g.release_user(editor);
  EXPECT_EQ(a->releases, 1);
  EXPECT_EQ(b->releases, 1);
  EXPECT_EQ(b->input_slots[0].value, nullptr) << "the base release drops the slots' values";
  EXPECT_EQ(a->output_slots[0].value, nullptr);
  EXPECT_EQ(g.get_user_count(), 0u);
}

TEST_F(graph_test, the_manager_resets_every_graph_and_releases_through_it) {
  graph_manager manager;
  graph* one = manager.create_graph();
  graph* two = manager.create_graph();
  graph_test_module* m = add_adder(*one);
  one->update(false, 0.1f);
  // One graph is updated as the show and the other as the editor, so the reset has to clear both
  // kinds of flag.
  two->update(true, 0.1f);
  manager.reset_all();
  EXPECT_FALSE(one->is_updated());
  EXPECT_FALSE(two->is_updated());
  const auto token = one->add_user();
  // The manager finds the graph by its id and passes the token on. It is the graph's only user, so
  // its module is released.
  manager.release_user_token(one->get_id(), token);
  EXPECT_EQ(m->releases, 1);
  // Neither a graph with this id nor a live user with this token exists; the call simply has to
  // return without effect.
  manager.release_user_token(77, token);
}

}  // namespace
}  // namespace oxel::graph
