#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/oxel/shadow/shadow_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using namespace oxel::shadow;

template <typename T>
std::string write(const T& record) {
  std::ostringstream out;
  T::write(out, record);
  return out.str();
}

class shadow_text : public test::shadow_fixture {};

shadow make_shadow(const std::string& label, int id, const std::string& cn, const std::string& dn) {
  shadow s(label, id);
  s.cn = cn;
  s.dn = dn;
  return s;
}

}  // namespace

TEST_F(shadow_text, session_reads_back_texts_with_blanks_empty_texts_and_a_two_line_description) {
  const struct {
    const char* what;
    std::string fn, lbl, tl, desc;
  } cases[] = {
      {"two-line description", "a b/a b.sdw", "Take one", "Title with spaces", "first line\nsecond line"},
      {"empty texts", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    shadow_session s = test::make_session(c.fn, c.lbl, 1, 12);
    s.tl = c.tl;
    s.desc = c.desc;
    std::istringstream in(write(s) + "<after>");
    shadow_session read = test::make_session("x", "x", 0, -1);
    read.tl = "x";
    shadow_session::read(in, read);
    EXPECT_EQ(read.fn, c.fn);
    EXPECT_EQ(read.lbl, c.lbl);
    EXPECT_EQ(read.type, 1);
    EXPECT_EQ(read.id, 12);
    EXPECT_EQ(read.tl, c.tl);
    EXPECT_EQ(read.desc, c.desc);
    std::string next;
    in >> next;
    EXPECT_EQ(next, "<after>");
  }
}

TEST_F(shadow_text, session_is_written_one_tag_per_line) {
  shadow_session s = test::make_session("f/f.sdw", "f", 0, 3);
  s.desc = "one\ntwo";
  EXPECT_EQ(write(s),
            "<shadow_session>\n<fn>\nf/f.sdw\n</fn>\n<lbl>\nf\n</lbl>\n<type>\n0\n</type>\n<id>\n3\n</id>\n"
            "<tl>\n\n</tl>\n<desc>\none&#10;two\n</desc>\n\n</shadow_session>\n");
}

TEST_F(shadow_text, session_fields_that_are_absent_or_broken_keep_their_values) {
  oxel::test::log_capture log;
  std::istringstream in(
      "<shadow_session>\n<id>\nseven\n</id>\n<unknown>\n1\n</unknown>\n<tl>\nTitle\n</lbl>\n"
      "</shadow_session>\n");
  shadow_session read = test::make_session("keep/keep.sdw", "keep", 1, 9);
  shadow_session::read(in, read);
  EXPECT_EQ(read.fn, "keep/keep.sdw");
  EXPECT_EQ(read.lbl, "keep");
  EXPECT_EQ(read.id, 9);
  EXPECT_EQ(read.tl, "Title");
  EXPECT_EQ(log.count(oxel::ERROR, "<id>"), 1);
  EXPECT_EQ(log.count(oxel::WARNING,
                      "recorded session \"keep\" (id 9): the saved record has \"</lbl>\" where </tl> belongs"),
            1)
      << ::testing::PrintToString(log.texts(oxel::WARNING));
}

TEST_F(shadow_text, a_text_that_is_not_the_record_is_left_for_the_next_reader) {
  std::istringstream in("<shadow>\n<lbl>\nx\n</lbl>\n</shadow>\n");
  shadow_session read = test::make_session("keep", "keep", 0, 1);
  shadow_session::read(in, read);
  EXPECT_EQ(read.lbl, "keep");
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<shadow>");
}

TEST_F(shadow_text, shadow_writes_its_folder_with_the_parent_and_reads_it_back_without_doubling) {
  shadow s = make_shadow("A", 4, "lib", "A_20240131_154502/");
  const std::string text = write(s);
  EXPECT_NE(text.find("<dn>\nlib/A_20240131_154502/\n</dn>\n<cn>\nlib\n</cn>\n"), std::string::npos) << text;

  shadow read("other", -1);
  std::istringstream in(text);
  shadow::read(in, read);
  EXPECT_EQ(read.cn, "lib");
  EXPECT_EQ(read.get_folder(), "lib/A_20240131_154502/");
  // A second save and load keeps the same folder.
  std::istringstream again(write(read));
  shadow reread("other", -1);
  shadow::read(again, reread);
  EXPECT_EQ(reread.get_folder(), "lib/A_20240131_154502/");
}

TEST_F(shadow_text, shadow_reads_its_sessions_and_lowers_a_selection_past_the_end) {
  shadow s = make_shadow("B", 2, "", "B_20240131_154502/");
  for (int i = 0; i < 3; ++i) s.sessions.push_back(test::make_session("s" + std::to_string(i), "s", 0, 10 + i));
  s.sssi = 5;
  shadow read("x", -1);
  std::istringstream in(write(s));
  shadow::read(in, read);
  ASSERT_EQ(read.sessions.size(), 3u);
  EXPECT_EQ(read.sessions[2].id, 12);
  EXPECT_EQ(read.sssi, 2);
  EXPECT_EQ(read.s_id, 2);
  EXPECT_EQ(read.lbl, "B");

  shadow empty = make_shadow("C", 3, "", "C/");
  empty.sssi = 0;
  std::istringstream in_empty(write(empty));
  shadow::read(in_empty, read);
  EXPECT_TRUE(read.sessions.empty());
  EXPECT_EQ(read.sssi, -1);
}

// A damaged record is one warning naming it, whichever level the fault is
// in and however many levels a cut text ends; the rest is read.
TEST_F(shadow_text, a_damaged_recording_gives_one_warning_naming_the_record) {
  shadow s = make_shadow("B", 2, "", "B_20240131_154502/");
  for (int i = 0; i < 3; ++i) s.sessions.push_back(test::make_session("s" + std::to_string(i), "s" + std::to_string(i), 0, 10 + i));
  const std::string text = write(s);
  struct row {
    const char* what;
    std::string damaged, warning;
    std::size_t sessions;
  };
  const auto replaced = [&text](const std::string& from, const std::string& to, std::size_t after = 0) {
    std::string changed = text;
    const std::size_t at = changed.find(from, after);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) changed.replace(at, from.size(), to);
    return changed;
  };
  const std::size_t second = text.find("<shadow_session>", text.find("<shadow_session>") + 1);
  for (const row& r : std::vector<row>{
           {"a session's id", replaced("\n</id>", "\n</ib>", second),
            "recorded session \"s1\" (id 11): the saved record has \"</ib>\" where </id> belongs; reading goes on", 3},
           {"a session item", replaced("</ss_item>", "</ss_itme>"),
            "recording \"B\": the saved record has \"</ss_itme>\" where </ss_item> belongs; reading goes on", 3},
           {"the label", replaced("\n</lbl>", "\n</lb>"),
            "recording \"B\": the saved record has \"</lb>\" where </lbl> belongs; reading goes on", 3},
           {"a cut in the last session", text.substr(0, text.find("<tl>", text.rfind("<shadow_session>"))),
            "recorded session \"s2\" (id 12): the saved record ends before </shadow_session>; reading goes on", 3}}) {
    SCOPED_TRACE(r.what);
    oxel::test::log_capture log;
    shadow read("x", -1);
    std::istringstream in(r.damaged);
    shadow::read(in, read);
    EXPECT_EQ(log.count(oxel::WARNING, r.warning), 1) << ::testing::PrintToString(log.texts(oxel::WARNING));
    EXPECT_EQ(log.count(oxel::WARNING), 1) << ::testing::PrintToString(log.texts(oxel::WARNING));
    EXPECT_EQ(log.count(oxel::ERROR), 0) << ::testing::PrintToString(log.texts(oxel::ERROR));
    ASSERT_EQ(read.sessions.size(), r.sessions);
    EXPECT_EQ(read.sessions[1].id, 11);
    EXPECT_EQ(read.s_id, 2);
  }
}

