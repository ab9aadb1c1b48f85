// The Clip Editor's FX Stack page and its edits, over two small effects of
// the test's own registered in the effect factory: the effect list and its
// marks, the stacked effects and their parameter blocks, the source combos,
// the effect's own parameter widgets, and each edit with its undo step.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/media/fx/fx_parameter.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/quad_transfer_fx.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_undo.h"
#include "oxel/singleton.h"
#include "oxel/undo_action.h"
#include "oxel/undo_manager.h"
#include "oxel/xml_stream.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show {
namespace {

using oxel::show::page_helpers::base;
// The widgets of the shown effect have the ids fx_ui plus the parameter's number, so the sliders
// of "blur" and "Mix" both use fx_ui + 1. Which effect is meant is told by the selection item in
// the widget's string_id.
constexpr int fx_ui = base + 531000;

using media::fx::fx_parameter;
namespace fx_type = media::fx::fx_parameter_type;

// "Blur": one input, a slider, a toggle and a combo. "Mix": two inputs, a
// slider, a text and a button.
class page_test_fx : public media::fx::light_fx {
 public:
  // The number of inputs, not the name, decides the set of parameters. Their numbers 1 to 3 are
  // added to the effect's block in the clip: with block 520 the slider is 521, the toggle 522 and
  // the combo 523.
  page_test_fx(const std::string& name, int inputs) : light_fx(name, "page_test_fx", inputs) {
    if (inputs == 1) {
      add_parameter(fx_parameter("amount", 1, fx_type::slider, 2.0, 0.0, 10.0, 2.0, "How far"));
      add_parameter(fx_parameter("soft", 2, fx_type::toggle, 1.0, 0.0, 1.0, 1.0, ""));
      fx_parameter mode("mode", 3, fx_type::combo, 0.0, 0.0, 1.0, 0.0, "");
      // The combo's choices go in before the parameter is handed over, so it is complete when the
      // effect takes it.
      mode.add_item("near", 0);
      mode.add_item("far", 1);
      add_parameter(mode);
    } else {
      add_parameter(fx_parameter("mix", 1, fx_type::slider, 0.5, 0.0, 1.0, 0.5, ""));
      add_parameter(fx_parameter("caption", 2, fx_type::text, 0.0, 0.0, 1.0, 0.0, ""));
      add_parameter(fx_parameter("reset", 3, fx_type::button, 0.0, 0.0, 1.0, 0.0, ""));
    }
  }
  // The tests look at widgets and clip data and draw nothing, so the effect needs no GL resources.
  void init_gl() override {}
  void free_gl() override {}
  void render(int, int) override {}
};

using oxel::oglui::test::ui;
using oxel::show::page_helpers::frames;

// A show with one sequence on a 1920 x 1080 screen, three named root layers
// and a screen's sub-sequence with two, its windows built, and the two test
// effects (and the stack itself, which the list leaves out) in the factory.
class fx_stack_page : public test_support::show_test {
 public:
  void SetUp() override {
    show_test::SetUp();
    // The interface, effect factory and mapping manager are dropped, and the undo history is
    // emptied, so that ids, registrations and step counts from an earlier test can't reach this
    // one.
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<media::fx::light_fx_factory>::destroy_instance();
    singleton<mapping::mapping_manager>::destroy_instance();
    singleton<undo_manager>::get_instance()->clear();
    media::fx::light_fx_factory& factory = *singleton<media::fx::light_fx_factory>::get_instance();
    // "Mix" is registered before "blur" and has a capital letter, which a plain character
    // comparison would also put first. The list showing "blur" first thus proves a sort that
    // ignores case.
    factory.register_descriptor("Mix", [] { return std::make_unique<page_test_fx>("Mix", 2); });
    factory.register_descriptor("blur", [] { return std::make_unique<page_test_fx>("blur", 1); });
    factory.register_descriptor("stack fx", [] { return std::make_unique<media::fx::stack_fx>(); });
    ui().set_surface_size(1920, 1080);
    show = std::make_unique<show_interface>();
    seq = show->get_sequence_interface().get_current_sequence(true);
    seq->duration = frames(300);
    seq->set_screen_resolution(-1, 1920, 1080);
    root = seq->get_current_sub_sequence();
    // A sub-sequence already holds a header row at index 0, so these layers have the indices 1 to
    // 3, matching the numbers in their names.
    for (int i = 0; i < 3; ++i) root->add_layer(false)->name = "row " + std::to_string(i + 1);
    screen = seq->add_sub_sequence(42);
    for (int i = 0; i < 2; ++i) screen->add_layer(false)->name = "screen row " + std::to_string(i + 1);
    show->build_oglui_interface(base);
    // Events that the interface raises go to the show, as they do for the built windows; the tests
    // themselves mostly call the editor's callback directly.
    ui().set_event_callback([this](oglui::event& e) { return show->oglui_callback(e); });
  }
  void TearDown() override {
    // The show goes first, while the interface and the managers it was built with still exist. The
    // base fixture's own TearDown comes last, mirroring SetUp.
    show.reset();
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<color_correction_interface>::destroy_instance();
    singleton<mapping::mapping_manager>::destroy_instance();
    singleton<undo_manager>::get_instance()->clear();
    singleton<media::fx::light_fx_factory>::destroy_instance();
    show_test::TearDown();
  }
  layer_interface& editor() { return show->get_layer_interface(); }
  // A selected FX Stack clip on row `row` of `part`, its stack holding `effects`.
  std::shared_ptr<layer_container> stack_clip(sub_sequence* part, int row, const std::vector<std::string>& effects = {}) {
    // The page works on the selected clip, so the old selection is cleared and the new clip
    // marked. The effects are added straight to the stack, which records no undo step, so tests
    // can count steps from zero.
    seq->clear_container_selection();
    // `row` is the index in the layer list, where 0 is the header row; the named rows start at 1.
    layer* target = part->layers[static_cast<std::size_t>(row)];
    // One clip at a time on the row.
    target->containers.clear();
    auto clip = target->create_container(target->id, frames(0), clip_kind_fx_stack);
    clip->duration = frames(60);
    clip->selected = true;
    for (const std::string& name : effects) {
      EXPECT_NE(stack(*clip).add_fx(name), nullptr) << name;
      // Called after each effect so that its parameters get their default keyframes, for instance
      // 521 to 523 for a first "blur". Without them the clip would have no values for the page to
      // show or edit.
      clip->add_stack_fx_keyframes();
    }
    return clip;
  }
  // The cast is to a reference, so a clip whose effect is no stack throws std::bad_cast here and
  // does not give a null to check.
  static media::fx::stack_fx& stack(layer_container& clip) { return dynamic_cast<media::fx::stack_fx&>(*clip.state.fxs); }
  // Brings the clip's state into the page's widgets. Tests call it after a change that the event
  // itself doesn't show, and leave it out where the event alone has to update the widget.
  void refresh() {
    editor().update_shared_properties_w();
    editor().update_selection_properties_w();
  }
  template <typename T>
  T* find(int id, int type) {
    // The search is limited to the FX Stack page, as ids such as 137 to 139 also occur on other
    // clip pages. The cast is unchecked, so `type` has to be the one that belongs to T. A page not
    // built yet gives null.
    oglui::container* page = editor().get_kind_page(clip_kind_fx_stack);
    return page != nullptr ? static_cast<T*>(page->find_item(id, type)) : nullptr;
  }
  // The offsets used below: 25000 is the list of available effects, 25001 the stacked effects,
  // 25002 their on and off eyes. 25003 is the "Delete" menu entry, 25004 the parameters box and
  // 25005 the hidden "add selected" entry.
  oglui::list* list(int offset) { return find<oglui::list>(base + offset, oglui::type_list); }
  oglui::container* parameters() { return oglui::as_container(find<oglui::item>(base + 25004, oglui::type_widget)); }
  static std::vector<std::string> labels(const oglui::list* l) {
    std::vector<std::string> out;
    for (int i = 0; l != nullptr && i < l->get_row_count(); ++i) out.push_back(l->get_list_item(i)->get_label());
    return out;
  }
  // Gives "name=id", since both matter: the id is the layer written to the clip when the entry is
  // chosen.
  static std::vector<std::string> entries(const oglui::combo* c) {
    std::vector<std::string> out;
    for (int i = 0; c != nullptr && i < c->get_item_count(); ++i)
      out.push_back(c->get_item(i)->name + "=" + std::to_string(c->get_item(i)->id));
    return out;
  }
  // The type defaults to a list, which tests also use for menu entries and the search field; a
  // test that needs another type sets it afterwards.
  static oglui::event item_event(int offset, int event_type, const std::string& text = "") {
    oglui::event e;
    e.id = base + offset;
    e.type = oglui::type_list;
    e.event_type = event_type;
    e.s_value = text;
    e.event_name = "edit";
    return e;
  }
  // The event is passed by value, so anything the callback writes into it is lost. A test that
  // wants an answer back in the event has to call oglui_callback itself.
  bool send(oglui::event e) { return editor().oglui_callback(e); }
  std::size_t undo_steps() { return singleton<undo_manager>::get_instance()->get_undo_count(); }
  // The base ids in stack order. They stay with their entries through moves and removals, so they
  // tell two effects of the same name apart.
  std::vector<int> stacked_ids(layer_container& clip) {
    std::vector<int> ids;
    for (const auto& e : stack(clip).entries) ids.push_back(e.id);
    return ids;
  }

