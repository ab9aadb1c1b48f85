/*
 * Writes mapping records, presets and the manager element as tagged text, reads them back and
 * compares the result, either field by field or by writing it again and comparing the two texts.
 * sample_mapping supplies a filled record and form_of its text. Texts spelled out by hand cover
 * older layouts and misplaced tags. The manager tests add the handling of ids, since copies need
 * new ones and loaded ones mustn't be given out again. Further tests cover exporting a preset to a
 * file and turning tagged ids into words.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/mapping/mapping_defs.h"
#include "oxel/mapping/mapping_manager.h"
#include "tests/support/log_capture.h"

namespace {

using oxel::mapping::external_event_data;
using oxel::mapping::local_event_data;
using oxel::mapping::mapping_data;
using oxel::mapping::mapping_manager;
using oxel::mapping::mapping_preset;

// The local event's numbers differ from the defaults the writer prints for a fresh one, such as 7
// against -1 for event_type, so a field lost on the way shows. Fractions such as 0.25 and -2.5 are
// exact in binary and short in decimal, so they survive the text. active isn't set here.
mapping_data sample_mapping(std::int32_t id, const std::string& device, const std::string& string_id, bool dynamic) {
  mapping_data m;
  m.id = id;
  m.external_device_type = device;
  m.local_event.name = "Opacity of clip";
  m.local_event.id = 4100;
  m.local_event.string_id = string_id;
  m.local_event.item_type = 3;
  m.local_event.event_type = 7;
  m.local_event.value = 0.25;
  m.local_event.min_value = -2.5;
  m.local_event.max_value = 100;
  m.local_event.rescale_min = 1;
  m.local_event.rescale_max = 16383;
  m.local_event.list_caller_id = 12;
  m.local_event.l_values = {3, 5, 8};
  auto channel = std::make_shared<oxel::auto_parameter_int>("Channel", 2, 14, 0, 0, 511);
  m.external_event.add_parameter(channel);
  m.external_event.value = 0.5;
  m.external_event.max_value = 255;
  m.external_event.rescale_max = 1;
  m.external_event.mapping_mode = 2;
  m.dynamic = dynamic;
  return m;
}

std::string form_of(const mapping_data& m) {
  std::ostringstream out;
  oxel::mapping::write_mapping_data(out, m);
  return out.str();
}

// Also serves as a comparison: two presets are taken as equal when their texts are.
std::string form_of(const mapping_preset& p) {
  std::ostringstream out;
  oxel::mapping::write_mapping_preset(out, p);
  return out.str();
}

// active isn't compared, because reading sets it from dynamic and the two records may differ
// there. The external parameters are compared through their tag text, not one by one.
void expect_same_mapping(const mapping_data& a, const mapping_data& b) {
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(a.external_device_type, b.external_device_type);
  EXPECT_EQ(a.local_event.name, b.local_event.name);
  EXPECT_EQ(a.local_event.id, b.local_event.id);
  EXPECT_EQ(a.local_event.string_id, b.local_event.string_id);
  EXPECT_EQ(a.local_event.item_type, b.local_event.item_type);
  EXPECT_EQ(a.local_event.event_type, b.local_event.event_type);
  EXPECT_DOUBLE_EQ(a.local_event.value, b.local_event.value);
  EXPECT_DOUBLE_EQ(a.local_event.min_value, b.local_event.min_value);
  EXPECT_DOUBLE_EQ(a.local_event.max_value, b.local_event.max_value);
  EXPECT_DOUBLE_EQ(a.local_event.rescale_min, b.local_event.rescale_min);
  EXPECT_DOUBLE_EQ(a.local_event.rescale_max, b.local_event.rescale_max);
  EXPECT_DOUBLE_EQ(a.local_event.list_caller_id, b.local_event.list_caller_id);
  EXPECT_EQ(a.local_event.l_values, b.local_event.l_values);
  EXPECT_EQ(a.external_event.get_tag_text(), b.external_event.get_tag_text());
  EXPECT_DOUBLE_EQ(a.external_event.value, b.external_event.value);
  EXPECT_DOUBLE_EQ(a.external_event.max_value, b.external_event.max_value);
  EXPECT_DOUBLE_EQ(a.external_event.rescale_max, b.external_event.rescale_max);
  EXPECT_EQ(a.external_event.mapping_mode, b.external_event.mapping_mode);
  EXPECT_EQ(a.dynamic, b.dynamic);
}

}  // namespace

TEST(mapping_forms, a_mapping_reads_back_equal_and_a_dynamic_one_inactive) {
  for (const bool dynamic : {false, true}) {
    // The string id looks like closing tags and ends in a space. It must come back unchanged, so
    // the reader has to take the value as a whole line instead of word by word.
    const mapping_data written = sample_mapping(12, "Art-Net", "</sid> 1 </cid> 7 ", dynamic);
    std::istringstream in(form_of(written) + "<next>");
    mapping_data back;
    oxel::mapping::read_mapping_data(in, back);
    expect_same_mapping(written, back);
    EXPECT_EQ(back.active, !dynamic);
    std::string after;
    in >> after;
    EXPECT_EQ(after, "<next>") << "the reader stops after its closing tag";
  }
}

TEST(mapping_forms, local_event_form_is_the_tagged_text_with_values_on_their_own_lines) {
  // Only name, id, string_id and l_values are set, so the rest of the text pins the defaults: -1
  // for event_type and list_caller_id, 0 for the other numbers. A changed default or blank line
  // makes the text differ.
  local_event_data e;
  e.name = "Master Fader";
  e.id = 9;
  e.string_id = "";
  e.l_values = {3, 5, 8};
  std::ostringstream out;
  oxel::mapping::write_local_event_data(out, e);
  EXPECT_EQ(out.str(),
            "<local_event_data>\n\n<name>\nMaster Fader\n</name>\n\n<id>\n9\n</id>\n\n<string_id>\n\n</string_id>\n"
            "\n<item_type>\n0\n</item_type>\n\n<event_type>\n-1\n</event_type>\n\n<value>\n0\n</value>\n"
            "\n<min_value>\n0\n</min_value>\n\n<max_value>\n0\n</max_value>\n\n<rescale_min>\n0\n</rescale_min>\n"
            "\n<rescale_max>\n0\n</rescale_max>\n\n<list_caller_id>\n-1\n</list_caller_id>\n"
            "\n<l_values> 3 5 8 </l_values>\n</local_event_data>\n");
  local_event_data back;
  // Starts non-empty so that the check fails if the reader skips an empty value instead of storing
  // it.
  back.string_id = "stale";
  std::istringstream in(out.str());
  oxel::mapping::read_local_event_data(in, back);
  EXPECT_EQ(back.name, "Master Fader");
  EXPECT_EQ(back.string_id, "") << "a value line equal to the closing tag is an empty value";
  EXPECT_EQ(back.l_values, (std::vector<std::int32_t>{3, 5, 8}));
}

TEST(mapping_forms, a_reader_without_its_opening_tag_changes_nothing) {
  const std::string text = "<mapping_preset>\n\n<name>\nShow\n</name>\n</mapping_preset>\n";
  // Starts with values of its own, so a reader that cleared the record before checking the tag
  // would show as a lost id or string id.
  mapping_data m = sample_mapping(3, "MIDI", "x", false);
  std::istringstream in(text);
  oxel::mapping::read_mapping_data(in, m);
  EXPECT_EQ(m.id, 3);
  EXPECT_EQ(m.local_event.string_id, "x");
  mapping_preset p;
  oxel::mapping::read_mapping_preset(in, p);
  EXPECT_EQ(p.name, "Show") << "the stream was left where it was";
}

// The external event's older forms: tags that the device later makes into parameters.
TEST(mapping_forms, older_external_event_tags_are_read_into_the_tags_map) {
  struct case_t {
    const char* body;
    std::map<std::string, std::string> tags;
  };
  // The one-line forms split at spaces and then at the equals sign, so UNI=2 CHAN=14 gives two
  // entries. The long form pairs a t with a v, and an entry with no v gets an empty value.
  const std::vector<case_t> cases = {
      {"<tag>\nUNI=2 CHAN=14\n</tag>\n", {{"UNI", "2"}, {"CHAN", "14"}}},
      {"<tag>\nCMD=144 KEY=60\n</tag>\n", {{"CMD", "144"}, {"KEY", "60"}}},
      {"<tags>\n<tag_data>\n<t>\nKEY\n</t>\n<v>\nF9\n</v>\n</tag_data>\n"
       "<tag_data>\n<t>\nFREQ\n</t>\n</tag_data>\n</tags>\n",
       {{"KEY", "F9"}, {"FREQ", ""}}},
  };
  for (const case_t& c : cases) {
    external_event_data e;
    e.add_parameter(std::make_shared<oxel::auto_parameter_int>("Channel", 2, 14, 0, 0, 511));
    // max_value follows the tags, so the test also sees the reader pick up the next field after
    // each older form.
    std::istringstream in(std::string("<external_event_data>\n") + c.body +
                          "\n<max_value>\n255\n</max_value>\n</external_event_data>\n");
    oxel::mapping::read_external_event_data(in, e);
    EXPECT_EQ(e.tags, c.tags) << c.body;
    EXPECT_TRUE(e.parameters.empty()) << "the parameters are emptied first";
    EXPECT_DOUBLE_EQ(e.max_value, 255);
  }
}

TEST(mapping_forms, a_preset_reads_back_and_an_older_inline_preset_files_each_mapping_under_its_device) {
  mapping_preset written("Act 2", 4);
  // The highest id below is 5, so a recomputed counter would be 6; 40 coming back shows that the
  // saved value is used.
  written.next_generate_mapping_data_id = 40;  // taken as read, not recomputed
  written.mappings["Art-Net"].push_back(sample_mapping(1, "Art-Net", "</cid> 3 ", true));
  written.mappings["MIDI"].push_back(sample_mapping(2, "MIDI", "</cid> 4 ", false));
  written.mappings["MIDI"].push_back(sample_mapping(5, "MIDI", "", false));
  const std::string text = form_of(written);
  mapping_preset back;
  // A device the text doesn't name: reading must replace the map, not add to it.
  back.mappings["stale"].push_back(mapping_data{});
  std::istringstream in(text);
  oxel::mapping::read_mapping_preset(in, back);
  EXPECT_EQ(back.name, "Act 2");
  EXPECT_EQ(back.id, 4);
  EXPECT_EQ(back.next_generate_mapping_data_id, 40);
  EXPECT_EQ(form_of(back), text);
  EXPECT_EQ(back.mappings.count("stale"), 0u);

  // The older form: "<mapping_data>" entries directly in the preset, no "<dynamic>".
  std::string older = "<mapping_preset>\n<name>\nOld\n</name>\n";
  // A Keyboard record stands between the two MIDI ones, so filing by device must regroup them and
  // keep their order: id 2 ends at index 1 of the MIDI list.
  for (const auto& [device, id] : std::vector<std::pair<std::string, int>>{{"MIDI", 0}, {"Keyboard", 1}, {"MIDI", 2}}) {
    std::ostringstream local;
    oxel::mapping::write_local_event_data(local, sample_mapping(id, device, "", false).local_event);
    older += "<mapping_data>\n<id>\n" + std::to_string(id) + "\n</id>\n<external_device_type>\n" + device +
             "\n</external_device_type>\n<local_event>\n" + local.str() + "</local_event>\n</mapping_data>\n";
  }
  older += "</mapping_preset>\n";
  mapping_preset old;
  std::istringstream old_in(older);
  oxel::mapping::read_mapping_preset(old_in, old);
  EXPECT_EQ(old.name, "Old");
  // operator[] makes an empty list for a missing device, so the size check must stop the test
  // before an entry is indexed.
  ASSERT_EQ(old.mappings["MIDI"].size(), 2u);
  ASSERT_EQ(old.mappings["Keyboard"].size(), 1u);
  EXPECT_EQ(old.mappings["MIDI"][1].id, 2);
  EXPECT_EQ(old.mappings["MIDI"][1].local_event.l_values, (std::vector<std::int32_t>{3, 5, 8}));
  EXPECT_FALSE(old.mappings["Keyboard"][0].dynamic);
  EXPECT_TRUE(old.mappings["Keyboard"][0].active);
}

TEST(mapping_forms, the_manager_element_keeps_every_preset_and_loads_the_earlier_form_into_the_global_one) {
  mapping_manager written;
  // An id of -1 asks the manager for the next free one. No preset has been created yet, so the
  // mapping goes into the global one, which get_presets() doesn't count.
  written.add_mapping(sample_mapping(-1, "Art-Net", "</cid> 7 ", false));
  const std::int32_t second = written.create_preset();
  written.set_current_preset_id(second);
  std::ostringstream text;
  written.write(text);
  mapping_manager back;
  std::istringstream in(text.str());
  ASSERT_TRUE(back.read(in));
  EXPECT_EQ(back.get_current_preset_id(), second);
  EXPECT_EQ(back.get_next_preset_id(), written.get_next_preset_id());
  ASSERT_EQ(back.get_presets().size(), 1u);
  EXPECT_EQ(back.get_presets()[0].name, "I/O preset " + std::to_string(second));
  std::ostringstream again;
  back.write(again);
  EXPECT_EQ(again.str(), text.str());

  // As the earlier writer saved it: the global preset's records directly in the element.
  const std::string earlier = "<mapping_manager>\n<next_generate_mapping_data_id>\n3\n</next_generate_mapping_data_id>\n" +
                              form_of(sample_mapping(0, "MIDI", "</cid> 2 ", true)) +
                              form_of(sample_mapping(6, "Art-Net", "", false)) + "</mapping_manager>\n";
  // Reads into the same manager, which still holds a preset and a current id, so this also shows
  // that reading replaces the earlier state.
  std::istringstream earlier_in(earlier);
  ASSERT_TRUE(back.read(earlier_in));
  EXPECT_TRUE(back.get_presets().empty());
  EXPECT_EQ(back.get_current_preset_id(), 0);
  EXPECT_EQ(back.get_global_preset().name, "Global Mappings");
  EXPECT_EQ(back.get_mapping_count(), 2u);
  ASSERT_NE(back.find_mapping(6), nullptr);
  ASSERT_NE(back.find_mapping(0), nullptr);
  EXPECT_FALSE(back.find_mapping(0)->active);
  // The text gives 3 as the next id, but 6 is in use, so the counter moves to 6 + 1 = 7.
  EXPECT_EQ(back.get_next_mapping_id(), 7) << "no saved id is handed out again";

  // A wrong opening tag makes read return false and leave the two loaded mappings alone.
  std::istringstream other("<mappings>\n</mappings>\n");
  EXPECT_FALSE(back.read(other));
  EXPECT_EQ(back.get_mapping_count(), 2u);
}

TEST(mapping_forms, duplicating_a_clips_mappings_copies_them_in_every_preset_with_its_own_ids) {
  mapping_manager manager;
  manager.add_mapping(sample_mapping(-1, "MIDI", "</sid> 1 </cid> 7 ", false));
  // Clip 17 must stay out: tag and number are matched together, so 7 isn't found inside 17, and
  // the trailing space in the search text likewise keeps 7 apart from 70.
  manager.add_mapping(sample_mapping(-1, "MIDI", "</sid> 1 </cid> 17 ", false));
  const std::int32_t preset_id = manager.create_preset();
  mapping_preset& preset = *manager.find_preset(preset_id);
  // The preset counts its ids apart from the global one. From 50 its two records take 50 and 51,
  // leaving 52 and 53 for the copies, while the global copy gets 2.
  preset.next_generate_mapping_data_id = 50;
  for (const char* sid : {"</cid> 7 ", "</cid> 7 </cid> 7 "}) {
    mapping_data m = sample_mapping(preset.next_generate_mapping_data_id++, "Art-Net", sid, true);
    preset.mappings["Art-Net"].push_back(m);
  }
  // Copies each mapping whose string id contains the first text, in the global preset and in the
  // created one, with that text replaced by the second. The return value is the copies' text.
  const std::string text = manager.duplicate_object_mappings("</cid> 7 ", "</cid> 9 ");
  EXPECT_EQ(text.rfind("<mappings>\n", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 13), "\n</mappings>\n");
  EXPECT_EQ(manager.get_mapping_count(), 3u);
  ASSERT_NE(manager.find_mapping(2), nullptr);
  EXPECT_EQ(manager.find_mapping(2)->local_event.string_id, "</sid> 1 </cid> 9 ");
  // Holds originals and copies together: entries 0 and 1 are the originals, 2 and 3 their copies
  // in the same order.
  const auto& copies = manager.find_preset(preset_id)->mappings.at("Art-Net");
  ASSERT_EQ(copies.size(), 4u);
  EXPECT_EQ(copies[2].id, 52);
  EXPECT_EQ(copies[3].id, 53);
  EXPECT_EQ(copies[3].local_event.string_id, "</cid> 9 </cid> 7 ") << "the first occurrence only";
  EXPECT_FALSE(copies[2].active);
  // The text holds the three copies' forms, which read back as such.
  std::istringstream in(text);
  // Takes the opening tag off the stream, since read_mapping_data changes nothing unless it meets
  // its own tag.
  std::string token;
  in >> token;
  std::vector<std::int32_t> ids;
  // The comma runs the read first and then tests the id. At the closing tag the reader leaves m as
  // it was, and a fresh mapping_data has id -1, which ends the loop; without the reset the last id
  // would repeat for ever.
  for (mapping_data m; (oxel::mapping::read_mapping_data(in, m), m.id != -1); m = mapping_data{}) ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{2, 52, 53}));
}

TEST(mapping_forms, exporting_a_preset_appends_the_extension_only_to_a_path_without_it) {
  mapping_manager manager;
  manager.add_mapping(sample_mapping(-1, "Keyboard", "", false));
  const std::string dir = ::testing::TempDir();
  struct case_t {
    std::string path, written;
  };
  // The extension counts inside the name too, not only at the end, so export_b.iop.bak is written
  // as it is.
  const std::vector<case_t> cases = {{dir + "export_a", dir + "export_a.iop"},
                                     {dir + "export_b.iop.bak", dir + "export_b.iop.bak"},
                                     {dir + "export_c.iop", dir + "export_c.iop"}};
  for (const case_t& c : cases) {
    // Clears a file left from an earlier run, which could otherwise pass for this export.
    std::remove(c.written.c_str());
    manager.export_preset(0, c.path);
    std::ifstream file(c.written);
    ASSERT_TRUE(file.good()) << c.written;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, form_of(manager.get_global_preset()));
    std::remove(c.written.c_str());
  }
  manager.export_preset(5, dir + "export_none");
  EXPECT_FALSE(std::ifstream(dir + "export_none.iop").good()) << "an unknown preset writes nothing";
}

// A closing tag out of place is bad input: one warning names the record it
// was met in (an event within its mapping, a mapping within no other), and
// reading goes on with what follows.
TEST(mapping_forms, a_closing_tag_out_of_place_is_one_warning_naming_the_record) {
  struct row {
    const char* what;
    std::string text;
    std::string warning;
    // Reads with the matching reader and sums up the result as text, so records of different types
    // share one table; loaded is the text expected.
    std::function<std::string(std::istream&)> read;
    std::string loaded;
  };
  const auto local_event = [](std::istream& in) {
    local_event_data e;
    oxel::mapping::read_local_event_data(in, e);
    return std::to_string(e.id) + " " + std::to_string(static_cast<int>(e.max_value)) + " " +
           std::to_string(static_cast<int>(e.rescale_max));
  };
  const auto mapping = [](std::istream& in) {
    mapping_data m;
    oxel::mapping::read_mapping_data(in, m);
    return std::to_string(m.id) + " " + std::to_string(m.local_event.id) + " " + m.external_device_type;
  };
  const auto preset = [](std::istream& in) {
    mapping_preset p;
    oxel::mapping::read_mapping_preset(in, p);
    std::string loaded = std::to_string(p.id);
    for (const auto& [type, list] : p.mappings)
      for (const mapping_data& m : list) loaded += " " + type + ":" + std::to_string(m.id);
    return loaded;
  };
  const auto manager = [](std::istream& in) {
    mapping_manager m;
    // The widget size follows the bad tag in the text, so its values show that reading went on.
    m.read(in);
    return std::to_string(m.get_mapping_widget_size().first) + " " + std::to_string(m.get_mapping_widget_size().second);
  };
  // The bad tag sits inside the local event, while the device type comes after it in the outer
  // record; midi in the result shows that the outer record is still read.
  const std::string mapping_7 =
      "<mapping_data>\n<id>\n7\n</id>\n<local_event>\n<local_event_data>\n<id>\n3\n</di>\n"
      "</local_event_data>\n</local_event>\n<external_device_type>\nmidi\n</external_device_type>\n</mapping_data>\n";
  // In the first row the opening max_value tag is consumed as the close of id, so the 9 and the
  // tag after it are passed over, max_value stays 0 and rescale_max still reads 4, giving 7 0 4.
  // In the preset row the warning names mapping 7, not the preset, and mapping 8 still loads. The
  // preset cut short keeps the id read before the end.
  const row rows[] = {
      // The misplaced token is taken as the closing tag.
      {"a local event read alone",
       "<local_event_data>\n<id>\n7\n<max_value>\n9\n</max_value>\n<rescale_max>\n4\n</rescale_max>\n</local_event_data>\n",
       "local event <local_event_data>: the saved record has \"<max_value>\" where </id> belongs", local_event,
       "7 0 4"},
      {"the local event of a mapping", mapping_7,
       "mapping (id 7), local event <local_event_data>: the saved record has \"</di>\" where </id> belongs", mapping,
       "7 3 midi"},
      {"a mapping of a preset",
       "<mapping_preset>\n<id>\n2\n</id>\n<mapping_data_iter>\n" + mapping_7 +
           "</mapping_data_iter>\n<mapping_data_iter>\n<mapping_data>\n<id>\n8\n</id>\n"
           "<external_device_type>\nosc\n</external_device_type>\n</mapping_data>\n</mapping_data_iter>\n"
           "</mapping_preset>\n",
       "mapping (id 7), local event <local_event_data>: the saved record has \"</di>\" where </id> belongs", preset,
       "2 midi:7 osc:8"},
      {"the manager's own field",
       "<mapping_manager>\n<current_preset_id>\n0\n</current_preset_i>\n<mapping_widget_size>\n300 200\n"
       "</mapping_widget_size>\n</mapping_manager>\n",
       "the mapping manager: the saved record has \"</current_preset_i>\" where </current_preset_id> belongs", manager,
       "300 200"},
      {"a preset cut short", "<mapping_preset>\n<name>\nStage\n</name>\n<id>\n2\n</id>\n",
       "mapping preset \"Stage\": the saved record ends before </mapping_preset>", preset, "2"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Must exist before the read and be made anew for each row, so that the counts cover this
    // row's messages alone.
    const oxel::test::log_capture log;
    std::istringstream in(r.text);
    EXPECT_EQ(r.read(in), r.loaded);
    EXPECT_EQ(log.count(oxel::WARNING, r.warning + "; reading goes on"), 1)
        << ::testing::PrintToString(log.texts(oxel::WARNING));
    // One warning in total as well as one with the exact text: a single bad tag mustn't set off
    // more for the fields after it.
    EXPECT_EQ(log.count(oxel::WARNING), 1) << ::testing::PrintToString(log.texts(oxel::WARNING));
    EXPECT_EQ(log.count(oxel::ERROR), 0) << ::testing::PrintToString(log.texts(oxel::ERROR));
  }
}

namespace {

// The lists and questions name a local item by words, never by the tags of
// the saved form its string id is written in.
TEST(mapping_local_id_text, a_tagged_string_id_reads_as_words) {
  struct row {
    const char* string_id;
    const char* text;
  };
  // The id comes first in each row. Text without tags is kept as it is, known tags become words,
  // and an unknown one such as other keeps its own name. A space at the end is dropped: the text
  // for clip 4 ends in one, the result doesn't.
  const row rows[] = {
      {"", "4100"},
      {"Art-Net", "4100 - Art-Net"},
      {"</cid> 4 ", "4100 - Clip 4"},
      {"</sid> 3 </ssid> 1 </cid> 5 ", "4100 - Seq 3 Sub 1 Clip 5"},
      {"</sid> 3 </ssid> 1 </cid> 5 </modid> 2 </keyid> 9 </paramid> 7", "4100 - Seq 3 Sub 1 Clip 5 FX 2 Key 9 Param 7"},
      {"</cid> 8 </other> 2", "4100 - Clip 8 other 2"},
  };
  for (const row& r : rows) {
    local_event_data local;
    local.id = 4100;
    local.string_id = r.string_id;
    EXPECT_EQ(oxel::mapping::local_id_text(local), r.text) << r.string_id;
  }
}

}  // namespace
