/*
 * Checks the particle class module from its creation by the factory to its text form and its step
 * in a graph. The module's rules are the shared state: an edited parameter is copied into them, a
 * changed rule is copied back to its parameter, write and read carry them as text, and process
 * publishes a copy of them on the output slot. Tests that need parameters or slots take the module
 * from made_rules, which rebuilds both; the text tests for channels and older tags construct it
 * directly. The last test lets a graph create and step the module after the particle types are
 * registered.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/graph/graph.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/physics/particle/particle_data.h"
#include "oxel/physics/particle/particle_emit_rules_module.h"
#include "oxel/physics/particle/particle_module_factory.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::physics::particle {
namespace {

// Moves ownership from the factory's base pointer to a pointer of the concrete class. The cast
// comes before the release: if the factory made another class, m still owns the object and
// destroys it, and the caller gets null.
std::unique_ptr<particle_emit_rules_module> made_rules() {
  auto m = create_particle_module(particle_module_type::emit_rules);
  auto* rules = dynamic_cast<particle_emit_rules_module*>(m.get());
  if (rules == nullptr) return nullptr;
  m.release();
  std::unique_ptr<particle_emit_rules_module> owned(rules);
  owned->rebuild_auto_parameters();
  owned->rebuild_slots();
  return owned;
}

std::string text_of(const graph::graph_module& m) {
  std::ostringstream out;
  m.write(out);
  return out.str();
}

// The qualified call turns off virtual dispatch, so this gives the parent's element alone; the
// expected text of a whole module embeds it as it stands.
std::string state_text(const particle_emit_rules_module& m) {
  std::ostringstream out;
  m.particle_state_module::write(out);
  return out.str();
}

TEST(particle_emit_rules, the_factory_makes_a_particle_class_with_its_slot_and_parameters) {
  auto m = made_rules();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->is_type(102));
  EXPECT_TRUE(m->is_type(97));
  EXPECT_TRUE(m->is_type(95));
  EXPECT_FALSE(m->is_type(0));
  EXPECT_FALSE(m->is_type(98));
  EXPECT_EQ(m->get_type_name(), "Particle Class");
  ASSERT_EQ(m->output_slots.size(), 1u);
  EXPECT_EQ(m->output_slots[0].data_type, particle_data_type::particle_class);
  EXPECT_EQ(m->output_slots[0].name, "Particle Class");
  for (const graph::graph_slot& s : m->input_slots)
    EXPECT_GE(s.slot_id, graph::graph_module::parameter_slot_base) << "no input of its own";

  struct row {
    int id;
    const char* name;
    const char* kind;
  };
  // The ids are lookup keys, not positions in the list: thirteen parameters reach up to id 42.
  // These rows sample ten of them.
  const std::vector<row> rows = {{0, "Channel", "auto_parameter_selection"},
                                 {2, "Lifetime", "auto_parameter_float2"},
                                 {5, "Theta (rad)", "auto_parameter_float2"},
                                 {14, "Size", "auto_parameter_float_interpolation"},
                                 {24, "Color", "auto_parameter_color_interpolation"},
                                 {25, "Alpha", "auto_parameter_float_interpolation"},
                                 {36, "Rotation Axis", "auto_parameter_float3_interpolation"},
                                 {37, "Rotation Angle (rad)", "auto_parameter_float_interpolation"},
                                 {41, "Lower Sprite Index", "auto_parameter_selection"},
                                 {42, "Higher Sprite Index", "auto_parameter_selection"}};
  for (const row& r : rows) {
    const auto_parameter* p = m->find_auto_parameter(r.id);
    ASSERT_NE(p, nullptr) << r.id;
    EXPECT_EQ(p->s_value, r.name) << r.id;
    EXPECT_EQ(p->type(), r.kind) << r.id;
  }
  EXPECT_EQ(m->get_auto_parameters().size(), 13u);
  EXPECT_EQ(m->get_auto_parameter<auto_parameter_float2>(9)->value[1], 0.1f);
  EXPECT_EQ(m->get_auto_parameter_selection(41)->items.front().name, "1");
  EXPECT_EQ(m->get_auto_parameter_selection(0)->items.back().name, "15");
}

// Each direction has its own call: on_editable_parameter_change takes a parameter into the rules,
// update_editable_parameter takes a rule out to its parameter.
TEST(particle_emit_rules, parameters_and_the_rules_copy_both_ways_and_the_step_publishes_a_copy) {
  auto m = made_rules();
  ASSERT_NE(m, nullptr);
  // The value is set through id 3 and the change reported under id 4, so both ids must lead to the
  // mass rule.
  m->get_auto_parameter<auto_parameter_float2>(3)->value = {2.0f, 4.0f};
  m->on_editable_parameter_change(4);
  EXPECT_EQ(m->rules.mass[1], 4.0f);
  auto* alpha = m->get_auto_parameter<auto_parameter_float_interpolation>(25);
  alpha->interpolator = {0.3f, 0.1f, 0.9f, 2, 5.0f};
  m->on_editable_parameter_change(25);
  EXPECT_EQ(m->rules.alpha.value, 0.3f) << "the whole record, value included";
  EXPECT_EQ(m->rules.alpha.param, 5.0f);
  m->get_auto_parameter_selection(42)->value = 6;
  m->on_editable_parameter_change(42);
  EXPECT_EQ(m->rules.sprite_index[1], 6);

  // Ids 15 and 20 both reach the color parameter. Its max alone was changed, so the value text
  // stays "0 0 0" and the new max shows up in the interpolator.
  m->rules.color.max = {0.5f, 0.25f, 1.0f};
  m->rules.channel = 12;
  m->update_editable_parameter(15);
  m->update_editable_parameter(0);
  EXPECT_EQ(m->find_auto_parameter(15)->get_value_text(), "0 0 0");
  EXPECT_EQ(static_cast<auto_parameter_color_interpolation*>(m->find_auto_parameter(20))->interpolator.max.y, 0.25f);
  EXPECT_EQ(m->get_auto_parameter_selection(0)->selected_name, "12");

  {
    // 43 is one past the last parameter id and -1 lies before the first; each call must log
    // exactly one error. The inner block confines the two helpers to these calls.
    test::log_capture log;
    test::expect_assertions expected;
    m->on_editable_parameter_change(43);
    m->update_editable_parameter(-1);
    EXPECT_EQ(log.count(ERROR, "particle_emit_rules_module::on_editable_parameter_change : invalid parameter id"), 1);
    EXPECT_EQ(log.count(ERROR, "particle_emit_rules_module::update_editable_parameter : invalid parameter id"), 1);
  }

  m->process(0.1f);
  const auto first = std::dynamic_pointer_cast<particle_class_graph_data>(m->output_slots[0].value);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->rules.channel, 12);
  m->rules.channel = 3;
  EXPECT_EQ(first->rules.channel, 12) << "a copy, not a reference";
  // first still holds the earlier value, so its address cannot be reused and the pointer
  // comparison below is reliable.
  m->process(0.1f);
  EXPECT_NE(m->output_slots[0].value, first) << "a new value every step";
}

TEST(particle_emit_rules, a_new_module_writes_the_element_and_reads_it_back) {
  auto m = made_rules();
  ASSERT_NE(m, nullptr);
  m->set_module_name("Sparks");
  const std::string text = text_of(*m);
  // An interpolated rule is written as interpolation, low end, high end and param, so size gives
  // 3, 0.001, 0.005, 1; its current value has no line. Numbers have the stream's default six
  // significant digits, which makes the round trip exact in text but not necessarily in the last
  // bits of a float.
  EXPECT_EQ(text, "<particle_emit_rules_module>\n<base_v2>\n" + state_text(*m) +
                      "\n</base_v2>\n<spherical_blaster>\n<theta>\n0\n3.14159\n</theta>\n<phi>\n0\n6.28319\n</phi>\n"
                      "<velocity>\n0.05\n0.1\n</velocity>\n\n</spherical_blaster>\n<channel>\n0\n</channel>\n"
                      "<lifetime>\n1\n5\n</lifetime>\n<mass>\n1\n1\n</mass>\n<size_v2>\n3\n0.001\n0.005\n1\n"
                      "</size_v2>\n<color_v2>\n3\n0\n0\n0\n1\n1\n1\n1\n</color_v2>\n<alpha_v2>\n3\n0\n1\n1\n</alpha_v2>\n"
                      "<rotation_axis_v2>\n1\n0\n0\n1\n1\n1\n1\n1\n</rotation_axis_v2>\n<rotation_velocity_v2>\n1\n0\n1\n1\n"
                      "</rotation_velocity_v2>\n<sprite_index>\n0\n0\n</sprite_index>\n</particle_emit_rules_module>\n");
  auto back = made_rules();
  std::istringstream in(text);
  back->read(in);
  EXPECT_EQ(back->get_module_name(), "Sparks");
  EXPECT_EQ(text_of(*back), text);
}

TEST(particle_emit_rules, every_channel_and_sprite_index_round_trips_and_raw_characters_still_read) {
  for (int value = 0; value <= 15; ++value) {
    particle_emit_rules_module m;
    // The numbers must be written as digits. A uint8_t sent straight to a stream goes out as a
    // character, and 9, 10 and 13 would then be tab, line feed and carriage return, which
    // formatted reading skips.
    m.rules.channel = static_cast<std::uint8_t>(value);
    // The two sprite indices run in opposite directions and can never be equal, so a swap would
    // show: value 10 gives 2 and 5.
    m.rules.sprite_index[0] = static_cast<std::uint8_t>(value % 8);
    m.rules.sprite_index[1] = static_cast<std::uint8_t>(7 - value % 8);
    particle_emit_rules_module back;
    std::istringstream in(text_of(m));
    back.read(in);
    EXPECT_EQ(back.rules.channel, value);
    EXPECT_EQ(back.rules.sprite_index[0], value % 8);
    EXPECT_EQ(back.rules.sprite_index[1], 7 - value % 8);
  }
  // An older file: one raw character per number.
  particle_emit_rules_module old;
  // The sprite tag holds its two bytes side by side, with no separator between them.
  std::istringstream in(std::string("<particle_emit_rules_module>\n<channel>\n\x05\n</channel>\n<sprite_index>\n") +
                        "\x02\x06\n</sprite_index>\n</particle_emit_rules_module>\n");
  old.read(in);
  EXPECT_EQ(old.rules.channel, 5);
  EXPECT_EQ(old.rules.sprite_index[0], 2);
  EXPECT_EQ(old.rules.sprite_index[1], 6);
}

TEST(particle_emit_rules, older_tags_read_and_are_written_in_the_current_form) {
  particle_emit_rules_module m;
  // Both fields get values the old text does not mention, so the checks below can tell a field
  // left alone from one that was reset.
  m.rules.size.param = 4.0f;
  m.rules.theta[1] = 1.5f;
  std::istringstream in(
      "<particle_emit_rules_module>\n<base>\n<particle_module>\n<module_id>\n4\n</module_id>\n</particle_module>\n"
      "</base>\n<size>\n2\n0.5\n0.75\n</size>\n<color>\n4\n0 0 0\n1 0 1\n</color>\n"
      "</particle_emit_rules_module>\n");
  m.read(in);
  EXPECT_EQ(m.get_module_id(), 4);
  EXPECT_EQ(m.rules.size.interpolation, 2u);
  EXPECT_EQ(m.rules.size.max, 0.75f);
  EXPECT_EQ(m.rules.size.param, 4.0f) << "an old tag has no param";
  EXPECT_EQ(m.rules.color.max.z, 1.0f);
  EXPECT_EQ(m.rules.theta[1], 1.5f) << "no spherical blaster: the angles stay";
  const std::string text = text_of(m);
  // The first three numbers come from the old tag and the 4 from the param set before reading. The
  // next search includes the closing bracket, so "<size_v2>" does not count as "<size>".
  EXPECT_NE(text.find("<size_v2>\n2\n0.5\n0.75\n4\n</size_v2>\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("<size>"), std::string::npos);
}

TEST(particle_emit_rules, a_graph_names_the_module_and_links_carry_its_rules) {
  // Has to come first: the graph creates modules by id and by type name through what this
  // registers.
  register_particle_modules();
  graph::graph g{"particles", 1};
  // An empty name makes the graph use the type's display name, and the second module of that name
  // gets " #2" to keep names distinct.
  graph::graph_module* made = graph::graph_manager::create_graph_module(g, 102, "");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->get_module_name(), "Particle Class");
  EXPECT_EQ(made->get_type_name(), "Particle Class");
  EXPECT_EQ(g.create_module_by_type_name("Particle Class", "")->get_module_name(), "Particle Class #2");
  g.update(false, 0.1f);
  EXPECT_NE(std::dynamic_pointer_cast<particle_class_graph_data>(made->output_slots[0].value), nullptr);
}

}  // namespace
}  // namespace oxel::physics::particle