  std::unique_ptr<show_interface> show;
  // This and the two pointers after it refer to objects within the show and are valid until
  // TearDown resets it.
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
  sub_sequence* screen = nullptr;
};

TEST_F(fx_stack_page, effects_join_the_stack_in_blocks_of_a_hundred_and_the_page_marks_and_lists_them) {
  auto clip = stack_clip(root, 2);
  refresh();
  ASSERT_NE(editor().get_kind_page(clip_kind_fx_stack), nullptr);
  // An empty stack: nothing marked, nothing stacked, the parameters box empty.
  EXPECT_EQ(labels(list(25000)), (std::vector<std::string>{"blur", "Mix"})) << "case-insensitive order, no stack";
  EXPECT_TRUE(list(25000)->get_selection().empty());
  EXPECT_EQ(list(25001)->get_row_count(), 0);
  EXPECT_EQ(list(25002)->get_row_count(), 0);
  ASSERT_NE(parameters(), nullptr);
  EXPECT_EQ(parameters()->get_label(), "FX parameters");
  EXPECT_TRUE(parameters()->get_items().empty());

  // Two effects in turn: blocks 520 and 620, each parameter's default keyframe at its value.
  for (const char* name : {"blur", "Mix"}) EXPECT_TRUE(send(item_event(25000, oglui::event_type::selection_changed, name)));
  EXPECT_EQ(undo_steps(), 2u);
  // Each effect gets a block of a hundred ids, and its parameters are numbered from the block's
  // start.
  EXPECT_EQ(stacked_ids(*clip), (std::vector<int>{520, 620}));
  // "blur" is checked whole and "Mix" by its slider: 620 + 1 = 621, with the value 0.5 set in the
  // effect's constructor.
  for (const auto& [id, value] : std::vector<std::pair<std::int64_t, double>>{{521, 2.0}, {522, 1.0}, {523, 0.0}, {621, 0.5}}) {
    ASSERT_TRUE(clip->has_default_keyframe(id)) << id;
    EXPECT_EQ(clip->get_default_value(id), value) << id;
  }
  refresh();
  EXPECT_EQ(list(25000)->get_selection(), (std::vector<int>{0, 1})) << "both effects marked";
  EXPECT_EQ(labels(list(25001)), (std::vector<std::string>{"blur", "Mix"}));
  EXPECT_EQ(list(25001)->get_selection(), (std::vector<int>{1})) << "the effect added last is selected";
  EXPECT_EQ(list(25002)->get_selection(), (std::vector<int>{0, 1})) << "both switched on";
  EXPECT_EQ(parameters()->get_label(), "Mix");
  EXPECT_NE(parameters()->find_item(fx_ui + 1, oglui::type_slider), nullptr);

  // The first one taken out through the stacked list, with a keyframe: the second keeps its block.
  ASSERT_NE(clip->add_keyframe_at(frames(10), 521), nullptr);
  ASSERT_EQ(clip->keyframe_lists.count(521), 1u);
  oglui::event remove = item_event(25001, oglui::event_type::button_pressed);
  remove.i_value = 0;
  EXPECT_TRUE(send(remove));
  EXPECT_EQ(stacked_ids(*clip), (std::vector<int>{620}));
  // Keyframes are found by parameter id alone, so those of a removed effect must go with it, while
  // the ones of block 620 stay untouched.
  EXPECT_FALSE(clip->has_default_keyframe(521));
  EXPECT_EQ(clip->keyframe_lists.count(521), 0u) << "no list left for an id no effect owns";
  EXPECT_TRUE(clip->has_default_keyframe(621));
  // Added again, it takes the next block.
  EXPECT_TRUE(send(item_event(25000, oglui::event_type::selection_changed, "blur")));
  // Block 520 is free again but is not reused: blocks are handed out in rising order.
  EXPECT_EQ(stacked_ids(*clip), (std::vector<int>{620, 720}));
}

TEST_F(fx_stack_page, names_joined_by_bars_toggle_under_one_undo_step_and_unknown_or_empty_names_do_nothing) {
  auto clip = stack_clip(root, 2, {"Mix"});
  refresh();
  // The four parts are taken in turn. "Mix" is on the stack and goes, the empty part is skipped,
  // "blur" is not there and comes in, and "nothing" is no known effect. The whole choice counts as
  // one step.
  EXPECT_TRUE(send(item_event(25000, oglui::event_type::selection_changed, "Mix||blur|nothing")));
  EXPECT_EQ(undo_steps(), 1u);
  ASSERT_EQ(stack(*clip).entries.size(), 1u);
  EXPECT_EQ(stack(*clip).entries[0].fx->get_name(), "blur");
  EXPECT_FALSE(clip->has_default_keyframe(521)) << "Mix's keyframes went with it";
  // The stack was empty when "blur" joined, yet it gets 620 and not 520, so the next block does
  // not depend on which effects are present.
  EXPECT_TRUE(clip->has_default_keyframe(621)) << "blur's block";
  // Undo brings Mix back alone.
  singleton<undo_manager>::get_instance()->undo();
  ASSERT_EQ(stack(*clip).entries.size(), 1u);
  EXPECT_EQ(stack(*clip).entries[0].fx->get_name(), "Mix");
  // Another list event than a selection is taken and does nothing.
  EXPECT_TRUE(send(item_event(25000, oglui::event_type::mouse_double_click, "blur")));
  EXPECT_EQ(stack(*clip).entries.size(), 1u);
  // The hidden "add selected" entry takes the FX List's marked rows.
  list(25000)->set_selected_indices({0}, -1);
  EXPECT_TRUE(send(item_event(25005, oglui::event_type::button_pressed)));
  EXPECT_EQ(stack(*clip).entries.size(), 2u);
}

TEST_F(fx_stack_page, removing_keeps_or_moves_the_selection_and_only_the_stacked_list_records_the_mappings) {
  // Places count from 0 in the stack of three. `row` is what the event carries; `selected_after`
  // and `kept` together check the index and the entry it then stands for.
  struct remove_case {
    int selected;
    int row;  // -1: the "Delete" menu entry
    int selected_after;
    int kept;  // the index before the removal of the entry then selected
  };
  // Removing 0 with 2 selected shifts the index to 1, still on the same entry. Removing the
  // selected 1 keeps the index, and the former entry 2 moves into it. Removing the selected last
  // one falls back to 1. The menu entry acts on the selected place, so it matches the second case.
  const std::vector<remove_case> cases = {{2, 0, 1, 2}, {1, 1, 1, 2}, {2, 2, 1, 1}, {1, -1, 1, 2}};
  for (const remove_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.selected) + " " + std::to_string(c.row));
    auto clip = stack_clip(root, 2, {"blur", "Mix", "blur"});
    // Taken before the removal, since "blur" is stacked twice and a name could not show which of
    // the two is left.
    const std::vector<int> ids = stacked_ids(*clip);
    stack(*clip).selected_index = c.selected;
    oglui::event e = c.row == -1 ? item_event(25003, oglui::event_type::button_pressed)
                                 : item_event(25001, oglui::event_type::button_pressed);
    e.i_value = c.row;
    EXPECT_TRUE(send(e));
    ASSERT_EQ(stack(*clip).entries.size(), 2u);
    EXPECT_EQ(stack(*clip).selected_index, c.selected_after);
    EXPECT_EQ(stack(*clip).entries[static_cast<std::size_t>(c.selected_after)].id, ids[static_cast<std::size_t>(c.kept)]);
  }
  // A mapping on an effect's parameter leaves with it; the stacked list's step carries the mappings, the FX List's not.
  mapping::mapping_manager& mappings = *singleton<mapping::mapping_manager>::get_instance();
  // Both mappings aim at the same widget id. What separates them is the effect's base id inside
  // the encoded selection item, so removing one effect must compare that text and not just the id.
  const auto map_effect = [&](layer_container& clip, int fx_base_id) {
    mapping::mapping_data m;
    m.external_device_type = "MIDI";
    m.local_event.id = fx_ui + 1;
    m.local_event.string_id = layer_interface::encode_selection_item(seq->id, root->id, clip.id, clip.state.mm, fx_base_id, -1);
    mappings.add_mapping(m);
  };
  auto clip = stack_clip(root, 2, {"blur", "Mix"});
  map_effect(*clip, 520);
  map_effect(*clip, 620);
  oglui::event remove = item_event(25001, oglui::event_type::button_pressed);
  remove.i_value = 0;
  EXPECT_TRUE(send(remove));
  ASSERT_EQ(mappings.get_mapping_count(), 1u);
  // The mapping left over is the one of block 620, that is of "Mix"; the one of the removed "blur"
  // has gone.
  EXPECT_NE(mappings.get_device_mappings("MIDI").front().local_event.string_id.find("</paramid> 620"), std::string::npos);
  // Looks into the latest undo step for a "mappings" child. A step without a matching payload
  // counts as having none.
  const auto last_has_mappings = [] {
    const xml_stream_ptr payload = get_matching_payload(*singleton<undo_manager>::get_instance()->get_last_undo_action());
    return payload && payload->find_child("mappings") != nullptr;
  };
  EXPECT_TRUE(last_has_mappings());
  // "Mix" is on the stack, so choosing it in the effect list takes it out, and its mapping with
  // it. The step recorded here lacks the mappings.
  EXPECT_TRUE(send(item_event(25000, oglui::event_type::selection_changed, "Mix")));
  EXPECT_EQ(mappings.get_mapping_count(), 0u);
  EXPECT_FALSE(last_has_mappings());
  // Out of range: the step is still recorded, nothing changes.
  const std::size_t steps = undo_steps();
  // Row 5 of an empty stack: the event is still claimed and a step is added, so a count of steps
  // must not be read as a count of changes.
  remove.i_value = 5;
  EXPECT_TRUE(send(remove));
  EXPECT_EQ(undo_steps(), steps + 1);
}

