// The parameter editors: which items each kind builds with which ids and
// labels, and what an event of each item writes into the parameter.
#include "oxel/panels/auto_parameter_editors.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/color_picker.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/singleton.h"

namespace oxel {
namespace {

// Widget ids are this number plus the parameter's own id plus an item offset. A parameter with id
// 5 has its first slider at 22001 + 5 = 22006. The apply function and the visitors work with ids
// from which this number has been subtracted.
constexpr int base = 22001;

// The editor held by a window of the toolkit, so that items are found by id.
class auto_parameter_editors : public ::testing::Test {
 protected:
  // The interface is a singleton that outlives a single test, so it is destroyed before a new one
  // is fetched. Containers or a color picker left by an earlier test could otherwise answer the
  // lookups here.
  void SetUp() override {
    singleton<oglui::oglui_interface>::destroy_instance();
    ui = singleton<oglui::oglui_interface>::get_instance();
  }
  void TearDown() override { singleton<oglui::oglui_interface>::destroy_instance(); }

  // Puts the editor for p in a fresh holder and returns the editor. Tests that call it again fetch
  // their items anew from the result, because the previous holder has been taken out of the
  // interface by then.
  oglui::widget* build(auto_parameter& p) {
    // Two editors built with the same base share ids, so the old holder has to leave before the
    // new one is added.
    if (holder != nullptr) ui->remove_container(holder, true);
    holder = new oglui::widget("holder", 5, true, true, false);
    oglui::widget* editor = build_auto_parameter_widget(&p, base, 200);
    holder->add_item(editor);
    // This must come after add_item so that the recursive call reaches the editor's items. The
    // same "1 2" is put on the events below and is the default for refresh, which finds no widget
    // under another string id.
    holder->set_string_id_recursive("1 2", true, true);
    ui->add_container(holder);
    return editor;
  }
  // The labels of the sliders in building order.
  static std::vector<std::string> slider_labels(oglui::widget* editor) {
    std::vector<std::string> labels;
    for (oglui::item* it : editor->find_items_by_type(oglui::type_slider)) labels.push_back(it->get_label());
    return labels;
  }
  // Ids come back in the order in which the editor lists its items, so a comparison with a vector
  // checks the order of the widgets as well as their numbers.
  static std::vector<int> ids_of_type(oglui::widget* editor, int type) {
    std::vector<int> ids;
    for (oglui::item* it : editor->find_items_by_type(type)) ids.push_back(it->get_id());
    return ids;
  }
  static oglui::event slider_event(int id, double value) {
    oglui::event e(oglui::type_slider, id, value);
    e.string_id = "1 2";
    return e;
  }

  oglui::oglui_interface* ui = nullptr;
  oglui::widget* holder = nullptr;
};

TEST_F(auto_parameter_editors, a_vector_editor_has_one_slider_per_component_and_the_last_id_sets_z) {
  auto_parameter_float3 p("Position", 5, {1.0f, 2.0f, 3.0f}, {-10.0f, -10.0f, -10.0f}, {10.0f, 10.0f, 10.0f},
                          {"X", "Y", "Z"});
  p.is_expandable = true;
  oglui::widget* editor = build(p);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->get_label(), "Position");
  EXPECT_TRUE(editor->has_minimize_button());
  // The parameter's id is 5, so x, y and z sit at 22001 + 5, + 6 and + 7.
  EXPECT_EQ(ids_of_type(editor, oglui::type_slider), (std::vector<int>{22006, 22007, 22008}));
  EXPECT_EQ(slider_labels(editor), (std::vector<std::string>{"X", "Y", "Z"}));
  const auto* z = dynamic_cast<oglui::slider*>(editor->find_item(22008, oglui::type_slider));
  ASSERT_NE(z, nullptr);
  EXPECT_DOUBLE_EQ(z->get_value(), 3.0);
  EXPECT_DOUBLE_EQ(z->get_min_value(), -10.0);
  EXPECT_TRUE(z->is_undo_on_release()) << "undo follows auto_undo_redo";

  // 22008 - 22001 = 7, and 7 less the parameter's id 5 is component 2, which is z. The next check
  // proves that x and y keep 1 and 2.
  apply_auto_parameter_event(&p, 22008 - base, slider_event(22008, 7.5));
  EXPECT_EQ(p.value, (std::array<float, 3>{1.0f, 2.0f, 7.5f}));
  apply_auto_parameter_event(&p, 22006 - base, slider_event(22006, -4.0));
  EXPECT_EQ(p.value[0], -4.0f);