TEST_F(shadow_text, manager_replaces_the_custom_list_and_leaves_the_default_list) {
  shadow_manager& m = manager();
  m.add_shadow(shadow_manager::recordings_key, make_shadow("default", 50, "", "default/"), false, false);

  shadow saved = make_shadow("saved", -1, "", "saved/");
  saved.sessions.push_back(test::make_session("a", "a", 1, 3));
  std::ostringstream text;
  text << "<shadow_manager>\n<s_item>\n";
  shadow::write(text, saved);
  text << "</s_item>\n<ssi>\n0</ssi>\n<sst>\n0</sst>\n</shadow_manager>\n";

  std::istringstream in(text.str());
  shadow_manager::read(in, m);
  const auto& custom = m.get_sessions(shadow_manager::custom_key);
  ASSERT_EQ(custom.size(), 1u);
  EXPECT_EQ(custom[0].lbl, "saved");
  EXPECT_EQ(custom[0].s_id, 51);  // one above the highest id in use
  EXPECT_EQ(custom[0].sessions[0].type, 0);
  ASSERT_EQ(m.get_session_count(shadow_manager::recordings_key), 1);
  EXPECT_EQ(m.get_current_shadow(), &custom[0]);
}

TEST_F(shadow_text, manager_without_selection_tags_selects_nothing) {
  shadow_manager& m = manager();
  std::istringstream in("<shadow_manager>\n</shadow_manager>\n");
  shadow_manager::read(in, m);
  EXPECT_EQ(m.get_current_shadow_index(), -1);
  EXPECT_EQ(m.get_current_key(), -1);
  EXPECT_EQ(m.get_current_shadow(), nullptr);
  EXPECT_EQ(m.get_session_count(shadow_manager::custom_key), 0);
}

