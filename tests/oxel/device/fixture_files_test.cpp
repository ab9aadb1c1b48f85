// Template files: the export's file name and CR LF lines, the import of a
// list of paths by extension, and templates built from grandMA2 fixture
// type documents.
#include <gtest/gtest.h>

#include <cmath>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "oxel/io/dmx/artnet_fixture_manager.h"
#include "oxel/log_level.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::io::dmx {
namespace {

// Opened as binary, so CR LF is seen as written and not turned into a single line feed on Windows.
// A file that cannot be opened gives an empty string.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Binary as well, so the line ends of the text reach the file unchanged. The stream closes on
// return, and the file can be read at once.
void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A template with a 16-bit Pan and a Combo with a two-line name and two
// predefined values, current in the manager.
fixture_template& current_template(artnet_fixture_manager& m) {
  // The manager owns the template and holds it by pointer, so this reference stays good when later
  // imports add more templates.
  fixture_template& t = *m.add_template();
  t.name = "Spot";
  t.ft_name = "Spot 700";
  t.ft_mode = "Mode 2";
  fixture_control pan;
  pan.name = "Pan";
  pan.set_type(3, true);
  pan.channel_depth = 2;
  pan.max_value = 540.0;
  pan.value = 270.5;
  pan.is_inverted = true;
  t.set_control(pan);
  fixture_control gobo;
  // The line break has to survive a file whose line ends are changed to CR LF and back.
  gobo.name = "Gobo\nwheel";
  gobo.control_type = 2;
  gobo.dmx_channel = 4;
  // Not the channel after 4, so a fine channel worked out from the coarse one instead of read from
  // the file would differ.
  gobo.dmx_channel_fine = 9;
  gobo.break_group_value_ = 2;
  gobo.is_visible = false;
  gobo.predefined_values = {{0, "Open"}, {51, "Dots"}};
  t.set_control(gobo);
  return t;
}

// Compares what a template file has to carry. The template ids are left out, because an import
// gives a new one.
void expect_same_controls(const fixture_template& a, const fixture_template& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.ft_name, b.ft_name);
  EXPECT_EQ(a.ft_mode, b.ft_mode);
  // Equal sizes, together with each key of a being found in b, mean that the two maps have the
  // same keys.
  ASSERT_EQ(a.controls.size(), b.controls.size());
  for (const auto& [key, c] : a.controls) {
    SCOPED_TRACE(key);
    // Must stop the helper on a missing key, since at() below would throw.
    ASSERT_EQ(b.controls.count(key), 1u);
    const fixture_control& d = b.controls.at(key);
    EXPECT_EQ(c.name, d.name);
    EXPECT_EQ(c.control_type, d.control_type);
    EXPECT_EQ(c.dmx_channel, d.dmx_channel);
    EXPECT_EQ(c.dmx_channel_fine, d.dmx_channel_fine);
    EXPECT_EQ(c.channel_depth, d.channel_depth);
    EXPECT_DOUBLE_EQ(c.value, d.value);
    EXPECT_DOUBLE_EQ(c.min_value, d.min_value);
    EXPECT_DOUBLE_EQ(c.max_value, d.max_value);
    EXPECT_EQ(c.is_inverted, d.is_inverted);
    EXPECT_EQ(c.is_visible, d.is_visible);
    EXPECT_EQ(c.break_group_value_, d.break_group_value_);
    EXPECT_EQ(c.predefined_values, d.predefined_values);
  }
}

