/*
 * The module's analyzers and active flag are written to XML through the io module host and read
 * back into another module. A text form of the analyzers serves for comparing the two sides, and a
 * second write must repeat the first one exactly. Sections with one bad value each then show that
 * a failed read leaves the module as it was, logs one error and keeps the section's text for the
 * next write.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oxel/audio/audio_analysis_interface.h"
#include "oxel/io/io_module_interface.h"
#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace {

using analyzer = audio_analysis_interface::analyzer;

// What the tests compare of an analyzer.
std::string described(const analyzer& a) {
  std::ostringstream out;
  // 17 significant digits tell any two doubles apart; with the default 6, a gain of 1/3 that lost
  // digits in the file would still compare as equal.
  out.precision(17);
  out << a.id << "|" << a.name << "|" << a.enabled << "|" << a.channel << "|" << a.db_gain << "|";
  for (const auto& band : a.bands) out << band.low_frequency << "-" << band.high_frequency << ",";
  return out.str();
}

std::vector<std::string> described(const audio_analysis_interface& audio) {
  std::vector<std::string> all;
  // A removed analyzer can leave an empty slot, which is skipped, so a module with a gap compares
  // equal to one read back without it.
  for (const auto& slot : audio.get_analyzers())
    if (slot) all.push_back(described(*slot));
  return all;
}

// Two analyzers unlike the defaults, and a removed one in between.
void fill(audio_analysis_interface& audio) {
  analyzer kick{4, "Kick drum", {{40.0, 90.5}, {90.5, 180.25}}};
  // 1/3 has no finite decimal form, so it only survives the file if enough digits are written.
  kick.db_gain = 1.0 / 3.0;
  kick.channel = 1;
  audio.add_analyzer(kick);
  audio.add_analyzer({5, "Gone", {}});
  analyzer voice{11, "Voice", {{400.0, 480.0}}};
  voice.enabled = false;
  audio.add_analyzer(voice);
  audio.remove_analyzer(5);
  audio.set_enabled(true);
}

TEST(audio_analysis_saved_form, the_module_is_the_audio_analysis_section_and_source_whose_clip_mappings_follow_the_clip) {
  audio_analysis_interface audio;
  EXPECT_EQ(audio.get_type(), 16);
  EXPECT_EQ(audio.get_name(), "Audio Analysis");
  // The tag is the module's name with the space turned into an underscore, since an XML tag cannot
  // contain one.
  EXPECT_EQ(oxel::io::io_module_interface::get_section_tag(audio), "Audio_Analysis");
  EXPECT_TRUE(audio.is_dynamic());
}

TEST(audio_analysis_saved_form, the_analyzers_and_the_active_flag_read_back_as_written_through_the_io_file) {
  audio_analysis_interface written;
  fill(written);
  oxel::io::io_module_interface host;
  host.register_module(7000, &written);
  std::ostringstream out;
  host.write_xml(out);
  EXPECT_NE(out.str().find("<Audio_Analysis>\n<audio_analysis>\n"), std::string::npos) << out.str();

  audio_analysis_interface read;
  // Must be gone after reading: the file's analyzers replace those present and are not added to
  // them. It is added before the callback is registered, so it does not count as a change.
  read.add_analyzer({1, "Replaced", {}});
  int changes = 0;
  const auto counted = read.get_change_callbacks().add_callback([&] { ++changes; });
  oxel::io::io_module_interface reader;
  reader.register_module(7000, &read);
  oxel::test::log_capture log;
  std::istringstream in(out.str());
  reader.read_xml(in);
  EXPECT_EQ(log.count(oxel::ERROR), 0) << out.str();
  EXPECT_EQ(described(read), described(written));
  EXPECT_EQ(described(read).size(), 2u);
  EXPECT_TRUE(read.is_enabled());
  // Two analyzers are read, but listeners are called once for the whole section.
  EXPECT_EQ(changes, 1) << "the graph modules hear of the analyzers read";
  std::ostringstream again;
  reader.write_xml(again);
  EXPECT_EQ(again.str(), out.str());
}

TEST(audio_analysis_saved_form, a_section_with_a_bad_value_is_logged_changes_nothing_and_is_written_back_as_read) {
  // Comes before the bad part in each file, so reading fails only after one analyzer has been read
  // well; that one must not show up in the module either. Used as the bad part itself, it repeats
  // id 2.
  const std::string good_analyzer =
      "<analyzer>\n<id> 2 </id>\n<name>\nBass\n</name>\n<enabled> 1 </enabled>\n<channel> 0 </channel>\n"
      "<db_gain> 1 </db_gain>\n<bands> 1 40 80 </bands>\n</analyzer>\n";
  struct row {
    std::string what;
    std::string section;
  };
  // A bands field holds the count and then a low and a high bound for each band: "1 80 40" is one
  // band upside down, and "2 40 80" lacks the second pair.
  const std::vector<row> rows = {
      {"an id that is no number", "<analyzer>\n<id> two </id>\n</analyzer>\n"},
      {"a band whose top is below its bottom", "<analyzer>\n<id> 3 </id>\n<bands> 1 80 40 </bands>\n</analyzer>\n"},
      {"a negative band count", "<analyzer>\n<id> 3 </id>\n<bands> -2 </bands>\n</analyzer>\n"},
      {"fewer bands than counted", "<analyzer>\n<id> 3 </id>\n<bands> 2 40 80 </bands>\n</analyzer>\n"},
      {"a gain that is no number", "<analyzer>\n<id> 3 </id>\n<db_gain> loud </db_gain>\n</analyzer>\n"},
      {"a negative gain", "<analyzer>\n<id> 3 </id>\n<db_gain> -1 </db_gain>\n</analyzer>\n"},
      {"a negative channel", "<analyzer>\n<id> 3 </id>\n<channel> -1 </channel>\n</analyzer>\n"},
      {"an unknown field", "<analyzer>\n<id> 3 </id>\n<colour> 1 </colour>\n</analyzer>\n"},
      {"two analyzers with one id", good_analyzer},
      {"an analyzer cut short", "<analyzer>\n<id> 3 </id>\n"},
  };
  for (const row& r : rows) {
    // The active flag is 1 in each file, so the module still being inactive afterwards shows that
    // the flag was not applied on its own.
    const std::string file = "\n<io_module_interface>\n\n<Audio_Analysis>\n<audio_analysis>\n<active> 1 </active>\n" +
                             good_analyzer + r.section + "</audio_analysis>\n\n</Audio_Analysis>\n\n</io_module_interface>\n";
    audio_analysis_interface audio;
    audio.add_analyzer({7, "Kept", {{100.0, 200.0}}});
    oxel::io::io_module_interface host;
    host.register_module(7000, &audio);
    oxel::test::log_capture log;
    std::istringstream in(file);
    host.read_xml(in);
    EXPECT_EQ(log.count(oxel::ERROR, "could not be read"), 1) << r.what;
    // An ASSERT, because the next line indexes the first slot.
    ASSERT_EQ(described(audio).size(), 1u) << r.what;
    EXPECT_EQ(audio.get_analyzers()[0]->name, "Kept") << r.what;
    EXPECT_FALSE(audio.is_enabled()) << r.what;
    std::ostringstream out;
    host.write_xml(out);
    // The text goes back out unchanged, although the module itself holds only "Kept", so saving
    // again does not lose the section that could not be read.
    EXPECT_NE(out.str().find(good_analyzer + r.section), std::string::npos) << r.what << "\n" << out.str();
  }
}

}  // namespace