TEST_F(fx_stack_page, a_drag_moves_the_entry_before_the_drop_row_and_the_eyes_switch_entries) {
  // The row and the below flag are doubles because they travel in the event's a_data and c_data
  // fields. `after` names the entries by their first order: a, b, c.
  struct move_case {
    int from;
    double row;
    double below;
    std::vector<std::string> after;
  };
  // The results match a chain of swaps with the neighbour. From 2 to 0, a b c becomes a c b and
  // then c a b. From the end row 3, the first swap has no entry to move, and the other two give
  // the same result. Below row 1 means before row 2.
  const std::vector<move_case> cases = {
      {0, 2, 0, {"b", "a", "c"}},  // onto row 2: before it, at row 1
      {2, 0, 0, {"c", "a", "b"}},
      {0, 3, 0, {"b", "c", "a"}},  // the end row
      {0, 1, 1, {"b", "a", "c"}},  // below row 1
      {3, 0, 0, {"c", "a", "b"}},  // from the end row: its swap does nothing, the others move
      {0, 4, 0, {"a", "b", "c"}},  // past the end: nothing
  };
  for (const move_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.row));
    auto clip = stack_clip(root, 2, {"blur", "Mix", "blur"});
    // The three entries told apart by their base ids.
    const std::vector<int> ids = stacked_ids(*clip);
    stack(*clip).selected_index = 1;
    oglui::event e = item_event(25001, oglui::event_type::selection_moved);
    e.i_value = c.from;
    e.a_data = c.row;
    e.c_data = c.below;
    EXPECT_TRUE(send(e));
    std::vector<std::string> order;
    // The distance from the first id, divided by the block size, gives the letter: with ids 520,
    // 620 and 720, the last is 200 / 100 = 2, so 'c'.
    for (const int id : stacked_ids(*clip)) order.push_back(std::string(1, static_cast<char>('a' + (id - ids[0]) / 100)));
    EXPECT_EQ(order, c.after);
    // The index is left alone by a move, so it may stand for another effect afterwards. In the
    // first case it pointed to b and now points to a.
    EXPECT_EQ(stack(*clip).selected_index, 1) << "the selection stays by index";
  }
  auto clip = stack_clip(root, 2, {"blur", "Mix"});
  oglui::event eye = item_event(25002, oglui::event_type::selection_changed);
  // i_value is the row whose eye was clicked; its entry changes state while the other keeps its
  // own.
  eye.i_value = 1;
  EXPECT_TRUE(send(eye));
  EXPECT_TRUE(stack(*clip).entries[0].active);
  EXPECT_FALSE(stack(*clip).entries[1].active);
  refresh();
  EXPECT_EQ(list(25002)->get_selection(), (std::vector<int>{0}));
  // Selecting through the stacked list records nothing.
  const std::size_t steps = undo_steps();
  oglui::event select = item_event(25001, oglui::event_type::selection_changed);
  select.i_value = 0;
  EXPECT_TRUE(send(select));
  EXPECT_EQ(stack(*clip).selected_index, 0);
  EXPECT_EQ(undo_steps(), steps);
}

