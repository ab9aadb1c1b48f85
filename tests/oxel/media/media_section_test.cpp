/*
 * Checks the text form of a media_system by building one in memory, writing it, reading it back
 * and comparing the result with media_section_golden. Two small helpers wrap write and read in
 * string streams, and further ones splice faults into the golden text or assemble small sections
 * from tags. A parameterized suite first loads the golden section and then reads a second text
 * over it, so each case shows what a read replaces, keeps or rejects. The remaining tests cover
 * names that cannot survive the text form, misplaced closing tags, and the library record read
 * without its surrounding section.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_view.h"
#include "oxel/media/media_task_refresh_library.h"
#include "tests/oxel/media/media_section_golden.h"
#include "tests/support/log_capture.h"

namespace oxel::media {
namespace {

// One item carrying every kind.
media full_item(const std::string& name, std::uint32_t seed) {
  // The seed keeps the items apart: it is the directory itself and is added to the size, the
  // vertices and the polygons. Seed 3 gives directory 3, size 1000000000003, 11 vertices and 15
  // polygons, as in the first golden item.
  media item = media::make_named(name);
  // make_named has already created some kinds, the Name among them, so the loop adds just the
  // missing ones. The golden items show the full range, kinds 0 to 16.
  for (int kind = 0; kind < media_property_count; ++kind)
    if (!item.has_property(kind)) item.create_property(kind);
  item.set_property_value<std::uint32_t>(media_property_directory, seed);
  // The base lies far above 4294967295, so a size squeezed through 32 bits on the way out or in
  // would no longer match.
  item.set_property_value<std::uint64_t>(media_property_size, 1000000000000ull + seed);
  // The constructor takes the day before the weekday, while the text puts the weekday first: 17
  // May 2024, a Friday, is passed as 17, 5 and written as "2024 5 5 17 9 30 0 250". Swapping the
  // two arguments breaks the golden comparison.
  item.set_property_value(media_property_creation_date, date_time(2024, 5, 17, 5, 9, 30, 0, 250));
  item.set_property_value(media_property_modification_date, date_time(2025, 12, 31, 3, 23, 59, 59, 999));
  item.get_property(media_property_resolution)->set_value(resolution(1920, 1080));
  item.get_property(media_property_source_resolution)->set_value(resolution(3840, 2160));
  item.get_property(media_property_duration)->set_value(timing::time(1500000.0));
  item.get_property(media_property_codec)->set_value(static_cast<video::codec_type>(2));
  item.get_property(media_property_encoding)->set_value(static_cast<video::pixel_encoding>(-1));
  // The text carries six significant digits, so this value is written as 23.976 and the remaining
  // digits are lost after one round trip.
  item.get_property(media_property_fps)->set_value(23.976023976);
  item.set_property_value<std::uint32_t>(media_property_audio, 2);
  item.set_property_value<std::uint32_t>(media_property_video, 1);
  item.set_property_value(media_property_net, true);
  item.set_property_value<std::uint32_t>(media_property_vertices, 8 + seed);
  item.set_property_value<std::uint32_t>(media_property_polygons, 12 + seed);
  return item;
}

// The data of the golden section, built through the library's operations.
void fill_golden_data(media_system& system) {
  // Everything set here must agree with media_section_golden. Fields left alone, such as
  // auto_convert or regroup_medias_by_base_name, appear there with their default values, so a
  // changed default also changes the expected text.
  media_library& library = system.get_media_library();
  library.put_media(full_item("Intro Loop.mov", 3));
  library.put_media(full_item("Two\nLines.png", 4));
  library.put_media(full_item("voice.aci", 5));
  library.set_user_playlist(media_playlist("Evening", {"Intro Loop.mov", "voice.aci"}));
  library.set_user_playlist(media_playlist("Morning show", {"Two\nLines.png"}));
  media_system_preferences prefs;
  // A folder of -1 is written as its unsigned 32-bit form, 4294967295, and must come back as -1.
  prefs.monitored_directories = {7, -1};
  prefs.prefered_import_directories = {{2, 7}, {5, 9}};
  prefs.tmp_directory = 11;
  // The second entry contains a space, so it survives only if entries are read by line and not by
  // word.
  prefs.excluded_ip_addresses = {"192.168.1.20", "render-node 2"};
  prefs.auto_delete = true;
  prefs.split_obj_id = 42;
  prefs.conversion_parameters.video.h264_quality = 0.65;
  prefs.conversion_parameters.video.codec = 2;
  system.set_system_preferences(prefs);

  media_view& view = system.get_view();
  view.preferences.width = 1280;
  view.preferences.height = 720;
  view.preferences.hide_original_format = true;
  view.preferences.view_mode = 1;
  view.preferences.preview_view_visible = false;
  view.preferences.sorting_preferences = {media_property_duration, false};
  // This order is deliberately not the alphabetical one in which the library section lists the
  // playlists, so the two lists can be told apart in the text.
  view.preferences.user_playlists_prefered_order = {"Morning show", "Evening"};
  view.detail.user_visible = {0, 2, 3, 8};
  view.detail.system_visible["Video"] = {0, 2, 3, 8, 14};
  view.detail.column_widths = {{0, 250u}, {8, 90u}};
  view.thumbnail.thumb_size = 96;
}

std::string section_text(const media_system& system) {
  std::ostringstream out;
  system.write(out);
  return out.str();
}

bool read_section(media_system& system, const std::string& text) {
  std::istringstream in(text);
  return system.read(in);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // Only the first match is replaced, and a pattern that is not found leaves the text unchanged
  // without any sign. A case built on a stale pattern would then test the plain golden text.
  const auto at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string replaced_all(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text. Turning "\n" into "\r\n" would otherwise find the
  // same line feed again and never end.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

TEST(media_section, text_after_the_view_record_or_a_view_without_one_is_kept_byte_for_byte) {
  // In the golden text this is followed by one more line feed and </view>. The cases put their
  // extra text in place of that empty line, directly behind the view's own record.
  const std::string record_end = "\n</media_view>\n";
  const std::string cases[] = {
      replaced(media_section_golden, record_end + "\n</view>", record_end + "<later_panel>\n7\n</later_panel>\n</view>"),
      replaced(media_section_golden, record_end + "\n</view>", record_end + " trailing words\n</view>"),
  };
  for (const std::string& text : cases) {
    media_system system;
    ASSERT_TRUE(read_section(system, text));
    EXPECT_EQ(section_text(system), text);
    EXPECT_EQ(system.get_view().thumbnail.thumb_size, 96);
  }
  // A view element without a view record keeps its text and the view's state.
  const std::string golden = media_section_golden;
  // The 7 is the length of "<view>\n", so start points at the first character inside the element.
  // The end position keeps the line feed before </view>, which closes the foreign record's last
  // line.
  const auto start = golden.find("<view>\n") + 7;
  const auto end = golden.find("\n</view>");
  const std::string foreign = golden.substr(0, start) + "<other_view>\n1\n</other_view>" + golden.substr(end);
  media_system system;
  ASSERT_TRUE(read_section(system, foreign));
  // 1000 is the width of a fresh view. The golden record, which would have set 1280, was cut out,
  // so nothing may have touched the preferences.
  EXPECT_EQ(system.get_view().preferences.width, 1000);
  const std::string written = section_text(system);
  // The writer puts the view's own record first and the kept foreign text after it. That output
  // differs from the input, so the stability check below starts from the written text.
  EXPECT_NE(written.find("</media_view>\n<other_view>\n1\n</other_view>\n</view>"), std::string::npos);
  media_system again;
  ASSERT_TRUE(read_section(again, written));
  EXPECT_EQ(section_text(again), written);
}

TEST(media_section, the_golden_section_is_what_the_data_writes) {
  media_system system;
  fill_golden_data(system);
  EXPECT_EQ(section_text(system), media_section_golden);
}

TEST(media_section, the_golden_section_reads_and_writes_back_byte_for_byte) {
  media_system first;
  // Two generations are read, so an error that shows only when the program reads its own output is
  // caught as well.
  ASSERT_TRUE(read_section(first, media_section_golden));
  const std::string written = section_text(first);
  EXPECT_EQ(written, media_section_golden);
  media_system second;
  ASSERT_TRUE(read_section(second, written));
  EXPECT_EQ(section_text(second), media_section_golden);

  // Every item sits in two <media> elements.
  std::size_t wrapped = 0;
  for (auto at = written.find("<media>\n<media>\n"); at != std::string::npos;
       at = written.find("<media>\n<media>\n", at + 1))
    ++wrapped;
  EXPECT_EQ(wrapped, 3u);

  const media_library& library = second.get_media_library();
  EXPECT_EQ(library.get_media_names(), (std::vector<std::string>{"Intro Loop.mov", "Two\nLines.png", "voice.aci"}));
  // The lower-case spelling finds "Intro Loop.mov": lookup by name ignores case, while the stored
  // name keeps its capitals.
  const media intro = library.get_media("intro loop.mov");
  EXPECT_DOUBLE_EQ(intro.get_property_value<timing::time>(media_property_duration).get_usec(), 1500000.0);
  EXPECT_EQ(intro.get_property_value<date_time>(media_property_creation_date).milliseconds, 250);
  EXPECT_EQ(intro.get_properties().size(), static_cast<std::size_t>(media_property_count));
  EXPECT_EQ(library.get_playlist_medias("Morning show"), (std::set<std::string>{"Two\nLines.png"}));

  media_system built;
  fill_golden_data(built);
  EXPECT_TRUE(second.get_system_preferences() == built.get_system_preferences());
  EXPECT_EQ(second.get_system_preferences().import_base_directory, -1);
  const media_view& view = second.get_view();
  EXPECT_EQ(view.preferences.view_mode, 1);
  EXPECT_EQ(view.preferences.user_playlists_prefered_order, (std::vector<std::string>{"Morning show", "Evening"}));
  EXPECT_EQ(view.detail.system_visible.at("Video"), (std::set<std::int32_t>{0, 2, 3, 8, 14}));
  EXPECT_EQ(view.detail.column_widths, (std::map<std::int32_t, std::uint32_t>{{0, 250u}, {8, 90u}}));
  EXPECT_EQ(view.thumbnail.thumb_size, 96);
  for (const std::string& name : built.get_media_library().get_media_names()) {
    const media expected = built.get_media_library().get_media(name);
    const media got = library.get_media(name);
    // Values are compared as text because the frame rate was rounded on writing: 23.976023976 in
    // the built system and 23.976 in the one read back both print the same.
    for (const auto& [kind, value] : expected.get_properties())
      EXPECT_EQ(got.get_property(kind)->to_string(), value->to_string()) << name << " kind " << kind;
  }

  // Each read posts one library refresh of the monitored folders, not forwarded.
  const auto posted = second.get_task_manager().get_pending_tasks();
  ASSERT_EQ(posted.size(), 1u);
  // rfind with position 0 can match only at the very start, so the check says that no sent message
  // begins with <task>.
  for (const std::string& text : second.get_network_manager().get_sent_messages())
    EXPECT_NE(text.rfind("<task>", 0), 0u) << "not forwarded: " << text;
  // The cast gives null for a task of another type, and the assertion below stops the test before
  // the pointer is used.
  const auto* refresh = dynamic_cast<const media_task_refresh_library*>(posted[0].get());
  ASSERT_NE(refresh, nullptr);
  EXPECT_EQ(refresh->get_directories(), (std::vector<std::int32_t>{7, -1}));
}

TEST(media_section, system_playlists_are_refilled_by_their_filters_after_a_read) {
  media_system system;
  media_library& library = system.get_media_library();
  // The playlist is registered before the read and holds "old.wav" at first. The read swaps the
  // medias but keeps the filter, which must then be run over the new ones: "old.wav" goes and
  // "voice.aci" comes in.
  library.set_system_playlist("Audio", [](const media& item) { return item.get_media_type() == media_kind_audio; });
  library.put_media(media::make_named("old.wav"));
  EXPECT_EQ(library.get_playlist_medias("Audio"), (std::set<std::string>{"old.wav"}));
  ASSERT_TRUE(read_section(system, media_section_golden));
  EXPECT_EQ(library.get_playlist_medias("Audio"), (std::set<std::string>{"voice.aci"}));
  EXPECT_EQ(library.get_system_playlist_names(), (std::vector<std::string>{"Audio"}));
}

// The preferences argument must be empty or end with a line feed, since its closing tag is
// appended directly. An empty argument still yields a record, so the read empties the lists or the
// library it stands for. There is no <view> element.
std::string section_with(const std::string& preferences, const std::string& library) {
  return "<media_system>\n<system_preferences>\n<media_system_preferences>\n" + preferences +
         "</media_system_preferences>\n\n</system_preferences>\n<library>\n<media_library>\n" + library +
         "\n</media_library>\n\n</library>\n\n</media_system>\n";
}

// Follows the writer's layout, including the empty line before </property>, so the cases differ
// from real output only where they mean to.
std::string property_text(const std::string& kind, const std::string& value) {
  return "<property>\n<type>\n" + kind + "\n</type>\n<value>\n" + value + "\n</value>\n\n</property>\n";
}

std::string item_text(const std::string& properties) {
  return "<media>\n<media>\n" + properties + "\n</media>\n\n</media>\n";
}

// One text for the parameterized reader test. The taken field is the result expected from read,
// and check receives the system afterwards together with the first word left in the stream. It is
// a plain function pointer, so the lambdas cannot capture anything.
struct reader_case {
  const char* what;
  std::string text;
  bool taken;
  const char* error;  // logged exactly once; no ERROR at all when null
  void (*check)(media_system& system, const std::string& next_token);
};

std::vector<std::string> user_playlists(media_system& system) {
  return system.get_media_library().get_user_playlist_names();
}

// Each case is read by a system that already holds the golden section.
const reader_case reader_cases[] = {
    {"no section", "<show>\n", false, nullptr,
     [](media_system& s, const std::string& next) {
       // A refused read must leave the word it looked at in the stream, so that whoever reads next
       // still finds <show>. The medias stay and no refresh is posted.
       EXPECT_EQ(next, "<show>");
       EXPECT_EQ(s.get_media_library().get_media_count(), 3u);
       EXPECT_TRUE(s.get_task_manager().get_pending_tasks().empty());
     }},
    {"empty section", "<media_system>\n</media_system>\n<show>", true, nullptr,
     [](media_system& s, const std::string& next) {
       EXPECT_EQ(next, "<show>");
       // An empty section counts as a valid one without medias, so the library is cleared. The
       // preferences had no record and stay, which is why the refresh still names the folders 7
       // and -1.
       EXPECT_EQ(s.get_media_library().get_media_count(), 0u);
       EXPECT_TRUE(user_playlists(s).empty());
       const auto posted = s.get_task_manager().get_pending_tasks();
       ASSERT_EQ(posted.size(), 1u);
       EXPECT_EQ(dynamic_cast<media_task_refresh_library&>(*posted[0]).get_directories(),
                 (std::vector<std::int32_t>{7, -1}));
     }},
    {"older auto load flag 1", section_with("<no_auto_load_3d_models>\n1\n</no_auto_load_3d_models>\n", ""), true, nullptr,
     [](media_system& s, const std::string&) {
       // The older tag has the opposite sense: 1 under "no auto load" must turn the flag off.
       EXPECT_FALSE(s.get_system_preferences().auto_load_3d_models);
       // Lists are emptied by a preferences record; other fields stay.
       EXPECT_TRUE(s.get_system_preferences().monitored_directories.empty());
       EXPECT_EQ(s.get_system_preferences().split_obj_id, 42);
     }},
    {"older auto load flag 0 and short tags",
     section_with("<al3dm>\n0\n</al3dm>\n<nal3dm>\n0\n</nal3dm>\n<md>\n3\n</md>\n<ibd>\n4294967295\n</ibd>\n", ""),
     true, nullptr,
     [](media_system& s, const std::string&) {
       // Both flag tags occur and the later one decides. The first 0 switches the flag off, then
       // the inverted 0 switches it on again.
       EXPECT_TRUE(s.get_system_preferences().auto_load_3d_models);
       EXPECT_EQ(s.get_system_preferences().monitored_directories, (std::vector<std::int32_t>{3}));
       EXPECT_EQ(s.get_system_preferences().import_base_directory, -1);
     }},
    {"excluded servers after a blank line",
     section_with("<ip_addr_ex>\n2\n\n10.0.0.1\n10.0.0.2\n</ip_addr_ex>\n<split_obj_id>\n5\n</split_obj_id>\n", ""),
     true, nullptr,
     [](media_system& s, const std::string&) {
       // The empty line is skipped without using up the count of 2, so both addresses arrive and
       // the tag after the list is still recognised.
       EXPECT_EQ(s.get_system_preferences().excluded_ip_addresses,
                 (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
       EXPECT_EQ(s.get_system_preferences().split_obj_id, 5);
     }},
    {"excluded servers fewer than counted",
     section_with("<ip_addr_ex>\n5\n10.0.0.1\n</ip_addr_ex>\n<split_obj_id>\n5\n</split_obj_id>\n", ""), true, "announces 5 entries and holds 1",
     [](media_system& s, const std::string&) {
       // Five entries are announced, but the closing tag ends the list after one. That entry is
       // kept, the mismatch is logged, and reading continues with the next field.
       EXPECT_EQ(s.get_system_preferences().excluded_ip_addresses, (std::vector<std::string>{"10.0.0.1"}));
       EXPECT_EQ(s.get_system_preferences().split_obj_id, 5);
     }},
    {"excluded servers counted past the end of the text",
     "<media_system>\n<system_preferences>\n<media_system_preferences>\n<ip_addr_ex>\n99\n10.0.0.1\n", false,
     "section is cut or broken",
     [](media_system& s, const std::string&) {
       // Here the text ends inside the list, so the whole section is refused, unlike the short but
       // closed list above. The preferences read so far must not reach the system.
       EXPECT_EQ(s.get_system_preferences().excluded_ip_addresses.size(), 2u);  // the golden ones
       EXPECT_TRUE(s.get_task_manager().get_pending_tasks().empty());
     }},
    {"a token that only begins with the excluded-server tag",
     section_with("<ip_addr_ex>junk\n1\n10.0.0.1\n<split_obj_id>\n6\n</split_obj_id>\n", ""), true, nullptr,
     [](media_system& s, const std::string&) {
       // The tag has to match as a whole word. The joined token and the two lines after it are
       // passed over, and the list stays as empty as the start of the record left it.
       EXPECT_TRUE(s.get_system_preferences().excluded_ip_addresses.empty());
       EXPECT_EQ(s.get_system_preferences().split_obj_id, 6);
     }},
    {"a value before any type",
     section_with("", item_text("<property>\n<value>\nlost.mov\n</value>\n<type>\n0\n</type>\n</property>\n") +
                          item_text(property_text("0", "kept.mov") +
                                    "<property>\n<value>\nrenamed.mov\n</value>\n</property>\n")),
     true, nullptr,
     [](media_system& s, const std::string&) {
       // The first item's Name is created after its value: empty, not added.
       // In the second the type 0 carries over to the next property.
       EXPECT_EQ(s.get_media_library().get_media_names(), (std::vector<std::string>{"renamed.mov"}));
     }},
    {"a kind without a type and an item without a Name",
     section_with("", item_text(property_text("0", "a.mov") + property_text("20", "x")) +
                          item_text(property_text("3", "100"))),
     true, nullptr,
     [](media_system& s, const std::string&) {
       EXPECT_EQ(s.get_media_library().get_media_names(), (std::vector<std::string>{"a.mov"}));
       // Kind 20 lies outside the known range and is dropped without an error, so the Name is the
       // single property left. The second item has a size but no Name and is not added.
       EXPECT_EQ(s.get_media_library().get_media("a.mov").get_properties().size(), 1u);
     }},
    {"a playlist without a name",
     section_with("", "<playlist>\n<media_playlist>\n<playlist_name>\n\n</playlist_name>\n<media_name>\na.mov\n"
                      "</media_name>\n<media_name>\n\n</media_name>\n\n</media_playlist>\n\n</playlist>\n"),
     true, nullptr,
     [](media_system& s, const std::string&) {
       // A read accepts the empty name that set_user_playlist refuses. The empty entry is dropped,
       // while "a.mov" stays listed although the library holds no such media.
       EXPECT_EQ(user_playlists(s), (std::vector<std::string>{""}));
       EXPECT_EQ(s.get_media_library().get_playlist_medias(""), (std::set<std::string>{"a.mov"}));
     }},
    {"a section cut inside the library", std::string(media_section_golden).substr(0, 2500), false, "section is cut or broken",
     [](media_system& s, const std::string&) {
       // Medias and playlists are replaced together or not at all, so a cut in the library leaves
       // the earlier content complete and posts no refresh.
       EXPECT_EQ(s.get_media_library().get_media_count(), 3u);
       EXPECT_EQ(user_playlists(s).size(), 2u);
       EXPECT_TRUE(s.get_task_manager().get_pending_tasks().empty());
     }},
    {"the golden section with CR LF line ends", replaced_all(media_section_golden, "\n", "\r\n"), true, nullptr,
     [](media_system& s, const std::string&) {
       // The carriage returns vanish on reading, also the one inside the two-line Name, and the
       // section is written back with plain line feeds.
       EXPECT_EQ(section_text(s), media_section_golden);
       EXPECT_EQ(s.get_media_library().get_media("two\nlines.png").get_name(), "Two\nLines.png");
     }},
};

class media_section_reader : public ::testing::TestWithParam<reader_case> {};

TEST_P(media_section_reader, reads_or_keeps_the_section) {
  const reader_case& c = GetParam();
  media_system system;
  ASSERT_TRUE(read_section(system, media_section_golden));
  // Drops the refresh posted by the first read, so that the checks count only what the second one
  // posts. The log capture likewise starts after the golden read.
  system.get_task_manager().release();
  test::log_capture log;
  std::istringstream in(c.text);
  EXPECT_EQ(system.read(in), c.taken);
  if (c.error) {
    EXPECT_EQ(log.count(ERROR, c.error), 1);
  } else {
    EXPECT_EQ(log.count(ERROR), 0);
  }
  // A read that reached the end of the text leaves the stream in a failed or ended state, in which
  // the extraction below would give nothing. Clearing it makes the next word visible where there
  // is one.
  in.clear();
  std::string next;
  in >> next;
  c.check(system, next);
}

// Cases are named by index because test names may hold only letters, digits and underscores, and
// the descriptions contain spaces.
INSTANTIATE_TEST_SUITE_P(cases, media_section_reader, ::testing::ValuesIn(reader_cases),
                         [](const auto& info) { return "case_" + std::to_string(info.index); });

TEST(media_section, texts_that_would_not_read_back_are_refused_or_left_out_with_an_error) {
  media_system system;
  media_library& library = system.get_media_library();
  test::log_capture log;
  // A line that equals the closing tag would end the value early when read. The name in the next
  // line fails for another reason: its carriage return would be lost, and the media would come
  // back under a different name.
  EXPECT_FALSE(library.put_media(media::make_named("evil\n</value>\nname.mov")));
  EXPECT_FALSE(library.put_media(media::make_named("crlf\r\nname.mov")));
  EXPECT_FALSE(library.set_user_playlist(media_playlist("list\n</playlist_name>")));
  EXPECT_FALSE(library.set_user_playlist(media_playlist("")));
  EXPECT_EQ(log.count(ERROR), 4);

  // A property other than the Name, and a playlist entry, can still hold one.
  media item = media::make_named("fine.mov");
  // Adding a media checks its Name but not this text, so the item gets into the library. The
  // problem is met on writing, where the whole item is left out and an error names it.
  item.get_property(media_property_extension)->set_value<std::string>(".mov\n</value>");
  ASSERT_TRUE(library.put_media(item));
  ASSERT_TRUE(library.put_media(media::make_named("kept.mov")));
  ASSERT_TRUE(library.set_user_playlist(media_playlist("Broken", {"x\n</media_name>\n<media_name>"})));
  ASSERT_TRUE(library.set_user_playlist(media_playlist("Whole", {"kept.mov"})));
  const std::string written = section_text(system);
  EXPECT_EQ(log.count(ERROR, "\"fine.mov\" is left out"), 1);
  EXPECT_EQ(log.count(ERROR, "\"Broken\" is left out"), 1);

  // The rest of the section must stay readable: both faulty records are gone, and their intact
  // neighbours come back.
  media_system reread;
  ASSERT_TRUE(read_section(reread, written));
  EXPECT_EQ(reread.get_media_library().get_media_names(), (std::vector<std::string>{"kept.mov"}));
  EXPECT_EQ(user_playlists(reread), (std::vector<std::string>{"Whole"}));
}

TEST(media_section, view_texts_ending_lines_in_crs_and_view_names_that_would_not_read_back_are_written_stably) {
  struct view_case {
    std::string what;
    std::string section;
    std::string bad_name = {};
  };
  const std::string golden = media_section_golden;
  const std::string record_end = "\n</media_view>\n";
  const std::string view_cases[] = {"\r\r\r", "note\r\r\nmore\r", "a\r\n\r\r\r\nb"};
  std::vector<view_case> cases;
  for (const std::string& extra : view_cases) {
    cases.push_back({"after the record", replaced(golden, record_end + "\n</view>", record_end + extra + "\n</view>")});
    // The opening tags here end in a lone carriage return, so these texts may be refused. The loop
    // below allows that only for them.
    cases.push_back({"no record", "<media_system>\r<view>\r" + extra + "\n</view>\n</media_system>"});
  }
  for (const char* name : {"list\r", "</view>", "two\r\r", "a\n</view>\nb"}) {
    media_system system;
    fill_golden_data(system);
    media_view& view = system.get_view();
    view.preferences.user_playlists_prefered_order.push_back(name);
    view.detail.system_visible[name] = {0, 2};
    // The section is produced by the writer from a view that holds the awkward name, so the case
    // covers what the writer does with it. The name is also kept in bad_name for the checks after
    // reading.
    cases.push_back({name, section_text(system), name});
  }
  for (const view_case& c : cases) {
    SCOPED_TRACE(c.what + ": " + c.section.substr(c.section.find("<view>")));
    media_system system;
    if (!read_section(system, c.section)) {
      // A section written by the program reads; only the hand-made ones may not.
      EXPECT_EQ(c.section.find("<media_system>\n"), std::string::npos);
      continue;
    }
    // The first output may differ from the hand-made input. What must hold is that reading and
    // writing it once more changes nothing, or the text would drift with each save.
    const std::string first = section_text(system);
    media_system again;
    ASSERT_TRUE(read_section(again, first));
    EXPECT_EQ(section_text(again), first);
    if (c.bad_name.empty()) continue;
    EXPECT_EQ(again.get_view().preferences.user_playlists_prefered_order,
              (std::vector<std::string>{"Morning show", "Evening"}));
    // The awkward name must be missing from both places it was put in, while the entry "Video"
    // beside it survives.
    EXPECT_EQ(again.get_view().detail.system_visible.count(c.bad_name), 0u);
    EXPECT_EQ(again.get_view().detail.system_visible.count("Video"), 1u);
  }
  // Names that read back as themselves stay in the view.
  media_system system;
  fill_golden_data(system);
  EXPECT_EQ(section_text(system), media_section_golden);
}

// A closing tag out of place is bad input: one warning names the record it
// was met in (a media, a playlist, the conversion parameters, a panel of the
// view), and the records after it are read as written.
TEST(media_section, a_closing_tag_out_of_place_is_one_warning_naming_the_record) {
  const std::string golden = media_section_golden;
  struct row {
    const char* what;
    std::string text;
    std::string warning;
  };
  const row rows[] = {
      {"a media of the library", replaced(golden, "1\n</type>\n<value>\n3\n", "1\n</typ>\n<value>\n3\n"),
       "media <media> \"Intro Loop.mov\": the saved record has \"</typ>\" where </type> belongs"},
      {"a playlist's wrapper", replaced(golden, "</playlist>\n<playlist>", "</playlst>\n<playlist>"),
       "playlist <media_playlist> \"Evening\": the saved record has \"</playlst>\" where </playlist> belongs"},
      {"the conversion parameters of the preferences", replaced(golden, "<codec>\n2\n</codec>", "<codec>\n2\n</codc>"),
       "conversion parameters <conversion_params>: the saved record has \"</codc>\" where </codec> belongs"},
      {"a panel of the view", replaced(golden, "96\n</thumb_size>", "96\n</thumb_sz>"),
       "media view thumbnail panel <media_view_thumbnail>: the saved record has \"</thumb_sz>\" where "
       "</thumb_size> belongs"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Guards against a pattern that no longer occurs in the golden text, since replaced would
    // return it unchanged and no warning could follow.
    ASSERT_NE(r.text, golden);
    media_system system;
    const test::log_capture log;
    EXPECT_TRUE(read_section(system, r.text));
    EXPECT_EQ(system.get_media_library().get_media_count(), 3u) << "the media after the fault are read";
    EXPECT_EQ(user_playlists(system), (std::vector<std::string>{"Evening", "Morning show"}));
    // In the last row the wrong tag closes this very value, and the 96 is taken all the same.
    EXPECT_EQ(system.get_view().thumbnail.thumb_size, 96);
    EXPECT_EQ(log.count(WARNING, r.warning + "; reading goes on"), 1) << ::testing::PrintToString(log.texts(WARNING));
    // Together with the check above this proves that the expected warning is the only one: a
    // single wrong tag must not set off more warnings in the records around it.
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
  }
  // A text that ends inside a media: that media is named once; the library
  // is kept as it was (the kept-text rule's own error).
  media_system system;
  const test::log_capture log;
  // The 14 is the length of "Intro Loop.mov", so the text stops right after the Name's last
  // character, before its line feed and closing tag.
  read_section(system, golden.substr(0, golden.find("Intro Loop.mov\n") + 14));
  EXPECT_EQ(log.count(WARNING, "media <media> \"Intro Loop.mov\": the saved record ends before "), 1)
      << ::testing::PrintToString(log.texts(WARNING));
  EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
}

TEST(media_section, a_library_record_read_alone_is_taken_whole_or_not_at_all) {
  media_system system;
  ASSERT_TRUE(read_section(system, media_section_golden));
  media_library& library = system.get_media_library();
  const std::string golden = media_section_golden;
  const std::string record = golden.substr(golden.find("<media_library>"));
  test::log_capture log;
  // The first 900 characters begin with the opening tag but do not reach the end of the record, so
  // the read fails and the three medias stay.
  std::istringstream cut(record.substr(0, 900));
  EXPECT_FALSE(library.read(cut));
  EXPECT_EQ(library.get_media_count(), 3u);
  EXPECT_EQ(log.count(ERROR, "the library is kept"), 1);
  std::istringstream whole("<media_library>\n" + item_text(property_text("0", "only.mov")) + "\n</media_library>\n");
  EXPECT_TRUE(library.read(whole));
  EXPECT_EQ(library.get_media_names(), (std::vector<std::string>{"only.mov"}));
  // The new record lists no playlists, and the two golden ones are gone: a successful read
  // replaces the content and does not merge into it.
  EXPECT_TRUE(user_playlists(system).empty());
}

}  // namespace
}  // namespace oxel::media
