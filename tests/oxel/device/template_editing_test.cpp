// The template editor's data operations: templates made, renamed and
// deleted, controls added, and each control's state pushed into the
// fixtures made from the template, live and in presets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxel/io/dmx/artnet_fixture_manager.h"

namespace oxel::io::dmx {
namespace {

// A manager with two presets and, live and in each preset, one fixture made
// from template 0 (controls at keys 0 and 5, range 0..100) and one from
// template 1.
struct two_templates {
  two_templates() {
    m.add_preset();
    fixture_template& first = *m.add_template();
    fixture_control dimmer;
    dimmer.name = "Dimmer";
    first.set_control(dimmer);
    fixture_control gobo = dimmer;
    gobo.name = "Gobo";
    gobo.dmx_channel = 5;
    first.set_control(gobo);
    fixture_template& second = *m.add_template();
    second.set_control(dimmer);
    m.create_fixture_from_template(&first, "A");
    m.create_fixture_from_template(&second, "B");
    for (fixture_list* list : every_list())
      for (auto& f : *list) f->fixture_template.controls.at(0).value = 50.0;
  }

  std::vector<fixture_list*> every_list() {
    std::vector<fixture_list*> lists = {&m.fixtures};
    for (fixture_preset& p : m.presets) lists.push_back(&p.fixtures);
    return lists;
  }