  // The editor is built again after the flag changes, and the new slider carries the new undo
  // setting.
  p.auto_undo_redo = false;
  const auto* again = dynamic_cast<oglui::slider*>(build(p)->find_item(22006, oglui::type_slider));
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->is_undo_on_release());
  // A null parameter yields a null editor. The build helper takes a reference and so does not
  // cover this case.
  EXPECT_EQ(build_auto_parameter_widget(nullptr, base, 200), nullptr);
}

TEST_F(auto_parameter_editors, the_interpolation_mode_chooses_the_sliders_and_a_new_mode_asks_for_a_rebuild) {
  struct mode_case {
    std::uint32_t mode;
    std::vector<std::string> labels;
  };
  // Modes 1 to 4 with the slider labels they must produce, in building order. Mode 4 has the two
  // sliders of mode 3 with "Param" in front.
  const std::vector<mode_case> cases = {{1, {"Value"}},
                                        {2, {"Rand Min", "Rand Max"}},
                                        {3, {"Birth", "Death"}},
                                        {4, {"Param", "Birth", "Death"}}};
  for (const mode_case& c : cases) {
    auto_parameter_float_interpolation p;
    p.id = 0;
    p.s_value = "Size";
    p.interpolator.interpolation = c.mode;
    oglui::widget* editor = build(p);
    EXPECT_EQ(slider_labels(editor), c.labels) << "mode " << c.mode;
    // The parameter's id is 0, so the mode combo sits at base itself, and its selected id is the
    // mode number.
    const auto* mode = dynamic_cast<oglui::combo*>(editor->find_item(base, oglui::type_combo));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->get_selected_id(), static_cast<int>(c.mode));
  }
  auto_parameter_float_interpolation p;
  p.id = 0;
  p.interpolator.interpolation = 1;
  oglui::event choice(oglui::type_combo, base, 2);
  choice.i_value = 2;
  // Choosing a mode stores it and raises the rebuild flag, since mode 1 has one slider and mode 2
  // has two. The next build shows the new pair.
  apply_auto_parameter_event(&p, 0, choice);
  EXPECT_EQ(p.interpolator.interpolation, 2u);
  EXPECT_TRUE(p.needs_rebuild());
  EXPECT_EQ(slider_labels(build(p)), (std::vector<std::string>{"Rand Min", "Rand Max"}));
  // Offset 3 is the upper slider and writes max. Offset 2 belongs to min, as the refresh test
  // further down shows.
  apply_auto_parameter_event(&p, 3, slider_event(base + 3, 0.75));
  EXPECT_EQ(p.interpolator.max, 0.75f);
}

TEST_F(auto_parameter_editors, a_picked_death_colour_repaints_its_swatch_and_leaves_the_sliders) {
  auto_parameter_color_interpolation p;
  p.id = 3;
  p.s_value = "Colour";
  p.interpolator.interpolation = 3;
  p.interpolator.max = {1.0f, 1.0f, 1.0f};
  p.max = {1.0f, 1.0f, 1.0f};
  oglui::widget* editor = build(p);
  const int b = base + 3;
  // With b = 22004 the two swatches are buttons at 22009 and 22013, one for each of the colours
  // that mode 3 has.
  EXPECT_EQ(ids_of_type(editor, oglui::type_button), (std::vector<int>{b + 5, b + 9}));
  EXPECT_EQ(slider_labels(editor), (std::vector<std::string>{"R", "G", "B", "R", "G", "B"}));

  oglui::event press(oglui::type_button, b + 9, 0);
  press.string_id = "1 2";
  // Pressing the swatch at offset 9 opens the picker aimed at offset 6, the red slider of the same
  // colour, rather than at the button. The string id of the press travels along, so the answer
  // finds the same widgets.
  apply_auto_parameter_event(&p, 3 + 9, press);
  const oglui::color_picker* picker = ui->get_color_picker();
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(ui->is_color_picker_shown());
  EXPECT_EQ(picker->get_parent()->get_label(), "Max Color");
  EXPECT_EQ(picker->get_target_id(), b + 6);
  EXPECT_EQ(picker->get_target_string_id(), "1 2");

  // The red slider has this id as well. The event type is what marks this as a whole colour, with
  // the channels in a_data, b_data and c_data, instead of one slider's value.
  oglui::event picked(oglui::type_color_picker, b + 6, 0);
  picked.string_id = "1 2";
  picked.a_data = 0.2;
  picked.b_data = 0.4;
  picked.c_data = 0.6;
  apply_auto_parameter_event(&p, 3 + 6, picked);
  EXPECT_FLOAT_EQ(p.interpolator.max.x, 0.2f);
  EXPECT_FLOAT_EQ(p.interpolator.max.y, 0.4f);
  EXPECT_FLOAT_EQ(p.interpolator.max.z, 0.6f);
  const oglui::item* swatch = editor->find_item(b + 9, oglui::type_button);
  ASSERT_NE(swatch, nullptr);
  // Index 1 is green. The colour has been stored as float, and 0.4 has no exact float form, so the
  // comparison with a double needs a tolerance.
  EXPECT_NEAR(swatch->get_foreground_colors()[1], 0.4, 1e-6);
  const auto* red = dynamic_cast<oglui::slider*>(editor->find_item(b + 6, oglui::type_slider));
  ASSERT_NE(red, nullptr);
  EXPECT_DOUBLE_EQ(red->get_value(), 1.0) << "the sliders show the colour after the next refresh";
}

