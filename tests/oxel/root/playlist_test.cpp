/*
 * Exercises a media_playlist_interface through its numbering, lookups, limit, copying and saved
 * text. The first tests call the interface directly; the later ones feed text to read_xml and
 * compare the playlists, the next id and the log that result. section and entry build that text
 * from nested pieces, and read_interface reads it into an interface that already holds one
 * playlist, so replacing can be told from appending. items_text and written turn state into
 * strings, so one comparison covers order, names and flags. Each log_capture is created before the
 * read whose messages it counts.
 */
#include "oxel/playlist.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace oxel {
namespace {

using item = media_playlist_item_param;

// Brackets keep blanks at either end of a name visible: {" lead blank.png", false} becomes "[ lead
// blank.png (invalid)]". No items give an empty string.
std::string items_text(const media_playlist& p) {
  std::string text;
  for (const auto& i : p.items) text += "[" + i.name + (i.valid ? "" : " (invalid)") + "]";
  return text;
}

TEST(media_playlist_interface, a_fresh_interface_shows_all_and_numbers_from_one) {
  media_playlist_interface playlists;
  // 500 is the number of the built-in playlist "All", not a position, so it is a valid selection
  // while there are no user playlists.
  EXPECT_EQ(playlists.get_current_playlist(), 500);
  EXPECT_EQ(playlists.get_next_playlist_id(), 1);
  EXPECT_TRUE(playlists.get_user_playlists().empty());

  media_playlist* added = playlists.add_playlist();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->name, "playlist 1");
  EXPECT_EQ(added->id, 1);
  EXPECT_TRUE(added->user_playlist);
  EXPECT_TRUE(added->items.empty());
  EXPECT_EQ(playlists.get_next_playlist_id(), 2);
  EXPECT_EQ(playlists.add_playlist()->name, "playlist 2");
}

// Forty copies are made from a reference into the list that grows with each of them, so the copy
// has to survive that growth. The loop asks for get_playlist(0) again each round instead of using
// show, because growth may move the elements.
TEST(media_playlist_interface, duplicating_copies_items_under_a_new_name_and_id) {
  media_playlist_interface playlists;
  media_playlist* show = playlists.add_playlist();
  show->name = "Show A";
  show->items = {{"intro.mov", true}, {"gone.png", false}};
  // The source is an element of the list that the copy is appended to.
  for (int i = 0; i < 40; ++i) ASSERT_NE(playlists.duplicate_playlist(*playlists.get_playlist(0)), nullptr);

  const media_playlist* copy = playlists.get_playlist(1);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name, "Copy of Show A");
  EXPECT_EQ(copy->id, 2);
  EXPECT_EQ(items_text(*copy), "[intro.mov][gone.png (invalid)]");
  // The source has id 1 at position 0, so copy n stands at position n with id n + 1; the fortieth
  // copy has id 41.
  EXPECT_EQ(playlists.get_playlist(40)->id, 41);
  EXPECT_EQ(playlists.get_playlist(0)->name, "Show A");
}

TEST(media_playlist_interface, the_playlist_past_the_limit_is_dropped_but_uses_its_id) {
  media_playlist_interface playlists;
  for (int i = 0; i < 500; ++i) ASSERT_NE(playlists.add_playlist(), nullptr);
  // Both refused calls return null, yet each takes an id: the 500 playlists use 1 to 500, the
  // refused add 501 and the refused copy 502, which leaves 503 as the next one.
  EXPECT_EQ(playlists.add_playlist(), nullptr);
  EXPECT_EQ(playlists.duplicate_playlist(playlists.get_user_playlists()[0]), nullptr);
  EXPECT_EQ(playlists.get_user_playlists().size(), 500u);
  EXPECT_EQ(playlists.get_next_playlist_id(), 503);
}

