/*
 * Checks the saved text of cues by writing cues, reading the text back and comparing fields, or by
 * writing once more and comparing texts. The first tests call the static write_cues and read_cues
 * on plain vectors, with older and damaged input among their texts. A log capture opened before a
 * read counts the warnings and errors it gives. The tests on the fixture then take the whole
 * cue_interface element, where playlists, view mode and the editor's size join the cues, and end
 * with an undo step that must bring the same text back.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/undo_action.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel {
namespace {

std::string cues_text(const std::vector<cue>& cues) {
  std::ostringstream out;
  cue_interface::write_cues(out, cues);
  return out.str();
}

// The cues passed in are what the reader finds already held, so a test can tell a list that
// replaces them from a text that leaves them alone. They are taken by value, and the caller's
// vector stays as it was.
std::vector<cue> read_back(const std::string& text, std::vector<cue> cues = {}) {
  std::istringstream in(text);
  cue_interface::read_cues(in, cues);
  return cues;
}

// A cue with two steps: a gliding slider with easing, and a label edit.
cue sample_cue(const std::string& name, int id) {
  cue c;
  c.name = name;
  c.id = id;
  c.random_mode = true;
  c.creation_time = 1700000000;
  cue_event_info glide;
  glide.name = "opacity glide";
  glide.event = oglui::event(oglui::type_slider, 20000123, 0.75);
  glide.event.event_type = oglui::event_type::value_changed;
  // The string id looks like a closing tag with a number after it and ends in a blank. A reader
  // that searched for the next tag, or skipped blanks, would cut it short or lose its place in the
  // record.
  glide.event.string_id = "</cid> 4 ";
  glide.execution_time.from_milliseconds(1500);
  glide.execution_delay.from_milliseconds(250);
  glide.start_time = 12;
  glide.current_time = 34;
  glide.ease_in = 0.25;
  glide.ease_out = 0.5;
  // This event keeps its default name and times, so the sample also covers an event with an empty
  // name.
  cue_event_info text;
  text.event = oglui::event(oglui::type_label, 20000124, 0);
  text.event.event_type = oglui::event_type::rename;
  text.event.s_value = "a new title";
  c.event_list = {glide, text};
  return c;
}

// An event in the older per-event form of a cue list, inside its iteration tags.
std::string older_event(const std::string& fields) {
  return "<cue_event_list_iter>\n" + fields + "\n</cue_event_list_iter>\n";
}

// The count is written as given and is not derived from the body, so a caller has to pass the
// number of cues the body holds.
std::string cue_list_of(const std::string& cue_body, int cue_count = 1) {
  return "<cue_container>\n<cue_list_size>\n" + std::to_string(cue_count) + "\n</cue_list_size>\n<cue_list>\n" +
         cue_body + "</cue_list>\n</cue_container>\n";
}

}  // namespace

TEST(cue_text, an_empty_cue_list_writes_its_size_and_an_empty_list_and_reads_back_empty) {
  const std::string text = cues_text({});
  EXPECT_EQ(text, "<cue_container>\n<cue_list_size>\n0\n</cue_list_size>\n<cue_list>\n</cue_list>\n</cue_container>\n");
  // A list of size 0 is still a list: it replaces the held cue. A text with no cue list at all
  // leaves held cues in place, as a later test shows.
  std::vector<cue> held{sample_cue("held", 1)};
  EXPECT_TRUE(read_back(text, held).empty());
}

TEST(cue_text, cues_and_their_events_survive_a_write_and_a_read) {
  cue unselected = sample_cue("", 4);
  // The value -1 has to come back as it is, next to an empty name. The other cue has blanks at
  // both ends and a double blank inside, which reading word by word would lose.
  unselected.selected_event = -1;
  cue blanks = sample_cue("  two  words ", 9);
  blanks.selected_event = 1;
  // These flags, the start value and cue_triggered below belong to a running cue. They are set to
  // values other than their defaults so that the checks after the read can tell that they were
  // left out of the text.
  blanks.event_list[0].selected = true;
  blanks.event_list[0].active = true;
  blanks.event_list[0].start_value_taken = true;
  blanks.event_list[0].start_value = oglui::event(oglui::type_slider, 5, 0.5);
  blanks.cue_triggered = true;
  const std::vector<cue> written{blanks, unselected};
  const std::string text = cues_text(written);
  test::log_capture log;
  const std::vector<cue> read = read_back(text);
  EXPECT_EQ(log.count(ERROR), 0) << text;
  EXPECT_EQ(log.count(WARNING), 0);
  // The size is asserted because the checks below index into the list.
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].name, "  two  words ");
  EXPECT_EQ(read[1].name, "");
  EXPECT_EQ(read[0].selected_event, 1);
  EXPECT_EQ(read[1].selected_event, -1);
  EXPECT_EQ(read[0].id, 9);
  EXPECT_TRUE(read[0].random_mode);
  EXPECT_EQ(read[0].creation_time, 1700000000);
  EXPECT_FALSE(read[0].cue_triggered) << "runtime only";
  ASSERT_EQ(read[0].event_list.size(), 2u);
  const cue_event_info& glide = read[0].event_list[0];
  EXPECT_EQ(glide.name, "opacity glide");
  EXPECT_EQ(glide.event.id, 20000123);
  EXPECT_EQ(glide.event.string_id, "</cid> 4 ");
  EXPECT_DOUBLE_EQ(glide.event.d_value, 0.75);
  EXPECT_EQ(glide.execution_time.get_milliseconds(), 1500);
  EXPECT_EQ(glide.execution_delay.get_milliseconds(), 250);
  EXPECT_EQ(glide.start_time, 12);
  EXPECT_EQ(glide.current_time, 34);
  EXPECT_DOUBLE_EQ(glide.ease_in, 0.25);
  EXPECT_DOUBLE_EQ(glide.ease_out, 0.5);
  EXPECT_FALSE(glide.selected);
  EXPECT_FALSE(glide.active);
  EXPECT_FALSE(glide.start_value_taken);
  EXPECT_EQ(glide.start_value.id, -1) << "runtime only";
  EXPECT_EQ(read[0].event_list[1].event.s_value, "a new title");
  EXPECT_EQ(read[0].event_list[1].name, "");
  // The cues read have lost their runtime state, yet they give the same text as the originals that
  // had it, so none of that state reaches the text.
  EXPECT_EQ(cues_text(read), text)      << "written again as before";
}

TEST(cue_text, events_of_the_older_per_event_form_read_with_two_seconds_no_delay_and_no_name) {
  std::ostringstream data;
  data << "<cue_event_list_data>\n";
  // The older form comes in two kinds, and the body holds one of each: separate tags for each
  // field, and a complete event element inside data tags. This event is the second kind, written
  // by the event's own writer.
  oglui::event whole(oglui::type_toggle, 321, true);
  whole.event_type = oglui::event_type::value_changed;
  oglui::event::write(data, whole);
  data << "\n</cue_event_list_data>";
  const std::string body =
      "<cue_list_iter>\n<cue_name>\nolder\n</cue_name>\n<cue_id> 2 </cue_id>\n"
      "<cue_event_list_size> 2 </cue_event_list_size>\n<cue_event_list>\n" +
      older_event("<cue_event_list_id> 55 </cue_event_list_id> <cue_event_list_type> 4 </cue_event_list_type> "
                  "<cue_event_list_value_type> 1 </cue_event_list_value_type> "
                  "<cue_event_list_b_value> 1 </cue_event_list_b_value> "
                  "<cue_event_list_d_value> 0.5 </cue_event_list_d_value>") +
      older_event(data.str()) + "</cue_event_list>\n</cue_list_iter>\n";
  test::log_capture log;
  const std::vector<cue> read = read_back(cue_list_of(body));
  EXPECT_EQ(log.count(ERROR), 0);
  ASSERT_EQ(read.size(), 1u);
  ASSERT_EQ(read[0].event_list.size(), 2u);
  // Neither kind carries a time, a delay or a name, so both events must end up with the same
  // defaults.
  for (const cue_event_info& e : read[0].event_list) {
    EXPECT_EQ(e.name, "");
    EXPECT_EQ(e.execution_time.get_milliseconds(), 2000);
    EXPECT_EQ(e.execution_delay.get_milliseconds(), 0);
  }
  const oglui::event& fields = read[0].event_list[0].event;
  EXPECT_EQ(fields.id, 55);
  // The type is stored as a number: the 4 in the text reads as type_slider.
  EXPECT_EQ(fields.type, oglui::type_slider);
  EXPECT_EQ(fields.value_type, 1);
  EXPECT_TRUE(fields.b_value);
  EXPECT_DOUBLE_EQ(fields.d_value, 0.5);
  const oglui::event& element = read[0].event_list[1].event;
  EXPECT_EQ(element.id, 321);
  EXPECT_EQ(element.type, oglui::type_toggle);
  EXPECT_TRUE(element.b_value);
}

// The counts before the lists are not trusted: a list ends at its closing
// tag, keeping what it holds, with one warning for each wrong count.
TEST(cue_text, a_list_ends_at_its_closing_tag_whatever_its_count_says) {
  // Both cues have two events, so the true counts are 2 cues and 2 events in each.
  const std::string two = cues_text({sample_cue("first", 0), sample_cue("second", 1)});
  struct count_case {
    const char* what;
    std::string from, to;
    std::vector<std::size_t> events_per_cue;
  };
  const count_case cases[] = {
      {"more cues announced", "<cue_list_size>\n2\n", "<cue_list_size>\n5\n", {2, 2}},
      {"fewer cues announced", "<cue_list_size>\n2\n", "<cue_list_size>\n1\n", {2, 2}},
      {"more events announced", "<cue_event_list_size> 2 ", "<cue_event_list_size> 9 ", {2, 2}},
      {"fewer events announced", "<cue_event_list_size> 2 ", "<cue_event_list_size> 1 ", {2, 2}},
  };
  for (const count_case& c : cases) {
    std::string text = two;
    // Only the first match is replaced, so an event count goes wrong in the first cue alone and
    // one warning is due. The searched text must occur: with no match, replace() would throw.
    text.replace(text.find(c.from), c.from.size(), c.to);
    test::log_capture log;
    // Text follows the list on purpose. With 5 cues announced and 2 held, a reader that went by
    // the count would run on into it.
    const std::vector<cue> read = read_back(text + "<after> 1 </after>");
    ASSERT_EQ(read.size(), c.events_per_cue.size()) << c.what;
    for (std::size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i].event_list.size(), c.events_per_cue[i]) << c.what;
    EXPECT_EQ(read[1].name, "second") << c.what;
    EXPECT_EQ(log.count(WARNING, "entries held are kept"), 1) << c.what;
    EXPECT_EQ(log.count(ERROR), 0) << c.what;
  }
}

// A closing tag out of place, or a text that ends inside a cue, is bad
// input: one warning names the record it was met in (a cue, with the event
// in it, or the list), and the cues after it are read.
TEST(cue_text, a_closing_tag_out_of_place_is_one_warning_naming_the_record) {
  const std::string text = cues_text({sample_cue("first", 0), sample_cue("second", 1)});
  // Works on a copy and changes the first match only, so each row damages the same intact text at
  // one place. An event field is therefore damaged in the first cue, and the second cue shows
  // whether reading goes on.
  const auto replaced = [&text](const std::string& what, const std::string& with) {
    std::string damaged = text;
    return damaged.replace(damaged.find(what), what.size(), with);
  };
  // The warning is a part of the message that must occur once, and names lists the cues expected
  // in order after the read.
  struct row {
    const char* what;
    std::string text;
    std::string warning;
    std::vector<std::string> names;
  };
  const row rows[] = {
      {"a cue's own field",
       replaced("0 </cue_id>", "0 </cue_i>"),
       "cue <cue_list_iter> \"first\": the saved record has \"</cue_i>\" where </cue_id> belongs",
       {"first", "second"}},
      {"an event of a cue",
       replaced("0.25\n</ease_in>", "0.25\n</ease>"),
       "cue <cue_list_iter> \"first\", cue event <cue_event_info> \"opacity glide\": the saved record has "
       "\"</ease>\" where </ease_in> belongs",
       {"first", "second"}},
      {"the list's own field",
       replaced("2\n</cue_list_size>", "2\n</cue_list_sz>"),
       "cue list <cue_container>: the saved record has \"</cue_list_sz>\" where </cue_list_size> belongs",
       {"first", "second"}},
      {"a text that ends inside a cue",
       text.substr(0, text.find("<cue_name>\nsecond") + 40),
       "cue <cue_list_iter> \"second\": the saved record ends before ",
       {"first"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // A new capture for each row keeps the warnings of one damaged text out of the counts of the
    // next.
    const test::log_capture log;
    const std::vector<cue> read = read_back(r.text);
    std::vector<std::string> names;
    for (const cue& c : read) names.push_back(c.name);
    EXPECT_EQ(names, r.names);
    // Stops before read[0] is used on an empty list.
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read[0].event_list.size(), 2u) << "the events of the cue are kept";
    EXPECT_EQ(log.count(WARNING, r.warning), 1) << ::testing::PrintToString(log.texts(WARNING));
    // The line above finds the expected warning once; this total of one shows that no other
    // warning came with it.
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
  }
}

TEST(cue_text, a_text_cut_inside_a_cue_keeps_the_cues_before_it) {
  const std::string text = cues_text({sample_cue("first", 0), sample_cue("second", 1)});
  // The searched text is 17 characters long, so the cut falls 23 characters after the name
  // "second", with that cue still open. The unfinished cue is dropped and the one before it stays.
  const std::size_t cut = text.find("<cue_name>\nsecond") + 40;
  const std::vector<cue> read = read_back(text.substr(0, cut));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].name, "first");
  const std::vector<cue> held{sample_cue("held", 3)};
  EXPECT_EQ(read_back("<something_else> 1", held).size(), 1u) << "no cue list: the cues stay";
}

namespace {

class cue_interface_text : public oglui::test::oglui_fixture {};

std::string element_of(const cue_interface& cues) {
  std::ostringstream out;
  cues.write(out);
  return out.str();
}

}  // namespace

TEST_F(cue_interface_text, the_element_holds_cues_user_playlists_and_view_and_reads_back) {
  cue_interface written;
  written.cues = {sample_cue("one", 0), sample_cue("two", 1)};
  media_playlist* list = written.playlists.add_playlist();
  list->name = "Act one";
  // A playlist item refers to its cue by name, not by id or position.
  list->items = {{"two", true}};
  written.playlists.set_current_playlist(0);
  written.view_mode = 0;
  written.last_full_widget_width = 1111;
  const std::string text = element_of(written);
  EXPECT_EQ(text.find("<cue_interface_size>"), std::string::npos) << "no editor, no size";
  // The closing tag is 16 characters long, so this also shows that the element ends without a line
  // break.
  EXPECT_EQ(text.substr(text.size() - 16), "</cue_interface>");
  EXPECT_NE(text.find("<widget_view_mode>\n0\n</widget_view_mode>\n"), std::string::npos);

  cue_interface read;
  // A further section follows the element, so the token read at the end shows where the reader
  // stopped in the stream.
  std::istringstream in(text + "\n<next_section>");
  read.read(in);
  // Comparing the texts covers everything that is written, also what has no check of its own here.
  EXPECT_EQ(element_of(read), text);
  EXPECT_EQ(read.view_mode, 0);
  EXPECT_EQ(read.last_full_widget_width, 1111);
  ASSERT_EQ(read.playlists.get_user_playlists().size(), 1u);
  EXPECT_EQ(read.playlists.get_user_playlists()[0].name, "Act one");
  // List 500 is not among the user playlists, of which one was saved. It must hold both cues all
  // the same, though the saved playlist names just one.
  ASSERT_EQ(read.playlists.get_playlist(500)->items.size(), 2u) << "All lists the cues read";
  std::string next;
  in >> next;
  EXPECT_EQ(next, "<next_section>") << "the reader stops at its closing tag";
}

TEST_F(cue_interface_text, the_editors_size_is_written_while_it_exists_and_read_only_into_one) {
  oglui::test::ui().set_surface_size(1920, 1080);
  cue_interface open;
  open.build_ui(70000);
  open.get_editor_widget()->set_size(700, 450);
  const std::string with_size = element_of(open);
  EXPECT_NE(with_size.find("<cue_interface_size>\n700 450\n</cue_interface_size>\n"), std::string::npos);

  // Written while the editor was closed: an open editor keeps its size.
  cue_interface closed;
  const std::string without_size = element_of(closed);
  // The size differs from the 700 by 450 set before, so a fall back to the earlier size would show
  // in the height.
  open.get_editor_widget()->set_size(640, 420);
  std::istringstream in(without_size);
  open.read(in);
  EXPECT_EQ(open.get_editor_widget()->get_height(), 420);

  // A size read without an editor is dropped without an error.
  test::log_capture log;
  std::istringstream sized(with_size);
  closed.read(sized);
  EXPECT_EQ(log.count(ERROR), 0);
  // Reading a size does not create an editor to put it in.
  EXPECT_FALSE(closed.has_editor());
}

TEST_F(cue_interface_text, an_undo_step_keeps_names_and_events_through_its_element_tree) {
  cue_interface cues;
  cues.cues = {sample_cue("  spaced  name ", 0), sample_cue("", 1)};
  const std::string before = element_of(cues);
  // The step is made while the cues are still there. Clearing the list before applying it means
  // that everything in the final text has to come from the step itself.
  const std::unique_ptr<undo_action> step = cues.make_undo_action();
  ASSERT_NE(step, nullptr);
  cues.cues.clear();
  cues.apply_action(*step);
  EXPECT_EQ(element_of(cues), before);
}

}  // namespace oxel