TEST_F(auto_parameter_editors, a_condition_shows_the_value_rows_of_its_property_and_statement) {
  auto_parameter_condition p;
  p.id = 0;
  p.s_value = "Condition";
  p.condition.conditional_property = auto_parameter_condition::velocity;
  p.condition.conditional_statement_type = auto_parameter_condition::between;
  oglui::widget* editor = build(p);
  // The editor itself carries offset 4 instead of the parameter's plain id. A close event
  // therefore arrives as 4, apart from the combo and slider offsets.
  EXPECT_EQ(editor->get_id(), base + 4);
  EXPECT_FALSE(editor->has_close_button());
  // The statement "between" needs two bounds, so there are a low slider at offset 2 and a high
  // slider at offset 3.
  EXPECT_EQ(ids_of_type(editor, oglui::type_slider), (std::vector<int>{base + 2, base + 3}));
  std::vector<std::string> titles;
  for (oglui::item* it : editor->find_items_by_type(oglui::type_label)) titles.push_back(it->get_label());
  EXPECT_EQ(titles, (std::vector<std::string>{"Low Value", "High Value"}));
  const auto* high = dynamic_cast<oglui::slider*>(editor->find_item(base + 3, oglui::type_slider));
  ASSERT_NE(high, nullptr);
  EXPECT_DOUBLE_EQ(high->get_max_value(), 100.0);

  p.condition.conditional_property = auto_parameter_condition::input_value;
  p.removable = true;
  editor = build(p);
  // The input_value property adds a slider for the input at offset 5. It is built ahead of the two
  // bounds, so the ids are not in ascending order.
  EXPECT_EQ(ids_of_type(editor, oglui::type_slider), (std::vector<int>{base + 5, base + 2, base + 3}));
  EXPECT_TRUE(editor->has_close_button());

  oglui::event closed(oglui::type_widget, base + 4, 0);
  closed.event_type = oglui::event_type::close;
  // Closing raises remove_requested on the parameter, which still exists and is used again just
  // below.
  apply_auto_parameter_event(&p, 4, closed);
  EXPECT_TRUE(p.remove_requested);
  oglui::event statement(oglui::type_combo, base + 1, 0);
  statement.i_value = 0;
  // The statement decides which value rows are shown, so a new one asks for a rebuild just as a
  // new interpolation mode does.
  apply_auto_parameter_event(&p, 1, statement);
  EXPECT_EQ(p.condition.conditional_statement_type, 0u);
  EXPECT_TRUE(p.needs_rebuild());
}