TEST_F(fx_stack_page, the_source_combos_offer_the_layers_below_and_snap_to_source_follows_the_first) {
  // Builds the text that entries() gives for a layer, so the expected ids come from the layers
  // themselves.
  const auto entry = [](const std::string& text, const layer* row) {
    return text + "=" + std::to_string(row->id);
  };
  ASSERT_EQ(root->layers.size(), 4u) << "a header row and three";
  ASSERT_EQ(screen->layers.size(), 3u);
  const std::string none = "No source=-1";
  const std::string unused = "Unused=-1";
  const std::string r1 = entry("row 1", root->layers[1]), r2 = entry("row 2", root->layers[2]);
  struct source_case {
    const char* name;
    sub_sequence* part;
    int row;
    const char* effect;
    std::vector<std::string> first;
    std::vector<std::string> second;
  };
  // A root clip may take its source from the rows below its own: row 3 offers rows 1 and 2, row 1
  // offers none. A clip on the screen gets all the root rows, marked with a prefix, and then the
  // screen rows below it. The second combo is "Unused" for an effect with one input.
  const std::vector<source_case> cases = {
      {"lowest root layer", root, 1, "blur", {none}, {unused}},
      {"one input", root, 3, "blur", {none, r1, r2}, {unused}},
      {"two inputs", root, 3, "Mix", {none, r1, r2}, {none, r1, r2}},
      {"screen", screen, 2, "blur",
       {none, entry("(Root) row 1", root->layers[1]), entry("(Root) row 2", root->layers[2]),
        entry("(Root) row 3", root->layers[3]), entry("screen row 1", screen->layers[1])},
       {unused}},
  };
  for (const source_case& c : cases) {
    SCOPED_TRACE(c.name);
    stack_clip(c.part, c.row, {c.effect});
    refresh();
    EXPECT_EQ(entries(find<oglui::combo>(base + 137, oglui::type_combo)), c.first);
    for (const int source : {137, 138})
      EXPECT_EQ(find<oglui::combo>(base + source, oglui::type_combo)->get_dropdown_max_height(), 300) << source;
    EXPECT_EQ(entries(find<oglui::combo>(base + 138, oglui::type_combo)), c.second);
  }
  ASSERT_EQ(root->name, "Root") << "the prefix above names the root";

  // The first source chosen: "Snap To Source" is enabled; "No source" disables and clears it.
  auto clip = stack_clip(root, 3, {"Mix"});
  // Parameter 7 is the clip's snap to source. It is switched on in advance, so that the toggle
  // staying off can only come from the missing source.
  clip->set_default_value(7, 1.0);
  refresh();
  auto* snap = find<oglui::toggle>(base + 139, oglui::type_toggle);
  ASSERT_NE(snap, nullptr);
  EXPECT_FALSE(snap->is_enabled()) << "no source yet";
  EXPECT_FALSE(snap->get_value());
  oglui::event source = item_event(137, oglui::event_type::selection_changed);
  source.type = oglui::type_combo;
  // The event carries the id of the chosen layer, not its place in the combo; -1 stands for no
  // source.
  source.i_value = root->layers[1]->id;
  EXPECT_TRUE(send(source));
  EXPECT_EQ(clip->state.fs1, root->layers[1]->id);
  // Checked before any refresh, so the choice itself has to enable the toggle. Its value comes
  // from the clip with the refresh that follows.
  EXPECT_TRUE(snap->is_enabled());
  refresh();
  EXPECT_TRUE(snap->get_value()) << "the clip's snap to source shows once enabled";
  source.i_value = -1;
  EXPECT_TRUE(send(source));
  EXPECT_FALSE(snap->is_enabled());
  EXPECT_FALSE(snap->get_value());
  EXPECT_EQ(clip->get_default_value(7), 1.0) << "the widget only";
  oglui::event second = item_event(138, oglui::event_type::selection_changed);
  second.i_value = root->layers[2]->id;
  const std::size_t steps = undo_steps();
  EXPECT_TRUE(send(second));
  EXPECT_EQ(clip->state.fs2, root->layers[2]->id);
  EXPECT_EQ(undo_steps(), steps + 1);
  // A replayed choice changes the clip and records nothing.
  second.network_event = true;
  second.i_value = -1;
  EXPECT_TRUE(send(second));
  EXPECT_EQ(clip->state.fs2, -1);
  EXPECT_EQ(undo_steps(), steps + 1);
}