TEST_F(shadow_text, manager_round_trip_keeps_custom_shadows_and_selection) {
  shadow_manager& m = manager();  // starts with "Shadow 1", selected
  shadow& second = m.add_new_shadow();
  second.sessions.push_back(test::make_session("x/x.sdw", "x", 0, 7));
  second.sssi = 0;
  m.add_shadow(shadow_manager::recordings_key, make_shadow("never saved", -1, "", "n/"), false, false);
  m.set_current_shadow(1, shadow_manager::custom_key);  // adding made list 1 current
  std::ostringstream out;
  shadow_manager::write(out, m);

  oxel::singleton<shadow_manager>::destroy_instance();
  shadow_manager& fresh = manager();
  std::istringstream in(out.str());
  shadow_manager::read(in, fresh);
  const auto& custom = fresh.get_sessions(shadow_manager::custom_key);
  ASSERT_EQ(custom.size(), 2u);
  EXPECT_EQ(custom[0].lbl, "Shadow 1");
  EXPECT_EQ(custom[1].lbl, "Shadow 2");
  EXPECT_EQ(fresh.get_current_shadow_index(), 1);
  EXPECT_EQ(fresh.get_current_key(), shadow_manager::custom_key);
  ASSERT_NE(fresh.get_current_session(), nullptr);
  EXPECT_EQ(fresh.get_current_session()->id, 7);
  EXPECT_EQ(fresh.get_session_count(shadow_manager::recordings_key), 0);
}

TEST_F(shadow_text, selection_by_shadow_id_and_by_item_index) {
  shadow_manager& m = manager();  // "Shadow 1", id 0, selected
  shadow& second = m.add_new_shadow();
  for (int i = 0; i < 3; ++i) second.sessions.push_back(test::make_session("s", "s", 0, 20 + i));
  const int second_id = second.s_id;

  m.select_session(0, shadow_manager::custom_key);
  EXPECT_EQ(m.get_current_shadow_index(), 0);
  m.select_session(second_id, shadow_manager::custom_key);
  EXPECT_EQ(m.get_current_shadow_index(), 1);
  m.select_session(99, shadow_manager::custom_key);  // no such shadow: nothing changes
  EXPECT_EQ(m.get_current_shadow_index(), 1);

  m.select_item(1, shadow_manager::custom_key);
  EXPECT_EQ(m.get_current_session()->id, 21);
  m.select_item(40, shadow_manager::custom_key);  // past the end: the last item
  EXPECT_EQ(m.get_current_session()->id, 22);
  EXPECT_EQ(m.get_session_count(77), 0);
}