TEST_F(auto_parameter_editors, texts_selections_and_clocks_write_their_own_fields) {
  auto_parameter_int count("Count", 2, 5, 0, 0, 10);
  oglui::widget* editor = build(count);
  const auto* field = dynamic_cast<oglui::label*>(editor->find_item(base + 2, oglui::type_label));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->get_label(), "5");
  EXPECT_EQ(field->get_text_mode(), 6) << "the field takes an optional minus sign and digits";
  // Text that is no number is stored as 0, and 250 is stored as typed although the parameter's
  // range ends at 10.
  for (const auto& [text, stored] : std::vector<std::pair<std::string, int>>{{"-12", -12}, {"abc", 0}, {"250", 250}}) {
    oglui::event typed(oglui::type_label, base + 2, 0);
    typed.s_value = text;
    apply_auto_parameter_event(&count, 0, typed);
    EXPECT_EQ(count.value, stored) << text;
  }

  // The value -1 matches neither item, so the combo picks its entry by selected_name. "B" leads to
  // id 7.
  auto_parameter_selection choice("Mode", 0, {{4, "A"}, {7, "B"}}, -1);
  choice.selected_name = "B";
  const auto* combo = dynamic_cast<oglui::combo*>(build(choice)->find_item(base, oglui::type_combo));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->get_selected_id(), 7);

  auto_parameter_time clock;
  clock.id = 0;
  clock.s_value = "Time";
  clock.clock.set_play_speed(1.0);
  const auto* play = dynamic_cast<oglui::button*>(build(clock)->find_item(base + 1, oglui::type_button));
  ASSERT_NE(play, nullptr);
  // The label names what a press would do, so a running clock shows "Pause".
  EXPECT_EQ(play->get_label(), "Pause");
  oglui::event pressed(oglui::type_button, base + 1, 0);
  // A local press toggles the clock, here from speed 1.0 to 0.0.
  apply_auto_parameter_event(&clock, 1, pressed);
  EXPECT_EQ(clock.clock.get_play_speed(), 0.0);
  oglui::event remote(oglui::type_button, base + 1, 0);
  remote.network_event = true;
  // For an event from the network b_value tells the clock what to do, and false means play.
  remote.b_value = false;
  apply_auto_parameter_event(&clock, 1, remote);
  EXPECT_EQ(clock.clock.get_play_speed(), 1.0) << "a peer's event plays whatever the local clock does";
}

TEST_F(auto_parameter_editors, hidden_and_disabled_parameters_build_hidden_disabled_editors) {
  auto_parameter_float gain("Gain", 0, 0.5f, 0.0f, 0.0f, 1.0f);
  gain.is_visible = false;
  gain.is_enabled = false;
  // Visibility is set on the editor as a whole, while the disabled state is checked on the slider
  // or toggle inside it.
  oglui::widget* editor = build(gain);
  EXPECT_FALSE(editor->is_visible());
  const oglui::item* slider = editor->find_item(base, oglui::type_slider);
  ASSERT_NE(slider, nullptr);
  EXPECT_FALSE(slider->is_enabled());
  auto_parameter_bool flag("Flag", 1, true);
  flag.is_enabled = false;
  const oglui::item* toggle = build(flag)->find_item(base + 1, oglui::type_toggle);
  ASSERT_NE(toggle, nullptr);
  EXPECT_FALSE(toggle->is_enabled());
}

// ---- The widget updater and the event filler ----

class auto_parameter_visitors : public auto_parameter_editors {
 protected:
  // Refreshes the editor built for `p` for target `t`.
  void refresh(auto_parameter& p, int t, const std::string& string_id = "1 2") {
    // The updater looks in holder for the widget at base + t with the given string id. The
    // parameter's accept then picks the code for its kind, so one helper serves them all.
    auto_parameter_widget_updater updater(t, holder, base, string_id);
    p.accept(updater);
  }
  // Returns -999.0 when there is no slider at that id. A missing widget then fails the comparison
  // instead of ending the test through a null pointer.
  double slider_at(int id) {
    const auto* s = dynamic_cast<oglui::slider*>(holder->find_item(base + id, oglui::type_slider));
    return s != nullptr ? s->get_value() : -999.0;
  }
  std::vector<double> sliders_at(int first, int count) {
    std::vector<double> values;
    for (int i = 0; i < count; ++i) values.push_back(slider_at(first + i));
    return values;
  }
  oglui::combo* combo_at(int id) { return dynamic_cast<oglui::combo*>(holder->find_item(base + id, oglui::type_combo)); }
  std::string label_at(int id, int type) {
    const oglui::item* it = holder->find_item(base + id, type);
    return it != nullptr ? it->get_label() : "(none)";
  }
  // The fields get marker values before the filler runs, so that a field it skips can be told from
  // one it wrote. b_value has no marker.
  static oglui::event filled(auto_parameter& p, int t) {
    oglui::event e;
    e.d_value = -1;
    e.i_value = -1;
    e.s_value = "untouched";
    e.a_data = e.b_data = e.c_data = -1;
    auto_parameter_event_filler filler(t, e);
    p.accept(filler);
    return e;
  }
};