TEST_F(fx_stack_page, the_parameter_widgets_are_rebuilt_for_another_effect_and_write_the_clips_keyframes) {
  auto clip = stack_clip(root, 2, {"blur", "Mix"});
  refresh();
  ASSERT_EQ(parameters()->get_label(), "Mix");
  oglui::item* mix_slider = parameters()->find_item(fx_ui + 1, oglui::type_slider);
  ASSERT_NE(mix_slider, nullptr);
  // The selection item is kept from the widget and put into the events below, as that is how an
  // edit names its clip and its effect; 620 is the block of "Mix".
  const std::string selection = mix_slider->get_string_id();
  EXPECT_NE(selection.find("</paramid> 620"), std::string::npos) << selection;

  // A value edit refreshes the same widgets; the selection of another effect rebuilds them.
  const auto slider_event = [&](double value, bool start) {
    oglui::event e;
    e.id = fx_ui + 1;
    e.type = oglui::type_slider;
    e.event_type = oglui::event_type::value_changed;
    e.d_value = value;
    e.b_value = start;
    e.string_id = selection;
    e.event_name = "mix";
    return e;
  };
  const std::size_t steps = undo_steps();
  EXPECT_TRUE(send(slider_event(0.25, true)));
  EXPECT_TRUE(send(slider_event(0.75, false)));
  EXPECT_EQ(undo_steps(), steps + 1) << "one step per drag";
  EXPECT_EQ(singleton<undo_manager>::get_instance()->get_last_undo_action()->get_name(), "modify_fx_action");
  EXPECT_EQ(clip->get_default_value(621), 0.75);
  refresh();
  // The same pointer as before the edit: building new widgets on a mere value change would pull
  // the slider out from under a drag in progress.
  EXPECT_EQ(parameters()->find_item(fx_ui + 1, oglui::type_slider), mix_slider) << "only refreshed";
  EXPECT_EQ(static_cast<oglui::slider*>(mix_slider)->get_value(), 0.75);

  // A value query reads the effect and changes no keyframe.
  oglui::event query = slider_event(0.0, false);
  query.event_type = oglui::event_type::value_request;
  query.d_value = -1;
  EXPECT_TRUE(editor().oglui_callback(query));
  EXPECT_EQ(query.d_value, 0.75);
  EXPECT_EQ(clip->get_default_value(621), 0.75);
  EXPECT_EQ(undo_steps(), steps + 1);

  // The clip's keyframes reach the effect: an animated parameter disables its widget.
  clip->set_default_value(522, 0.0);
  // Animating the slider alone puts one animated and one plain parameter side by side, to compare
  // their state and menus below.
  clip->set_keyframes_enabled(521, true);
  stack(*clip).selected_index = 0;
  refresh();
  EXPECT_EQ(parameters()->get_label(), "blur");
  oglui::item* soft = parameters()->find_item(fx_ui + 2, oglui::type_toggle);
  ASSERT_NE(soft, nullptr);
  EXPECT_FALSE(static_cast<oglui::toggle*>(soft)->get_value()) << "the default keyframe's 0 reached the effect";
  oglui::item* amount = parameters()->find_item(fx_ui + 1, oglui::type_slider);
  ASSERT_NE(amount, nullptr);
  oglui::item* mode = parameters()->find_item(fx_ui + 3, oglui::type_combo);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(amount->get_position().x(), soft->get_position().x()) << "the first column stacks its parameters";
  EXPECT_LT(amount->get_position().y(), soft->get_position().y());
  // A position is relative to the parent, so the parent's x is added before comparing with the
  // first column.
  EXPECT_GT(mode->get_position().x() + mode->get_parent()->get_position().x(), amount->get_position().x())
      << "the last parameter in the second column";
  // While its keyframes are enabled, the parameter can't be set by hand, and its menu is the one
  // for animated parameters.
  EXPECT_FALSE(amount->is_enabled());
  EXPECT_EQ(amount->get_contextual_menu(), editor().animation_menu);
  EXPECT_TRUE(soft->is_enabled());
  EXPECT_EQ(soft->get_contextual_menu(), editor().animate_menu);
  // A toggle of the effect records on every event.
  oglui::event toggle;
  toggle.id = fx_ui + 2;
  toggle.type = oglui::type_toggle;
  toggle.event_type = oglui::event_type::value_changed;
  // For a toggle, b_value is the new value and not the start of a drag, so there is no drag to
  // group and the event adds a step of its own.
  toggle.b_value = true;
  toggle.string_id = soft->get_string_id();
  EXPECT_TRUE(send(toggle));
  EXPECT_EQ(clip->get_default_value(522), 1.0);
  EXPECT_EQ(undo_steps(), steps + 2);
  // The shown effect replaced by another: the box is built for the new one.
  EXPECT_TRUE(send(item_event(25000, oglui::event_type::selection_changed, "blur|Mix")));
  EXPECT_TRUE(send(item_event(25000, oglui::event_type::selection_changed, "blur")));
  refresh();
  EXPECT_EQ(parameters()->get_label(), "blur");
  EXPECT_NE(parameters()->find_item(fx_ui + 2, oglui::type_toggle), nullptr);
  // Emptied, the stack shows the box's own title again.
  stack(*clip).clear();
  refresh();
  EXPECT_EQ(parameters()->get_label(), "FX parameters");
  EXPECT_TRUE(parameters()->get_items().empty());
}

