/*
 * Checks the section that undo_manager writes to and reads from a project stream. It holds one
 * entry per registered object, with its name and whether its undo is on, and no recorded actions.
 * Reading finds objects by name, so entries may come in another order or belong to objects that no
 * longer exist. The tests also look at the next token of the stream, because other readers
 * continue there, and the parameterised part feeds damaged sections that must cost one report and
 * no more.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "oxel/undo_manager.h"
#include "tests/oxel/root/undo_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel {
namespace {

using test::text_document;
using test::undo;

class undo_manager_xml_test : public ::testing::Test {
 protected:
  void SetUp() override { singleton<undo_manager>::destroy_instance(); }
  void TearDown() override { singleton<undo_manager>::destroy_instance(); }

  // Returns the section as text for the objects registered at that moment, in the order of the
  // manager's list.
  static std::string written() {
    std::ostringstream out;
    undo()->write_xml(out);
    return out.str();
  }
};

// The edit puts an action on the undo stack, and nothing of it appears in the text. Names stand on
// a line of their own, which lets "Color Correction" keep its space.
TEST_F(undo_manager_xml_test, section_lists_each_object_and_whether_its_undo_is_on) {
  text_document timeline("Timeline");
  text_document color("Color Correction");
  color.set_undo_enabled(false);
  timeline.edit("not saved");
  EXPECT_EQ(written(),
            "<undo_manager>\n"
            "<undoable_obj_iter>\n<type_id>\nTimeline\n</type_id>\n<is_enabled>\n1\n</is_enabled>\n\n"
            "</undoable_obj_iter>\n"
            "<undoable_obj_iter>\n<type_id>\nColor Correction\n</type_id>\n<is_enabled>\n0\n</is_enabled>\n\n"
            "</undoable_obj_iter>\n"
            "</undo_manager>\n");
}

// The flags are saved from one set of objects and read into another. The saved text holds Timeline
// on, Color Correction off and Old_Editor on, and the last has no object to go to, which is no
// error.
TEST_F(undo_manager_xml_test, flags_read_back_by_name_and_unknown_names_are_ignored) {
  std::string saved;
  {
    text_document timeline("Timeline");
    text_document color("Color Correction");
    text_document removed("Old_Editor");
    color.set_undo_enabled(false);
    saved = written();
  }
  // Registered in the opposite order from the saved one, so matching by position would give each
  // object the other's flag. Timeline is switched off first to show that reading also switches an
  // object on.
  text_document color("Color Correction");
  text_document timeline("Timeline");
  timeline.set_undo_enabled(false);
  // The extra token shows that reading stops right after the closing tag of the section.
  std::istringstream in(saved + "<next_section>");
  test::log_capture log;
  undo()->read_xml(in);
  EXPECT_FALSE(color.is_undo_enabled());
  EXPECT_TRUE(timeline.is_undo_enabled());
  EXPECT_EQ(undo()->get_undo_count(), 0u);
  EXPECT_EQ(log.count(ERROR), 0);
  std::string next;
  in >> next;
  EXPECT_EQ(next, "<next_section>");
}

// One entry of the section as it is written.
std::string entry(const std::string& name, bool enabled) {
  return "<undoable_obj_iter>\n<type_id>\n" + name + "\n</type_id>\n<is_enabled>\n" + (enabled ? "1" : "0") +
         "\n</is_enabled>\n\n</undoable_obj_iter>\n";
}

// Two objects share the name "3D_Scene" while the old text is read. The flag goes to the successor
// because it was moved before the old editor and the first match wins. The old text lists the
// scene last, but writing follows the registered order, so the scene comes out between Global and
// Timeline.
TEST_F(undo_manager_xml_test, a_successor_reads_the_flag_and_is_written_where_the_replaced_object_was) {
  test::replaced_scene_editor objects;
  undo()->take_place_of(&objects.next_scene, objects.scene.get());
  // Written by a load that left the editor last, its undo switched off.
  std::istringstream older("<undo_manager>\n" + entry("Global", true) + entry("Timeline", true) +
                           entry("3D_Scene", false) + "</undo_manager>\n");
  undo()->read_xml(older);
  EXPECT_FALSE(objects.next_scene.is_undo_enabled());
  EXPECT_TRUE(objects.scene->is_undo_enabled()) << "the editor that goes keeps its own flag";
  objects.scene.reset();
  const std::string expected =
      "<undo_manager>\n" + entry("Global", true) + entry("3D_Scene", false) + entry("Timeline", true) + "</undo_manager>\n";
  ASSERT_EQ(written(), expected);
  // Read back, the text is written the same.
  std::istringstream again(expected);
  undo()->read_xml(again);
  EXPECT_EQ(written(), expected);
}

// The carriage return has to be taken off each line, and the empty line before the name skipped.
// Otherwise the lookup would use an empty name or one ending in a carriage return, find no object,
// and leave the flag on.
TEST_F(undo_manager_xml_test, names_read_as_whole_lines_also_with_crlf_line_ends) {
  text_document color("Color Correction");
  std::istringstream in(
      "<undo_manager>\r\n<undoable_obj_iter>\r\n<type_id>\r\n\r\nColor Correction\r\n</type_id>\r\n"
      "<is_enabled>\r\n0\r\n</is_enabled>\r\n</undoable_obj_iter>\r\n</undo_manager>\r\n");
  test::log_capture log;
  undo()->read_xml(in);
  EXPECT_FALSE(color.is_undo_enabled());
  EXPECT_EQ(log.count(ERROR), 0);
}

// The first token has to be read to see that the section is absent, so the stream position must be
// put back for the next reader. Flags keep their values.
TEST_F(undo_manager_xml_test, a_stream_without_the_section_is_left_where_it_was) {
  text_document timeline("Timeline");
  timeline.set_undo_enabled(false);
  std::istringstream in("<config_singleton> </config_singleton>");
  undo()->read_xml(in);
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<config_singleton>");
  EXPECT_FALSE(timeline.is_undo_enabled());
}

// One damaged section and what reading it must leave behind. In each row the flag ends switched
// off, so a reader that gave up without touching the object would fail.
struct broken_section {
  const char* name;
  const char* text;
  bool enabled_after;  // the flag of "Global", which starts switched on
  const char* next;    // the token the following reader sees ("" at the end)
  const char* reported;  // the one report
  int level = WARNING;
};

// Google Test finds this through the parameter's namespace and prints the row's name in place of
// its raw bytes.
void PrintTo(const broken_section& c, std::ostream* out) { *out << c.name; }

class undo_manager_broken_section : public ::testing::TestWithParam<broken_section> {
 protected:
  void SetUp() override { singleton<undo_manager>::destroy_instance(); }
  void TearDown() override { singleton<undo_manager>::destroy_instance(); }
};

// Reading goes on after the damage, and the stream must end up after the section, or at its end
// when the text is cut short.
TEST_P(undo_manager_broken_section, is_reported_and_spares_what_follows) {
  const broken_section& c = GetParam();
  text_document global("Global");
  std::istringstream in(c.text);
  test::log_capture log;
  undo()->read_xml(in);
  EXPECT_EQ(global.is_undo_enabled(), c.enabled_after);
  EXPECT_EQ(log.count(c.level, c.reported), 1) << ::testing::PrintToString(log.texts(WARNING));
  // Counts reports of any wording, so one damaged tag cannot set off a chain of further messages.
  EXPECT_EQ(log.count(WARNING) + log.count(ERROR), 1) << "one report for the record";
  std::string next;
  in >> next;
  EXPECT_EQ(next, c.next);
}

// A tag found in the wrong place is reported and then used for what it is. In the first row
// <is_enabled> stands where </type_id> belongs and its 0 is still read; in the second
// </undo_manager> closes the entry and the section. A flag that is not a number counts as off and
// is the one ERROR. A record cut after the name also switches the object off, while one cut after
// a complete entry keeps the 0 it read.
INSTANTIATE_TEST_SUITE_P(
    table, undo_manager_broken_section,
    ::testing::Values(
        broken_section{"name_not_closed",
                       "<undo_manager> <undoable_obj_iter> <type_id>\nGlobal\n<is_enabled> 0 </is_enabled>"
                       " </undoable_obj_iter> </undo_manager> <next>",
                       false, "<next>",
                       "the undo history <undo_manager>, the entry of \"Global\": the saved record has \"<is_enabled>\" "
                       "where </type_id> belongs; reading goes on"},
        broken_section{"entry_not_closed",
                       "<undo_manager> <undoable_obj_iter> <type_id>\nGlobal\n</type_id> <is_enabled> 0 "
                       "</is_enabled> </undo_manager> <next>",
                       false, "<next>",
                       "the undo history <undo_manager>, the entry of \"Global\": the saved record has \"</undo_manager>\" "
                       "where </undoable_obj_iter> belongs; reading goes on"},
        broken_section{"flag_not_a_number",
                       "<undo_manager> <undoable_obj_iter> <type_id>\nGlobal\n</type_id> <is_enabled> yes "
                       "</is_enabled> </undoable_obj_iter> </undo_manager> <next>",
                       false, "<next>", "cannot be read", ERROR},
        broken_section{"cut_short", "<undo_manager> <undoable_obj_iter> <type_id>\nGlobal\n", false, "",
                       "the undo history <undo_manager>, the entry of \"Global\": the saved record ends before </type_id>; "
                       "reading goes on"},
        broken_section{"cut_short_after_an_entry",
                       "<undo_manager> <undoable_obj_iter> <type_id>\nGlobal\n</type_id> <is_enabled> 0 </is_enabled> "
                       "</undoable_obj_iter>",
                       false, "", "the undo history <undo_manager>: the saved record ends before </undo_manager>; reading goes on"}),
    [](const ::testing::TestParamInfo<broken_section>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace oxel
