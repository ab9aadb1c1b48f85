// The fixtures' and the fixture manager's elements of the project file:
// written and read back, older tags, and lists that claim more fixtures
// than they hold.
#include "oxel/io/dmx/artnet_fixture_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace oxel::io::dmx {
namespace {

// Writes a fixture, reads the text into a default-made Kind and returns it. The token put after
// the element shows where the reader stopped: if it read too far or too short, the next word would
// not be <next>. The check does not end the helper, so the caller's field checks still run.
template <typename Kind>
Kind read_back(const artnet_fixture& written, const std::string& after = " <next>") {
  std::ostringstream out;
  written.write_xml(out);
  std::istringstream in(out.str() + after);
  Kind read;
  read.read_xml(in);
  std::string next;
  in >> next;
  EXPECT_EQ(next, "<next>") << "the reader stops after its element";
  return read;
}

TEST(fixture_file_forms, a_template_fixture_keeps_every_field) {
  // The line break in the name means it cannot be read back as one line or one word.
  artnet_fixture f(12, "Stage left\nwash", 3);
  // The last argument of these setters is the break. Breaks 1 and 2 get different values, so an
  // address or a mode stored under the wrong break shows in the map comparisons.
  f.set_dmx_channel_offset(17, 1);
  f.set_universe(8, 2);
  f.set_io_mode(io_mode_input_output, 2);
  f.set_io_mode(io_mode_input, 1);
  f.fix_id = 44;
  f.uni_in_offset = 2;
  f.uni_out_offset = 5;
  f.clockwise_panning = false;
  f.show_invert = true;
  f.fixture_template = fixture_template(6, "Wash");
  fixture_control pan;
  // Type 3 is the one get_pan looks for; the last check of this test reads the 12.5 through it.
  pan.control_type = 3;
  pan.value = 12.5;
  f.fixture_template.set_control(pan);
  const artnet_fixture read = read_back<artnet_fixture>(f);
  EXPECT_EQ(read.id, 12);
  EXPECT_EQ(read.name, "Stage left\nwash");
  EXPECT_EQ(read.dmx_addresses, f.dmx_addresses);
  EXPECT_EQ(read.io_modes, f.io_modes);
  EXPECT_EQ(read.fix_id, 44);
  EXPECT_EQ(read.uni_in_offset, 2);
  EXPECT_EQ(read.uni_out_offset, 5);
  EXPECT_FALSE(read.clockwise_panning);
  EXPECT_TRUE(read.show_invert);
  EXPECT_EQ(read.fixture_template.id, 6);
  EXPECT_EQ(read.fixture_template.name, "Wash");
  // Stops here on a lost control, before get_pan is asked for its value.
  ASSERT_EQ(read.fixture_template.controls.size(), 1u);
  EXPECT_EQ(read.get_pan(), 12.5);
}

// The first element has no address at all and must give break 1 at universe 0, offset 0, as an
// output. The second has the older single tags and must give break 1 at universe 5, offset 17, as
// an input.
TEST(fixture_file_forms, a_template_fixture_without_breaks_or_with_older_tags_reads_break_1) {
  struct row {
    const char* element;
    dmx_address address;
    int mode;
  };
  for (const row& r : {row{"<fixture> <id>\n3\n</id>\n </fixture>", {0, 0}, io_mode_output},
                       row{"<fixture> <universe> 5 </universe> <dmx_channel_offset> 17 </dmx_channel_offset>"
                           " <f_io_m> 1 </f_io_m> </fixture>",
                           {5, 17}, io_mode_input}}) {
    SCOPED_TRACE(r.element);
    // The fixture starts with universe 9 and a mode for break 4. Both have to be gone after the
    // read, while the name, which neither element holds, stays.
    artnet_fixture f(1, "kept", 9);
    f.set_io_mode(io_mode_input, 4);
    std::istringstream in(r.element);
    f.read_xml(in);
    // The whole maps are compared, so a break left over from before the read fails as well.
    EXPECT_EQ(f.dmx_addresses, (std::map<int, dmx_address>{{1, r.address}}));
    EXPECT_EQ(f.io_modes, (std::map<int, int>{{1, r.mode}}));
    EXPECT_EQ(f.name, "kept");
  }
}

TEST(fixture_file_forms, the_built_in_kinds_keep_their_fields_and_cut_values_to_their_width) {
  barco_dml_1200 barco(4, "Left wall", 7);
  barco.pan = 1234, barco.tilt = 4321, barco.zoom = 1, barco.focus = 2, barco.intensity = 3, barco.iris = 4;
  // Power gets 96 although it is not read back, so the 0 expected below is the new object's own
  // value and not the written one.
  barco.mode = 32, barco.source = 64, barco.orientation = 96, barco.shutter = 0, barco.power = 96;
  const barco_dml_1200 read_barco = read_back<barco_dml_1200>(barco);
  EXPECT_EQ(read_barco.id, 4);
  EXPECT_EQ(read_barco.name, "Left wall") << "one whole line";
  EXPECT_EQ(read_barco.dmx_addresses.at(1).universe, 7);
  // Listed in the same order as the expected numbers, so one comparison covers the eleven fields.
  const std::vector<int> fields = {read_barco.pan, read_barco.tilt, read_barco.zoom, read_barco.focus,
                                   read_barco.intensity, read_barco.iris, read_barco.mode, read_barco.source,
                                   read_barco.orientation, read_barco.shutter, read_barco.power};
  EXPECT_EQ(fields, (std::vector<int>{1234, 4321, 1, 2, 3, 4, 32, 64, 96, 0, 0})) << "power is never read";

  zap_yoke yoke(5, "Yoke", 2);
  // Only pan is inverted here, and only tilt in the fixture after it, so two swapped flags would
  // be noticed.
  yoke.zap_control_mode = 1, yoke.motor_mode = 3, yoke.pan_inverted = true, yoke.shutter = 0, yoke.pan = 9;
  const zap_yoke read_yoke = read_back<zap_yoke>(yoke);
  EXPECT_EQ(read_yoke.zap_control_mode, 1);
  EXPECT_EQ(read_yoke.motor_mode, 3);
  EXPECT_TRUE(read_yoke.pan_inverted);
  EXPECT_FALSE(read_yoke.tilt_inverted);
  EXPECT_EQ(read_yoke.shutter, 0);
  EXPECT_EQ(read_yoke.pan, 9);

  blizzard head(6, "Head", 1);
  head.pan_inverted = false, head.tilt_inverted = true, head.intensity = 77, head.shutter = 0;
  const blizzard read_head = read_back<blizzard>(head);
  EXPECT_FALSE(read_head.pan_inverted);
  EXPECT_TRUE(read_head.tilt_inverted);
  EXPECT_EQ(read_head.intensity, 77);
  EXPECT_EQ(read_head.shutter, 0);

  ml_ostid_fixture lights(7, "Lights", 0);
  // More than a byte can hold: the values of template controls are kept as they are and not cut
  // like those of the built-in kinds.
  lights.fixture_template.controls.at(2).value = 300.0;
  // Shows control 2 in the written fixture only. The copy must come back with it hidden.
  lights.visible_ids = "2";
  lights.apply_visible_ids();
  const ml_ostid_fixture read_lights = read_back<ml_ostid_fixture>(lights);
  EXPECT_EQ(read_lights.name, "Lights");
  EXPECT_EQ(read_lights.fixture_template.controls.at(2).value, 300.0);
  EXPECT_FALSE(read_lights.fixture_template.controls.at(2).is_visible) << "the visible ids are not saved";

  // The capture starts only now, so the counts at the end cover just the two older elements.
  test::log_capture log;
  // Both elements share one stream, so the first reader has to stop behind its own closing tag,
  // even after the stray word, or the second finds nothing.
  std::istringstream older("<barco_dml_1200> <na> Stage right </na> <pa> 70000 </pa> </barco_dml_1200>"
                           " <zap_yoke> <lsx> 100 </lsx> <lsy> 5 </lsy> </zap_yoke>");
  barco_dml_1200 from_older;
  from_older.read_xml(older);
  zap_yoke yoke_older;
  yoke_older.read_xml(older);
  // The field has 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(from_older.pan, 4464) << "70000 modulo 65536";
  EXPECT_EQ(from_older.name, "Stage") << "the older form keeps the first word";
  // The text has no <pa> for the yoke, only <lsx> and <lsy>. The expected pan is 32768 + 50.
  EXPECT_EQ(yoke_older.pan, 0x8032);
  // Only the older name's second word is out of place: one warning names the fixture.
  EXPECT_EQ(log.count(WARNING, "fixture \"Stage\" (id -1): the saved record has \"right\" where </na> belongs"), 1)
      << ::testing::PrintToString(log.texts(WARNING));
  // With the one warning above already counted, a total of 1 shows that the yoke's older tags are
  // read without a warning.
  EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
  EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
}

// Two readers in a row refuse the element before the right one takes it, so each of them has to
// put the stream back to the opening tag and leave its own fields alone.
TEST(fixture_file_forms, a_reader_given_another_kinds_element_leaves_it_for_the_next) {
  std::ostringstream out;
  blizzard(3, "BLZ 4", 0).write_xml(out);
  std::istringstream in(out.str());
  barco_dml_1200 barco(1, "DML 2", 0);
  barco.read_xml(in);
  artnet_fixture plain(2, "plain", 0);
  plain.read_xml(in);
  EXPECT_EQ(barco.name, "DML 2");
  EXPECT_EQ(plain.name, "plain");
  blizzard head;
  head.read_xml(in);
  EXPECT_EQ(head.name, "BLZ 4");
}

TEST(fixture_manager_file_form, a_new_manager_writes_preset_0_and_no_fixtures) {
  const artnet_fixture_manager m;
  std::ostringstream out;
  m.write_xml(out);
  // The exact text, blanks and line ends included. A new manager already has one empty preset and
  // has it selected, while the custom fixture id of -1 means that no template is current.
  EXPECT_EQ(out.str(),
            " <fixture_manager>\n \n<current_preset_index>\n0\n</current_preset_index>\n"
            "\n<save_mode>\n0\n</save_mode>\n\n<current_custom_fixture_id>\n-1\n</current_custom_fixture_id>\n"
            "\n<next_generate_fixture_id>\n0\n</next_generate_fixture_id>\n"
            "\n<next_generate_custom_fixture_id>\n0\n</next_generate_custom_fixture_id>\n"
            " <fixtures> 0\n </fixtures> \n <presets_v2>  <presets_size> 1 </presets_size>\n"
            " <pfixtures_v2>  <pfixtures_size> 0 </pfixtures_size>  <pfixtures_name>\nPreset 0\n</pfixtures_name>\n"
            " <pfixtures_id>\n0\n</pfixtures_id>\n </pfixtures_v2> \n </presets_v2> \n </fixture_manager>\n ");
}

// The manager is given a template, three fixtures of different kinds and three presets with
// awkward names, then written once. That text is read twice into one other manager, which is
// written again after each read.
TEST(fixture_manager_file_form, written_and_read_twice_gives_the_same_manager) {
  artnet_fixture_manager m;
  // Put into the list by hand and not through add_template, which is why the current and the next
  // custom id are set by hand further down.
  auto t = std::make_unique<fixture_template>(0, "Custom");
  t->set_control(fixture_control{});
  m.templates.push_back(std::move(t));
  m.create_fixture("barco_dml_1200", "");
  m.create_fixture_by_code(0, "", false);
  m.add_preset();
  // Two blanks between the words: a name read word by word would lose one.
  m.presets.back().name = "Second  act";
  m.add_preset();
  m.presets.back().name = "";
  m.save_mode = 2;
  m.current_custom_fixture_id = 0;
  m.next_generate_custom_fixture_id = 1;
  // Created after the presets. It still has to reach the current preset, the last one added, which
  // is why that preset comes back with three fixtures.
  m.create_fixture("panasonic_camera", "Cam");
  std::ostringstream out;
  m.write_xml(out);

  artnet_fixture_manager read;
  std::string rewritten[2];
  // The second pass reads into a manager that is already full. Without clearing first, its lists
  // would hold the entries twice.
  for (std::string& text : rewritten) {
    std::istringstream in(out.str());
    read.read_xml(in);
    std::ostringstream again;
    read.write_xml(again);
    text = again.str();
  }
  EXPECT_TRUE(rewritten[0] == rewritten[1]) << "reading clears first";
  std::string with_default_name = out.str();
  // Replaces the 18 characters of the tag and its two line ends, the only place where a preset
  // name is empty, by what the reader puts in for an empty name.
  with_default_name.replace(with_default_name.find("<pfixtures_name>\n\n"), 18, "<pfixtures_name>\nPreset\n");
  EXPECT_TRUE(rewritten[0] == with_default_name) << "all but the empty preset name comes back as written";
  ASSERT_EQ(read.fixtures.size(), 3u);
  EXPECT_EQ(read.fixtures[1]->get_type_string(), "fixture_template");
  EXPECT_EQ(read.fixtures[2]->name, "Cam");
  ASSERT_EQ(read.presets.size(), 3u);
  EXPECT_EQ(read.presets[1].name, "Second  act");
  EXPECT_EQ(read.presets[2].name, "Preset") << "an empty name";
  EXPECT_EQ(read.presets[2].fixtures.size(), 3u);
  ASSERT_EQ(read.templates.size(), 1u);
  EXPECT_EQ(read.templates[0]->controls.size(), 1u);
  // Adding a preset selects it, so after two additions to preset 0 the index is 2.
  EXPECT_EQ(read.current_preset_index, 2);
  EXPECT_EQ(read.next_generate_fixture_id, 3);
}

// In the newer form a preset without an id takes its position, and one without a name is called
// "Preset". In the older form there are no names or ids to read, and the position goes into the
// name too: "Preset 0", "Preset 1".
TEST(fixture_manager_file_form, presets_without_ids_and_older_presets_are_numbered_by_position) {
  std::istringstream v2(
      "<fixture_manager> <presets_v2> <presets_size> 2 </presets_size>"
      " <pfixtures_v2> </pfixtures_v2> <pfixtures_v2> <pfixtures_name>\nB\n</pfixtures_name> </pfixtures_v2>"
      " </presets_v2> </fixture_manager>");
  artnet_fixture_manager m;
  m.read_xml(v2);
  ASSERT_EQ(m.presets.size(), 2u);
  EXPECT_EQ(m.presets[0].id, 0);
  EXPECT_EQ(m.presets[0].name, "Preset");
  EXPECT_EQ(m.presets[1].id, 1);
  EXPECT_EQ(m.presets[1].name, "B");
  // A new manager starts at 0, so the -1 comes from the read itself.
  EXPECT_EQ(m.current_preset_index, -1) << "cleared, and not in the element";

  std::istringstream older(
      "<fixture_manager> <presets> 2 <pfixtures> 1 <blizzard> <id>\n4\n</id>\n </blizzard> </pfixtures>"
      " <pfixtures> 1 <fixture> </fixture> </pfixtures> </presets> </fixture_manager>");
  test::log_capture log;
  // Read into the manager that still holds the two presets from above; they must be replaced and
  // not added to.
  m.read_xml(older);
  ASSERT_EQ(m.presets.size(), 2u);
  EXPECT_EQ(m.presets[0].name, "Preset 0");
  EXPECT_EQ(m.presets[1].name, "Preset 1");
  EXPECT_EQ(m.presets[1].id, 1);
  ASSERT_EQ(m.presets[0].fixtures.size(), 1u);
  EXPECT_EQ(m.presets[0].fixtures[0]->id, 4);
  // The list claims one fixture and holds a <fixture> element, which is passed over, and the next
  // closing tags are still found.
  EXPECT_TRUE(m.presets[1].fixtures.empty()) << "no template fixtures in the older form";
}

// The count in the file is only a claim. Reading has to end at the first token that opens no known
// fixture, without making entries or reserving room for the 1000000000 asked for.
TEST(fixture_manager_file_form, a_count_larger_than_the_list_adds_no_phantom_fixtures) {
  std::istringstream in(
      "<fixture_manager> <fixtures> 1000000000 <blizzard> <id>\n2\n</id>\n </blizzard> </fixtures>"
      " <presets_v2> <presets_size> 1 </presets_size> <pfixtures_v2> <pfixtures_size> 5 </pfixtures_size>"
      " </pfixtures_v2> </presets_v2> </fixture_manager> <after>");
  test::log_capture log;
  artnet_fixture_manager m;
  m.read_xml(in);
  ASSERT_EQ(m.fixtures.size(), 1u);
  EXPECT_EQ(m.fixtures[0]->id, 2);
  ASSERT_EQ(m.presets.size(), 1u);
  EXPECT_TRUE(m.presets[0].fixtures.empty());
  // The manager's list claims 1000000000 and holds 1; the preset's list claims 5 and holds none.
  EXPECT_EQ(log.count(WARNING, "Fixture list ends"), 2) << "one per list";
  std::string next;
  in >> next;
  // After two lists that ended early the reader still finds its closing tags and stops right
  // behind the element.
  EXPECT_EQ(next, "<after>");

  std::istringstream other("<artnet> </artnet>");
  m.read_xml(other);
  EXPECT_EQ(m.fixtures.size(), 1u) << "another element changes nothing";

  // A token that only holds a kind's name opens no element of it, and a
  // preset count beyond the text ends with the text.
  std::istringstream named("<fixture_manager> <fixtures> 1000000000 <blizzard_v9> </fixtures>"
                           " <presets_v2> <presets_size> 1000000000 </presets_size>");
  // The manager held a fixture and a preset from the first read. Both lists are cleared, and since
  // <blizzard_v9> is compared as a whole token, nothing takes their place. The text ends without
  // closing tags, and the read has to return all the same.
  m.read_xml(named);
  EXPECT_TRUE(m.fixtures.empty());
  EXPECT_TRUE(m.presets.empty());
  // The warning quotes the token at which the list ended.
  EXPECT_EQ(log.count(WARNING, "at \"<blizzard_v9>\""), 1);
}

}  // namespace
}  // namespace oxel::io::dmx
