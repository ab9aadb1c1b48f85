/*
 * Checks how a stack of effects is turned into a graph of linked modules, and which interface
 * events go out for a clip that uses a graph. The conversion places a source, one module per
 * effect and an output in a chain, and the graph manager holds the graph, so tests use the
 * returned pointer without freeing it. The fixture records interface events in a vector, which
 * lets tests check their content and order. Factory and graph manager are rebuilt for each test,
 * so graph numbering starts again at 0.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/graph/graph_base_module/graph_source_modules.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/media/fx/graph_light_fx_module.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/media/fx/stack_graph.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/media/fx/fx_test_support.h"
#include "tests/support/graph_module_types.h"

namespace oxel::media::fx {
namespace {

// An effect of one or two inputs with a parameter "level" (id 3).
class level_fx : public test::probe_fx {
 public:
  // With base ids of 520, 620 and 720, the parameter is reached through a stack as 523, 623 and
  // 723.
  level_fx(std::string name, int inputs) : probe_fx(std::move(name), inputs) {
    add_parameter(fx_parameter("level", 3, fx_parameter_type::slider, 0.5, 0.0, 1.0, 0.5, ""));
  }
};

class stack_graph_test : public ::testing::Test {
 protected:
  void SetUp() override {
    singleton<light_fx_factory>::destroy_instance();
    singleton<graph::graph_manager>::destroy_instance();
    auto& factory = *singleton<light_fx_factory>::get_instance();
    factory.register_descriptor("one", [] { return std::make_unique<level_fx>("one", 1); });
    factory.register_descriptor("two", [] { return std::make_unique<level_fx>("two", 2); });
    graph_light_fx_module::register_creator();
    // The callback captures the fixture, while the interface singleton lives on after the test.
    // TearDown therefore has to remove the callback before the fixture is gone.
    ui().set_event_callback([this](oglui::event& e) {
      events.push_back(e);
      return true;
    });
  }
  void TearDown() override {
    ui().set_event_callback(nullptr);
    singleton<undo_manager>::get_instance()->clear();
    singleton<graph::graph_manager>::destroy_instance();
    singleton<light_fx_factory>::destroy_instance();
  }
  static oglui::oglui_interface& ui() { return *singleton<oglui::oglui_interface>::get_instance(); }

  // The module types along the links from the first module, and whether each
  // effect module is passed through.
  static std::vector<graph::graph_module*> chain(const graph::graph& g) {
    std::vector<graph::graph_module*> path{g.get_modules().front()};
    for (bool moved = true; moved;) {
      moved = false;
      for (const auto& l : g.get_links())
        if (l.src_module_id == path.back()->get_module_id() && l.dst_slot_idx == 0) {
          path.push_back(g.find_module_by_id(l.dst_module_id));
          moved = true;
          break;
        }
    }
    return path;
  }

  std::vector<oglui::event> events;
};

TEST_F(stack_graph_test, an_empty_stack_links_the_source_to_the_output_one_step_below) {
  stack_fx stack;
  graph::graph* g = convert_stack_to_graph(1000, "Clip 4", stack);
  ASSERT_NE(g, nullptr);
  // The suffix carries the graph's number, counted from 0.
  EXPECT_EQ(g->get_name(), "Clip 4 - Graph 0");
  EXPECT_EQ(singleton<graph::graph_manager>::get_instance()->get_selected_graph(), g);
  const auto path = chain(*g);
  ASSERT_EQ(path.size(), 2u);
  EXPECT_EQ(path[0]->get_type(), graph::graph_module::texture_source_type);
  EXPECT_EQ(path[1]->get_type(), graph::graph_module::texture_output_type);
  EXPECT_EQ(path[1]->get_position()[1] - path[0]->get_position()[1], 60);
  // The graph list is told to refresh.
  ASSERT_EQ(events.size(), 1u);
  // The event id is the interface base passed to the conversion, here 1000, plus a fixed offset.
  EXPECT_EQ(events[0].id, 1000 + 50763229);
  EXPECT_EQ(events[0].event_type, 41);
  EXPECT_TRUE(events[0].cue_trigger);
}

TEST_F(stack_graph_test, effects_become_a_chain_of_modules_with_their_settings) {
  stack_fx stack;
  for (const char* name : {"two", "one", "two"}) ASSERT_NE(stack.add_fx(name), nullptr);
  // Inactive effects are not dropped from the graph: this one becomes the module at k = 2, which
  // is passed through.
  stack.entries[1].active = false;
  stack.set_parameter_value(523, 0.1, false);
  stack.set_parameter_value(623, 0.2, false);
  stack.set_parameter_value(723, 0.3, false);
  graph::graph* g = convert_stack_to_graph(0, "Stack", stack);
  const auto path = chain(*g);
  ASSERT_EQ(path.size(), 5u);
  EXPECT_EQ(path[4]->get_type(), graph::graph_module::texture_output_type);
  const double levels[] = {0.1, 0.2, 0.3};
  // Index 0 of the path is the source, so the module at k belongs to stack entry k - 1 and stands
  // 60 * k below the source.
  for (int k = 1; k <= 3; ++k) {
    auto* module = dynamic_cast<graph_light_fx_module*>(path[static_cast<std::size_t>(k)]);
    ASSERT_NE(module, nullptr) << k;
    ASSERT_NE(module->get_fx(), nullptr) << k;
    // The module must own a separate effect, otherwise edits in the graph would change the stack.
    EXPECT_NE(module->get_fx(), stack.entries[static_cast<std::size_t>(k - 1)].fx.get()) << k;
    // An exact comparison of doubles: the setting has to arrive without being rounded on the way.
    EXPECT_EQ(module->get_fx()->get_parameter(3).value, levels[k - 1]) << k;
    EXPECT_EQ(module->is_pass_through(), k == 2) << k;
    EXPECT_EQ(module->get_position()[1], 60 * k) << k;
  }
  EXPECT_EQ(path[4]->get_position()[1], 240);
  // One second source, beside the first, feeds both two-input effects.
  const auto modules = g->get_modules();
  std::vector<graph::graph_module*> sources;
  for (auto* m : modules)
    if (m->get_type() == graph::graph_module::texture_source_type) sources.push_back(m);
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[1]->get_position()[0] - sources[0]->get_position()[0], 160);
  std::vector<int> fed;
  // Collects targets in link order, so the expectation also fixes that the first effect is linked
  // before the third. The one-input effect between them must not appear.
  for (const auto& l : g->get_links())
    if (l.src_module_id == sources[1]->get_module_id()) fed.push_back(l.dst_module_id);
  EXPECT_EQ(fed, (std::vector<int>{path[1]->get_module_id(), path[3]->get_module_id()}));
  // The stack keeps its effects.
  EXPECT_EQ(stack.get_parameter(623).value, 0.2);
}

// The return value says whether the request was carried out, not which state resulted: switching
// the pass-through off returns true as well. A module whose effect could not be made refuses it.
TEST_F(stack_graph_test, a_pass_through_needs_the_same_type_in_and_out) {
  graph::graph_source_module source("Texture Source");
  source.rebuild_slots();
  EXPECT_FALSE(source.set_pass_through(true));
  EXPECT_FALSE(source.is_pass_through());
  graph_light_fx_module effect("one");
  effect.rebuild_slots();
  EXPECT_TRUE(effect.set_pass_through(true));
  EXPECT_TRUE(effect.set_pass_through(false));
  graph_light_fx_module unknown("nothing of that name");
  EXPECT_EQ(unknown.get_fx(), nullptr);
  EXPECT_FALSE(unknown.set_pass_through(true));
}

// Several graphs exist so that the test can tell which one is announced: the event must name the
// one created last, "Graph 1".
TEST_F(stack_graph_test, the_clip_panel_events_go_out_in_order) {
  singleton<graph::graph_manager>::get_instance()->create_graph();
  graph::graph* last = singleton<graph::graph_manager>::get_instance()->create_graph();
  const struct {
    int scaling;
    const char* scaling_name;
    int source_2;
    std::size_t count;
  } cases[] = {{1, "Scaling Normal", 9, 7}, {0, "Scaling Low", -1, 6}, {5, "", -1, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scaling);
    // Also drops whatever was recorded before the loop or by the previous case, so the count
    // covers this one call.
    events.clear();
    post_fx_graph_clip_events(500, true, false, c.scaling, 4, {"Media A", "a-id"}, c.source_2, {"Media B", "b-id"});
    ASSERT_EQ(events.size(), c.count);
    // Both media events share the offset 40004, so the first and second source are told apart by
    // their position alone.
    const int offsets[] = {206, 40001, 202, 139, 179, 40004, 40004};
    for (std::size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].id, 500 + offsets[i]) << i;
      EXPECT_TRUE(events[i].cue_trigger) << i;
      EXPECT_EQ(events[i].type, 0) << i;
    }
    EXPECT_EQ(events[0].event_name, "FX Graph");
    EXPECT_EQ(events[0].i_value, 19);
    EXPECT_EQ(events[1].i_value, last->get_id());
    EXPECT_EQ(events[1].s_value, "Graph 1");
    EXPECT_EQ(events[2].event_name, c.scaling_name);
    EXPECT_EQ(events[2].i_value, c.scaling);
    EXPECT_TRUE(events[3].b_value);
    EXPECT_FALSE(events[4].b_value);
    EXPECT_EQ(events[5].i_value, 4);
    EXPECT_EQ(events[5].event_name, "Media A");
    EXPECT_EQ(events[5].string_id, "a-id");
    // Index 6 exists only when a second source was given.
    if (c.count == 7) { EXPECT_EQ(events[6].string_id, "b-id"); }
  }
}

}  // namespace
}  // namespace oxel::media::fx