// A number below the count of user playlists is a position, while 500 and 501 name built-in
// playlists. With a single playlist, its position 0 and its id 1 differ, so a lookup that mixes up
// the two gives a wrong result here.
TEST(media_playlist_interface, numbers_select_by_position_and_ids_search_user_playlists) {
  media_playlist_interface playlists;
  playlists.add_playlist();  // id 1, at position 0
  struct number_case {
    int number;
    const char* name;  // null: none
  };
  // 1 is the id of the playlist but past the last position, so it finds nothing. 499 and 502 are
  // the neighbours of the built-in numbers, and -500 shows that the sign is not dropped.
  const number_case cases[] = {{0, "playlist 1"}, {1, nullptr},   {-1, nullptr},
                               {499, nullptr},    {500, "All"},   {501, "Recently Added"},
                               {502, nullptr},    {-500, nullptr}};
  for (const auto& c : cases) {
    const media_playlist* found = playlists.get_playlist(c.number);
    // "(none)" stands in on both sides, so a playlist that is not found matches a null name and no
    // string is ever built from a null pointer.
    EXPECT_EQ(found ? found->name : "(none)", c.name ? c.name : "(none)") << c.number;
  }
  EXPECT_FALSE(playlists.get_playlist(500)->user_playlist);
  EXPECT_EQ(playlists.get_playlist(501)->id, 501);

  ASSERT_NE(playlists.find_playlist(1), nullptr);
  EXPECT_EQ(playlists.find_playlist(1)->name, "playlist 1");
  // 0 is a valid position but no id, since ids start at 1.
  EXPECT_EQ(playlists.find_playlist(0), nullptr);
  EXPECT_EQ(playlists.find_playlist(500), nullptr);  // built-in playlists are not searched
}

std::string written(const media_playlist_interface& playlists) {
  std::ostringstream out;
  playlists.write_xml(out);
  return out.str();
}

// Adding a playlist does not select it, so the current one is still 500, while the next id has
// moved to 2. The user_playlist flag has no tag of its own, so a read has to set it. Names stand
// alone on their line, which is how one with blanks can be read back whole.
TEST(media_playlist_xml, writes_one_tag_or_value_per_line_without_built_in_playlists) {
  media_playlist_interface playlists;
  media_playlist* p = playlists.add_playlist();
  p->items = {{"my clip.mov", false}};
  EXPECT_EQ(written(playlists),
            "<media_playlist_interface>\n"
            "<current_playlist>\n500\n</current_playlist>\n"
            "<next_playlist_id>\n2\n</next_playlist_id>\n"
            "<media_playlist_interface_item>\n"
            "<media_playlist>\n"
            "<id>\n1\n</id>\n"
            "<name>\nplaylist 1\n</name>\n"
            "<media_playlist_item_param>\n"
            "<media_playlist_item_name>\nmy clip.mov\n</media_playlist_item_name>\n"
            "<media_playlist_item_valid>\n0\n</media_playlist_item_valid>\n"
            "</media_playlist_item_param>\n"
            "</media_playlist>\n"
            "</media_playlist_interface_item>\n"
            "</media_playlist_interface>\n");
}

TEST(media_playlist_xml, round_trip_replaces_user_playlists_and_keeps_names_with_spaces) {
  media_playlist_interface source;
  source.add_playlist()->name = "Show  A  ";
  source.get_playlist(0)->items = {{"clip one.mov", true}, {" lead blank.png", false}};
  source.add_playlist()->name = "empty list";
  source.add_playlist();
  // Erasing the playlist with id 3 leaves ids 1 and 2 but a next id of 4. The 4 expected after the
  // read can therefore come only from the saved value, not from the highest id plus one, which
  // would be 3.
  source.get_user_playlists().erase(source.get_user_playlists().begin() + 2);
  source.set_current_playlist(1);

  media_playlist_interface target;
  // Five playlists bring the target's own next id to 6 and its size to 5, so the 4 and the 2
  // expected below show that the read replaces both.
  for (int i = 0; i < 5; ++i) target.add_playlist();
  test::log_capture log;
  // The extra word follows the section directly; the read has to stop at the closing tag and leave
  // that word for whoever reads the stream next.
  std::istringstream in(written(source) + "after");
  target.read_xml(in);

  ASSERT_EQ(target.get_user_playlists().size(), 2u);
  EXPECT_EQ(target.get_current_playlist(), 1);
  EXPECT_EQ(target.get_next_playlist_id(), 4);
  EXPECT_EQ(target.get_playlist(0)->name, "Show  A  ");
  EXPECT_EQ(target.get_playlist(0)->id, 1);
  EXPECT_TRUE(target.get_playlist(0)->user_playlist);
  EXPECT_EQ(items_text(*target.get_playlist(0)), "[clip one.mov][ lead blank.png (invalid)]");
  EXPECT_EQ(target.get_playlist(1)->name, "empty list");
  EXPECT_TRUE(target.get_playlist(1)->items.empty());
  EXPECT_EQ(target.get_playlist(500)->name, "All");
  EXPECT_EQ(written(target), written(source));
  EXPECT_EQ(log.count(ERROR), 0);
  EXPECT_EQ(log.count(WARNING), 0);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "after");
}