TEST_F(auto_parameter_visitors, vectors_refresh_every_component_from_their_own_id_and_one_from_a_component_id) {
  auto_parameter_float3 p("Position", 5, {1, 2, 3}, {0, 0, 0}, {10, 10, 10}, {"X", "Y", "Z"});
  build(p);
  p.value = {7, 8, 90};
  // The parameter's own id stands for the whole vector here, so x, y and z are refreshed together.
  refresh(p, 5);
  EXPECT_EQ(sliders_at(5, 3), (std::vector<double>{7, 8, 90})) << "unclamped: 90 is beyond the range";
  p.value = {11, 12, 13};
  // 7 - 5 = 2 selects z. The x and y sliders still show 7 and 8 although the parameter already
  // holds 11 and 12.
  refresh(p, 7);
  EXPECT_EQ(sliders_at(5, 3), (std::vector<double>{7, 8, 13})) << "only z";
  refresh(p, 8);
  EXPECT_EQ(sliders_at(5, 3), (std::vector<double>{7, 8, 13})) << "beyond the components: nothing";
  refresh(p, 5, "other");
  EXPECT_EQ(sliders_at(5, 3), (std::vector<double>{7, 8, 13})) << "widgets of another string id are not these";

  auto_parameter_float gain("Gain", 3, 0.5f, 0.0f, 0.0f, 1.0f);
  build(gain);
  // 40 lies outside the range 0 to 1 the slider was built with, so the refresh has to bring the
  // new maximum along with the value.
  gain.value = 40;
  gain.max_value = 50;
  refresh(gain, 3);
  const auto* slider = dynamic_cast<oglui::slider*>(holder->find_item(base + 3, oglui::type_slider));
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->get_value(), 40.0);
  EXPECT_EQ(slider->get_max_value(), 50.0) << "the range follows the parameter's";
}

TEST_F(auto_parameter_visitors, each_kind_refreshes_its_own_widgets) {
  auto_parameter_int count("Count", 2, 5, 0, 0, 100);
  build(count);
  count.value = 42;
  refresh(count, 2);
  EXPECT_EQ(label_at(2, oglui::type_label), "42");

  auto_parameter_bool on("On", 1, false);
  build(on);
  on.value = true;
  refresh(on, 1);
  const auto* toggle = dynamic_cast<oglui::toggle*>(holder->find_item(base + 1, oglui::type_toggle));
  ASSERT_NE(toggle, nullptr);
  EXPECT_TRUE(toggle->get_value());

  auto_parameter_selection cue("Cue", 0, {{-1, "No Cue"}, {3, "Intro"}}, 3);
  build(cue);
  // The third item is added after the editor was built, so it can reach the combo only through the
  // refresh.
  cue.items.push_back({8, "Finale"});
  cue.value = -1;
  cue.selected_name = "No Cue";
  refresh(cue, 0);
  ASSERT_NE(combo_at(0), nullptr);
  EXPECT_EQ(combo_at(0)->get_item_count(), 3) << "the choices are rebuilt";
  EXPECT_EQ(combo_at(0)->get_selected_name(), "No Cue") << "a negative value is chosen by its text";
  // A value that is not negative is looked up by item id. selected_name still says "No Cue" and
  // does not win.
  cue.value = 8;
  refresh(cue, 0);
  EXPECT_EQ(combo_at(0)->get_selected_name(), "Finale");

  auto_parameter_time clock;
  clock.id = 0;
  clock.s_value = "Time";
  build(clock);
  clock.clock.set_play_speed(1.0);
  refresh(clock, 1);
  EXPECT_EQ(label_at(1, oglui::type_button), "Pause");
  clock.clock.set_play_speed(0.0);
  refresh(clock, 1);
  EXPECT_EQ(label_at(1, oglui::type_button), "Play");

  auto_parameter_color_picker colour("Colour", 5, 0, 0, 0);
  build(colour);
  colour.value = {0.25f, 0.5f, 0.75f};
  // Unlike a vector, a colour does not treat its own id as the whole. Id 5 refreshes red, while
  // green and blue wait for 6 and 7.
  refresh(colour, 5);
  EXPECT_EQ(sliders_at(5, 3), (std::vector<double>{0.25, 0, 0})) << "one slider per id";
  refresh(colour, 6);
  refresh(colour, 7);
  EXPECT_EQ(sliders_at(5, 3), (std::vector<double>{0.25, 0.5, 0.75}));

  auto_parameter_float_interpolation size;
  size.id = 0;
  size.interpolator.interpolation = 4;
  build(size);
  // Mode and min change without a new build. Refreshing offset 0 updates the combo, and offset 2
  // updates the min slider.
  size.interpolator.interpolation = 3;
  size.interpolator.min = 0.125f;
  refresh(size, 0);
  EXPECT_EQ(combo_at(0)->get_selected_id(), 3);
  refresh(size, 2);
  EXPECT_EQ(slider_at(2), 0.125);

  // The int's label is no slider: a float visited for that id skips it.
  build(count);
  // This float has the same id 2 as the int whose editor is on show. The item found at base + 2 is
  // a label, so the type check has to stop the refresh.
  auto_parameter_float other("Other", 2, 9.0f, 0.0f, 0.0f, 10.0f);
  refresh(other, 2);
  EXPECT_EQ(label_at(2, oglui::type_label), "42");
  auto_parameter_widget_updater nowhere(2, nullptr, base, "");
  other.accept(nowhere);  // no container: nothing to find
}

