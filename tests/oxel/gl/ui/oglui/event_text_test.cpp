/*
 * Pins the tagged text form of events, time values, mouse data and key events, both as exact
 * output and as what reading gives back. Round trips write a record, read it and compare;
 * hand-written inputs cover tag order, unknown tags and damage. A stream that starts with another
 * element must be left unread and the target unchanged. Faults in the text go to the log, so tests
 * that count them open a log_capture before reading.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/key_event.h"
#include "oxel/timing/frame_rate.h"
#include "oxel/timing/time.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

std::string text_of(const event& e) {
  std::ostringstream out;
  event::write(out, e);
  return out.str();
}

// Starts from a default event, so an id of -1 in the result means that no id was read.
event read_from(const std::string& text) {
  std::istringstream in(text);
  event e;
  event::read(in, e);
  return e;
}

// Field by field, sub-events included.
void expect_same(const event& a, const event& b) {
  EXPECT_EQ(a.type, b.type);
  EXPECT_EQ(a.event_type, b.event_type);
  EXPECT_EQ(a.event_name, b.event_name);
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(a.string_id, b.string_id);
  EXPECT_EQ(a.caller_id, b.caller_id);
  EXPECT_EQ(a.caller_string_id, b.caller_string_id);
  EXPECT_EQ(a.value_type, b.value_type);
  // Reals are compared without a tolerance, because the text has to give back the same double.
  EXPECT_EQ(a.d_value, b.d_value);
  EXPECT_EQ(a.i_value, b.i_value);
  EXPECT_EQ(a.b_value, b.b_value);
  EXPECT_EQ(a.s_value, b.s_value);
  EXPECT_EQ(a.l_value, b.l_value);
  EXPECT_EQ(a.l_value_ids, b.l_value_ids);
  EXPECT_EQ(a.external_trigger, b.external_trigger);
  EXPECT_EQ(a.cue_trigger, b.cue_trigger);
  EXPECT_EQ(a.remote_event, b.remote_event);
  EXPECT_EQ(a.need_remote_update, b.need_remote_update);
  EXPECT_EQ(a.a_data, b.a_data);
  EXPECT_EQ(a.b_data, b.b_data);
  EXPECT_EQ(a.c_data, b.c_data);
  EXPECT_EQ(a.d_data, b.d_data);
  EXPECT_EQ(a.s_data, b.s_data);
  EXPECT_EQ(a.mouse_state, b.mouse_state);
  EXPECT_EQ(a.key_modifiers_state, b.key_modifiers_state);
  EXPECT_EQ(a.network_event, b.network_event);
  // Fatal checks: a sub-event present on one side only must end this call before the recursion
  // dereferences a null pointer. ASSERT returns from the function, which therefore has to be void.
  ASSERT_EQ(static_cast<bool>(a.undo_event), static_cast<bool>(b.undo_event));
  ASSERT_EQ(static_cast<bool>(a.redo_event), static_cast<bool>(b.redo_event));
  if (a.undo_event) expect_same(*a.undo_event, *b.undo_event);
  if (a.redo_event) expect_same(*a.redo_event, *b.redo_event);
}

TEST(event_text, a_default_event_is_written_literally) {
  // Text values sit on a line of their own, so an empty string leaves a blank line, while numbers
  // are followed by a space. Inside kms the closing-style tags act as labels in front of their
  // flags. Without sub-events no undo or redo element appears.
  const std::string expected =
      "<oglui_event>\n"
      "<oglui_type>\n0 </oglui_type>\n"
      "<oglui_id>\n-1 </oglui_id>\n"
      "<oglui_string_id>\n\n</oglui_string_id>\n"
      "<caller_id>\n-1 </caller_id>\n"
      "<caller_string_id>\n\n</caller_string_id>\n"
      "<oglui_value_type>\n0 </oglui_value_type>\n"
      "<oglui_d_value>\n0 </oglui_d_value>\n"
      "<oglui_i_value>\n0 </oglui_i_value>\n"
      "<oglui_b_value>\n0 </oglui_b_value>\n"
      "<oglui_s_value>\n\n</oglui_s_value>\n"
      "<oglui_l_value>\n </oglui_l_value>\n"
      "<oglui_l_value_ids>\n </oglui_l_value_ids>\n"
      "<oglui_external_trigger>\n0 </oglui_external_trigger>\n"
      "<oglui_cue_trigger>\n0 </oglui_cue_trigger>\n"
      "<oglui_remote_event>\n0 </oglui_remote_event>\n"
      "<oglui_need_remote_update>\n0 </oglui_need_remote_update>\n"
      "<oglui_a_data>\n-1 </oglui_a_data>\n"
      "<oglui_b_data>\n-1 </oglui_b_data>\n"
      "<oglui_c_data>\n-1 </oglui_c_data>\n"
      "<oglui_d_data>\n-1 </oglui_d_data>\n"
      "<oglui_s_data>\n\n</oglui_s_data>\n"
      "<oglui_event_type>\n-1 </oglui_event_type>\n"
      "<oglui_event_name>\n\n</oglui_event_name>\n"
      "<oglui_mouse_state>\n-1 </oglui_mouse_state>\n"
      "<key_modifiers_state>\n<kms>\n</cd> 0</ad> 0</sd> 0\n</kms>\n </key_modifiers_state>\n"
      "<oglui_network_event>\n0 </oglui_network_event>\n"
      "</oglui_event>\n";
  EXPECT_EQ(text_of(event()), expected);
}

event every_field() {
  // The constructor sets the real value only; i_value and b_value then get values that do not
  // follow from 0.1, so a reader that derived one from another would be caught.
  event e(21, 4711, 0.1);
  e.event_type = event_type::rename;
  e.event_name = "Rename";
  e.string_id = "first line\nsecond line";
  e.caller_id = 8;
  e.caller_string_id = "caller";
  e.i_value = -3;
  e.b_value = true;
  e.s_value = "";
  e.l_value = {1, -2, 3};
  e.l_value_ids = {40};
  e.external_trigger = true;
  e.cue_trigger = true;
  e.remote_event = true;
  e.need_remote_update = true;
  e.a_data = 1.0 / 3.0;
  e.b_data = 1e-300;
  e.c_data = -123456789.125;
  e.d_data = 0.0;
  // The format adds one line break on each side of a text. Reading may remove just those two,
  // since the breaks given here belong to the value.
  e.s_data = "\nleading and trailing\n";
  e.mouse_state = 4;
  e.key_modifiers_state = {true, false, true};
  e.network_event = true;
  return e;
}

event nested() {
  event e = every_field();
  // Each level that has sub-events gets both, because the writer leaves out an undo event that has
  // no redo event, and the comparison would then fail.
  e.undo_event = std::make_unique<event>(every_field());
  e.undo_event->s_value = "old name";
  e.undo_event->undo_event = std::make_unique<event>(12, 1, 2);
  e.undo_event->redo_event = std::make_unique<event>(12, 1, 3);
  e.redo_event = std::make_unique<event>(21, 4711, false);
  return e;
}

// Reals that need all 17 digits, or whose 16-digit text lies past the
// largest double, and the fields written after them.
event extreme_reals() {
  // With 16 digits the largest double becomes 1.797693134862316e308, which is out of range when
  // read back, so it needs 17.
  event e(21, 4711, std::numeric_limits<double>::max());
  e.a_data = -std::numeric_limits<double>::max();
  e.b_data = std::numeric_limits<double>::denorm_min();
  e.c_data = 0.1 + 0.2;
  // This is 1.0000000000000002; with 16 digits it would collapse to 1.
  e.d_data = std::nextafter(1.0, 2.0);
  // A standard stream stays failed until it is cleared, so the fields behind a real that did not
  // read would be lost too.
  e.s_value = "hello";
  e.l_value = {1};
  e.s_data = "after the reals";
  e.mouse_state = 4;
  e.key_modifiers_state = {true, true, false};
  e.undo_event = std::make_unique<event>(12, 1, std::numeric_limits<double>::lowest());
  // The double just below the largest; its 16-digit text rounds up to the same out-of-range
  // number.
  e.redo_event = std::make_unique<event>(12, 1, 1.7976931348623155e308);
  return e;
}

struct round_trip_case {
  const char* name;
  event (*make)();
};

class event_text_round_trip : public ::testing::TestWithParam<round_trip_case> {};

TEST_P(event_text_round_trip, reads_back_what_was_written) {
  const event original = GetParam().make();
  oxel::test::log_capture log;
  std::istringstream in(text_of(original) + "after");
  event read;
  event::read(in, read);
  expect_same(read, original);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "after") << "the reader stops after its closing tag";
  EXPECT_EQ(log.count(ERROR), 0);
}

INSTANTIATE_TEST_SUITE_P(events, event_text_round_trip,
                         ::testing::Values(round_trip_case{"default", [] { return event(); }},
                                           round_trip_case{"every_field", every_field},
                                           round_trip_case{"nested", nested},
                                           round_trip_case{"extreme_reals", extreme_reals}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(event_text, an_event_with_one_sub_event_is_written_without_it) {
  event e(3, 1, true);
  // Only the undo side is set. The writer emits the pair or nothing, so this sub-event does not
  // survive the round trip.
  e.undo_event = std::make_unique<event>(3, 1, false);
  const std::string text = text_of(e);
  EXPECT_EQ(text.find("oglui_undo_event"), std::string::npos);
  const event read = read_from(text);
  EXPECT_FALSE(read.undo_event);
  EXPECT_FALSE(read.redo_event);
}

TEST(event_text, reals_are_written_with_the_fewest_digits_that_read_back) {
  struct row {
    double value;
    const char* text;
  };
  const row rows[] = {
      {0.1, "0.1"},
      {-1.0, "-1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {0.1 + 0.2, "0.30000000000000004"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    event e;
    e.d_value = r.value;
    // The closing tag is part of the search text, so surplus digits such as 0.10000000000000001
    // fail just as missing ones do.
    EXPECT_NE(text_of(e).find(std::string("<oglui_d_value>\n") + r.text + " </oglui_d_value>\n"), std::string::npos)
        << text_of(e);
  }
}

TEST(event_text, writing_leaves_the_stream_at_the_default_precision) {
  std::ostringstream out;
  // The caller's 12 is not put back: afterwards 1/3 prints with the default six digits. Code that
  // goes on using the stream must set its precision again, whereas time::write restores the old
  // value.
  out.precision(12);
  event e;
  e.d_value = 0.1;
  event::write(out, e);
  EXPECT_NE(out.str().find("<oglui_d_value>\n0.1 </oglui_d_value>"), std::string::npos);
  out.str("");
  out << 1.0 / 3.0;
  EXPECT_EQ(out.str(), "0.333333");
}

TEST(event_text, a_stream_at_another_element_is_left_alone) {
  std::istringstream in("<something_else> 5 </something_else>");
  event e(4, 77);
  // The target keeps its 77, so a reset may happen only once the opening tag has been recognised,
  // and that tag must stay readable for the next reader.
  event::read(in, e);
  EXPECT_EQ(e.id, 77);
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<something_else>");
}

TEST(event_text, reading_resets_what_the_text_does_not_carry) {
  // Starts out filled, so that string_id and both sub-events have to be cleared although the text
  // carries only the id.
  event e = nested();
  const event read_into = [&] {
    std::istringstream in("<oglui_event> <oglui_id> 5 </oglui_id> </oglui_event>");
    event::read(in, e);
    return e;
  }();
  EXPECT_EQ(read_into.id, 5);
  EXPECT_EQ(read_into.string_id, "");
  EXPECT_FALSE(read_into.undo_event);
}

TEST(event_text, tags_in_any_order_and_unknown_pairs_are_read_around) {
  // The modifiers arrive as sd 1, cd 0, ad 1 and are matched by label, not position. The struct's
  // order is cd, ad, sd, which gives false, true, true.
  const event e = read_from(
      "<oglui_event>\n"
      "<oglui_event_type> 12 </oglui_event_type>\n"
      "<unknown_tag> 1 2 3 </unknown_tag>\n"
      "<oglui_d_value> 2.5 </oglui_d_value>\n"
      "<key_modifiers_state> <kms> </sd> 1 </cd> 0 </ad> 1 </kms> </key_modifiers_state>\n"
      "<oglui_id> 42 </oglui_id>\n"
      "</oglui_event>\n");
  EXPECT_EQ(e.event_type, 12);
  EXPECT_DOUBLE_EQ(e.d_value, 2.5);
  EXPECT_EQ(e.id, 42);
  EXPECT_EQ(e.key_modifiers_state, (key_modifiers_state{false, true, true}));
}

TEST(event_text, sub_events_without_their_partner_are_read) {
  // The reader accepts more than the writer produces: a redo event on its own is kept.
  const event e = read_from(
      "<oglui_event> <oglui_redo_event> <oglui_event> <oglui_id> 3 </oglui_id> </oglui_event> "
      "</oglui_redo_event> </oglui_event>");
  ASSERT_TRUE(e.redo_event);
  EXPECT_EQ(e.redo_event->id, 3);
  EXPECT_FALSE(e.undo_event);
}

struct malformed_case {
  const char* name;
  const char* text;
  // The id serves as a probe. Placed behind the damage it shows that reading went on, placed
  // before it that earlier values were kept, and -1 shows that none was read.
  int expected_id;
  // Faults reported: errors, and at most one warning for the record's closing tags.
  int reports;
};

class event_text_malformed : public ::testing::TestWithParam<malformed_case> {};

TEST_P(event_text_malformed, keeps_what_was_read_and_reports_the_fault) {
  oxel::test::log_capture log;
  const event e = read_from(GetParam().text);
  EXPECT_EQ(e.id, GetParam().expected_id);
  // The count is exact, so a repeated report fails as well as a lost one. Trouble with closing
  // tags may appear only as a warning, not as an error.
  EXPECT_EQ(log.count(ERROR) + log.count(WARNING), GetParam().reports);
  EXPECT_LE(log.count(WARNING, ": the saved record "), 1) << "one warning for the record";
  EXPECT_EQ(log.count(ERROR, "closing tag"), 0);
}

// Modifiers 2 and x are two rejected flags, hence two reports, and the id 9 behind them is still
// read. A record cut off inside a sub-event keeps the outer id 5 and gives one report for both
// levels. A bad list entry, an empty undo element and stray noise are passed over without a
// report.
INSTANTIATE_TEST_SUITE_P(
    inputs, event_text_malformed,
    ::testing::Values(
        malformed_case{"empty", "", -1, 0},
        malformed_case{"open_tag_only", "<oglui_event>", -1, 1},
        malformed_case{"truncated_after_a_field", "<oglui_event> <oglui_id> 12 </oglui_id> <oglui_type> 4", 12, 1},
        malformed_case{"wrong_closing_tag", "<oglui_event> <oglui_id> 12 </oglui_type> </oglui_event>", 12, 1},
        malformed_case{"number_that_does_not_parse", "<oglui_event> <oglui_id> twelve </oglui_id> </oglui_event>", -1, 1},
        // A value that does not read costs its own field only.
        malformed_case{"real_past_the_largest_double", "<oglui_event> <oglui_d_value> 3e333 </oglui_d_value> <oglui_id> 9 </oglui_id> </oglui_event>", 9, 1},
        malformed_case{"real_that_is_no_number", "<oglui_event> <oglui_d_value> abc </oglui_d_value> <oglui_id> 9 </oglui_id> </oglui_event>", 9, 1},
        malformed_case{"flag_that_is_no_flag", "<oglui_event> <oglui_b_value> 7 </oglui_b_value> <oglui_id> 9 </oglui_id> </oglui_event>", 9, 1},
        malformed_case{"modifier_that_is_no_flag", "<oglui_event> <key_modifiers_state> <kms> </cd> 2 </ad> x </sd> 1 </kms> </key_modifiers_state> <oglui_id> 9 </oglui_id> </oglui_event>", 9, 2},
        malformed_case{"unterminated_text_block", "<oglui_event> <oglui_id> 7 </oglui_id> <oglui_s_value>\nno end", 7, 2},
        malformed_case{"unterminated_list", "<oglui_event> <oglui_id> 7 </oglui_id> <oglui_l_value> 1 2", 7, 1},
        malformed_case{"list_entry_not_a_number", "<oglui_event> <oglui_l_value> x 2 </oglui_l_value> <oglui_id> 9 </oglui_id> </oglui_event>", 9, 0},
        malformed_case{"sub_event_without_element", "<oglui_event> <oglui_undo_event> </oglui_undo_event> <oglui_id> 5 </oglui_id> </oglui_event>", 5, 0},
        malformed_case{"unterminated_sub_event", "<oglui_event> <oglui_id> 5 </oglui_id> <oglui_undo_event> <oglui_event> <oglui_id> 6", 5, 1},
        malformed_case{"kms_without_end", "<oglui_event> <oglui_id> 5 </oglui_id> <key_modifiers_state> <kms> </cd> 1", 5, 1},
        malformed_case{"binary_noise", "<oglui_event>\x01\xff\x7f <<<>>> </ </oglui_event>", -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(event_text, sub_events_nested_beyond_the_limit_are_skipped) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "<oglui_event> <oglui_id> " + std::to_string(i) + " </oglui_id> <oglui_undo_event> ";
  text += "<oglui_event> </oglui_event>";
  for (int i = 0; i < 200; ++i) text += " </oglui_undo_event> </oglui_event>";
  text += " tail";
  oxel::test::log_capture log;
  std::istringstream in(text);
  event e;
  event::read(in, e);
  int depth = 0;
  // Counts undo links, not events, so 32 means the top event plus 32 below it. The text holds 200
  // links, yet the error appears just once.
  for (const event* level = &e; level->undo_event; level = level->undo_event.get()) ++depth;
  EXPECT_EQ(depth, 32);
  EXPECT_EQ(log.count(ERROR, "sub-events nested deeper than 32 levels are skipped"), 1);
  EXPECT_EQ(e.id, 0);
}

TEST(time_text, whole_and_fractional_microseconds_are_written_with_32_digits) {
  std::ostringstream out;
  out.precision(3);
  // Up to 32 significant digits in the default notation: whole numbers get no trailing zeros,
  // while 1/3 shows the stored double's expansion well past the 17 digits needed.
  timing::time::write(out, timing::time(2000000.0));
  timing::time::write(out, timing::time(1.0 / 3.0));
  EXPECT_EQ(out.str(),
            "<time>\n<usec> 2000000 </usec>\n</time>\n"
            "<time>\n<usec> 0.33333333333333331482961625624739 </usec>\n</time>\n");
  EXPECT_EQ(out.precision(), 3) << "the stream's precision is put back";
}

TEST(time_text, reads_microseconds_and_the_older_frame_count) {
  // The rate is in thousandths: 30000 is 30 frames per second, so the 60 frames below last 2
  // seconds, or 2000000 microseconds.
  timing::set_frame_rate_milli(30000);
  timing::time value;
  std::istringstream usec("<time> <usec> 1234.5 </usec> </time>");
  timing::time::read(usec, value);
  EXPECT_DOUBLE_EQ(value.get_usec(), 1234.5);
  std::istringstream frames("<time> <time_frame> 60 </time_frame> </time>");
  timing::time::read(frames, value);
  EXPECT_DOUBLE_EQ(value.get_usec(), 2000000.0);
  // The rate would outlast this test, so it is set to 0 for the ones that follow. The checks above
  // are non-fatal, so a failing one does not skip this line.
  timing::set_frame_rate_milli(0);
}

TEST(time_text, a_stream_without_a_time_is_left_alone) {
  timing::time value(5.0);
  std::istringstream in("<other> 1 </other>");
  timing::time::read(in, value);
  EXPECT_DOUBLE_EQ(value.get_usec(), 5.0);
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<other>");
}

TEST(time_text, a_wrong_closing_tag_is_reported_and_the_value_kept) {
  oxel::test::log_capture log;
  timing::time value;
  // The misspelt tag stands behind the number, so 7 has already been read. The warning quotes both
  // the tag found and the one expected.
  std::istringstream in("<time> <usec> 7 </usex> </time>");
  timing::time::read(in, value);
  EXPECT_DOUBLE_EQ(value.get_usec(), 7.0);
  EXPECT_EQ(log.count(WARNING, "time value <time>: the saved record has \"</usex>\" where </usec> belongs"), 1);
  EXPECT_EQ(log.count(ERROR), 0);
}

TEST(mouse_data, a_mouse_event_reads_back_whole) {
  mouse_event original(10, -20, 1920, 1080, 2, 0, 55, "two\nlines", true, false, true);
  // The viewport is no constructor argument; the entries not set here are expected to be 0 and to
  // read back as such.
  original.viewport[0] = 1;
  original.viewport[3] = 4;
  std::ostringstream out;
  write_mouse_data(out, original);
  oxel::test::log_capture log;
  std::istringstream in(out.str());
  mouse_event read;
  read_mouse_data(in, read);
  EXPECT_EQ(read, original);
  EXPECT_EQ(log.count(ERROR), 0);
}

TEST(mouse_data, a_stream_without_mouse_data_is_left_alone) {
  std::istringstream in("<oglui_event>");
  mouse_event e(1, 2, 3, 4, 0, 1, 0, "", false, false, false);
  read_mouse_data(in, e);
  EXPECT_EQ(e.x, 1);
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<oglui_event>");
}

}  // namespace
TEST(mouse_data, the_written_layout_puts_each_tag_on_its_own_line) {
  // Of the three flags at the end only the second is true, and it is the one written as
  // mouse_alt_down.
  mouse_event e(640, 360, 1280, 720, -1, 2, 9, "", false, true, false);
  e.viewport[2] = 1280;
  std::ostringstream out;
  write_mouse_data(out, e);
  const std::string text = out.str();
  // With position 0, rfind can match only at the start of the text, so this is a prefix check.
  EXPECT_EQ(text.rfind("<mouse_data>\n<mouse_x>\n640 </mouse_x>\n<mouse_y>\n360 </mouse_y>\n", 0), 0u) << text;
  EXPECT_NE(text.find("<mouse_alt_down>\n1 </mouse_alt_down>\n"), std::string::npos) << text;
  EXPECT_NE(text.find("<mouse_string_id>\n\n</mouse_string_id>\n"), std::string::npos) << text;
  // The four viewport numbers share one line, each followed by a space, the last one included.
  // Setting index 2 alone shows their order.
  EXPECT_NE(text.find("<mouse_viewport>\n0 0 1280 0 \n</mouse_viewport>\n</mouse_data>\n"), std::string::npos) << text;
}

TEST(key_event_text, a_key_event_reads_back_and_leaves_what_follows) {
  const key_event original{27, key_event::state_up};
  std::ostringstream out;
  key_event::write(out, original);
  // The state is stored as its number, 3 for state_up, so renumbering the states would change what
  // saved text means.
  EXPECT_EQ(out.str(), "<key_event>\n<key>\n27\n</key>\n<state>\n3\n</state>\n </key_event>\n");
  oxel::test::log_capture log;
  std::istringstream in(out.str() + "<next>");
  key_event read;
  key_event::read(in, read);
  EXPECT_EQ(read, original);
  EXPECT_EQ(log.count(ERROR), 0);
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<next>");
}

TEST(key_event_text, fields_in_any_order_and_unknown_tags_are_read) {
  // The extra tag has no closing partner, so only the tag itself may be skipped. Searching for its
  // end would swallow the key 65 behind it.
  std::istringstream in("<key_event> <state> 1 </state> <extra> <key> 65 </key> </key_event>");
  key_event e;
  key_event::read(in, e);
  EXPECT_EQ(e, (key_event{65, 1}));
}

TEST(key_event_text, a_stream_without_a_key_event_is_left_alone) {
  std::istringstream in("<mouse_data>");
  // Key 5 and state 1 must come through unchanged, and the tag must still be there for a reader of
  // mouse data.
  key_event e{5, 1};
  key_event::read(in, e);
  EXPECT_EQ(e, (key_event{5, 1}));
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<mouse_data>");
}

}  // namespace oxel::oglui