  artnet_fixture_manager m;
};

TEST(template_editing, new_templates_take_the_counter_and_become_current) {
  artnet_fixture_manager m;
  const fixture_template* first = m.add_template();
  EXPECT_EQ(first->id, 0);
  EXPECT_EQ(first->name, "Custom 1");
  EXPECT_EQ(m.current_custom_fixture_id, 0);
  m.remove_template(0);
  EXPECT_TRUE(m.templates.empty());
  EXPECT_EQ(m.current_custom_fixture_id, 0) << "deleting leaves the current id";
  const fixture_template* second = m.add_template();
  EXPECT_EQ(second->id, 1);
  EXPECT_EQ(second->name, "Custom 2");
  EXPECT_EQ(m.current_custom_fixture_id, 1);
  m.rename_template(1, "Wash");
  m.rename_template(5, "nobody");
  EXPECT_EQ(m.templates[0]->name, "Wash");
}

TEST(template_editing, a_new_control_follows_the_last_channel_of_the_highest_control) {
  artnet_fixture_manager m;
  fixture_template& t = *m.add_template();
  m.add_template_control(t.id);
  ASSERT_EQ(t.controls.count(0), 1u);
  t.controls.at(0).channel_depth = 2;
  m.add_template_control(t.id);
  ASSERT_EQ(t.controls.count(2), 1u) << "after a 16-bit control at 0";
  EXPECT_EQ(t.controls.at(2).dmx_channel_fine, 1) << "the default fine channel";

  fixture_control far;
  far.break_group_value_ = 3;
  far.dmx_channel = 10;
  t.set_control(far);
  m.add_template_control(t.id);
  ASSERT_EQ(t.controls.count(2 * 512 + 11), 1u);
  EXPECT_EQ(t.controls.at(2 * 512 + 11).break_group_value_, 3);
  m.add_template_control(99);
  EXPECT_EQ(t.controls.size(), 4u);
}

TEST(template_editing, a_new_control_reaches_the_templates_fixtures_with_its_default) {
  two_templates s;
  fixture_template& first = *s.m.find_template(0);
  s.m.add_template_control(0);
  ASSERT_EQ(first.controls.count(6), 1u);
  for (fixture_list* list : s.every_list()) {
    EXPECT_EQ((*list)[0]->fixture_template.controls.count(6), 1u);
    EXPECT_EQ((*list)[1]->fixture_template.controls.count(6), 0u) << "another template's fixture";
  }
}

TEST(template_editing, a_deleted_control_leaves_every_fixture_of_its_template) {
  two_templates s;
  fixture_template& first = *s.m.find_template(0);
  first.controls.erase(0);
  s.m.propagate_template_control(&first, 0);
  for (fixture_list* list : s.every_list()) {
    EXPECT_EQ((*list)[0]->fixture_template.controls.count(0), 0u);
    EXPECT_EQ((*list)[0]->fixture_template.controls.count(5), 1u);
    EXPECT_EQ((*list)[1]->fixture_template.controls.count(0), 1u) << "another template's fixture";
  }
}

TEST(template_editing, a_range_change_rescales_the_fixtures_values_and_keeps_their_place) {
  struct row {
    const char* name;
    double old_min, old_max, new_min, new_max, expected;
  };
  const row rows[] = {
      {"wider", 0, 100, 0, 255, 127.5},
      {"shifted", 0, 100, -50, 50, 0},
      {"from_a_wider_old_range", 0, 200, 0, 10, 2.5},
      {"empty_old_range_goes_to_the_new_minimum", 20, 20, 10, 30, 10},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    two_templates s;
    fixture_template& first = *s.m.find_template(0);
    for (fixture_list* list : s.every_list()) {
      fixture_control& c = (*list)[0]->fixture_template.controls.at(0);
      c.min_value = r.old_min;
      c.max_value = r.old_max;
      if (r.old_min == r.old_max) c.value = r.old_min;
    }
    fixture_control& t = first.controls.at(0);
    t.min_value = r.new_min;
    t.max_value = r.new_max;
    t.value = 7.0;
    t.name = "Level";
    t.channel_depth = 2;
    t.dmx_channel_fine = 40;
    t.control_type = 7;
    t.is_inverted = true;
    t.is_visible = false;
    t.predefined_values = {{3, "Half"}};
    s.m.propagate_template_control(&first, 0);
    for (fixture_list* list : s.every_list()) {
      const fixture_control& c = (*list)[0]->fixture_template.controls.at(0);
      EXPECT_DOUBLE_EQ(c.value, r.expected) << "the template's default does not reach the fixture";
      EXPECT_EQ(c.min_value, r.new_min);
      EXPECT_EQ(c.max_value, r.new_max);
      EXPECT_EQ(c.name, "Level");
      EXPECT_EQ(c.channel_depth, 2);
      EXPECT_EQ(c.dmx_channel_fine, 40);
      EXPECT_EQ(c.control_type, 7);
      EXPECT_TRUE(c.is_inverted);
      EXPECT_FALSE(c.is_visible);
      EXPECT_EQ(c.predefined_values.at(3), "Half");
      EXPECT_EQ((*list)[1]->fixture_template.controls.at(0).max_value, 100.0) << "another template's fixture";
    }
  }
}

TEST(template_editing, a_moved_control_gives_the_fixtures_a_fresh_copy_at_its_new_key) {
  two_templates s;
  fixture_template& first = *s.m.find_template(0);
  fixture_control moved = first.controls.at(0);
  first.controls.erase(0);
  moved.dmx_channel = 20;
  moved.value = 12.0;
  first.set_control(moved);
  s.m.propagate_template_control(&first, 0);
  s.m.propagate_template_control(&first, 20);
  for (fixture_list* list : s.every_list()) {
    const auto& controls = (*list)[0]->fixture_template.controls;
    EXPECT_EQ(controls.count(0), 0u);
    ASSERT_EQ(controls.count(20), 1u);
    EXPECT_EQ(controls.at(20).dmx_channel, 20);
    EXPECT_EQ(controls.at(20).value, 12.0) << "the template's default, not the fixture's 50";
  }
}

TEST(template_editing, a_deleted_template_leaves_its_fixtures_their_copy) {
  two_templates s;
  s.m.remove_template(0);
  ASSERT_EQ(s.m.templates.size(), 1u);
  EXPECT_EQ(s.m.templates[0]->id, 1);
  EXPECT_EQ(s.m.fixtures[0]->fixture_template.controls.size(), 2u);
  EXPECT_EQ(s.m.fixtures[0]->fixture_template.id, 0);
}

}  // namespace
}  // namespace oxel::io::dmx
