// The fixture manager: fixtures made by kind, template and type name, live
// and in every preset; preset ids, deletion, recall and the save modes.
#include "oxel/io/dmx/artnet_fixture_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace oxel::io::dmx {
namespace {

// The ids in list order, so a comparison checks both which presets are left and how they are
// arranged.
std::vector<std::int32_t> preset_ids(const artnet_fixture_manager& m) {
  std::vector<std::int32_t> ids;
  for (const fixture_preset& p : m.presets) ids.push_back(p.id);
  return ids;
}

// The returned reference stays valid when more templates are added, because the list owns each
// template through a pointer. The id is taken as given, with no check for duplicates.
fixture_template& add_template(artnet_fixture_manager& m, std::int32_t id, const std::string& ft_name,
                               const std::string& ft_mode) {
  auto t = std::make_unique<fixture_template>(id, "Custom " + std::to_string(id));
  t->ft_name = ft_name;
  t->ft_mode = ft_mode;
  m.templates.push_back(std::move(t));
  return *m.templates.back();
}

TEST(fixture_manager, a_new_manager_has_preset_0_and_names_fixtures_after_their_kind) {
  artnet_fixture_manager m;
  ASSERT_EQ(m.presets.size(), 1u);
  EXPECT_EQ(m.presets[0].id, 0);
  EXPECT_EQ(m.presets[0].name, "Preset 0");
  EXPECT_EQ(m.current_preset_index, 0);
  EXPECT_TRUE(m.fixtures.empty());
  // The result is the new fixture's id, which counts from 0, while the default name shows the id
  // plus one: id 0 gives "BLZ 1".
  EXPECT_EQ(m.create_fixture("blizzard", ""), 0);
  ASSERT_EQ(m.fixtures.size(), 1u);
  EXPECT_EQ(m.fixtures[0]->name, "BLZ 1");
  EXPECT_EQ(m.fixtures[0]->get_type_string(), "blizzard");
  EXPECT_EQ(m.presets[0].fixtures.size(), 1u);

  EXPECT_EQ(m.get_fixture_type_codes(), (std::vector<std::int32_t>{-3, -2, -1, -4, -5}));
  add_template(m, 4, "", "");
  EXPECT_EQ(m.get_fixture_type_codes().back(), 4);
  EXPECT_EQ(m.get_fixture_type_names(),
            (std::vector<std::string>{"BARCO DML", "ZAP YOKE", "BLIZZARD", "Panasonic Camera", "ML-OSTID", "Custom 4"}));
}

TEST(fixture_manager, kinds_are_decided_by_the_first_type_string_a_type_contains) {
  artnet_fixture_manager m;
  // With a second preset, the loop below can check that one call puts a fixture with the same id
  // into the live list and into both presets.
  m.add_preset();
  EXPECT_EQ(m.create_fixture("zap_yoke", "Yoke"), 0);
  for (const fixture_list* list : {&m.fixtures, &m.presets[0].fixtures, &m.presets[1].fixtures}) {
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0]->id, 0);
    EXPECT_EQ((*list)[0]->name, "Yoke");
    EXPECT_EQ((*list)[0]->get_type_string(), "zap_yoke");
  }
  EXPECT_EQ(m.create_fixture("fixture_template", ""), -1) << "no built-in kind";
  EXPECT_EQ(m.fixtures.size(), 1u);
  // The failed call before this one took id 1 although it made no fixture, so the next id is 2 and
  // ids may have gaps.
  EXPECT_EQ(m.create_fixture("my blizzard copy", ""), 2) << "an id was used up";
  EXPECT_EQ(m.fixtures.back()->get_type_string(), "blizzard");
  // "blizzard" comes first in the text, yet the result is a yoke: what decides is the order in
  // which the manager tries its type strings, not their position in the name.
  EXPECT_EQ(m.create_fixture("blizzard zap_yoke", ""), 3);
  EXPECT_EQ(m.fixtures.back()->get_type_string(), "zap_yoke");
  struct row {
    std::int32_t code;
    const char* type;
    const char* name;
  };
  // Ids 0 to 3 are taken or used up by now, so these three fixtures get 4, 5 and 6, and their
  // default names end in 5, 6 and 7.
  for (const row r : {row{-3, "barco_dml_1200", "DML 5"}, row{-4, "panasonic_camera", "PAN 6"},
                      row{-5, "ml_ostid_fixture", "ML-OSTID 7"}}) {
    const std::int32_t made = m.create_fixture_by_code(r.code, "", false);
    ASSERT_GE(made, 0) << r.type;
    EXPECT_EQ(m.find_fixture(made)->get_type_string(), r.type);
    EXPECT_EQ(m.find_fixture(made)->name, r.name);
  }
  // Only the difference matters, since the number of earlier refreshes depends on the calls above.
  const int updates = m.get_fixture_list_updates();
  EXPECT_EQ(m.create_fixture_by_code(9, "", true), -1) << "no template 9";
  EXPECT_EQ(m.get_fixture_list_updates(), updates + 1) << "refreshed whatever the result";
}