// An effect with a panel of its own on the page: the quad transfer's
// controls carry the clip's selection item (the page gives it to every item
// of the box), and their edits still reach the selected quad; "add quad"
// and "del quad" act on the effect the page shows.
TEST_F(fx_stack_page, the_quad_transfer_panel_on_the_page_edits_the_selected_quad) {
  // Registered here because the other tests count on a list of two effects; TearDown drops the
  // factory and this entry with it.
  singleton<media::fx::light_fx_factory>::get_instance()->register_descriptor(
      "quad_transfer", [] { return std::make_unique<media::fx::quad_transfer_fx>(); });
  auto clip = stack_clip(root, 2, {"quad_transfer"});
  refresh();
  ASSERT_EQ(parameters()->get_label(), "quad_transfer");
  // The reference stays good as long as the effect is on the stack; adding and deleting quads
  // happens inside it.
  auto& quads = dynamic_cast<media::fx::quad_transfer_fx&>(*stack(*clip).entries.front().fx);
  ASSERT_EQ(quads.quads.size(), 1u);
  // Copies the string_id of the real widget into the event, so it looks like one the interface
  // would send. The lookup also fails the test if the page lacks the control.
  const auto control_event = [&](int offset, int type) {
    oglui::item* control = parameters()->find_item(fx_ui + offset, type);
    EXPECT_NE(control, nullptr) << offset;
    oglui::event e;
    e.id = fx_ui + offset;
    e.type = type;
    e.event_type = oglui::event_type::value_changed;
    e.string_id = control != nullptr ? control->get_string_id() : std::string();
    e.event_name = "quad";
    return e;
  };
  oglui::event moved = control_event(17, oglui::type_slider_2d);
  // Proves that the page has put its selection item on the control. The edit must still find the
  // quad, so the panel can't depend on a string_id of its own.
  EXPECT_NE(moved.string_id.find("</cid>"), std::string::npos) << "the page's selection item: " << moved.string_id;
  // A two-dimensional slider sends x in a_data and y in b_data.
  moved.a_data = 120.0;
  moved.b_data = 80.0;
  EXPECT_TRUE(send(moved));
  EXPECT_EQ(quads.quads.front().d_pos.x(), 120.0) << "the destination's position reached the quad";
  EXPECT_EQ(quads.quads.front().d_pos.y(), 80.0);
  oglui::event flipped = control_event(22, oglui::type_toggle);
  flipped.b_value = true;
  EXPECT_TRUE(send(flipped));
  EXPECT_TRUE(quads.quads.front().flip);

  // The copy becomes the selected quad, so the size edit that follows goes to the last quad, and
  // "del quad" later removes that one.
  EXPECT_TRUE(send(control_event(4, oglui::type_button)));
  ASSERT_EQ(quads.quads.size(), 2u) << "\"add quad\" copies the selected quad";
  refresh();
  oglui::event second = control_event(19, oglui::type_slider_2d);
  second.a_data = 300.0;
  second.b_data = 200.0;
  EXPECT_TRUE(send(second));
  EXPECT_EQ(quads.quads.back().d_size.x(), 300.0) << "the new, selected quad takes the edit";
  // The first quad's width is still the full destination width, so the edit did not touch both
  // quads.
  EXPECT_EQ(quads.quads.front().d_size.x(), quads.dst_res.x()) << "the first keeps its size";
  refresh();
  EXPECT_TRUE(send(control_event(5, oglui::type_button)));
  ASSERT_EQ(quads.quads.size(), 1u) << "\"del quad\" deletes the selected quad";
  EXPECT_EQ(quads.quads.front().d_pos.x(), 120.0) << "the first quad stays";
}

