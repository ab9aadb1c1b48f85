// The module base: parameter slots and how they feed the parameters,
// parameter lookup, pass-through, the blob records a slot carries and their
// drawing.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "oxel/graph/graph_data.h"
#include "oxel/graph/graph_module.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/graph_test_module.h"

namespace oxel::graph {
namespace {

using test::graph_test_module;
using test::test_slot;

// A parameter's slot id is this base plus the parameter's id, plus the component's index for a
// vector: the Z slot of a float3 with id 8 is p0 + 10.
constexpr std::int32_t p0 = graph_module::parameter_slot_base;

std::shared_ptr<graph_data> number(float v) { return std::make_shared<graph_numeric_data>(v); }

// Elements go in directly, not through a merge, so data_type has to be set by hand. An empty list
// gives an array without elements, not null.
std::shared_ptr<graph_data> numbers(std::vector<float> values) {
  auto array = std::make_shared<graph_array_data>();
  array->data_type = graph_data_type::numeric;
  for (float v : values) array->elements.push_back(number(v));
  return array;
}

// Hands ownership to the module and returns a borrowed pointer, read before the move because the
// move empties made. The id must still be free: a parameter the module refuses is not one of its
// parameters, and the pointer would then be of no use.
template <class Kind, class... Args>
Kind* add(graph_module& m, Args&&... args) {
  auto made = std::make_unique<Kind>(std::forward<Args>(args)...);
  Kind* kept = made.get();
  m.add_auto_parameter(std::move(made));
  return kept;
}

// A float3 occupies three consecutive ids. With id 8 it covers 8, 9 and 10, so the next parameter
// that should not overlap starts at 11.
auto_parameter_float3* add_float3(graph_module& m, const std::string& name, int id) {
  return add<auto_parameter_float3>(m, name, id, std::array<float, 3>{}, std::array<float, 3>{},
                                    std::array<float, 3>{1, 1, 1}, std::array<std::string, 3>{"X", "Y", "Z"});
}

TEST(graph_module, parameter_slots_follow_the_own_slots_hidden_and_labelled_by_kind) {
  graph_test_module m(7, "m");
  m.own_inputs = {test_slot(0, graph_data_type::texture)};
  add<auto_parameter_int>(m, "Count", 0, 1, 1, 0, 10);
  add<auto_parameter_float>(m, "Gain", 1, 0.5f, 0.5f, 0.0f, 1.0f);
  // This kind is made without arguments, so id and name are assigned afterwards. That has to
  // happen before rebuild_slots, which derives slot ids and labels from them.
  auto* colour = add<auto_parameter_color_picker>(m);
  colour->id = 4;
  colour->s_value = "Tint";
  add_float3(m, "Pos", 8);
  add<auto_parameter_text>(m, "Label", 11, "a");
  auto* clock = add<auto_parameter_time>(m);
  clock->id = 12;
  clock->s_value = "Clock";
  m.rebuild_slots();

  // The slot's name has no column because it follows from the type through get_data_type_name.
  struct expected {
    std::int32_t id;
    std::int32_t type;
    std::string label;
  };
  // The brackets in a label list the later components that a value with several numbers also
  // reaches: "Pos X (Y, Z)" can set three components, "Pos Y (Z)" two and "Pos Z" one.
  const std::vector<expected> want = {
      {0, graph_data_type::texture, ""},
      {p0 + 1, graph_data_type::numeric, "Gain"},
      {p0 + 4, graph_data_type::numeric, "Tint R (GB)"},
      {p0 + 5, graph_data_type::numeric, "Tint G (B)"},
      {p0 + 6, graph_data_type::numeric, "Tint B"},
      {p0 + 8, graph_data_type::numeric, "Pos X (Y, Z)"},
      {p0 + 9, graph_data_type::numeric, "Pos Y (Z)"},
      {p0 + 10, graph_data_type::numeric, "Pos Z"},
      {p0 + 11, graph_data_type::string, "Label"},
      {p0 + 12, graph_data_type::numeric, "Clock Speed"},
  };
  // A fatal check, because the loop below indexes input_slots by the positions of want.
  ASSERT_EQ(m.input_slots.size(), want.size()) << "no slot for the int parameter";
  for (std::size_t i = 0; i < want.size(); ++i) {
    const graph_slot& s = m.input_slots[i];
    EXPECT_EQ(s.slot_id, want[i].id) << i;
    EXPECT_EQ(s.data_type, want[i].type) << i;
    EXPECT_EQ(s.name, get_data_type_name(want[i].type)) << i;
    EXPECT_EQ(s.label, want[i].label) << i;
    // Index 0 is the module's own slot, whose flags come from test_slot; the rules checked here
    // concern the parameter slots behind it.
    if (i > 0) {
      EXPECT_FALSE(s.visibility) << i;
      EXPECT_FALSE(s.multiple_links) << i;
    }
  }
  EXPECT_TRUE(m.get_visible_parameter_slots().empty());
  // Visibility belongs to the single component slot: showing the G slot of the colour leaves its R
  // and B slots hidden.
  m.find_slot(p0 + 5)->visibility = true;
  ASSERT_EQ(m.get_visible_parameter_slots().size(), 1u);
  EXPECT_EQ(m.get_visible_parameter_slots()[0]->slot_id, p0 + 5);
}

// One step of the parameter slots: feed some slots, count the notifications.
class parameter_slots : public ::testing::Test {
 protected:
  // Size covers the ids 8 and 9 and Quad 10 to 13, so no two ranges overlap. The slots are rebuilt
  // last, once the parameters are in and the clock has its id.
  void SetUp() override {
    button = add<auto_parameter_button>(m, "Go", 0);
    flag = add<auto_parameter_bool>(m, "On", 1, false);
    gain = add<auto_parameter_float>(m, "Gain", 2, 0.0f, 0.0f, 0.0f, 1.0f);
    choice = add<auto_parameter_selection>(m, "Mode", 3,
                                           std::vector<auto_parameter_selection::item>{{0, "A"}, {1, "B"}, {2, "C"}}, 0);
    label = add<auto_parameter_text>(m, "Label", 4, "old");
    clock = add<auto_parameter_time>(m);
    clock->id = 5;
    size = add<auto_parameter_float2>(m, "Size", 8, std::array<float, 2>{7, 7}, std::array<float, 2>{},
                                      std::array<float, 2>{10, 10}, std::array<std::string, 2>{"W", "H"});
    quad = add<auto_parameter_float4>(m, "Quad", 10, std::array<float, 4>{}, std::array<float, 4>{},
                                      std::array<float, 4>{1, 1, 1, 1}, std::array<std::string, 4>{"X", "Y", "Z", "W"});
    m.rebuild_slots();
  }
  // Takes the slot number without p0. The value stays in the slot after an update, so a further
  // update without a new feed sees it again.
  void feed(std::int32_t parameter_slot, std::shared_ptr<graph_data> value, bool visible = true) {
    graph_slot* s = m.find_slot(p0 + parameter_slot);
    ASSERT_NE(s, nullptr);
    s->visibility = visible;
    s->value = std::move(value);
  }
  // Counts over the whole test, not since the last update, so the expected numbers below add up
  // from step to step.
  int notified(int id) const { return static_cast<int>(std::count(m.changes.begin(), m.changes.end(), id)); }