// -1 selects no playlist, but as a saved value it is neither clamped nor replaced by a default.
TEST(media_playlist_xml, a_current_playlist_below_zero_comes_back) {
  media_playlist_interface source;
  source.set_current_playlist(-1);
  media_playlist_interface target;
  std::istringstream in(written(source));
  target.read_xml(in);
  EXPECT_EQ(target.get_current_playlist(), -1);
}

// A caller can try this section on a stream that holds another one: the foreign tag is still the
// next token afterwards, and the playlist and the selection from before the call remain.
TEST(media_playlist_xml, a_missing_section_changes_nothing_and_consumes_nothing) {
  media_playlist_interface playlists;
  playlists.add_playlist();
  playlists.set_current_playlist(0);
  std::istringstream in("<cue_interface_cuelist> 1");
  playlists.read_xml(in);
  EXPECT_EQ(playlists.get_user_playlists().size(), 1u);
  EXPECT_EQ(playlists.get_current_playlist(), 0);
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<cue_interface_cuelist>");

  // A single playlist follows the same rule. The <id> stands outside a <media_playlist> tag, so
  // the 4 is not taken: the id keeps its default of -1 and the item stays.
  media_playlist p;
  p.items = {{"kept", true}};
  std::istringstream other("<id> 4 </id>");
  p.read_xml(other);
  EXPECT_EQ(items_text(p), "[kept]");
  EXPECT_EQ(p.id, -1);
}