// The animation commands of an effect item's menu act on that parameter of
// the stack's current effect: the item's offset from the effect items' base
// plus the entry's parameter id base.
TEST_F(fx_stack_page, the_animation_menu_of_an_effect_item_animates_that_parameter_of_the_current_effect) {
  auto clip = stack_clip(root, 2, {"blur", "Mix"});
  refresh();
  // `entry` is the menu command's own offset, and `item` the id of the widget on which the menu
  // was opened, passed in i_value.
  const auto command = [&](int entry, int item) {
    oglui::event e;
    e.id = base + entry;
    e.type = oglui::type_button;
    e.i_value = item;
    return send(e);
  };
  constexpr int animate = 227, disable = 228, remove = 229, reset = 551007;
  ASSERT_EQ(stack(*clip).selected_index, 1);
  // The widget's offset 1 is added to the current effect's block, 620 + 1 = 621. The same widget
  // id with "blur" selected would mean 521.
  command(animate, fx_ui + 1);
  EXPECT_TRUE(clip->find_parameter_state(621)->keyframes_enabled) << "Mix's slider";
  EXPECT_FALSE(clip->find_parameter_state(521)->keyframes_enabled) << "not blur's";
  refresh();
  oglui::item* mix_slider = parameters()->find_item(fx_ui + 1, oglui::type_slider);
  ASSERT_NE(mix_slider, nullptr);
  EXPECT_FALSE(mix_slider->is_enabled());
  EXPECT_EQ(mix_slider->get_contextual_menu(), editor().animation_menu);
  command(disable, fx_ui + 1);
  EXPECT_FALSE(clip->find_parameter_state(621)->keyframes_enabled);
  refresh();
  // The pointer from before is still used: switching the animation refreshes the widgets of the
  // same effect and does not replace them.
  EXPECT_TRUE(mix_slider->is_enabled());
  EXPECT_EQ(mix_slider->get_contextual_menu(), editor().animate_menu);

  // Delete clears the keyframes and stops the animation; reset clears them and keeps it.
  const auto keyed = [&] {
    // Puts the slider into the animated state with keyframes at frames 10 and 20. It is called
    // before both commands, since each of them empties the list.
    clip->set_keyframes_enabled(621, true);
    for (const auto& [at, value] : {std::pair{10, 0.2}, std::pair{20, 0.9}})
      if (container_keyframe* k = clip->add_keyframe_at(frames(at), 621)) k->d_value = value;
    return clip->keyframe_lists[621].size();
  };
  ASSERT_GE(keyed(), 2u);
  command(reset, fx_ui + 1);
  // After a reset the parameter stays animated with an empty list, whereas the remove command
  // further down also ends the animation.
  EXPECT_TRUE(clip->keyframe_lists[621].empty());
  EXPECT_TRUE(clip->find_parameter_state(621)->keyframes_enabled);
  ASSERT_GE(keyed(), 2u);
  command(remove, fx_ui + 1);
  EXPECT_TRUE(clip->keyframe_lists[621].empty());
  EXPECT_FALSE(clip->find_parameter_state(621)->keyframes_enabled);

  // An item past the effect's parameters, or a stack without a current effect: nothing.
  command(animate, fx_ui + 50);
  // 620 + 50 = 670 is no parameter of "Mix", and the command must not create a state for it.
  EXPECT_EQ(clip->find_parameter_state(670), nullptr);
  // With no current effect there is no block to add the offset to, so the command does nothing,
  // although the widget id is a valid one.
  stack(*clip).selected_index = -1;
  command(animate, fx_ui + 1);
  EXPECT_FALSE(clip->find_parameter_state(621)->keyframes_enabled);
  // The same command on the same widget id now means 520 + 1 = 521, as the block is taken from the
  // stack when the command arrives.
  stack(*clip).selected_index = 0;
  command(animate, fx_ui + 1);
  EXPECT_TRUE(clip->find_parameter_state(521)->keyframes_enabled) << "blur's slider once it is current";
}