  graph_test_module m{7, "m"};
  // These pointers are borrowed from m, which owns the parameters; they are valid while m keeps
  // them.
  auto_parameter_button* button = nullptr;
  auto_parameter_bool* flag = nullptr;
  auto_parameter_float* gain = nullptr;
  auto_parameter_selection* choice = nullptr;
  auto_parameter_text* label = nullptr;
  auto_parameter_time* clock = nullptr;
  auto_parameter_float2* size = nullptr;
  auto_parameter_float4* quad = nullptr;
};

TEST_F(parameter_slots, a_button_presses_above_one_half_once_per_step) {
  feed(0, number(0.5f));
  m.update_parameter_slots();
  EXPECT_EQ(notified(0), 0) << "0.5 does not press";
  feed(0, number(0.51f));
  m.update_parameter_slots();
  // Nothing is fed between the two updates: the value 0.51 still in the slot presses a second
  // time, so a press is not tied to a rising value.
  m.update_parameter_slots();
  EXPECT_EQ(notified(0), 2) << "pressed each step while above 0.5";
  // 1.0 would press if the slot were visible, so the unchanged count of 2 is due to the hidden
  // slot alone.
  feed(0, number(1.0f), false);
  m.update_parameter_slots();
  EXPECT_EQ(notified(0), 2) << "a hidden slot presses nothing";
}

TEST_F(parameter_slots, visible_single_slots_set_their_parameter_and_notify) {
  feed(1, number(2.0f));
  feed(2, numbers({0.25f, 0.75f}));
  feed(3, number(-1.9f));
  feed(4, std::make_shared<graph_string_data>("new"));
  feed(5, number(0.5f));
  m.update_parameter_slots();
  EXPECT_TRUE(flag->value);
  EXPECT_FLOAT_EQ(gain->value, 0.25f) << "the first number";
  // -1 is none of the items 0, 1 and 2; the number from the slot is stored without being matched
  // against the list.
  EXPECT_EQ(choice->value, -1) << "truncated toward zero";
  EXPECT_EQ(label->text, "new");
  // A time parameter's slot drives the speed of its clock, not the time it shows.
  EXPECT_DOUBLE_EQ(clock->clock.get_play_speed(), 0.5);
  for (int id : {1, 2, 3, 4, 5}) EXPECT_EQ(notified(id), 1) << id;
}

TEST_F(parameter_slots, empty_hidden_or_mismatched_single_slots_change_nothing) {
  feed(1, number(1.0f), false);
  feed(2, nullptr);
  // The text "7" is not parsed into a number, so the selection keeps 0.
  feed(3, std::make_shared<graph_string_data>("7"));
  feed(4, number(3.0f));
  m.update_parameter_slots();
  EXPECT_FALSE(flag->value);
  EXPECT_FLOAT_EQ(gain->value, 0.0f);
  EXPECT_EQ(choice->value, 0);
  EXPECT_EQ(label->text, "old") << "a text slot takes only a string";
  // Slot 5 was not fed at all and is still hidden and empty from the rebuild, which makes it one
  // more case of no change and no notice.
  for (int id : {1, 2, 3, 4, 5}) EXPECT_EQ(notified(id), 0) << id;
}

TEST_F(parameter_slots, vector_slots_spread_their_numbers_and_notify_every_step) {
  // Unlike the single slots, a vector parameter is notified even when no slot delivered anything.
  m.update_parameter_slots();
  EXPECT_EQ(notified(8), 1) << "all slots hidden: still one notification";
  EXPECT_EQ(notified(10), 1);
  // Slot 11 is component 1 of Quad, whose ids start at 10. Its numbers 1, 2 and 3 go to y, z and
  // w, and x keeps 0.
  feed(11, numbers({1, 2, 3, 4}));
  feed(8, number(5.0f), false);
  m.update_parameter_slots();
  EXPECT_EQ(quad->value, (std::array<float, 4>{0, 1, 2, 3})) << "slot 1 sets y, z and w; the fourth number is ignored";
  EXPECT_EQ(size->value, (std::array<float, 2>{7, 7})) << "a hidden component slot sets nothing";
  EXPECT_EQ(notified(10), 2);
  // Slot 11 still holds its four numbers and spreads them again in this step; slot 12 comes after
  // it and replaces z with 9. A single number does not spread, so w stays 3.
  feed(12, number(9.0f));
  m.update_parameter_slots();
  EXPECT_EQ(quad->value, (std::array<float, 4>{0, 1, 9, 3})) << "a later slot overwrites what an earlier one spread";
}

TEST(graph_module, parameters_are_found_by_id_range_with_the_last_match_winning) {
  graph_test_module m(7, "m");
  auto* pos = add_float3(m, "Pos", 5);
  EXPECT_EQ(m.find_auto_parameter(6), pos);
  EXPECT_EQ(m.find_auto_parameter(7), pos);
  EXPECT_EQ(m.find_auto_parameter(8), nullptr);
  EXPECT_EQ(m.find_auto_parameter(4), nullptr);
  // Id 6 lies inside the range 5 to 7 of Pos and is accepted all the same: a refusal needs the
  // same first id, not an overlap.
  auto* later = add<auto_parameter_float>(m, "Six", 6, 0.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(m.find_auto_parameter(6), later);
  EXPECT_EQ(m.get_auto_parameter_float(6), later);
  // The lookup settles on the later float first and then checks its kind, so Pos is not found
  // through 6 although its range covers it.
  EXPECT_EQ(m.get_auto_parameter_float3(6), nullptr) << "a typed getter answers only its kind";
  EXPECT_EQ(m.get_auto_parameter_float3(5), pos);
  {
    // The duplicate id raises an assertion, which is expected just within this scope. Adding null
    // stays outside it and has to pass without one.
    test::expect_assertions expected;
    m.add_auto_parameter(std::make_unique<auto_parameter_bool>("again", 5, true));
  }
  m.add_auto_parameter(nullptr);
  EXPECT_EQ(m.get_auto_parameters().size(), 2u) << "a duplicate id and null are not added";
  // Rebuilding drops the parameters added by hand, so pos and later must not be used after this
  // call.
  m.rebuild_auto_parameters();
  EXPECT_TRUE(m.get_auto_parameters().empty()) << "the test type creates none";
}

TEST(graph_module, pass_through_needs_input_0_and_output_0_of_one_type) {
  struct shape {
    const char* what;
    std::vector<graph_slot> inputs, outputs;
    bool accepted;
  };
  // The accepted output has the slot id 1, so "output 0" means the first in the list, not the slot
  // with id 0.
  const std::vector<shape> shapes = {
      {"numeric in, texture out", {test_slot(0, graph_data_type::numeric)}, {test_slot(1, graph_data_type::texture)}, false},
      {"texture in and out", {test_slot(0, graph_data_type::texture)}, {test_slot(1, graph_data_type::texture)}, true},
      {"no input", {}, {test_slot(1, graph_data_type::texture)}, false},
      {"no output", {test_slot(0, graph_data_type::texture)}, {}, false},
  };
  for (const shape& s : shapes) {
    graph_test_module m(7, "m");
    m.set_slots(s.inputs, s.outputs);
    EXPECT_EQ(m.set_pass_through(true), s.accepted) << s.what;
    EXPECT_EQ(m.is_pass_through(), s.accepted) << s.what;
    // Switching off succeeds for each of these shapes, also where switching on was refused.
    EXPECT_TRUE(m.set_pass_through(false)) << s.what;
    EXPECT_FALSE(m.is_pass_through()) << s.what;
  }
}

vision::light_tracker blob_at(double x, double y, int id) {
  vision::light_tracker b;
  b.id = id;
  b.pos = {x, y, 0.0};
  return b;
}

TEST(graph_module, slot_blobs_come_from_a_blobs_value_or_an_array_of_them) {
  graph_slot s = test_slot(0, graph_data_type::blobs);
  EXPECT_TRUE(graph_module::get_slot_blobs(nullptr).empty());
  EXPECT_TRUE(graph_module::get_slot_blobs(&s).empty()) << "an empty slot";
  s.value = std::make_shared<blobs>(std::vector<vision::light_tracker>{blob_at(1, 2, 3)});
  ASSERT_EQ(graph_module::get_slot_blobs(&s).size(), 1u);
  EXPECT_EQ(graph_module::get_slot_blobs(&s)[0].id, 3);
  s.visibility = false;
  EXPECT_TRUE(graph_module::get_slot_blobs(&s).empty()) << "a hidden slot";
  s.visibility = true;
  // The merge makes an array of two lists, one with the record 3 and one with 4 and 5;
  // get_slot_blobs flattens them into one.
  s.value = s.value->merge(std::make_shared<blobs>(std::vector<vision::light_tracker>{blob_at(0, 0, 4), blob_at(0, 0, 5)}));
  std::vector<int> ids;
  for (const auto& b : graph_module::get_slot_blobs(&s)) ids.push_back(b.id);
  EXPECT_EQ(ids, (std::vector<int>{3, 4, 5})) << "an array's lists in order";
  // This is an array too, but its elements are numbers, so the type of the elements decides and
  // not the outer type.
  s.value = numbers({1, 2});
  EXPECT_TRUE(graph_module::get_slot_blobs(&s).empty()) << "other values carry none";
}

class slot_blob_drawing : public gl::test::display_test {};

TEST_F(slot_blob_drawing, blobs_of_slot_0_are_white_points_of_the_size_parameter_and_gl_states_come_back) {
  // The window comes first and has to outlive the target and the GL calls, which need its context
  // to be current.
  auto window = gl::test::make_current_window();
  gl::test::offscreen_target target(64, 64);
  ASSERT_TRUE(target.complete());
  graph_test_module m(60, "renderer");
  m.set_slots({test_slot(0, graph_data_type::blobs)}, {});
  m.input_slots[0].value =
      std::make_shared<blobs>(std::vector<vision::light_tracker>{blob_at(10.5, 10.5, 1), blob_at(40.5, 20.5, 2)});
  // Size 3 and blue differ from the GL defaults of 1 and white, so the checks below can tell
  // restored states from reset ones.
  glPointSize(3.0f);
  glColor4f(0.0f, 0.0f, 1.0f, 1.0f);
  m.draw_slot_blobs(nullptr);
  EXPECT_EQ(gl::test::read_pixel(10, 10), (gl::test::rgba{255, 255, 255, 255}));
  EXPECT_EQ(gl::test::read_pixel(40, 20), (gl::test::rgba{255, 255, 255, 255}));
  // A point 20 wide around 10.5 reaches from 0.5 to 20.5, so pixel 19 is still covered.
  EXPECT_EQ(gl::test::read_pixel(19, 10), (gl::test::rgba{255, 255, 255, 255})) << "20 pixels wide without a parameter";
  EXPECT_EQ(gl::test::read_pixel(30, 40), (gl::test::rgba{0, 0, 0, 0}));
  GLfloat size = 0.0f;
  glGetFloatv(GL_POINT_SIZE, &size);
  EXPECT_FLOAT_EQ(size, 3.0f);
  EXPECT_FALSE(glIsEnabled(GL_POINT_SMOOTH));
  GLfloat colour[4] = {};
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_FLOAT_EQ(colour[2], 1.0f);
  EXPECT_FLOAT_EQ(colour[0], 0.0f);

  // A size parameter of 2, drawn through a camera view that moves by (0, 30).
  glClear(GL_COLOR_BUFFER_BIT);
  add<auto_parameter_float>(m, "Blob Size", 0, 2.0f, 2.0f, 0.0f, 100.0f);
  int pushes = 0;
  // The hook is static and shared by the modules. Its second callback undoes the matrix push of
  // the first, so the two must run in pairs.
  graph_module::set_camera_view_hook({[&](sg::virtual_camera&) {
                                        ++pushes;
                                        glPushMatrix();
                                        glTranslated(0.0, 30.0, 0.0);
                                      },
                                      [&](sg::virtual_camera&) { glPopMatrix(); }});
  // Both callbacks leave their camera argument unused, so plain storage is enough as long as
  // drawing just hands the address on.
  alignas(16) unsigned char stand_in[64] = {};
  m.draw_slot_blobs(reinterpret_cast<sg::virtual_camera*>(stand_in));
  // The callbacks capture the local counter by reference, so the hook is emptied before the
  // counter goes out of scope.
  graph_module::set_camera_view_hook({});
  EXPECT_EQ(pushes, 1);
  // The first blob moves from (10.5, 10.5) to (10.5, 40.5). At 2 pixels wide it spans 9.5 to 11.5
  // in x, which leaves pixel 14 empty.
  EXPECT_EQ(gl::test::read_pixel(10, 40), (gl::test::rgba{255, 255, 255, 255}));
  EXPECT_EQ(gl::test::read_pixel(10, 10), (gl::test::rgba{0, 0, 0, 0}));
  EXPECT_EQ(gl::test::read_pixel(14, 40), (gl::test::rgba{0, 0, 0, 0})) << "2 pixels wide";

  // Nothing without records.
  glClear(GL_COLOR_BUFFER_BIT);
  // The value is present but its list is empty, which is another case than a slot without a value.
  m.input_slots[0].value = std::make_shared<blobs>();
  m.draw_slot_blobs(nullptr);
  EXPECT_EQ(gl::test::read_pixel(10, 10), (gl::test::rgba{0, 0, 0, 0}));
}

}  // namespace
}  // namespace oxel::graph