// Reads one interface section from the text, with one user playlist before.
struct read_result {
  media_playlist_interface playlists;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

read_result read_interface(const std::string& text) {
  read_result result;
  // A read that appended would leave this playlist in front of those from the text, and the size
  // checks of the callers would fail. It also uses id 1, so the next id is 2 before the text is
  // read.
  result.playlists.add_playlist();
  test::log_capture log;
  std::istringstream in(text);
  result.playlists.read_xml(in);
  // The texts are taken out here because the capture ends with this function while the result
  // lives on.
  result.errors = log.texts(ERROR);
  result.warnings = log.texts(WARNING);
  return result;
}

// The next id comes before the playlists, so it is already known when one without an id needs it.
// The default of 7 differs from the id 3 used in most bodies, so a playlist that took it stands
// out.
std::string section(const std::string& playlists_text, int next_id = 7) {
  return "<media_playlist_interface>\n<current_playlist>\n0\n</current_playlist>\n"
         "<next_playlist_id>\n" + std::to_string(next_id) + "\n</next_playlist_id>\n" +
         playlists_text + "</media_playlist_interface>\n";
}

// The body has to end with a line break, or the closing tag would be glued to its last line.
std::string entry(const std::string& body) {
  return "<media_playlist_interface_item>\n<media_playlist>\n" + body +
         "</media_playlist>\n</media_playlist_interface_item>\n";
}

TEST(media_playlist_xml, older_and_partial_playlists_read_with_defaults) {
  struct partial_case {
    const char* what;
    std::string body;
    int id;
    std::string name;
    std::string items;
  };
  // An empty name and a missing one give different results, "untitled" and "playlist". The case
  // without an id gets the 7 that section writes. In the last case a carriage return left on a
  // line would show up in the name or inside the brackets of the item.
  const partial_case cases[] = {
      {"an empty name reads as untitled", "<id>\n3\n</id>\n<name>\n</name>\n", 3, "untitled", ""},
      {"blank lines before a name are skipped", "<id>\n3\n</id>\n<name>\n\n\nLate Show\n</name>\n",
       3, "Late Show", ""},
      {"an old item is a valid media name per line",
       "<id>\n3\n</id>\n<name>\nold\n</name>\n<media_playlist_item>\nfirst clip.mov\n"
       "</media_playlist_item>\n<media_playlist_item>\nsecond.png\n</media_playlist_item>\n",
       3, "old", "[first clip.mov][second.png]"},
      {"a playlist without an id takes the next one", "<name>\nno id\n</name>\n", 7, "no id", ""},
      {"a playlist without a name is called playlist", "<id>\n3\n</id>\n", 3, "playlist", ""},
      {"unknown tags are skipped",
       "<colour>\nred\n</colour>\n<id>\n3\n</id>\n<name>\nx\n</name>\n", 3, "x", ""},
      {"an item without its valid flag is valid",
       "<id>\n3\n</id>\n<media_playlist_item_param>\n<media_playlist_item_name>\nclip.mov\n"
       "</media_playlist_item_name>\n</media_playlist_item_param>\n",
       3, "playlist", "[clip.mov]"},
      {"an item without its name has an empty one",
       "<id>\n3\n</id>\n<media_playlist_item_param>\n<media_playlist_item_valid>\n0\n"
       "</media_playlist_item_valid>\n</media_playlist_item_param>\n",
       3, "playlist", "[ (invalid)]"},
      {"lines ended for another system read the same",
       "<id>\r\n3\r\n</id>\r\n<name>\r\nShow B\r\n</name>\r\n<media_playlist_item>\r\nclip.mov\r\n"
       "</media_playlist_item>\r\n",
       3, "Show B", "[clip.mov]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const read_result r = read_interface(section(entry(c.body)));
    EXPECT_TRUE(r.errors.empty()) << ::testing::PrintToString(r.errors);
    ASSERT_EQ(r.playlists.get_user_playlists().size(), 1u);
    // p refers into r, so r has to be a named object that lives to the end of the round.
    const media_playlist& p = r.playlists.get_user_playlists()[0];
    EXPECT_EQ(p.id, c.id);
    EXPECT_EQ(p.name, c.name);
    EXPECT_EQ(items_text(p), c.items);
    EXPECT_TRUE(p.user_playlist);
    EXPECT_EQ(r.playlists.get_current_playlist(), 0);
  }
}

TEST(media_playlist_xml, malformed_sections_are_reported_and_reading_goes_on) {
  struct malformed_case {
    const char* what;
    std::string text;
    std::string reported;  // a part of the one report: an ERROR message, a WARNING one when `closing`
    std::size_t playlists;
    // Only the case with text in place of a number sets this to false: it is logged as an ERROR,
    // whereas misplaced or absent closing tags are logged as a WARNING.
    bool closing = true;  // a closing tag out of place: the record's one warning
  };
  // A report names the playlist by what was known when the fault was met. With the name and id
  // already read it says "A" (id 3); where the item comes first it still shows the defaults,
  // "playlist" and -1. In the last case the 3 was read before the text ended, so the id is 3
  // there.
  const malformed_case cases[] = {
      {"wrong closing tag of the next id",
       "<media_playlist_interface>\n<next_playlist_id>\n7\n</current_playlist>\n" +
           entry("<id>\n3\n</id>\n") + "</media_playlist_interface>\n",
       "the playlists <media_playlist_interface>: the saved record has \"</current_playlist>\" where "
       "</next_playlist_id> belongs; reading goes on",
       1},
      {"name not closed",
       section(entry("<id>\n3\n</id>\n<name>\nA\n<media_playlist_item>\nx\n</media_playlist_item>\n")),
       "playlist \"A\" (id 3): the saved record has \"<media_playlist_item>\" where </name> belongs; reading goes on",
       1},
      {"item not closed",
       section(entry("<media_playlist_item_param>\n<media_playlist_item_name>\nx\n"
                     "</media_playlist_item_name>\n")),
       "playlist \"playlist\" (id -1): the saved record has \"</media_playlist>\" where </media_playlist_item_param> "
       "belongs; reading goes on",
       1},
      {"id that is no number", section(entry("<id>\nthree\n</id>\n")), "three", 1, false},
      {"section cut short",
       "<media_playlist_interface>\n" + entry("<id>\n3\n</id>\n"), "the playlists <media_playlist_interface>: the saved record ends before </media_playlist_interface>; reading goes on",
       1},
      {"playlist cut short",
       "<media_playlist_interface>\n<media_playlist_interface_item>\n<media_playlist>\n<id>\n3\n",
       "playlist \"playlist\" (id 3): the saved record ends before </id>; reading goes on", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const read_result r = read_interface(c.text);
    const std::vector<std::string>& reports = c.closing ? r.warnings : r.errors;
    bool found = false;
    for (const auto& e : reports) found = found || e.find(c.reported) != std::string::npos;
    EXPECT_TRUE(found) << ::testing::PrintToString(reports);
    // Both lists are added up, so a case also fails when one broken tag sets off follow-up
    // messages, or a message of the other kind.
    EXPECT_EQ(r.errors.size() + r.warnings.size(), 1u) << "one report for the record";
    EXPECT_EQ(r.playlists.get_user_playlists().size(), c.playlists);
  }
}

TEST(media_playlist_xml, ids_read_stay_unique_for_new_playlists) {
  // The next id is older than the ids of the playlists that follow it.
  read_result r = read_interface(section(entry("<id>\n9\n</id>\n") + entry("<id>\n4\n</id>\n"), 2));
  // The saved next id of 2 is raised to one above the highest id read: 9 gives 10, and the 4 that
  // follows does not lower it.
  EXPECT_EQ(r.playlists.get_next_playlist_id(), 10);
  EXPECT_EQ(r.playlists.add_playlist()->id, 10);
}

// 2147483647 is the largest 32-bit int. The playlist without an id takes it, and the next id then
// stays there instead of wrapping to a negative number, so the playlist added afterwards gets the
// same id.
TEST(media_playlist_xml, a_next_id_at_the_top_of_the_range_does_not_overflow) {
  read_result r = read_interface(section(entry("<name>\nlast\n</name>\n"), 2147483647));
  EXPECT_EQ(r.playlists.get_user_playlists()[0].id, 2147483647);
  EXPECT_EQ(r.playlists.get_next_playlist_id(), 2147483647);
  EXPECT_EQ(r.playlists.add_playlist()->id, 2147483647);
}

TEST(media_playlist_xml, playlists_past_the_limit_are_dropped_with_a_warning) {
  std::string entries;
  // No entry has an id, so they take 1 to 502 in order, starting from the next id of 1 passed
  // below. n0 to n499 are kept, and the last two use up 501 and 502.
  for (int i = 0; i < 502; ++i) entries += entry("<name>\nn" + std::to_string(i) + "\n</name>\n");
  test::log_capture log;
  const read_result r = read_interface(section(entries, 1));
  ASSERT_EQ(r.playlists.get_user_playlists().size(), 500u);
  // The playlist that read_interface adds beforehand does not count toward the limit; if it did,
  // the last one kept would be n498.
  EXPECT_EQ(r.playlists.get_user_playlists().back().name, "n499");
  EXPECT_EQ(r.playlists.get_next_playlist_id(), 503);  // the dropped ones used their ids
  // The dropped playlists share one warning that gives their number, instead of one warning each.
  EXPECT_EQ(log.count(WARNING, "2 playlists beyond 500"), 1);
}

}  // namespace
}  // namespace oxel