TEST(fixture_manager, templates_are_found_by_id_and_by_a_type_name_holding_both_their_name_and_mode) {
  artnet_fixture_manager m;
  fixture_template& spot = add_template(m, 0, "Spot 575", "Mode 2");
  // Gives the template something to copy, so the control count checked on the instance below shows
  // that its definition came along.
  spot.set_control(fixture_control{});
  add_template(m, 1, "Wash", "");
  EXPECT_EQ(m.find_template_by_type_name("Spot 575 Mode 2"), &spot);
  EXPECT_EQ(m.find_template_by_type_name("Mode 2 of Spot 575"), &spot) << "either order";
  EXPECT_EQ(m.find_template_by_type_name("Spot 575"), nullptr);
  EXPECT_EQ(m.find_template_by_type_name("Wash"), nullptr) << "an empty mode never matches";
  EXPECT_EQ(m.find_template_by_type_name(""), nullptr);

  // Unlike create_fixture with an unknown kind, a type name that matches neither a template nor a
  // built-in kind must leave the id counter alone.
  const std::int32_t next = m.next_generate_fixture_id;
  EXPECT_EQ(m.create_fixture_by_type_name("Wash", "", false), -1);
  EXPECT_EQ(m.next_generate_fixture_id, next) << "no id used";
  const std::int32_t made = m.create_fixture_by_type_name("Spot 575 Mode 2", "", false);
  ASSERT_EQ(made, next);
  // The template is called "Custom 0" and the fixture has id 0, so the default name is the
  // template's name followed by 1.
  EXPECT_EQ(m.find_fixture(made)->name, "Custom 0 1");
  EXPECT_EQ(m.find_fixture(made)->fixture_template.controls.size(), 1u);
  EXPECT_EQ(m.presets[0].find_fixture(made)->get_type_string(), "fixture_template");
  // Codes from 0 up are template ids and negative ones are built-in kinds, so code 0 is a valid
  // template and not a missing value.
  EXPECT_EQ(m.create_fixture_by_code(0, "Own", false), made + 1);
  EXPECT_EQ(m.find_fixture(made + 1)->name, "Own");
  // No template matches this name, so the lookup falls back to the built-in kinds, which need only
  // be contained in the text.
  EXPECT_EQ(m.find_fixture(m.create_fixture_by_type_name("x ml_ostid_fixture", "", false))->get_type_string(),
            "ml_ostid_fixture");
  EXPECT_EQ(m.create_fixture_from_template(nullptr, ""), -1);
}

TEST(fixture_manager, a_new_preset_takes_the_lowest_free_id) {
  struct row {
    std::vector<std::int32_t> ids;
    std::int32_t expected;
  };
  // Gaps are filled from below: ids 0, 1 and 3 give 2, and ids 1 and 2 give 0. The name uses the
  // number of presets instead, so in the first row the new preset has id 2 but is called "Preset
  // 3".
  for (const row& r : {row{{0, 1, 3}, 2}, row{{1, 2}, 0}, row{{0, 1, 2}, 3}, row{{}, 0}}) {
    artnet_fixture_manager m;
    m.presets.clear();
    for (const std::int32_t id : r.ids) {
      fixture_preset p;
      p.id = id;
      m.presets.push_back(std::move(p));
    }
    m.add_preset();
    EXPECT_EQ(m.presets.back().id, r.expected);
    EXPECT_EQ(m.presets.back().name, "Preset " + std::to_string(r.ids.size()));
    EXPECT_EQ(m.current_preset_index, static_cast<std::int32_t>(r.ids.size()));
  }
}

TEST(fixture_manager, deleting_presets_keeps_or_moves_the_selection_without_recalling) {
  struct row {
    const char* what;
    int presets, selected, deleted;  // deleted -1: the selected one
    int expected_selection;
    std::vector<std::int32_t> left;
  };
  // The selection follows the preset, not the index. With 2 selected, deleting 0 leaves it at 1,
  // still on the preset with id 2. Deleting the selected last one moves to the new last, deleting
  // the only one gives -1, and an index out of range changes nothing.
  for (const row& r : {row{"the selected last", 3, 2, -1, 1, {0, 1}}, row{"the only one", 1, 0, -1, -1, {}},
                       row{"one before the selected", 3, 2, 0, 1, {1, 2}},
                       row{"one after the selected", 3, 0, 2, 0, {0, 1}}, row{"out of range", 2, 1, 5, 1, {0, 1}}}) {
    SCOPED_TRACE(r.what);
    artnet_fixture_manager m;
    while (static_cast<int>(m.presets.size()) < r.presets) m.add_preset();
    m.current_preset_index = r.selected;
    m.create_fixture("blizzard", "");
    if (r.deleted < 0) m.delete_current_preset();
    else m.delete_preset(r.deleted);
    EXPECT_EQ(m.current_preset_index, r.expected_selection);
    EXPECT_EQ(preset_ids(m), r.left);
    EXPECT_EQ(m.fixtures.size(), 1u) << "the live list stays";
  }
}

