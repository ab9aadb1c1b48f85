// The show answers value queries of its items from the model: the first
// clip of the item's selection, stored values in the page's units, the
// timeline's layer alphas and the graph editor's module parameters.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/graph_module.h"
#include "oxel/singleton.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show {
namespace {

using oxel::show::page_helpers::base;

// Tests write model state directly, ask through an event and check which of its fields changed.
// The raw pointers lead into data this fixture does not own, so they must not be used once the
// show has been reset.
class show_value_queries : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    show = std::make_unique<show_interface>();
    show->set_ui_id_base(base);
    seq = show->get_show_data().sequence_iface.get_current_sequence();
    root = seq->sub_sequences.front();
    // The layer added here is not kept: row is the second one added, so an answer taken from this
    // one would miss the values the tests set on row.
    root->add_layer(false);
    row = root->add_layer(false);
  }
  void TearDown() override {
    // The show is destroyed first, while what the base SetUp prepared is still in place.
    show.reset();
    show_test::TearDown();
  }
  // Starts lie 2e6 apart and lengths are 1e6, so successive clips never overlap: the first covers
  // 0 to 1e6, the second 2e6 to 3e6. Earlier clips stay selected, so two calls leave two clips in
  // the selection. Parameter 5 holds the alpha.
  std::shared_ptr<layer_container> selected_clip(double alpha) {
    auto clip = row->create_container(row->id, timing::time(clip_count++ * 2e6), clip_kind_fx_stack);
    clip->duration = timing::time(1e6);
    clip->set_default_value(5, alpha);
    clip->selected = true;
    return clip;
  }
  // A query as the toolkit sends it: nothing but the item and its string id.
  bool ask(oglui::event& q) { return show->get_oglui_value(q); }
  // The offset counts from the id base given to the show in SetUp. Without a string id the event
  // names no clip, layer or module.
  oglui::event query(int offset, const std::string& string_id = "") {
    oglui::event q(31, base + offset);
    q.string_id = string_id;
    return q;
  }

  std::unique_ptr<show_interface> show;
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
  layer* row = nullptr;
  int clip_count = 0;
};

// Both clips are selected with different alphas, so 0.25 shows that the earlier one wins and that
// the values are not mixed.
TEST_F(show_value_queries, an_empty_string_id_answers_the_first_selected_clip) {
  selected_clip(0.25);
  selected_clip(0.75);
  oglui::event q = query(140);
  ASSERT_TRUE(ask(q));
  EXPECT_DOUBLE_EQ(q.d_value, 0.25);
  row->containers.front()->selected = false;
  row->containers.back()->selected = false;
  oglui::event none = query(140);
  // The 9.0 is a marker: it survives only if the show claims the item without writing a value. A
  // true result therefore does not promise that a value was filled in.
  none.d_value = 9.0;
  EXPECT_TRUE(ask(none)) << "the item is the show's even without a clip";
  EXPECT_DOUBLE_EQ(none.d_value, 9.0);
}

TEST_F(show_value_queries, position_answers_the_stored_centre_in_percent_whatever_the_page_shows) {
  auto clip = selected_clip(1.0);
  clip->set_default_value(0, 0.25);
  clip->set_default_value(1, 0.75);
  // Both page settings are set here to show that neither alters the answer, which is the stored
  // fraction times 100: 0.25 gives 25 in a_data and 0.75 gives 75 in b_data.
  show->get_layer_interface().percent_scaling = false;
  show->get_layer_interface().anchor_index = 0;
  oglui::event q = query(148, layer_interface::encode_selection_item(seq->id, root->id, clip->id, -1, -1, -1));
  ASSERT_TRUE(ask(q));
  EXPECT_DOUBLE_EQ(q.a_data, 25.0);
  EXPECT_DOUBLE_EQ(q.b_data, 75.0);
}

TEST_F(show_value_queries, integers_go_to_the_integer_field_and_times_in_frames) {
  auto clip = selected_clip(1.0);
  clip->set_default_value(4, 7.0);
  oglui::event blend = query(107);
  ASSERT_TRUE(ask(blend));
  EXPECT_EQ(blend.i_value, 7);
  // The double field must stay at zero, because an integer item fills i_value alone.
  EXPECT_DOUBLE_EQ(blend.d_value, 0.0);
  oglui::event out = query(145);
  ASSERT_TRUE(ask(out));
  EXPECT_DOUBLE_EQ(out.d_value, static_cast<double>((clip->start + clip->duration).to_frames()));
  // A clip without a length runs on: its Out and duration reach the sequence's end.
  clip->duration = timing::time();
  // The expected Out is the sequence's whole length, while the expected duration is that length
  // less the frames before the clip's start.
  for (const auto& [offset, frames] : {std::pair{145, seq->duration.to_frames()},
                                       std::pair{143, seq->duration.to_frames() - clip->start.to_frames()}}) {
    oglui::event open = query(offset);
    ASSERT_TRUE(ask(open));
    EXPECT_DOUBLE_EQ(open.d_value, static_cast<double>(frames)) << offset;
  }
  clip->state.cats.ag = 1.5;
  oglui::event gamma = query(247);
  ASSERT_TRUE(ask(gamma));
  EXPECT_DOUBLE_EQ(gamma.d_value, 1.5);
  oglui::event width = query(50643054);
  ASSERT_TRUE(ask(width));
  EXPECT_DOUBLE_EQ(width.d_value, 1920.0) << "a new clip's own resolution";
}

