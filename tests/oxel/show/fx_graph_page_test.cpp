// The Clip Editor's FX Graph page follows the clip's graph: its texture
// sources get a layer each, its numeric sources a row per component that
// edits the module or, keyframed, the clip; and " Build Fx Graph " turns an
// FX Stack clip into an FX Graph clip playing a graph built from its stack.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/graph_base_module/graph_source_modules.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/media/media_system.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/oxel/show/show_test_support.h"
#include "tests/support/graph_module_types.h"

namespace oxel::show {
namespace {

using oxel::show::page_helpers::base;
using oxel::oglui::test::ui;
using oxel::show::page_helpers::graphs;

// A show with four root layers and its windows built; the toolkit's events
// go back to the show, as the application routes them.
class fx_graph_page : public test_support::show_test {
 public:
  // The toolkit and graph manager singletons are dropped and the undo list emptied before the show
  // is built, so that counts taken in a test, such as one graph or one undo step, start from zero.
  // The order matters: the sequence is fetched from the show, the root from the sequence, and the
  // windows are built once the layers exist.
  void SetUp() override {
    show_test::SetUp();
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<graph::graph_manager>::destroy_instance();
    singleton<undo_manager>::get_instance()->clear();
    ui().set_surface_size(1920, 1080);
    show = std::make_unique<show_interface>();
    show->set_media_system(&media);
    seq = show->get_sequence_interface().get_current_sequence(true);
    seq->set_screen_resolution(-1, 1920, 1080);
    root = seq->get_current_sub_sequence();
    // These rows follow the sub-sequence's master layer, which sits at index 0, so they are
    // root->layers[1] to root->layers[4], and the row numbers passed to clip_on() count the same
    // way.
    for (int i = 0; i < 4; ++i) root->add_layer(false);
    show->build_oglui_interface(base);
    // The callback reaches the show through the fixture, so it is only usable while show is set;
    // TearDown destroys the toolkit right after resetting the show.
    ui().set_event_callback([this](oglui::event& e) { return show->oglui_callback(e); });
  }
  // The media system is detached while the show still exists, and the show goes before the
  // singletons that its windows were built on. After the reset, seq and root point at nothing
  // usable.
  void TearDown() override {
    show->set_media_system(nullptr);
    show.reset();
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<color_correction_interface>::destroy_instance();
    singleton<graph::graph_manager>::destroy_instance();
    singleton<undo_manager>::get_instance()->clear();
    show_test::TearDown();
  }
  layer_interface& editor() { return show->get_layer_interface(); }
  // Clearing the selection first leaves the new clip as the only selected one, which matters
  // because the editor works on the selected clip. The row indexes root->layers without a range
  // check. The clip starts at 0 and lasts 2e6 microseconds, two seconds.
  std::shared_ptr<layer_container> clip_on(int row, int kind) {
    seq->clear_container_selection();
    layer* target = root->layers[static_cast<std::size_t>(row)];
    auto clip = target->create_container(target->id, timing::time(0.0), kind);
    clip->duration = timing::time(2e6);
    clip->selected = true;
    return clip;
  }
  // The id is stored unchecked, so a test can pass one that belongs to no graph (99) or -1 for a
  // clip that has not chosen a graph yet.
  std::shared_ptr<layer_container> graph_clip(int row, int graph_id) {
    auto clip = clip_on(row, clip_kind_fx_graph);
    clip->state.fxts.fxtid = graph_id;
    return clip;
  }
  // Changes made directly to a graph or clip show in the widgets after this call. It also writes
  // to the clip: entries for texture sources are added and removed here.
  void refresh() {
    editor().update_shared_properties_w();
    editor().update_selection_properties_w();
  }
  oglui::container* page() { return editor().get_kind_page(clip_kind_fx_graph); }
  // Rows of one kind share a widget id, so the result is a list, in the order of the page's tree:
  // items(40006)[1] is the second slider. Fetch it again after refresh(), since rows may have been
  // rebuilt and old pointers may be gone.
  std::vector<oglui::item*> items(int offset) {
    std::vector<oglui::item*> found;
    collect(page(), base + offset, found);
    return found;
  }
  // Depth-first, with a parent recorded before its children. The null test covers a page that does
  // not exist as well as a child that is no container, which is where the descent ends.
  static void collect(const oglui::container* holder, int id, std::vector<oglui::item*>& found) {
    if (holder == nullptr) return;
    for (oglui::item* child : holder->get_items()) {
      if (child->get_id() == id) found.push_back(child);
      collect(oglui::as_container(child), id, found);
    }
  }
  // As rows share their id, the string id copied from the widget is what tells the editor which
  // row was edited. The caller fills in the value field that fits the control.
  oglui::event item_event(int offset, const oglui::item* from) {
    oglui::event e(0, base + offset);
    e.string_id = from != nullptr ? from->get_string_id() : "";
    e.event_name = "edit";
    return e;
  }
  // The cast is unchecked: type must be one of the numeric source types, or the returned pointer
  // would be used as the wrong class.
  graph::graph_numeric_source_module* add_numeric(graph::graph& g, int type) {
    return static_cast<graph::graph_numeric_source_module*>(
        graph::graph_manager::create_graph_module(g, type, "input"));
  }