// The ending is added unless ".fix" in lower case stands somewhere in the name. So "spot.fixture"
// and "my.fix.d" stay as they are, and "spot.FIX" becomes "spot.FIX.fix".
TEST(fixture_files, export_appends_fix_only_to_a_path_without_it_and_ends_every_line_with_crlf) {
  struct row {
    const char* asked;
    const char* written;
  };
  const row rows[] = {
      {"spot", "spot.fix"},
      {"spot.fix", "spot.fix"},
      {"spot.fixture", "spot.fixture"},
      {"my.fix.d", "my.fix.d"},
      {"spot.FIX", "spot.FIX.fix"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.asked);
    // A new folder for each row; otherwise the "spot.fix" of the first row could pass for that of
    // the second.
    test::temp_folder folder;
    artnet_fixture_manager m;
    current_template(m);
    m.export_template(folder.file(r.asked));
    const std::string text = file_text(folder.file(r.written));
    ASSERT_FALSE(text.empty());
    // A search that may only match at position 0, so the file has to begin with this text.
    EXPECT_EQ(text.rfind(" <fixture_template>\r\n ", 0), 0u);
    // 23 is the length of the expected ending: a blank, the 19 characters of the tag, CR, LF and a
    // blank.
    EXPECT_EQ(text.substr(text.size() - 23), " </fixture_template>\r\n ");
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') {
        ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare line feed at byte " << i;
      }
    }
    // The ".part" file next to the target must be gone once the export is done.
    EXPECT_FALSE(std::ifstream(folder.file(r.written) + ".part").good()) << "no file left beside it";
  }
}

TEST(fixture_files, an_exported_template_imports_as_a_new_current_template_each_time) {
  test::temp_folder folder;
  artnet_fixture_manager m;
  const fixture_template& original = current_template(m);
  m.export_template(folder.file("spot"));
  // The same path twice gives two templates, numbered from the manager's own counter, and the last
  // one read is current.
  m.import_fixture_files({folder.file("spot.fix"), folder.file("spot.fix")});
  ASSERT_EQ(m.templates.size(), 3u);
  EXPECT_EQ(m.templates[1]->id, 1) << "the stored id 0 is not used";
  EXPECT_EQ(m.templates[2]->id, 2);
  EXPECT_EQ(m.current_custom_fixture_id, 2);
  EXPECT_EQ(m.next_generate_custom_fixture_id, 3);
  expect_same_controls(original, *m.templates[1]);
  expect_same_controls(original, *m.templates[2]);

  // The same element with LF line ends reads alike.
  std::string lf = file_text(folder.file("spot.fix"));
  // Takes out the CRs only, so the text differs from the export in nothing but its line ends.
  std::erase(lf, '\r');
  // The mixed case is on purpose: unlike the export, the import takes the extension in any case.
  write_file(folder.file("lf.Fix"), lf);
  m.import_fixture_files({folder.file("lf.Fix")});
  ASSERT_EQ(m.templates.size(), 4u);
  expect_same_controls(original, *m.templates[3]);
}

TEST(fixture_files, nothing_is_written_without_a_current_template) {
  test::temp_folder folder;
  artnet_fixture_manager m;
  current_template(m);
  // The only template has the id 0, so 7 selects none and the export has nothing to write.
  m.current_custom_fixture_id = 7;
  m.export_template(folder.file("none.fix"));
  EXPECT_FALSE(std::ifstream(folder.file("none.fix")).good());
}

TEST(fixture_files, import_chooses_the_reader_by_extension_and_logs_a_missing_file) {
  test::temp_folder folder;
  const std::string ma2 =
      "<MA>\n<FixtureType name=\"Wash\" mode=\"Basic\">\n<ChannelType attribute=\"DIM\" coarse=\"3\">\n"
      "</ChannelType>\n</FixtureType>\n</MA>\n";
  // A grandMA2 file whose name holds ".fix" is still a grandMA2 file.
  write_file(folder.file("lights.fixtures.xml"), ma2);
  write_file(folder.file("upper.XML"), ma2);
  write_file(folder.file("notes.txt"), ma2);
  // A .fix file without the element still adds a template, with the default name and no controls,
  // as checked below.
  write_file(folder.file("other.fix"), "no element here\n");
  const test::log_capture log;
  artnet_fixture_manager m;
  // The missing, the short and the unknown paths stand between good ones, so the import has to go
  // on after each of them.
  m.import_fixture_files({folder.file("lights.fixtures.xml"), folder.file("missing.fix"), "a.x",
                          folder.file("notes.txt"), folder.file("upper.XML"), folder.file("other.fix")});
  ASSERT_EQ(m.templates.size(), 3u);
  // The first two templates come from the two grandMA2 files, in the order of the list; the .txt
  // file with the same text adds none.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m.templates[i]->ft_name, "Wash");
    ASSERT_EQ(m.templates[i]->controls.size(), 1u);
    EXPECT_EQ(m.templates[i]->controls.begin()->second.name, "DIM");
  }
  EXPECT_EQ(m.templates[2]->name, "fixture") << "a file without a template element";
  EXPECT_TRUE(m.templates[2]->controls.empty());
  EXPECT_EQ(m.current_custom_fixture_id, 2);

  int warnings = 0;
  for (const auto& message : log.messages()) {
    if (message.level != WARNING) continue;
    ++warnings;
    EXPECT_EQ(message.channel, "global.io.artnet_fixture_manager") << "the manager's channel under the root";
    EXPECT_EQ(message.text, "Import fixture error: \nunable to find file : " + folder.file("missing.fix"));
  }
  // Only the missing file is warned about; the .txt file is passed over without a warning too.
  EXPECT_EQ(warnings, 1) << "the short path is skipped without a message";
}

