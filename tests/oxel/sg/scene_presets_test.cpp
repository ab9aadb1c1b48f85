// Scene presets: ids, the current one, the entries and their blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_animation_key_interface.h"

namespace oxel::sg {
namespace {

// Reads the ids in list order, so comparing the result checks the order of the presets as well as
// which ones are there.
std::vector<std::int32_t> preset_ids(sg_animation_key_interface& presets) {
  std::vector<std::int32_t> out;
  for (int i = 0; i < presets.get_scene_preset_count(); ++i) out.push_back(presets.get_scene_preset(i)->id);
  return out;
}

std::vector<std::int32_t> entry_ids(const scene_state_key& preset) {
  std::vector<std::int32_t> out;
  for (const scene_animation_key_data& e : preset.get_entries()) out.push_back(e.sg_id);
  return out;
}

TEST(scene_presets, a_new_scene_has_one_empty_current_preset_zero) {
  scene_graph scene;
  sg_animation_key_interface& presets = scene.get_scene_presets();
  ASSERT_EQ(presets.get_scene_preset_count(), 1);
  EXPECT_EQ(presets.get_scene_preset(0)->id, 0);
  EXPECT_EQ(presets.get_scene_preset(0)->name, "Scene Preset 0");
  EXPECT_TRUE(presets.get_scene_preset(0)->get_entries().empty());
  EXPECT_EQ(presets.cur, 0);
}

TEST(scene_presets, a_new_preset_takes_the_first_free_id_and_copies_the_current_one) {
  scene_graph scene;
  sg_animation_key_interface& presets = scene.get_scene_presets();
  scene.add_primitive("wall.obj", nullptr);
  presets.add_scene_preset("");  // 1
  presets.add_scene_preset("");  // 2
  presets.add_scene_preset("");  // 3
  // The list then holds 0, 2 and 3. The next add has to fill the gap at 1 instead of counting on
  // to 4, and the default name follows the id it took.
  presets.remove_scene_preset(1);
  EXPECT_EQ(preset_ids(presets), (std::vector<std::int32_t>{0, 2, 3}));
  const scene_state_key& added = presets.add_scene_preset("");
  EXPECT_EQ(added.id, 1);
  EXPECT_EQ(added.name, "Scene Preset 1");
  EXPECT_EQ(presets.cur, 1);
  EXPECT_EQ(entry_ids(added), (std::vector<std::int32_t>{1})) << "a copy of the current preset's entries";
  // A given name is used as it stands; the numbered default is for an empty one.
  EXPECT_EQ(presets.add_scene_preset("Finale").name, "Finale");
}

// The ids the list holds before an add, and the id the add takes: gaps are
// filled from 0, and ids below the candidate or repeated (as a file can hold)
// never hand out an id in use.
struct free_id_case {
  std::vector<std::int32_t> held;
  std::int32_t expected;
};

class scene_presets_free_id : public ::testing::TestWithParam<free_id_case> {};

TEST_P(scene_presets_free_id, a_new_preset_never_takes_an_id_in_use) {
  sg_animation_key_interface presets;
  presets.clear_scene_presets();
  // The id is overwritten through the returned reference, since add_scene_preset would not itself
  // hand out repeated or negative ids such as those in the rows.
  for (const std::int32_t id : GetParam().held) presets.add_scene_preset("").id = id;
  // An id of -1 names a preset just in the rows that hold -1, so the add is tried both with and
  // without a current preset to copy from.
  presets.cur = -1;
  const std::int32_t added = presets.add_scene_preset("").id;
  EXPECT_EQ(added, GetParam().expected);
  const std::vector<std::int32_t> after = preset_ids(presets);
  // Counted over the whole list, the new preset included: an id that was already held would give 2
  // or more.
  EXPECT_EQ(std::count(after.begin(), after.end(), added), 1) << "the new id is its own";
}

// For {3, 0, 2} the id 0 is held and 1 is not, so 1 is taken although a larger id comes first in
// the list. For {0, 0, 1} the repeated 0 must not shift the search: 0 and 1 are held, so the
// answer is 2.
INSTANTIATE_TEST_SUITE_P(scene_presets, scene_presets_free_id,
                         ::testing::Values(free_id_case{{}, 0}, free_id_case{{0, 1, 3}, 2},
                                           free_id_case{{0, 1, 2}, 3}, free_id_case{{3, 0, 2}, 1},
                                           free_id_case{{5}, 0}, free_id_case{{-1, 0}, 1},
                                           free_id_case{{0, 0, 1}, 2}, free_id_case{{-1, -1, 0, 2}, 1}));

TEST(scene_presets, a_preset_read_without_an_id_leaves_the_next_new_id_free) {
  sg_animation_key_interface presets;
  // The first preset has no <ssk_id> and so keeps -1, while the second takes 0. The add that
  // follows must pass over the held 0 and reach 1, without the -1 disturbing the search.
  std::istringstream in(" <spi> <cur> 0 </cur> <spi_sp_iter> <ssk> <ssk_name>\nA\n</ssk_name> </ssk> </spi_sp_iter>"
                        " <spi_sp_iter> <ssk> <ssk_name>\nB\n</ssk_name> <ssk_id> 0 </ssk_id> </ssk> </spi_sp_iter>"
                        " </spi>");
  presets.read_xml(in);
  ASSERT_EQ(preset_ids(presets), (std::vector<std::int32_t>{-1, 0}));
  EXPECT_EQ(presets.add_scene_preset("").id, 1);
}

TEST(scene_presets, without_a_current_preset_a_new_one_registers_every_primitive) {
  scene_graph scene;
  sg_animation_key_interface& presets = scene.get_scene_presets();
  scene.add_primitive("wall.obj", nullptr);
  scene.add_primitive("Projector", nullptr);
  // With its entry for primitive 1 gone, a copy of this preset would hold 2 alone. Finding both 1
  // and 2 in the new preset therefore shows that the entries were made from the scene.
  presets.get_current_scene_preset()->remove_entry(1);
  // No preset has the id 42, so there is no current one to copy.
  presets.cur = 42;
  const scene_state_key& added = presets.add_scene_preset("");
  EXPECT_EQ(entry_ids(added), (std::vector<std::int32_t>{1, 2}));
  // An entry made from the scene points at the animation key the primitive is on at that moment,
  // and has no fixed preset (-1).
  EXPECT_EQ(added.get_entries()[1].primitive_animation_key_id, scene.get_primitive(2)->get_animation_keys().current_id);
  EXPECT_EQ(added.get_entries()[1].fix_preset_id, -1);
}

TEST(scene_presets, removal_hands_the_current_role_on_and_never_empties_the_list) {
  scene_graph scene;
  sg_animation_key_interface& presets = scene.get_scene_presets();
  presets.add_scene_preset("");
  presets.add_scene_preset("");
  // The ids are 0, 1, 2 at this point. Removing 1 puts 2 in its position, so 2 becomes current;
  // removing 2 leaves nothing at that position, so the role falls back to 0.
  presets.cur = 1;
  presets.remove_scene_preset(1);
  EXPECT_EQ(presets.cur, 2) << "the preset now at the same position";
  presets.remove_scene_preset(2);
  EXPECT_EQ(presets.cur, 0) << "the last one removed: the one before";
  // An id that no preset has leaves the list as it was.
  presets.remove_scene_preset(7);
  EXPECT_EQ(preset_ids(presets), (std::vector<std::int32_t>{0}));
  scene.add_primitive("wall.obj", nullptr);
  // Removing the sole preset still leaves one with id 0, current and with an entry for the scene's
  // primitive, so callers can count on a current preset afterwards.
  presets.remove_scene_preset(0);
  ASSERT_EQ(preset_ids(presets), (std::vector<std::int32_t>{0}));
  EXPECT_EQ(presets.cur, 0);
  EXPECT_EQ(entry_ids(*presets.get_scene_preset(0)), (std::vector<std::int32_t>{1}));
}

TEST(scene_presets, the_spi_block_round_trips_and_reads_empty_names_as_no_name) {
  scene_graph scene;
  sg_animation_key_interface& presets = scene.get_scene_presets();
  scene.add_primitive("wall.obj", nullptr);
  scene.add_primitive("Projector", nullptr);
  presets.add_scene_preset("two words");
  presets.add_scene_preset("");
  // The name is cleared by hand because add_scene_preset would replace an empty one with the
  // numbered default. Written empty, it has to come back as "no name".
  presets.get_current_scene_preset()->name = "";
  presets.get_current_scene_preset()->find_entry(2)->fix_preset_id = 4;
  presets.get_current_scene_preset()->find_entry(2)->bpd.contrast = 0.5;
  presets.pfod = 2;
  presets.pbd = 1;
  presets.pfid = 3;
  presets.caci = 6;
  presets.auto_save_locked = true;
  presets.new_preset_name = "next one";
  presets.get_blending().options.mask_width = 256;
  std::ostringstream out;
  presets.write_xml(out);

  scene_graph other;
  sg_animation_key_interface& read = other.get_scene_presets();
  // The extra word checks where reading stops: read_xml must consume the block up to its closing
  // tag and nothing behind it, as further data may follow in the same stream.
  std::istringstream in(out.str() + " after");
  read.read_xml(in);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "after");
  EXPECT_EQ(preset_ids(read), (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(read.cur, 2);
  EXPECT_EQ(read.get_scene_preset(1)->name, "two words");
  EXPECT_EQ(read.get_scene_preset(2)->name, "no name");
  EXPECT_EQ(read.get_scene_preset(2)->get_entries(), presets.get_scene_preset(2)->get_entries());
  // These two fields are also checked by themselves, so the test does not depend on how much the
  // comparison of entries above takes in.
  EXPECT_DOUBLE_EQ(read.get_scene_preset(2)->find_entry(2)->bpd.contrast, 0.5);
  EXPECT_EQ(read.get_scene_preset(2)->find_entry(2)->fix_preset_id, 4);
  EXPECT_DOUBLE_EQ(read.pfod, 2);
  EXPECT_DOUBLE_EQ(read.pbd, 1);
  EXPECT_DOUBLE_EQ(read.pfid, 3);
  EXPECT_EQ(read.caci, 6);
  EXPECT_TRUE(read.auto_save_locked);
  EXPECT_EQ(read.new_preset_name, "next one");
  EXPECT_EQ(read.get_blending().options.mask_width, 256);
  // Written again and read again, the text stays the same.
  std::ostringstream again;
  read.write_xml(again);
  scene_graph third;
  std::istringstream in_again(again.str());
  third.get_scene_presets().read_xml(in_again);
  std::ostringstream third_text;
  third.get_scene_presets().write_xml(third_text);
  // The second and third texts are compared, not the first: the first holds the empty name, which
  // reading turned into "no name", so it differs from what is written afterwards.
  EXPECT_EQ(third_text.str(), again.str());
}

TEST(scene_presets, a_preset_name_reads_as_written_no_name_when_empty_and_empty_at_the_stream_end) {
  struct row {
    const char* text;
    const char* name;
  };
  // The doubled space must survive, so the name is read as a line and not word by word. An empty
  // line inside a closed element gives "no name", while a stream that ends before the closing tag
  // gives an empty string, with or without line breaks after the opening tag.
  for (const row r : {row{"<ssk> <ssk_name>\ntwo  words\n</ssk_name> </ssk>", "two  words"},
                      row{"<ssk> <ssk_name>\n\n</ssk_name>\n</ssk>", "no name"},
                      row{"<ssk> <ssk_name>", ""}, row{"<ssk> <ssk_name>\n\n", ""}}) {
    // The preset starts with another name, so a read that left the name untouched would be noticed
    // in each row, the ones expecting an empty string included.
    scene_state_key preset("before", 3);
    std::istringstream in(r.text);
    preset.read_xml(in);
    EXPECT_EQ(preset.name, r.name) << r.text;
  }
}

TEST(scene_presets, an_spi_without_presets_yields_one_holding_every_primitive) {
  scene_graph scene;
  scene.add_primitive("wall.obj", nullptr);
  scene.add_primitive("Null", nullptr);
  // The block names 5 as current but brings no preset. Reading has to supply one, fill it from the
  // two primitives of the scene and set the current id to 0 in place of the stale 5.
  std::istringstream in(" <spi> <cur> 5 </cur> </spi>");
  scene.get_scene_presets().read_xml(in);
  sg_animation_key_interface& presets = scene.get_scene_presets();
  ASSERT_EQ(presets.get_scene_preset_count(), 1);
  EXPECT_EQ(entry_ids(*presets.get_scene_preset(0)), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(presets.cur, 0);
}

TEST(scene_presets, the_older_entry_form_reads_like_the_current_one) {
  const std::string bpd = "<blending_parameters_data> <contrast> 0.7 </contrast> </blending_parameters_data>";
  // The spaces around and inside the name are there to show that it is kept exactly, in both entry
  // forms.
  const std::string spd = "<slac_preset_data>\n<name>\n wall  camera \n</name>\n<input_li>\n3\n</input_li>\n"
                          "</slac_preset_data>";
  const std::string current = "<ssk>\n<ssk_name>\nA\n</ssk_name>\n<ssk_id>\n4\n</ssk_id>\n<sak_data_iter_v2>\n<sakd>\n"
                              "<sg_id>\n7\n</sg_id>\n<primitive_animation_key_id>\n2\n</primitive_animation_key_id>\n"
                              "<fix_preset_id>\n3\n</fix_preset_id>\n<bpd>\n" + bpd + "\n</bpd>\n<spd>\n" + spd +
                              "\n</spd>\n</sakd>\n</sak_data_iter_v2>\n</ssk>\n";
  // Here the fields stand directly in <ssk_data_iter> with the prefix sskd_, and no <sakd>
  // encloses them. The two nested records are the same strings as above, so any difference between
  // the entries must come from the enclosing form.
  const std::string older = "<ssk> <ssk_name>\nA\n</ssk_name> <ssk_id> 4 </ssk_id> <ssk_data_iter> <sskd_sg_id> 7 "
                            "</sskd_sg_id> <sskd_primitive_animation_key_id> 2 </sskd_primitive_animation_key_id> "
                            "<sskd_fix_preset_id> 3 </sskd_fix_preset_id> <sskd_bpd> " + bpd + " </sskd_bpd> "
                            "<sskd_spd> " + spd + " </sskd_spd> </ssk_data_iter> </ssk>";
  // The starting names and ids differ from those in the texts, so id 4 can only have been read.
  scene_state_key a("x", -1);
  scene_state_key b("y", -1);
  std::istringstream in_a(current);
  std::istringstream in_b(older);
  a.read_xml(in_a);
  b.read_xml(in_b);
  ASSERT_EQ(a.get_entries().size(), 1u);
  EXPECT_EQ(a.get_entries(), b.get_entries());
  EXPECT_EQ(a.id, 4);
  EXPECT_DOUBLE_EQ(a.get_entries()[0].bpd.contrast, 0.7);
  EXPECT_EQ(a.get_entries()[0].spd.name, " wall  camera ");
  EXPECT_EQ(a.get_entries()[0].spd.input_li, 3);
  std::ostringstream out;
  a.write_xml(out);
  std::ostringstream record;
  // The record is written alone first and then looked for inside the whole preset's text, which
  // ties the two writers together without spelling out the record's fields here.
  a.get_entries()[0].spd.write_xml(record);
  EXPECT_NE(out.str().find("<spd>\n" + record.str() + "\n</spd>\n"), std::string::npos)
      << "the structured-light record is written in its own form inside the entry";
}

TEST(scene_presets, selection_texts_name_primitives_and_skip_absent_ids) {
  scene_graph scene;
  scene.add_primitive("wall.obj", nullptr);
  scene.add_primitive("Null", nullptr);
  // The ids keep the order they were given in and are not checked against the scene when written.
  // It is parsing that drops 9, which has no primitive, and returns 2 before 1.
  const std::string text = make_selection_string({2, 9, 1}, "line one\nline two");
  EXPECT_EQ(text, "<selection> 2 9 1 </selection>\n<user_data>\nline one\nline two\n</user_data>\n");
  std::string user;
  const std::vector<primitive*> found = parse_selection(scene, text, user);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]->get_id(), 2);
  EXPECT_EQ(found[1]->get_id(), 1);
  EXPECT_EQ(user, "line one\nline two");
  // Without user text the <user_data> block is left out altogether, and an empty selection has a
  // single space between its tags.
  EXPECT_EQ(make_selection_string({}, ""), "<selection> </selection>\n");
}

TEST(scene_presets, purge_sort_and_devices_follow_the_scene) {
  scene_graph scene;
  sg_animation_key_interface& presets = scene.get_scene_presets();
  scene.add_primitive("wall.obj", nullptr);       // 1
  scene.add_primitive("Projector", nullptr);      // 2
  scene.add_primitive("LED Processor", nullptr);  // 3
  scene_state_key* current = presets.get_current_scene_preset();
  // No primitive has the id 40, so this entry is stale from the start.
  current->add_entry(scene_animation_key_data(40, 1, -1));
  // The projector and the LED processor count as devices. The wall does not, and the stale entry
  // is passed over.
  EXPECT_EQ(presets.get_current_preset_devices().size(), 2u);
  // Sorting also drops entries whose primitive is gone: {1, 2, 3, 40} becomes {1, 2, 3}.
  presets.sort_current_preset_entries();
  EXPECT_EQ(entry_ids(*current), (std::vector<std::int32_t>{1, 2, 3}));
  presets.add_scene_preset("");
  presets.get_current_scene_preset()->add_entry(scene_animation_key_data(41, 1, -1));
  // Entry 41 is in the new, current preset. The purge has to take it out there and leave the
  // entries of the other preset as they are, which the loop checks for both.
  presets.purge_missing_primitives();
  for (int i = 0; i < presets.get_scene_preset_count(); ++i)
    EXPECT_EQ(entry_ids(*presets.get_scene_preset(i)), (std::vector<std::int32_t>{1, 2, 3})) << i;
  EXPECT_EQ(presets.get_blending_parameters(1), nullptr) << "not a projector";
  EXPECT_NE(presets.get_blending_parameters(2), nullptr);
}

// Each pointer is followed unchecked, so the lists passed in must not hold null.
std::vector<std::int32_t> preset_primitive_ids(const std::vector<primitive*>& primitives) {
  std::vector<std::int32_t> out;
  for (const primitive* p : primitives) out.push_back(p->get_id());
  return out;
}

TEST(scene_presets, preset_primitives_follow_the_entries_of_that_preset_or_the_current_one) {
  scene_graph scene;
  sg_animation_key_interface& presets = scene.get_scene_presets();
  scene.add_primitive("wall.obj", nullptr);   // 1
  scene.add_primitive("Projector", nullptr);  // 2
  scene.add_primitive("Null", nullptr);       // 3
  // The id is kept now because the next add makes its new preset the current one.
  const std::int32_t first_id = presets.get_current_scene_preset()->id;
  presets.get_current_scene_preset()->add_entry(scene_animation_key_data(40, 1, -1));  // no such primitive
  const std::int32_t second_id = presets.add_scene_preset("").id;
  scene_state_key* second = presets.find_scene_preset(second_id);
  // The copy starts as {1, 2, 3, 40}. Removing 1 and 2 leaves {3, 40}, and adding 1 again puts it
  // last: {3, 40, 1}. With 40 left out, the primitives come back as 3, 1, in entry order and not
  // in id order.
  second->remove_entry(1);
  second->remove_entry(2);
  second->add_entry(scene_animation_key_data(1, 1, -1));  // now after the null

  // Every kind of primitive, not only devices; absent ones left out.
  EXPECT_EQ(preset_primitive_ids(presets.get_preset_primitives(first_id)), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(preset_primitive_ids(presets.get_preset_primitives(second_id)), (std::vector<std::int32_t>{3, 1}));
  EXPECT_EQ(preset_primitive_ids(presets.get_current_preset_primitives()), (std::vector<std::int32_t>{3, 1}));
  presets.cur = first_id;
  EXPECT_EQ(preset_primitive_ids(presets.get_current_preset_primitives()), (std::vector<std::int32_t>{1, 2, 3}));
  // An unknown id gives an empty list; it does not fall back to the current preset.
  EXPECT_TRUE(presets.get_preset_primitives(99).empty());
  presets.cur = 99;
  EXPECT_TRUE(presets.get_current_preset_primitives().empty()) << "a current id that names no preset";
}

std::string written(const scene_state_key& preset) {
  std::ostringstream out;
  preset.write_xml(out);
  return out.str();
}

// The entry lookups stay right however the list changed: through the
// preset's own methods, through the list it hands out, or with several
// entries for one primitive (as a file may hold).
TEST(scene_presets, entry_lookups_follow_every_way_the_list_changes) {
  scene_state_key preset("p", 0);
  // Key ids equal the primitive ids at first, while entries added later use 20, 30 and 31. That
  // way the key id tells which of several entries a lookup found.
  for (const std::int32_t id : {1, 2, 3}) preset.add_entry(scene_animation_key_data(id, id, -1));
  preset.remove_entry(2);
  EXPECT_EQ(preset.find_entry(2), nullptr);
  // The copy has to carry the removal along and then stay apart from the original: it keeps {1, 3}
  // while the original goes on to {3, 2}.
  const scene_state_key copy = preset;  // with its removal still pending
  preset.add_entry(scene_animation_key_data(2, 20, -1));
  preset.remove_entry(1);
  EXPECT_EQ(entry_ids(preset), (std::vector<std::int32_t>{3, 2})) << "order kept, a re-added one last";
  ASSERT_NE(preset.find_entry(2), nullptr);
  EXPECT_EQ(preset.find_entry(2)->primitive_animation_key_id, 20);
  EXPECT_EQ(entry_ids(copy), (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(written(copy).find("<sg_id>\n2\n"), std::string::npos) << "a removed entry is not written";

  // Edited through the handed-out list: an entry put in front shifts the others.
  ASSERT_NE(preset.find_entry(3), nullptr);
  // The list goes from {3, 2} to {9, 3, 2}. A position remembered from the lookup just before
  // would now be one too low and give the entry of another primitive.
  preset.get_entries().insert(preset.get_entries().begin(), scene_animation_key_data(9, 9, -1));
  ASSERT_NE(preset.find_entry(9), nullptr);
  EXPECT_EQ(preset.find_entry(3)->sg_id, 3);
  EXPECT_EQ(preset.find_entry(2)->sg_id, 2);

  // Two entries for one primitive: the first is found, and after its
  // removal the second; adding never makes a third.
  preset.get_entries().push_back(scene_animation_key_data(3, 30, -1));
  EXPECT_EQ(preset.find_entry(3)->primitive_animation_key_id, 3);
  // The list is {9, 3, 2, 3} here, so an entry for 3 exists and the add must not lengthen it.
  // Removing 3 then takes out the first one, and the second, with key 30, is found next.
  preset.add_entry(scene_animation_key_data(3, 31, -1));
  preset.remove_entry(3);
  ASSERT_NE(preset.find_entry(3), nullptr);
  EXPECT_EQ(preset.find_entry(3)->primitive_animation_key_id, 30);
  EXPECT_EQ(entry_ids(preset), (std::vector<std::int32_t>{9, 2, 3}));
  preset.remove_entry(3);
  EXPECT_EQ(preset.find_entry(3), nullptr);

  // Read back from its own block, the same entries.
  scene_state_key read("", -1);
  std::istringstream in(written(preset));
  read.read_xml(in);
  EXPECT_EQ(entry_ids(read), (std::vector<std::int32_t>{9, 2}));
  // Comparing the texts covers the other written fields too, where the id lists above cover the
  // primitives and their order.
  EXPECT_EQ(written(read), written(preset));
}

}  // namespace
}  // namespace oxel::sg