  // Declared before show, so it is destroyed after it; the show is given a plain pointer to it.
  media::media_system media;
  std::unique_ptr<show_interface> show;
  // Borrowed from the show, which owns the sequence and its layers.
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
};

TEST_F(fx_graph_page, an_unknown_graph_hides_the_graph_sources_and_keeps_the_clip_parameters) {
  graphs().create_graph()->set_name("only");
  auto clip = graph_clip(2, 99);
  // The 2.0 stored here has to come back as selected id 2 in combo 202, which shows that the
  // clip's own parameters are still filled in when the graph is not found.
  clip->set_default_value(144, 2.0);
  refresh();
  ASSERT_NE(page(), nullptr);
  EXPECT_EQ(editor().get_page_area()->get_label(), "FX Graph Properties");
  auto* chooser = static_cast<oglui::combo*>(items(40001).at(0));
  EXPECT_EQ(chooser->get_item_count(), 1);
  EXPECT_EQ(chooser->get_selected_index(), -1);
  EXPECT_FALSE(items(40010).at(0)->is_visible());
  EXPECT_EQ(static_cast<oglui::combo*>(items(202).at(0))->get_selected_id(), 2);
}

TEST_F(fx_graph_page, a_new_texture_source_rebuilds_the_rows_and_a_gone_one_leaves_the_clip) {
  graph::graph* g = graphs().create_graph();
  graph::graph_module* first = graphs().create_graph_module(*g, 78, "Texture Source");
  auto clip = graph_clip(3, g->get_id());
  // The first entry names a module of the graph and must survive the refresh; 42 stands for a
  // module the graph does not have and must be erased.
  clip->state.fxts.fxtsrcs = {{first->get_module_id(), root->layers[1]->id}, {42, root->layers[2]->id}};
  refresh();
  ASSERT_EQ(items(40004).size(), 1u);
  EXPECT_EQ(clip->state.fxts.fxtsrcs.count(42), 0u) << "a module that left the graph";
  auto* combo = static_cast<oglui::combo*>(items(40004)[0]);
  EXPECT_EQ(combo->get_item_count(), 3) << "No source and the two layers below";
  EXPECT_EQ(combo->get_selected_id(), root->layers[1]->id);

  graph::graph_module* second = graphs().create_graph_module(*g, 78, "Texture Source");
  refresh();
  ASSERT_EQ(items(40004).size(), 2u);
  EXPECT_EQ(static_cast<oglui::combo*>(items(40004)[1])->get_selected_id(), -1);
  // The refresh does more than show "none" for the new source: it stores -1 in the clip, so at()
  // finds an entry.
  EXPECT_EQ(clip->state.fxts.fxtsrcs.at(second->get_module_id()), -1);

  // Every source back to none: Snap To Source is disabled and switched off.
  clip->set_default_value(7, 1.0);
  // Only the first source needs this edit, as the second is already at -1. Parameter 7 was set to
  // 1.0 just before so that its fall to 0.0 can be seen, and no refresh follows: the callback
  // itself has to update the toggle and the clip.
  oglui::event none = item_event(40004, items(40004)[0]);
  none.i_value = -1;
  EXPECT_TRUE(editor().oglui_callback(none));
  auto* snap = static_cast<oglui::toggle*>(items(139).at(0));
  EXPECT_FALSE(snap->is_enabled());
  EXPECT_DOUBLE_EQ(clip->get_default_value(7), 0.0);
}

TEST_F(fx_graph_page, the_lowest_root_layer_offers_only_no_source) {
  graph::graph* g = graphs().create_graph();
  graphs().create_graph_module(*g, 78, "Texture Source");
  // Row 1 has only the master layer beneath it, and that one is not offered as a source.
  graph_clip(1, g->get_id());
  refresh();
  ASSERT_EQ(items(40004).size(), 1u);
  EXPECT_EQ(static_cast<oglui::combo*>(items(40004)[0])->get_item_count(), 1);
}

TEST_F(fx_graph_page, numeric_sources_show_a_row_per_component_of_their_kind) {
  graph::graph* g = graphs().create_graph();
  add_numeric(*g, graph::graph_numeric_source_module::vec3_type);
  add_numeric(*g, graph::graph_numeric_source_module::float_type);
  add_numeric(*g, graph::graph_numeric_source_module::bool_type);
  add_numeric(*g, graph::graph_numeric_source_module::int_type);
  graph_clip(2, g->get_id());
  refresh();
  std::vector<std::string> labels;
  // Float and vector components share the slider id 40006, so the three vec3 rows come first and
  // the float's unnamed row last, in the order the modules were added. With one row each for bool
  // and int that makes 3 + 1 + 1 + 1 = 6 rows.
  for (const oglui::item* s : items(40006)) labels.push_back(s->get_label());
  EXPECT_EQ(labels, (std::vector<std::string>{"X", "Y", "Z", ""}));
  EXPECT_EQ(items(40008).size(), 1u);
  EXPECT_EQ(items(40007).size(), 1u);
  EXPECT_EQ(items(40009).size(), 6u) << "a keyframe toggle per row";
}

TEST_F(fx_graph_page, a_keyframed_component_follows_the_clip_and_an_unkeyed_edit_changes_the_module) {
  graph::graph* g = graphs().create_graph();
  graph::graph_numeric_source_module* input = add_numeric(*g, graph::graph_numeric_source_module::vec2_type);
  auto clip = graph_clip(2, g->get_id());
  refresh();
  ASSERT_EQ(items(40006).size(), 2u);
  // Module id and component index together form the clip's parameter id. Index 1 is the second
  // component, the same one as items(40006)[1] and get_value(1).
  const std::int64_t p = layer_interface::graph_parameter_id(input->get_module_id(), 1);

  oglui::event moved = item_event(40006, items(40006)[1]);
  moved.d_value = 3.5;
  EXPECT_TRUE(editor().oglui_callback(moved));
  EXPECT_DOUBLE_EQ(input->get_value(1), 3.5);
  EXPECT_FALSE(clip->has_default_keyframe(p)) << "the module, not the clip";
  EXPECT_EQ(singleton<undo_manager>::get_instance()->get_undo_count(), 1u);

  oglui::event link = item_event(40009, items(40009)[1]);
  link.b_value = true;
  EXPECT_TRUE(editor().oglui_callback(link));
  ASSERT_TRUE(clip->has_default_keyframe(p));
  EXPECT_DOUBLE_EQ(clip->get_default_value(p), 3.5) << "the keyframe starts at the module's value";
  // Switching on twice must be harmless: the component stays marked in unlinked_sources and the
  // edit that follows goes to the clip.
  EXPECT_TRUE(editor().oglui_callback(link));
  EXPECT_EQ(clip->state.fxts.unlinked_sources.count(p), 1u);
  moved.d_value = -2.0;
  EXPECT_TRUE(editor().oglui_callback(moved));
  EXPECT_DOUBLE_EQ(clip->get_default_value(p), -2.0);
  EXPECT_DOUBLE_EQ(input->get_value(1), 3.5) << "keyframed edits stay with the clip";
  refresh();
  EXPECT_DOUBLE_EQ(static_cast<oglui::slider*>(items(40006)[1])->get_value(), -2.0);
  EXPECT_TRUE(static_cast<oglui::toggle*>(items(40009)[1])->get_value());

  // The keyframe outlives the switch, so its presence alone cannot decide where an edit goes: the
  // next one, 1.0, must reach the module again.
  link.b_value = false;
  EXPECT_TRUE(editor().oglui_callback(link));
  EXPECT_TRUE(clip->has_default_keyframe(p)) << "switching off keeps the keyframe";
  moved.d_value = 1.0;
  editor().oglui_callback(moved);
  EXPECT_DOUBLE_EQ(input->get_value(1), 1.0);
}

TEST_F(fx_graph_page, choosing_a_graph_links_it_and_names_the_clips_media_after_it) {
  graph::graph* g = graphs().create_graph();
  g->set_name("Wall");
  auto clip = graph_clip(2, -1);
  refresh();
  oglui::event chosen = item_event(40001, items(40001).at(0));
  // The event carries the graph's id and its name, as a choice in the combo would; the clip must
  // end up with both.
  chosen.i_value = g->get_id();
  chosen.s_value = "Wall";
  EXPECT_TRUE(editor().oglui_callback(chosen));
  EXPECT_EQ(clip->state.fxts.fxtid, g->get_id());
  EXPECT_EQ(clip->state.mn2, "Wall");
  EXPECT_EQ(g->get_user_count(), 1u) << "the clip plays the graph";
}

// " Build Fx Graph " and its answer, as the page's button and the box send them.
class fx_graph_conversion : public fx_graph_page {
 protected:
  // The clip sits on row 3 so that row 2 lies below it as its first source; -1 leaves the second
  // source empty. The three parameters get values that the conversion tests can look for on the
  // converted clip.
  std::shared_ptr<layer_container> stack_clip() {
    auto clip = clip_on(3, clip_kind_fx_stack);
    clip->name = "Main";
    clip->state.fs1 = root->layers[2]->id;
    clip->state.fs2 = -1;
    clip->set_default_value(7, 1.0);
    clip->set_default_value(9, 1.0);
    clip->set_default_value(144, 2.0);
    return clip;
  }
  // The answer is given twice, as the event's value and as its name, and the two must agree.
  oglui::event answer(bool yes) {
    oglui::event e(0, base + 25007, yes);
    e.event_name = yes ? "Yes" : "No";
    return e;
  }
};

TEST_F(fx_graph_conversion, yes_makes_an_fx_graph_clip_playing_the_new_graph_with_its_settings) {
  auto clip = stack_clip();
  refresh();
  oglui::event yes = answer(true);
  EXPECT_TRUE(editor().oglui_callback(yes));
  ASSERT_EQ(graphs().get_graph_count(), 1);
  const graph::graph* built = graphs().get_graph_by_index(0);
  EXPECT_EQ(clip->state.mm, clip_kind_fx_graph);
  EXPECT_EQ(clip->state.fxts.fxtid, built->get_id());
  const auto sources = built->get_modules_of_type(78);
  ASSERT_FALSE(sources.empty());
  // The layer held in fs1 becomes the entry of the graph's first texture source, so the converted
  // clip keeps reading from row 2.
  EXPECT_EQ(clip->state.fxts.fxtsrcs.at(sources[0]->get_module_id()), root->layers[2]->id);
  EXPECT_DOUBLE_EQ(clip->get_default_value(144), 2.0);
  EXPECT_DOUBLE_EQ(clip->get_default_value(7), 1.0);
  EXPECT_DOUBLE_EQ(clip->get_default_value(9), 1.0);
  EXPECT_EQ(clip->state.mn2, built->get_name());
}

TEST_F(fx_graph_conversion, no_keeps_the_new_graph_and_the_clip_and_hides_the_answer) {
  auto clip = stack_clip();
  oglui::event no = answer(false);
  EXPECT_TRUE(editor().oglui_callback(no));
  // The id is cleared on the event itself, so whatever looks at the event afterwards no longer
  // recognises the answer.
  EXPECT_EQ(no.id, oglui::invalid_id);
  ASSERT_EQ(graphs().get_graph_count(), 1);
  // The graph is built even though the answer is no, and takes its name from the clip, "Main".
  // Only the clip's change of kind depends on a yes.
  EXPECT_EQ(graphs().get_graph_by_index(0)->get_name(), "Main - Graph 0");
  EXPECT_EQ(clip->state.mm, clip_kind_fx_stack);
  clip->selected = false;
  oglui::event nothing = answer(true);
  EXPECT_TRUE(editor().oglui_callback(nothing));
  EXPECT_EQ(graphs().get_graph_count(), 1) << "no selected clip: nothing is built";
}

TEST_F(fx_graph_conversion, a_replayed_click_opens_no_box) {
  stack_clip();
  oglui::event click(0, base + 25006);
  // A click marked as coming from the network is reported as handled but opens nothing. The same
  // click with the mark removed opens one box, which shows that the mark made the difference and
  // not a wrong id.
  click.network_event = true;
  EXPECT_TRUE(editor().oglui_callback(click));
  EXPECT_EQ(ui().get_modal_containers().size(), 0u);
  click.network_event = false;
  EXPECT_TRUE(editor().oglui_callback(click));
  EXPECT_EQ(ui().get_modal_containers().size(), 1u);
}

}  // namespace
}  // namespace oxel::show