// The kind pages' items: the media page's parameters and offsets, the
// Composer page's own size and the Screen page's resolution of the
// selection's screen; their on/off items are not answered.
TEST_F(show_value_queries, kind_page_items_answer_media_composer_and_screen_values) {
  auto clip = row->create_container(row->id, timing::time(0.0), clip_kind_media);
  clip->set_default_value(14, 0.5);
  clip->set_default_value(15, -2.0);
  clip->state.os = timing::time(2e6);
  clip->state.oe = timing::time(5e6);
  // Only the height is changed. The width keeps its 1920, so the two items must answer 1920 and
  // 720, and both differ from the screen's 1280 by 800 set next.
  clip->composer_.height = 720;
  seq->set_screen_resolution(root->screen_id, 1280, 800);
  const std::string named = layer_interface::encode_selection_item(seq->id, root->id, clip->id, -1, -1, -1);
  const struct {
    int offset;
    double value;
  } cases[] = {
      {157, 0.5},
      {192, -2.0},
      {207, 0.0},  // a parameter the clip lacks
      {181, static_cast<double>(timing::time(2e6).to_frames())},
      {185, static_cast<double>(timing::time(5e6).to_frames())},
      {50643054, 1920.0},
      {50643055, 720.0},
      {1109, 1280.0},
      {1110, 800.0},
  };
  for (const auto& c : cases) {
    oglui::event q = query(c.offset, named);
    ASSERT_TRUE(ask(q)) << c.offset;
    EXPECT_DOUBLE_EQ(q.d_value, c.value) << c.offset;
  }
  // These offsets sit right beside answered ones, such as 1111 after 1110 and 180 before 181, so a
  // handler that claimed a whole range of ids would fail here.
  for (const int offset : {1111, 50643056, 180}) {
    oglui::event other = query(offset, named);
    EXPECT_FALSE(ask(other)) << offset;
  }
}

// The string id is the sub-sequence id, a space and the layer id. With layer 999 or an empty
// string the item is still claimed, and for the unknown layer the value stays at the event's 0.0.
TEST_F(show_value_queries, layer_alpha_reads_the_named_layer_and_leaves_an_unknown_one) {
  row->alpha = 0.4;
  oglui::event q = query(1100, std::to_string(root->id) + " " + std::to_string(row->id));
  ASSERT_TRUE(ask(q));
  EXPECT_DOUBLE_EQ(q.d_value, 0.4);
  oglui::event unknown = query(1100, std::to_string(root->id) + " 999");
  EXPECT_TRUE(ask(unknown));
  EXPECT_DOUBLE_EQ(unknown.d_value, 0.0);
  oglui::event empty = query(1100);
  EXPECT_TRUE(ask(empty));
}

// Here a target that cannot be found makes the query return false, unlike the layer alpha item,
// which is claimed even when its layer is unknown.
TEST_F(show_value_queries, graph_editor_items_read_the_module_their_string_id_names_and_change_nothing) {
  auto* graphs = singleton<graph::graph_manager>::get_instance();
  graph::graph* g = graphs->create_graph();
  graph::graph_module* sine = graph::graph_manager::create_graph_module(*g, 20, "");
  ASSERT_NE(sine, nullptr);
  // The cast gives null if the module's first parameter is not a float one, and the assertion then
  // stops the test before it is used.
  auto* first = dynamic_cast<auto_parameter_float*>(sine->get_auto_parameters().front());
  ASSERT_NE(first, nullptr);
  first->value = 0.75f;
  const std::string names_sine = std::to_string(g->get_id()) + " " + std::to_string(sine->get_module_id());
  // A parameter's item is 51000000 plus 22001 plus the parameter's own id, so id 3 would be asked
  // as 51022004. The string id supplies the graph and the module.
  oglui::event q = query(51000000 + 22001 + first->id, names_sine);
  ASSERT_TRUE(ask(q));
  // 0.75 is exact in both float and double, so widening the stored float cannot upset this
  // comparison.
  EXPECT_DOUBLE_EQ(q.d_value, 0.75);
  EXPECT_FLOAT_EQ(first->value, 0.75f);
  // Not a parameter item, no such graph, no module named: not answered.
  oglui::event name_field = query(51000000 + 21001, names_sine);
  EXPECT_FALSE(ask(name_field));
  oglui::event other_graph = query(51000000 + 22001 + first->id, "999 " + std::to_string(sine->get_module_id()));
  EXPECT_FALSE(ask(other_graph));
  oglui::event unnamed = query(51000000 + 22001 + first->id);
  EXPECT_FALSE(ask(unnamed));
  for (const int offset : {141, 999, 51000000 + 5}) {
    oglui::event other = query(offset);
    EXPECT_FALSE(ask(other)) << offset;
  }
  // The manager is a singleton that outlives the test, so the graph made here is removed from it.
  graphs->clear();
}

}  // namespace
}  // namespace oxel::show