// One channel type of a grandMA2 document, read into a fresh manager.
struct ma2_case {
  const char* name;
  const char* channel_types;
  // The key in the template's map: 512 for each break before the control's own, plus the channel
  // counted from 0. Part 2 with coarse 1 gives 512 + 0.
  std::int32_t key;
  const char* control_name;
  std::int32_t type;
  // The file counts channels from 1 and the control from 0, so coarse 5 and fine 6 become 4 and 5.
  // Without a fine attribute the next channel is expected: coarse 2 gives 1 and 2.
  std::int32_t channel, fine, depth, break_number;
  // The file's default is scaled into the range by the width of the channel. On 8 bits, 128 of 255
  // in 0 to 100 is about 50.2; on 16 bits, 32768 of 65535 in 10 to 50 is about 30.
  double value, min, max;
  // Set for a range that falls: from 270 to -270 is kept as -270 to 270 with this flag.
  bool inverted;
  // The DMX starts 0 and 1 both land on key 0, where the later name, "Wheel - Dots", wins; 128
  // lands on 51. A set without a name and a function without a subattribute give no entry.
  std::map<std::int32_t, std::string> predefined;
};

TEST(ma2_fixture_type_import, channel_types_become_controls) {
  // The last two cases show rules that are easy to miss. Attribute names are matched in any case
  // but kept as written, and a colour ignores the file's range and default in favour of 0 to 1
  // with value 1. Of two channel types on one channel, the second replaces the first.
  const ma2_case cases[] = {
      {"pan_16_bit", R"(<ChannelType attribute="PAN" coarse="1" fine="2">
<ChannelFunction from="0" to="540" />
</ChannelType>)",
       0, "PAN", 3, 0, 1, 2, 1, 0.0, 0.0, 540.0, false, {}},
      {"falling_range_is_inverted", R"(<ChannelType attribute="Tilt" coarse="5" fine="6">
<ChannelFunction from="270" to="-270" />
</ChannelType>)",
       4, "Tilt", 4, 4, 5, 2, 1, 0.0, -270.0, 270.0, true, {}},
      {"default_on_8_bits", R"(<ChannelType attribute="Dimmer" coarse="2" default="128">
<ChannelFunction from="0" to="100" />
</ChannelType>)",
       1, "Dimmer", 1, 1, 2, 1, 1, 128.0 * 100.0 / 255.0, 0.0, 100.0, false, {}},
      {"default_on_16_bits_of_a_second_part", R"(<ChannelType attribute="ZOOM" part="2" coarse="1" fine="2" default="32768">
<ChannelFunction>
<range from="10" to="50" />
</ChannelFunction>
</ChannelType>)",
       512, "ZOOM", 5, 0, 1, 2, 2, 10.0 + 40.0 * 32768.0 / 65535.0, 10.0, 50.0, false, {}},
      {"combo_channel_sets", R"(<ChannelType attribute="Gobo1" coarse="8">
<ChannelFunction subattribute="Wheel">
<ChannelSet name="Open" from_dmx="0" />
<ChannelSet name="Dots" from_dmx="1" />
</ChannelFunction>
<ChannelFunction subattribute="Spin">
<ChannelSet name="Fast" from_dmx="128" />
<ChannelSet from_dmx="200" />
</ChannelFunction>
<ChannelFunction>
<ChannelSet name="Unnamed function" from_dmx="250" />
</ChannelFunction>
</ChannelType>)",
       7, "Gobo1", 2, 7, 8, 1, 1, 0.0, 0.0, 100.0, false, {{0, "Wheel - Dots"}, {51, "Spin - Fast"}}},
      {"colour_types_keep_their_own_defaults", R"(<ChannelType attribute="cOLORrED" coarse="10" default="0">
<ChannelFunction from="0" to="255" />
</ChannelType>)",
       9, "cOLORrED", 8, 9, 10, 2, 1, 1.0, 0.0, 1.0, false, {}},
      {"the_later_of_two_on_one_channel", R"(<ChannelType attribute="FIRST" coarse="3" />
<ChannelType attribute="IRIS" coarse="3" />)",
       2, "IRIS", 14, 2, 3, 2, 1, 1.0, 0.0, 1.0, false, {}},
  };
  for (const ma2_case& c : cases) {
    SCOPED_TRACE(c.name);
    artnet_fixture_manager m;
    const std::string document =
        std::string("<?xml version=\"1.0\"?>\n<MA>\n<FixtureType name=\"Spot\">\n") + c.channel_types +
        "\n</FixtureType>\n</MA>\n";
    // The manager owns the template it returns, so the pointer is good only while this case's
    // manager lives.
    const fixture_template* t = m.import_ma2_fixture_type(document);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->controls.size(), 1u);
    // Checked before at(), which would throw on a wrong key.
    ASSERT_EQ(t->controls.count(c.key), 1u);
    const fixture_control& control = t->controls.at(c.key);
    EXPECT_EQ(control.name, c.control_name);
    EXPECT_EQ(control.control_type, c.type);
    EXPECT_EQ(control.dmx_channel, c.channel);
    EXPECT_EQ(control.dmx_channel_fine, c.fine);
    EXPECT_EQ(control.channel_depth, c.depth);
    EXPECT_EQ(control.break_group_value_, c.break_number);
    EXPECT_NEAR(control.value, c.value, 1e-9);
    EXPECT_DOUBLE_EQ(control.min_value, c.min);
    EXPECT_DOUBLE_EQ(control.max_value, c.max);
    EXPECT_EQ(control.is_inverted, c.inverted);
    EXPECT_EQ(control.predefined_values, c.predefined);
  }
}