TEST_F(fx_stack_page, the_search_field_narrows_the_effect_list_until_the_next_search) {
  stack_clip(root, 2, {"Mix"});
  refresh();
  // The field sends its text as a rename event. "MI" finds "Mix" in spite of the capitals, and
  // "blur" drops out.
  oglui::event search = item_event(3030, oglui::event_type::rename, "MI");
  EXPECT_TRUE(send(search));
  EXPECT_EQ(labels(list(25000)), (std::vector<std::string>{"Mix"}));
  // Narrowing fills the list anew without marks, although "Mix" is on the stack; the marks come
  // with the next refresh.
  EXPECT_TRUE(list(25000)->get_selection().empty());
  refresh();
  EXPECT_EQ(labels(list(25000)), (std::vector<std::string>{"Mix"})) << "the refresh never refills it";
  // Marks are rows of the narrowed list: "Mix" is at 0 here and would be at 1 in the full one.
  EXPECT_EQ(list(25000)->get_selection(), (std::vector<int>{0}));
  search.s_value = "";
  EXPECT_TRUE(send(search));
  EXPECT_EQ(labels(list(25000)), (std::vector<std::string>{"blur", "Mix"}));
}

// The FX Graph page's "Snap To Source" follows the graph's sources as the
// FX Stack page's follows its first source.
TEST_F(fx_stack_page, the_graph_pages_snap_to_source_is_enabled_while_a_graph_source_names_a_layer) {
  oglui::container* graph_page = editor().build_kind_page(clip_kind_fx_graph);
  ASSERT_NE(graph_page, nullptr);
  // The page was built by itself, without a clip, so the toggle is added by hand under the id that
  // the update looks for.
  auto* snap = new oglui::toggle("Snap To Source", base + 139, true);
  graph_page->add_item(snap);
  graph_link link;
  // Maps a source of the graph to the layer id it takes, with -1 for none. One entry naming a
  // layer, here 7, is enough to enable the toggle.
  link.fxtsrcs = {{3, -1}, {4, 7}};
  editor().update_snap_to_source_item(link);
  EXPECT_TRUE(snap->is_enabled());
  EXPECT_TRUE(snap->get_value());
  for (const auto& sources : {std::map<int, int>{{3, -1}, {4, -1}}, std::map<int, int>{}}) {
    // Switched on again before each round, so that a toggle left off by the round before can't
    // pass the check. The two rounds cover sources without a layer and a graph without sources.
    snap->set_enabled(true);
    snap->set_value(true);
    link.fxtsrcs = sources;
    editor().update_snap_to_source_item(link);
    EXPECT_FALSE(snap->is_enabled()) << sources.size();
    EXPECT_FALSE(snap->get_value()) << sources.size();
  }
}

}  // namespace
}  // namespace oxel::show