TEST_F(auto_parameter_visitors, the_filler_writes_the_fields_of_each_kind) {
  auto_parameter_bool on("On", 0, true);
  EXPECT_TRUE(filled(on, 0).b_value);
  auto_parameter_int count("Count", 0, 42, 0, 0, 100);
  EXPECT_EQ(filled(count, 0).s_value, "42");
  auto_parameter_float3 position("Position", 5, {1, 2, 3}, {0, 0, 0}, {10, 10, 10}, {"X", "Y", "Z"});
  EXPECT_EQ(filled(position, 5).d_value, 1.0);
  // d_value gets the component that belongs to the id: 5 gives x and 7 gives z.
  EXPECT_EQ(filled(position, 7).d_value, 3.0);
  auto_parameter_selection choice("Mode", 0, {{4, "A"}, {7, "B"}}, 7);
  choice.selected_name = "B";
  EXPECT_EQ(filled(choice, 0).i_value, 7);
  EXPECT_EQ(filled(choice, 0).s_value, "B");
  auto_parameter_time clock;
  // With id 2 the clock answers to three ids: 2 for its text, 3 for the button and 4 for the play
  // speed.
  clock.id = 2;
  clock.clock.set_play_speed(0.5);
  EXPECT_EQ(filled(clock, 4).d_value, 0.5);
  EXPECT_EQ(filled(clock, 3).s_value, "untouched") << "the button's id fills nothing";
  EXPECT_NE(filled(clock, 2).s_value, "untouched");

  auto_parameter_color_picker colour("Colour", 5, 0.25f, 0.5f, 0.75f);
  // A colour fills a_data, b_data and c_data with all three channels, and d_value with the channel
  // of the id. Here 6 - 5 = 1, which is green.
  const oglui::event green = filled(colour, 6);
  EXPECT_EQ(green.d_value, 0.5);
  EXPECT_EQ((std::vector<double>{green.a_data, green.b_data, green.c_data}), (std::vector<double>{0.25, 0.5, 0.75}));
  EXPECT_EQ(filled(colour, 8).d_value, -1.0) << "the swatch's id: no channel";
  EXPECT_EQ(filled(colour, 8).a_data, 0.25) << "but the colour";

  auto_parameter_condition condition;
  condition.id = 0;
  condition.condition.low_value = 0.25f;
  condition.condition.input = 0.75f;
  EXPECT_EQ(filled(condition, 2).d_value, 0.25);
  EXPECT_EQ(filled(condition, 5).d_value, 0.75);
  EXPECT_EQ(filled(condition, 4).d_value, -1.0) << "the close button's id";
  // A plain button has no value to report, so the markers survive.
  auto_parameter_button press("Go", 0);
  const oglui::event untouched = filled(press, 0);
  EXPECT_EQ(untouched.s_value, "untouched");
  EXPECT_EQ(untouched.d_value, -1.0);
}

}  // namespace
}  // namespace oxel