// A part the fixture panels have no break for is left out at the import,
// as the template reader leaves it out of a saved template.
TEST(ma2_fixture_type_import, a_part_outside_1_to_8_is_left_out_with_a_warning) {
  const test::log_capture log;
  artnet_fixture_manager m;
  // Parts 9 and 0 lie just outside the range on both sides, and part 8 is the last one allowed.
  const fixture_template* t = m.import_ma2_fixture_type(R"(<MA>
<FixtureType name="Wash">
<ChannelType attribute="DIM" part="9" coarse="1" />
<ChannelType attribute="PAN" part="8" coarse="2" />
<ChannelType attribute="TILT" part="0" coarse="3" />
</FixtureType>
</MA>
)");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->controls.size(), 1u);
  // 3585: seven breaks of 512 before part 8, and coarse 2 counted from 0 is 1.
  EXPECT_EQ(t->controls.begin()->first, 7 * 512 + 1) << "PAN";
  // The template's name is empty in the messages because the document has no short_name; "Wash"
  // goes into ft_name. The warnings follow the order of the document.
  EXPECT_EQ(log.texts(WARNING), (std::vector<std::string>{
                                    "fixture template \"\", control \"DIM\": break 9 is outside 1 to 8; the control is left out",
                                    "fixture template \"\", control \"TILT\": break 0 is outside 1 to 8; the control is left out"}));
}

