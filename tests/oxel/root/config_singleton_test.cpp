/*
 * Exercises config_singleton from outside: the defaults, the process-wide option table, and the
 * text section that write_xml produces and read_xml takes back. The fixture resets the table
 * around each test, because its states outlive any one config object. Round trips go through a
 * string stream, with foreign text around the section to show where reading stops. The
 * parameterized suite wraps a short body in the section's tags, reads it, and then compares the
 * resulting values, the number of logged faults and the next token. Log output is observed through
 * a log_capture that has to exist before the call under test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iomanip>
#include <sstream>
#include <string>

#include "oxel/config_singleton.h"
#include "oxel/config_singleton_internal.h"
#include "oxel/log_level.h"
#include "tests/support/log_capture.h"
#include "tests/support/expect_assertions.h"

namespace oxel {
namespace {

// The warning a closing-tag fault of the section gets: it names the section.
constexpr const char* close_tag_warning = "the project settings <config_singleton>: the saved record ";
// Matched against the logged text. Both comparisons are strict, so the two bounds are not valid
// ids themselves: 20 and 54 are refused while 21 and 53 are in the table.
constexpr const char* range_assertion = "id > menu_cs_begin_static && id < menu_cs_end_static";

// The option table is process-wide: every test starts and ends with the defaults.
class config_test : public ::testing::Test {
 protected:
  void SetUp() override { config_singleton::reset_static_menu_states(); }
  void TearDown() override { config_singleton::reset_static_menu_states(); }

  static std::string written(const config_singleton& config) {
    std::ostringstream out;
    config.write_xml(out);
    return out.str();
  }
};

TEST_F(config_test, construction_logs_nothing_and_gives_the_defaults) {
  // Declared before the config, so anything logged during construction is caught too.
  test::log_capture capture;
  const config_singleton config;
  EXPECT_TRUE(capture.messages().empty());
  EXPECT_FALSE(config.get_zlib());
  EXPECT_FALSE(config.get_d_show_control());
  EXPECT_FALSE(config.get_d_send_message());
  EXPECT_FALSE(config.get_restart_on_thread_crash());
  EXPECT_EQ(config.get_station_IDX_point_offset(), 0.0);
  EXPECT_EQ(config.get_update_ids_ref_point_precision(), 0.3);
  EXPECT_EQ(config.get_mipmap_level(), 0.0);
  EXPECT_EQ(config.get_gl_near_plane(), 0.1);
  EXPECT_EQ(config.get_gl_far_plane(), 100.0);
  EXPECT_EQ(config.get_log_file_expiration(), 10u);
  // No build_oglui call has given the panel a base id yet, so it is still -1.
  EXPECT_EQ(config.get_oglui_base_id(), -1);
}

TEST_F(config_test, option_table_runs_from_21_to_53) {
  const auto entries = detail::static_menu_entries();
  // 53 - 21 + 1 = 33 rows. The ids have no gaps, so row 0 holds id 21 and row 32 holds id 53.
  ASSERT_EQ(entries.size(), 33u);
  for (std::size_t row = 0; row < entries.size(); ++row) {
    EXPECT_EQ(entries[row].id, static_cast<int>(row) + 21);
    EXPECT_EQ(config_singleton::get_static_menu_state(entries[row].id), entries[row].default_state);
  }
  EXPECT_TRUE(config_singleton::get_static_menu_state(45));
  // The name shown to the user has spaces, while the tag has underscores in their place, so a tag
  // stays one token when the section is split at whitespace.
  EXPECT_EQ(config_singleton::get_static_menu_name(45), "Tex Cache Recycler");
  EXPECT_EQ(config_singleton::get_static_menu_tag(51), "SLAC_Full_+_Clean");
  EXPECT_EQ(config_singleton::get_static_menu_tag(22), "VFX_realtime_debug_(Dev_feat.)");
}

TEST_F(config_test, ids_outside_the_table_are_reported) {
  test::log_capture capture;
  oxel::test::expect_assertions expected_assertions;
  // 21 is the lowest valid id, so this write succeeds and is not among the reports counted below.
  config_singleton::set_static_menu_state(21, true);
  EXPECT_FALSE(config_singleton::get_static_menu_state(20));
  EXPECT_FALSE(config_singleton::get_static_menu_state(54));
  config_singleton::set_static_menu_state(54, true);
  config_singleton::set_static_menu_state(-5, true);
  // Two reads (20 and 54) and two writes (54 and -5) are out of range, which makes four reports.
  EXPECT_EQ(capture.count(ERROR, range_assertion), 4);
  // A refused write must not land in a neighbouring row: only 21, set on purpose, may differ from
  // its default.
  for (const auto& entry : detail::static_menu_entries())
    EXPECT_EQ(entry.state.load(), entry.id == 21 ? true : entry.default_state) << entry.id;
}

TEST_F(config_test, section_layout_and_saved_options) {
  const config_singleton config;
  const std::string text = written(config);
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test.
  EXPECT_EQ(text.rfind("<config_singleton>\n", 0), 0u);
  // 20 is the length of the closing tag with its newline: 19 characters and one line break.
  EXPECT_EQ(text.substr(text.size() - 20), "</config_singleton>\n");
  for (const char* expected : {"<version> 1 </version>", "<zlib> 0 </zlib>", "<gl_near_plane> 0.1 </gl_near_plane>",
                            "<update_ids_ref_point_precision> 0.3 </update_ids_ref_point_precision>",
                            "<log_file_expiration> 10 </log_file_expiration>",
                            "<Tex_Cache_Recycler> 1 </Tex_Cache_Recycler>", "<SLAC_Full_+_Clean> 0 </SLAC_Full_+_Clean>",
                            // The real-time calibration's refinement stays as the user set it.
                            "<Compute_optimal_Pose> 0 </Compute_optimal_Pose>"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  // The tags are looked up by id, so the check follows the table if a tag is reworded.
  for (int unsaved : {22, 36, 38})
    EXPECT_EQ(text.find(config_singleton::get_static_menu_tag(unsaved)), std::string::npos) << unsaved;
  // The mipmap level has a setter but is not part of the section, which is why the round trip
  // below expects its default back.
  EXPECT_EQ(text.find("mipmap"), std::string::npos);
}

TEST_F(config_test, reads_back_exactly_what_it_wrote) {
  config_singleton source;
  // The values set here all differ from the defaults, so a field that was not written or not read
  // shows up as its default in the target.
  source.set_zlib(true);
  source.set_d_show_control(true);
  source.set_d_send_message(true);
  source.set_restart_on_thread_crash(true);
  source.set_station_IDX_point_offset(12.5);
  source.set_update_ids_ref_point_precision(0.05);
  source.set_gl_near_plane(0.25);
  source.set_gl_far_plane(350.0);
  source.set_mipmap_level(3.0);
  source.build_oglui(1000);  // the retention has no setter but the panel
  // A control's id is the panel's base plus its offset, so base 1000 must match the build_oglui
  // call above. The value arrives as a double and is stored as the unsigned 42.
  source.oglui_callback(1000 + config_singleton::oglui_log_file_expiration, false, 42.0);
  // Flips the unsaved options too; they must come back as defaults, not as flipped values.
  for (auto& entry : detail::static_menu_entries()) entry.state = !entry.default_state;

  std::stringstream file;
  // Text before and after the section shows that reading can start in the middle of a stream and
  // stops right behind the closing tag.
  file << "<before> 1 </before>\n";
  source.write_xml(file);
  file << "next_section";

  // Source and target share the option table. Without this reset the flipped states would still be
  // there, and the check would pass even if nothing were read.
  config_singleton::reset_static_menu_states();
  config_singleton target;
  std::string token;
  // Three tokens: the opening tag, the 1 and the closing tag.
  file >> token >> token >> token;  // the preceding section
  target.read_xml(file);

  EXPECT_TRUE(target.get_zlib());
  EXPECT_TRUE(target.get_d_show_control());
  EXPECT_TRUE(target.get_d_send_message());
  EXPECT_TRUE(target.get_restart_on_thread_crash());
  EXPECT_EQ(target.get_station_IDX_point_offset(), 12.5);
  EXPECT_EQ(target.get_update_ids_ref_point_precision(), 0.05);
  EXPECT_EQ(target.get_gl_near_plane(), 0.25);
  EXPECT_EQ(target.get_gl_far_plane(), 350.0);
  EXPECT_EQ(target.get_log_file_expiration(), 42u);
  EXPECT_EQ(target.get_mipmap_level(), 0.0);  // not saved
  for (const auto& entry : detail::static_menu_entries())
    EXPECT_EQ(entry.state.load(), entry.saved ? !entry.default_state : entry.default_state) << entry.id;
  file >> token;
  EXPECT_EQ(token, "next_section");
}

TEST_F(config_test, caller_stream_flags_do_not_change_the_numbers) {
  config_singleton source;
  source.set_gl_far_plane(123.456);
  std::stringstream file;
  // If these flags leaked into the section, 123.456 would be written as 123.5 and the zlib value
  // as false.
  file << std::fixed << std::setprecision(1) << std::boolalpha;
  source.write_xml(file);
  EXPECT_NE(file.str().find("<gl_far_plane> 123.456 </gl_far_plane>"), std::string::npos);
  EXPECT_NE(file.str().find("<zlib> 0 </zlib>"), std::string::npos);
}

TEST_F(config_test, missing_section_restores_the_position_and_changes_nothing) {
  test::log_capture capture;
  config_singleton config;
  config.set_gl_far_plane(77.0);
  // Another section holds a zlib tag of the same name; it must not be taken for this section's
  // own.
  std::istringstream in("<timeline> <zlib> 1 </zlib> </timeline>");
  config.read_xml(in);
  EXPECT_EQ(config.get_gl_far_plane(), 77.0);
  EXPECT_FALSE(config.get_zlib());
  // Passes only while option 28 is on.
  EXPECT_FALSE(config.get_static_menu_state(28) != true);
  std::string token;
  in >> token;
  // The first token can be read again, so the search for the section put the stream back and left
  // it usable.
  EXPECT_EQ(token, "<timeline>");
  EXPECT_EQ(capture.count(ERROR), 0);
  EXPECT_EQ(capture.count(INFO, "no <config_singleton> section"), 1);
}

// One row of the table below. The rows are filled by position, so the order of the fields matters:
// the last two numbers are the expected closing-tag warnings and the expected errors.
struct section_case {
  const char* name;
  const char* body;  // between the section's tags
  std::function<void(const config_singleton&)> check;
  int wrong_closing_tags;
  int other_errors;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const section_case& c, std::ostream* out) { *out << c.name; }

class config_section_reading : public config_test, public ::testing::WithParamInterface<section_case> {};

TEST_P(config_section_reading, reads_what_it_can_and_reports_the_rest) {
  const section_case& c = GetParam();
  test::log_capture capture;
  config_singleton config;
  // The word behind the section reveals a reader that stops too early or runs on after a fault.
  std::istringstream in(std::string("<config_singleton>\n") + c.body + " </config_singleton>\nafter");
  config.read_xml(in);
  c.check(config);
  EXPECT_EQ(capture.count(WARNING, close_tag_warning), c.wrong_closing_tags);
  EXPECT_EQ(capture.count(ERROR), c.other_errors);
  std::string token;
  in >> token;
  EXPECT_EQ(token, "after");
}

// The version decides about option 28: with no version, or with 0.5, a saved 0 is overridden and
// the option is on, while version 1 keeps the 0. The log expiry cases keep the default 10 for -1
// and for 99999999999, which is more than 32 bits hold, and accept 365.
INSTANTIATE_TEST_SUITE_P(
    cases, config_section_reading,
    ::testing::Values(
        section_case{"no_version_forces_multicast", "<Multicast_UDP_data> 0 </Multicast_UDP_data>",
                     [](const config_singleton&) { EXPECT_TRUE(config_singleton::get_static_menu_state(28)); }, 0, 0},
        section_case{"old_version_forces_multicast",
                     "<version> 0.5 </version> <Multicast_UDP_data> 0 </Multicast_UDP_data>",
                     [](const config_singleton&) { EXPECT_TRUE(config_singleton::get_static_menu_state(28)); }, 0, 0},
        section_case{"current_version_keeps_multicast_off",
                     "<version> 1 </version> <Multicast_UDP_data> 0 </Multicast_UDP_data>",
                     [](const config_singleton&) { EXPECT_FALSE(config_singleton::get_static_menu_state(28)); }, 0, 0},
        section_case{"drift_is_accepted_and_ignored", "<version> 1 </version> <d_drift> 2.5 </d_drift> <zlib> 1 </zlib>",
                     [](const config_singleton& c) { EXPECT_TRUE(c.get_zlib()); }, 0, 0},
        section_case{"unsaved_options_are_read_when_present",
                     "<version> 1 </version> <VFX_realtime_debug_(Dev_feat.)> 1 </VFX_realtime_debug_(Dev_feat.)> "
                     "<Compute_optimal_Pose> 1 </Compute_optimal_Pose>",
                     [](const config_singleton&) {
                       // write_xml leaves option 22 out, yet a section that does carry its tag
                       // still sets it.
                       EXPECT_TRUE(config_singleton::get_static_menu_state(22));
                       EXPECT_TRUE(config_singleton::get_static_menu_state(25));
                     }, 0, 0},
        section_case{"unknown_tags_are_skipped",
                     "<version> 1 </version> <future_option> 5 </future_option> stray <gl_far_plane> 9 </gl_far_plane>",
                     [](const config_singleton& c) { EXPECT_EQ(c.get_gl_far_plane(), 9.0); }, 0, 0},
        section_case{"wrong_closing_tag_is_reported_and_reading_goes_on",
                     "<version> 1 </version> <zlib> 1 </d_show_control> <gl_far_plane> 7 </gl_far_plane>",
                     [](const config_singleton& c) {
                       // The value belongs to the opening tag, so zlib is set although the closing
                       // tag names another field. That wrong tag must not be taken as the start of
                       // d_show_control either.
                       EXPECT_TRUE(c.get_zlib());
                       EXPECT_FALSE(c.get_d_show_control());
                       EXPECT_EQ(c.get_gl_far_plane(), 7.0);
                     }, 1, 0},
        section_case{"text_instead_of_number_keeps_the_default",
                     "<version> 1 </version> <gl_near_plane> abc </gl_near_plane> <gl_far_plane> 7 </gl_far_plane>",
                     [](const config_singleton& c) {
                       // The bad word is skipped up to the matching closing tag: one error, no
                       // closing-tag warning, and the next field is read normally.
                       EXPECT_EQ(c.get_gl_near_plane(), 0.1);
                       EXPECT_EQ(c.get_gl_far_plane(), 7.0);
                     }, 0, 1},
        section_case{"word_instead_of_bool_keeps_the_option",
                     "<version> 1 </version> <Tex_Cache_Recycler> off </Tex_Cache_Recycler> <zlib> 1 </zlib>",
                     [](const config_singleton& c) {
                       // This option is on by default, so a reader that took the word as false
                       // would be noticed.
                       EXPECT_TRUE(config_singleton::get_static_menu_state(45));
                       EXPECT_TRUE(c.get_zlib());
                     }, 0, 1},
        section_case{"missing_value_keeps_the_default", "<version> 1 </version> <zlib> </zlib> <d_send_message> 1 </d_send_message>",
                     [](const config_singleton& c) {
                       // The closing tag stands where the value should be. It still has to count
                       // as the closing tag, otherwise a warning would join the one error.
                       EXPECT_FALSE(c.get_zlib());
                       EXPECT_TRUE(c.get_d_send_message());
                     }, 0, 1},
        section_case{"negative_log_expiry_is_refused",
                     "<version> 1 </version> <log_file_expiration> -1 </log_file_expiration>",
                     [](const config_singleton& c) { EXPECT_EQ(c.get_log_file_expiration(), 10u); }, 0, 1},
        section_case{"log_expiry_above_the_limit_is_refused",
                     "<version> 1 </version> <log_file_expiration> 99999999999 </log_file_expiration>",
                     [](const config_singleton& c) { EXPECT_EQ(c.get_log_file_expiration(), 10u); }, 0, 1},
        section_case{"log_expiry_within_the_limit", "<version> 1 </version> <log_file_expiration> 365 </log_file_expiration>",
                     [](const config_singleton& c) { EXPECT_EQ(c.get_log_file_expiration(), 365u); }, 0, 0}));

TEST_F(config_test, truncated_section_keeps_what_was_read_and_reports_the_end) {
  test::log_capture capture;
  config_singleton config;
  // The text stops after a complete value, so 5 is kept and only the tags are missing.
  std::istringstream in("<config_singleton>\n<version> 1 </version> <zlib> 1 </zlib> <gl_far_plane> 5");
  config.read_xml(in);
  EXPECT_TRUE(config.get_zlib());
  EXPECT_EQ(config.get_gl_far_plane(), 5.0);
  EXPECT_EQ(capture.count(WARNING, std::string(close_tag_warning) + "ends before </gl_far_plane>; reading goes on"), 1);
  // The section's own closing tag is missing as well, but that must not add a second warning.
  EXPECT_EQ(capture.count(WARNING), 1) << "the end of the text is the section's one fault";
  EXPECT_EQ(capture.count(ERROR), 0);
}

}  // namespace
}  // namespace oxel
