/*
 * Checks how outputs, interface options and whole stations are written as tagged text and read
 * back, and how a station names and numbers its outputs. Most tests write a record to a string,
 * read that into a fresh record and compare, or read hand-made text and look at each field. A
 * station's text holds the text of its outputs and options, so a change to either of those forms
 * changes the station's too. The reader cases fix what happens with older tags, absent fields,
 * repeated ids and damaged text.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "header/ui_options.h"
#include "header/varelo_data.h"
#include "header/varelo_output.h"
#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace {

// Keeps the station's order, so a comparison with the result checks the order of the outputs as
// well as their ids.
std::vector<int> output_ids(const varelo_data& station) {
  std::vector<int> ids;
  for (const varelo_output& o : station.outputs) ids.push_back(o.id);
  return ids;
}

// Works for any record with a write() that takes an output stream.
template <typename Record>
std::string text_of(const Record& record) {
  std::ostringstream out;
  record.write(out);
  return out.str();
}

// A station's text around the given outputs and counter, as older or hand-made files hold it.
std::string station_text(const std::string& outputs, const std::string& more = "") {
  return "<varelo_data>\n" + outputs + "\n<ip_id>\nSRV\n</ip_id>\n" + more + "</varelo_data>\n";
}

// One entry of a station's output list with only a name and an id. The id goes in unchecked, so
// repeated and negative ones can be made for the repair case.
std::string output_iter(int id) {
  return "<output_iter>\n<varelo_output>\n<name>\nout\n</name>\n<id>\n" + std::to_string(id) +
         "\n</id>\n</varelo_output>\n</output_iter>\n";
}

// The number in a name is the id plus one, padded to two digits: id 0 gives "SRV 01" and id 9
// gives "SRV 10".
TEST(varelo_output_record, new_outputs_are_named_and_numbered_from_the_station_counter) {
  varelo_data station("SRV");
  const varelo_output& first = station.add_output();
  EXPECT_EQ(first.name, "SRV 01");
  EXPECT_EQ(first.label, "SRV 01");
  EXPECT_EQ(first.id, 0);
  EXPECT_EQ(first.c_width, -1);
  EXPECT_EQ(first.linked_output, -1);
  for (int i = 1; i < 10; ++i) station.add_output();
  EXPECT_EQ(station.get_output(9)->name, "SRV 10");
  EXPECT_EQ(station.get_output(9)->id, 9);
  // One past the last index and a negative index both give null, not a failure.
  EXPECT_EQ(station.get_output(10), nullptr);
  EXPECT_EQ(station.get_output(-1), nullptr);

  varelo_data single("SRV");
  single.add_output();
  single.remove_output(0);
  EXPECT_EQ(single.next_generate_projector_id, 0) << "removing the only output resets the counter";
  EXPECT_EQ(single.add_output().name, "SRV 01");

  // Removal goes by position, not by id. With ids 0 and 1 and the counter at 2, removing position
  // 0 leaves id 1 at position 0. The counter stays at 2 while an output remains, so the next one
  // is "A 03" with id 2, and neither the freed number nor the one in use is given out again.
  varelo_data two("A");
  two.add_output();
  two.add_output();
  two.remove_output(5);  // out of range: nothing
  ASSERT_EQ(two.get_output_count(), 2);
  two.remove_output(0);
  ASSERT_EQ(two.get_output_count(), 1);
  EXPECT_EQ(two.get_output(0)->name, "A 02");
  EXPECT_EQ(two.get_output(0)->id, 1);
  const varelo_output& third = two.add_output();
  EXPECT_EQ(third.name, "A 03");
  EXPECT_EQ(third.id, 2);
}

// Each tag and each value stands on a line of its own. The label is not part of the text, which is
// why "label" is missing from the expected string.
TEST(varelo_output_record, writes_its_text_and_reads_it_back) {
  varelo_output output("  left wall", "label", 12);
  output.c_width = 1920;
  output.c_height = 1200;
  output.o_x = 0;
  output.o_y = -7;
  output.linked_output = 44;
  const std::string expected =
      "<varelo_output>\n<name>\n  left wall\n</name>\n<id>\n12\n</id>\n<c_width>\n1920\n</c_width>\n"
      "<c_height>\n1200\n</c_height>\n<o_x>\n0\n</o_x>\n<o_y>\n-7\n</o_y>\n"
      "<linked_output>\n44\n</linked_output>\n</varelo_output>\n";
  EXPECT_EQ(text_of(output), expected);

  // Starts from empty names and -1, values that differ from those in the text, so a field the
  // reader missed would show.
  varelo_output back("", "", -1);
  std::istringstream in(expected);
  back.read(in);
  EXPECT_EQ(back.name, "  left wall") << "leading blanks of the name line are kept";
  EXPECT_EQ(back.id, 12);
  EXPECT_EQ(back.c_height, 1200);
  EXPECT_EQ(back.o_y, -7);
  EXPECT_EQ(back.linked_output, 44);
}

TEST(varelo_output_record, reader_cases) {
  // The record starts with an empty name and -1 in its numbers, so an expected -1 means that the
  // text did not give that field.
  struct read_case {
    const char* name;
    std::string text;
    std::string expected_name;
    int id, c_width, linked_output;
  };
  // The name "no_name" stands for an empty one. The older form differs in its outer tag, and its
  // closing tag must match. With CRLF line ends the carriage return must not stay in the name. In
  // the unknown-token case the reader passes over the tag together with its values 1 and 2 and
  // still finds the id.
  const read_case cases[] = {
      {"empty name", "<varelo_output>\n<name>\n\n</name>\n<id>\n2\n</id>\n</varelo_output>\n", "", 2, -1, -1},
      {"no_name", "<varelo_output>\n<name>\nno_name\n</name>\n</varelo_output>\n", "", -1, -1, -1},
      {"older form", "<projector_data>\n<name>\nP1\n</name>\n<id>\n5\n</id>\n<linked_output>\n9\n</linked_output>\n"
                     "</projector_data>\n", "P1", 5, -1, 9},
      {"crlf", "<varelo_output>\r\n<name>\r\nA 01\r\n</name>\r\n<c_width>\r\n800\r\n</c_width>\r\n</varelo_output>\r\n",
       "A 01", -1, 800, -1},
      {"unknown tokens skipped", "<varelo_output>\n<future> 1 2 </future>\n<id>\n3\n</id>\n</varelo_output>\n", "", 3,
       -1, -1},
  };
  for (const read_case& c : cases) {
    SCOPED_TRACE(c.name);
    varelo_output output("", "", -1);
    std::istringstream in(c.text);
    output.read(in);
    EXPECT_EQ(output.name, c.expected_name);
    EXPECT_EQ(output.id, c.id);
    EXPECT_EQ(output.c_width, c.c_width);
    EXPECT_EQ(output.linked_output, c.linked_output);
    EXPECT_EQ(output.c_height, -1);
  }

  // Neither opening tag: the stream stays and the record is unchanged.
  varelo_output untouched("keep", "keep", 4);
  std::istringstream other("<something_else> 1\n");
  untouched.read(other);
  EXPECT_EQ(untouched.name, "keep");
  std::string token;
  other >> token;
  EXPECT_EQ(token, "<something_else>");
}

TEST(varelo_output_record, line_breaks_typed_become_blanks_and_any_name_reads_back) {
  // Each break character turns into one blank, so "\r\n" leaves two between "second" and "third".
  // The constructor and set_name() both do this, while an assignment to `name` goes past it.
  varelo_output output("first\nsecond\r\nthird", "", 1);
  EXPECT_EQ(output.name, "first second  third");
  output.set_name("a\nb");
  EXPECT_EQ(output.name, "a b");
  output.name = "x\ny";  // set directly: the writer keeps it on one line, escaped
  varelo_output back("", "", -1);
  std::istringstream in(text_of(output));
  back.read(in);
  EXPECT_EQ(back.name, "x\ny");
  EXPECT_EQ(back.id, 1);
}

// Unlike an output's text, each value stands on the same line as its tags, with a blank on either
// side, and flags are written as 0 or 1. The width is the one value set here; the others are the
// defaults.
TEST(ui_options_record, writes_the_thirteen_saved_fields) {
  ui_options options;
  options.projector_resolution_x = 12803;
  EXPECT_EQ(text_of(options),
            "<ui_options>\n"
            "<slider_projection_control_scale> 1000 </slider_projection_control_scale>\n"
            "<projector_x_offset> 1920 </projector_x_offset>\n"
            "<projector_resolution_x> 12803 </projector_resolution_x>\n"
            "<projector_resolution_y> 1080 </projector_resolution_y>\n"
            "<custom_projector_resolution> 0 </custom_projector_resolution>\n"
            "<controller_resolution_x> 1920 </controller_resolution_x>\n"
            "<controller_resolution_y> 1080 </controller_resolution_y>\n"
            "<custom_controller_resolution> 0 </custom_controller_resolution>\n"
            "<auto_move_windows> 1 </auto_move_windows>\n"
            "<varelo_crash_restart> 0 </varelo_crash_restart>\n"
            "<menu_top_toggle> 1 </menu_top_toggle>\n"
            "<output_sdi> 0 </output_sdi>\n"
            "<draw_canvas_view> 1 </draw_canvas_view>\n"
            "</ui_options>\n");
}

TEST(ui_options_record, round_trip_and_partial_text) {
  // Each saved field gets a value other than its default. One left out by the writer or the reader
  // would come back as the default and break the comparison.
  ui_options changed;
  changed.slider_projection_control_scale = 7;
  changed.projector_x_offset = 3840;
  changed.projector_resolution_x = 12803;
  changed.projector_resolution_y = 10243;
  changed.custom_projector_resolution = true;
  changed.controller_resolution_x = 2560;
  changed.controller_resolution_y = 1440;
  changed.custom_controller_resolution = true;
  changed.auto_move_windows = false;
  changed.varelo_crash_restart = true;
  changed.menu_top_toggle = false;
  changed.output_sdi = true;
  changed.draw_canvas_view = false;
  ui_options back;
  std::istringstream in(text_of(changed));
  back.read(in);
  EXPECT_EQ(back, changed);

  // Reading changes only the fields that the text names. The width becomes 1280, while the 999 and
  // the two view fields, which are never written, stay as they were set beforehand.
  ui_options partial;
  partial.view_flag = 1;
  partial.canvas_view_mode = 5;
  partial.controller_resolution_x = 999;
  std::istringstream only_width("<ui_options>\n<projector_resolution_x> 1280 </projector_resolution_x>\n</ui_options>\n");
  partial.read(only_width);
  ui_options expected;
  expected.view_flag = 1;
  expected.canvas_view_mode = 5;
  expected.controller_resolution_x = 999;
  expected.projector_resolution_x = 1280;
  EXPECT_EQ(partial, expected);
}

TEST(station_record, writes_its_text_and_reads_it_back) {
  varelo_data station("SRV");
  station.add_output().c_width = 1024;
  station.add_output();
  station.canvas_width = 3840;
  station.canvas_height = 1080;
  station.auto_window_creation = false;
  station.letter_boxed_window = true;
  station.msaa = false;
  station.ui.projector_resolution_x = 12803;
  const std::string text = text_of(station);
  // rfind() from position 0 can match only at the start, so a result of 0 means that the text
  // begins with this string. The counter is 2 after two outputs.
  EXPECT_EQ(text.rfind("<varelo_data>\n<next_generate_projector_id> 2 </next_generate_projector_id>\n<outputs>\n"
                       "<output_iter>\n<varelo_output>\n<name>\nSRV 01\n</name>\n",
                       0),
            0u);
  // The options tag appears twice on purpose: the outer pair is the station's field, the inner
  // pair is written by the options record itself. An output entry likewise wraps the output's own
  // tags.
  EXPECT_NE(text.find("\n</output_iter>\n\n</outputs>\n<ui_options>\n<ui_options>\n"), std::string::npos);
  EXPECT_NE(text.find("</ui_options>\n</ui_options>\n<ip_id>\nSRV\n</ip_id>\n<canvas_width>\n3840\n</canvas_width>\n"),
            std::string::npos);
  EXPECT_NE(text.find("<varelo_type>\n0\n</varelo_type>\n<auto_window_creation>\n0\n</auto_window_creation>\n"
                      "<letter_boxed_window>\n1\n</letter_boxed_window>\n<msaa>\n0\n</msaa>\n</varelo_data>\n"),
            std::string::npos);
  varelo_data back("SRV");
  std::istringstream in(text);
  back.read(in);
  EXPECT_EQ(back, station);
  EXPECT_EQ(back.get_output(0)->label, "SRV 01") << "the label is rebuilt on reading";
}

TEST(station_record, reader_cases) {
  struct read_case {
    const char* name;
    std::string text;
    std::vector<int> ids;
    int counter;
    int varelo_type;  // 9 before reading: kept when the text has no mode
    std::string ip_id;
    int canvas_width;
  };
  // The second 3 repeats an id and -1 is not a valid one. The first 3 is kept, the others become 4
  // and 5, and the counter moves from the stored 0 to 6, past the highest id.
  const std::string three_outputs = "<outputs>\n" + output_iter(3) + output_iter(3) + output_iter(-1) + "</outputs>\n";
  // A counter is kept when it is already above the ids, as 7 is above 2. The older controller flag
  // maps 0 to mode 2 and 1 to mode 0. For an empty ip_id the blank line is the value itself; a
  // reader that skipped blanks would take the closing tag for it and lose its place before the
  // width.
  const read_case cases[] = {
      {"duplicate and negative ids repaired",
       station_text("<next_generate_projector_id> 0 </next_generate_projector_id>\n" + three_outputs),
       {3, 4, 5}, 6, 9, "SRV", 1280},
      {"distinct ids and a higher counter kept",
       station_text("<next_generate_projector_id> 7 </next_generate_projector_id>\n<outputs>\n" + output_iter(0) +
                    output_iter(1) + output_iter(2) + "</outputs>\n"),
       {0, 1, 2}, 7, 9, "SRV", 1280},
      {"mode 1 reads as 0", station_text("", "<varelo_type>\n1\n</varelo_type>\n"), {}, 0, 0, "SRV", 1280},
      {"older controller 0 gives mode 2", station_text("", "<controller>\n0\n</controller>\n"), {}, 0, 2, "SRV", 1280},
      {"older controller 1 gives mode 0", station_text("", "<controller>\n1\n</controller>\n"), {}, 0, 0, "SRV", 1280},
      {"empty ip_id, next field still read",
       "<varelo_data>\n<ip_id>\n\n</ip_id>\n<canvas_width>\n800\n</canvas_width>\n</varelo_data>\n", {}, 0, 9, "",
       800},
  };
  for (const read_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Named differently from the texts, so "SRV" or an empty ip_id can only come from reading.
    varelo_data station("before");
    station.varelo_type = 9;
    station.add_output();  // emptied by reading
    // Adding the output raised the counter to 1. It is put back because the cases whose text has
    // no counter expect 0.
    station.next_generate_projector_id = 0;
    std::istringstream in(c.text);
    station.read(in);
    EXPECT_EQ(output_ids(station), c.ids);
    EXPECT_EQ(station.next_generate_projector_id, c.counter);
    EXPECT_EQ(station.varelo_type, c.varelo_type);
    EXPECT_EQ(station.ip_id, c.ip_id);
    EXPECT_EQ(station.canvas_width, c.canvas_width);
  }
}

// The width is closed by the wrong tag: 640 is kept and the expected </canvas_width> is logged.
// "abc" is no number, so the height keeps its default of 1024. The text then ends without
// </varelo_data>, which gives the second error.
TEST(station_record, broken_text_keeps_what_was_read_and_logs_the_misplaced_tag) {
  varelo_data station("SRV");
  oxel::test::log_capture log;
  std::istringstream in("<varelo_data>\n<canvas_width>\n640\n</canvas_height>\n<canvas_height>\nabc\n</canvas_height>\n");
  station.read(in);
  EXPECT_EQ(station.canvas_width, 640);
  EXPECT_EQ(station.canvas_height, 1024);
  EXPECT_EQ(log.count(oxel::ERROR, "</canvas_width>"), 1);
  EXPECT_EQ(log.count(oxel::ERROR, "</varelo_data>"), 1);

  // As with an output, a foreign opening tag is left in the stream for the next reader.
  varelo_data untouched("SRV");
  std::istringstream other("<ui_options> 1\n");
  untouched.read(other);
  std::string token;
  other >> token;
  EXPECT_EQ(token, "<ui_options>");
}

}  // namespace