TEST(ma2_fixture_type_import, names_come_from_the_file_so_a_patch_type_finds_the_template) {
  artnet_fixture_manager m;
  // Uses up id 0, so the import has to take the next free id, 1, and make that one current.
  m.add_template();
  // Two short names are present, and the first one counts even though it stands outside the
  // fixture type. Of the three channel types, one lacks the attribute and one lacks coarse, so one
  // control is left.
  const fixture_template* t = m.import_ma2_fixture_type(R"(<MA>
<Info>
<short_name>WSH</short_name>
</Info>
<FixtureType name="Wash 300" mode="Mode 3">
<short_name>later</short_name>
<ChannelType attribute="PAN" coarse="1" />
<ChannelType coarse="2" />
<ChannelType attribute="TILT" />
</FixtureType>
</MA>
)");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->id, 1);
  EXPECT_EQ(m.current_custom_fixture_id, 1);
  EXPECT_EQ(t->name, "WSH");
  EXPECT_EQ(t->ft_name, "Wash 300");
  EXPECT_EQ(t->ft_mode, "Mode 3");
  EXPECT_EQ(t->controls.size(), 1u) << "a channel type needs both coarse and attribute";
  // The lookup name is ft_name and ft_mode with a blank between them. The call after it uses "@"
  // in place of the blank and has to find the same template.
  EXPECT_EQ(m.find_template_by_type_name("Wash 300 Mode 3"), t);
  EXPECT_GE(m.create_fixture_by_type_name("Wash 300@Mode 3", "", false), 0);
  ASSERT_EQ(m.fixtures.size(), 1u);
  // The new fixture carries the template's controls itself.
  EXPECT_EQ(m.fixtures[0]->fixture_template.controls.size(), 1u);
}

// Numbers near the double limit are kept within a bound, so that a range
// as wide as the file says and a default scaled into it stay finite (a NaN
// default would be saved as a text no reader takes back).
TEST(ma2_fixture_type_import, huge_ranges_and_defaults_stay_finite) {
  artnet_fixture_manager m;
  // From 1e308 to -1e308 is a width of 2e308, more than a double can hold, so limiting has to come
  // before the subtraction. The default "abc" is no number and must still leave a finite value.
  const fixture_template* t = m.import_ma2_fixture_type(R"(<MA>
<FixtureType name="x">
<ChannelType attribute="Custom A" coarse="1" default="abc">
<ChannelFunction from="1e308" to="-1e308" />
</ChannelType>
<ChannelType attribute="Custom B" coarse="2" default="128">
<ChannelFunction from="-1e300" to="1e300" />
</ChannelType>
</FixtureType>
</MA>
)");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->controls.size(), 2u);
  for (const auto& [key, control] : t->controls) {
    SCOPED_TRACE(control.name);
    EXPECT_TRUE(std::isfinite(control.min_value));
    EXPECT_TRUE(std::isfinite(control.max_value));
    EXPECT_TRUE(std::isfinite(control.value));
    // Both controls end with the same limits: the first range falls, so its ends are swapped as
    // well as cut.
    EXPECT_DOUBLE_EQ(control.min_value, -1e12);
    EXPECT_DOUBLE_EQ(control.max_value, 1e12);
  }
}

// An empty text, a fixture type with no channels, and text that is not XML are treated alike: the
// result is null.
TEST(ma2_fixture_type_import, a_document_without_channel_types_adds_nothing) {
  for (const char* document : {"", "<MA>\n<FixtureType name=\"x\" />\n</MA>\n", "not xml at all\n"}) {
    SCOPED_TRACE(document);
    artnet_fixture_manager m;
    EXPECT_EQ(m.import_ma2_fixture_type(document), nullptr);
    EXPECT_TRUE(m.templates.empty());
    // No id is used up and the selection stays at none, so a failed import leaves the manager as
    // it was.
    EXPECT_EQ(m.next_generate_custom_fixture_id, 0);
    EXPECT_EQ(m.current_custom_fixture_id, -1);
  }
}

}  // namespace
}  // namespace oxel::io::dmx