TEST(fixture_manager, recall_replaces_the_live_fixtures_by_copies_and_the_save_modes_keep_changes) {
  artnet_fixture_manager m;
  const std::int32_t first = m.create_fixture("barco_dml_1200", "");
  m.add_preset();  // preset 1 holds a copy of the Barco
  // Changed after preset 1 took its copy, so 9 exists in the live list alone and both presets
  // still hold the default 128. The reference cast throws if the fixture is of another kind.
  dynamic_cast<barco_dml_1200&>(*m.fixtures[0]).zoom = 9;
  // Goes into the live list and both existing presets at once, each with its own object, so the
  // intensity set next does not reach the presets.
  const std::int32_t later = m.create_fixture("blizzard", "");
  dynamic_cast<blizzard&>(*m.fixtures[1]).intensity = 3;

  // Destroys the old live fixtures, so pointers to them must not be kept across a recall. The
  // checks below look the fixtures up again by id.
  m.select_preset(0);
  ASSERT_EQ(m.fixtures.size(), 2u);
  EXPECT_EQ(dynamic_cast<barco_dml_1200&>(*m.find_fixture(first)).zoom, 128) << "save mode 0 loses live changes";
  EXPECT_EQ(dynamic_cast<blizzard&>(*m.find_fixture(later)).intensity, 255) << "a later fixture has its defaults";
  EXPECT_NE(m.fixtures[0].get(), m.presets[0].fixtures[0].get()) << "copies, not the preset's own";
  // The index is stored even though no preset has it, so get_current_preset can be null and its
  // result has to be checked.
  m.select_preset(7);
  EXPECT_EQ(m.current_preset_index, 7);
  EXPECT_EQ(m.get_current_preset(), nullptr);
  EXPECT_EQ(m.fixtures.size(), 2u) << "an index out of range recalls nothing";

  // Recalls preset 1, so the live zoom is 128 again before it is set to 40.
  m.select_preset(1);
  m.save_mode = 1;
  dynamic_cast<barco_dml_1200&>(*m.find_fixture(first)).zoom = 40;
  m.apply_save_mode();
  EXPECT_EQ(dynamic_cast<barco_dml_1200&>(*m.presets[1].find_fixture(first)).zoom, 40);
  EXPECT_EQ(dynamic_cast<barco_dml_1200&>(*m.presets[0].find_fixture(first)).zoom, 128) << "mode 1: the current only";
  m.save_mode = 2;
  // Applying mode 2 afterwards makes every preset match the live list, so both end with the Barco
  // alone and its zoom of 40, including preset 0, which still had 128.
  m.remove_fixture(later);
  m.apply_save_mode();
  for (const fixture_preset& p : m.presets) {
    ASSERT_EQ(p.fixtures.size(), 1u);
    EXPECT_EQ(dynamic_cast<barco_dml_1200&>(*p.fixtures[0]).zoom, 40) << "mode 2: every preset";
  }
  m.rename_fixture(first, "Stage");
  EXPECT_EQ(m.presets[0].fixtures[0]->name, "Stage");

  const fixture_preset copy = m.presets[0];
  EXPECT_NE(copy.fixtures[0].get(), m.presets[0].fixtures[0].get()) << "a preset's copy is deep";
  EXPECT_EQ(copy.fixtures[0]->get_type_string(), "barco_dml_1200");
}

TEST(fixture_manager, after_clear_the_next_fixture_adds_preset_0_and_the_ids_go_on) {
  artnet_fixture_manager m;
  m.create_fixture("blizzard", "");
  m.create_fixture("blizzard", "");
  add_template(m, 0, "a", "b");
  // Drops the presets and templates but not the id counter. Ids 0 and 1 were used before, so the
  // next fixture gets 2 and is called "ZAP 3".
  m.clear();
  EXPECT_TRUE(m.presets.empty());
  EXPECT_TRUE(m.templates.empty());
  EXPECT_EQ(m.current_preset_index, -1);
  EXPECT_EQ(m.create_fixture("zap_yoke", ""), 2);
  // With no preset left, creating a fixture first adds one, so the fixture has a preset to be
  // stored in.
  ASSERT_EQ(m.presets.size(), 1u);
  EXPECT_EQ(m.presets[0].name, "Preset 0");
  EXPECT_EQ(m.presets[0].id, 0);
  EXPECT_EQ(m.presets[0].fixtures.size(), 1u);
  EXPECT_EQ(m.fixtures[0]->name, "ZAP 3");
}

}  // namespace
}  // namespace oxel::io::dmx
