/*
 * Drives editable labels with pointer, key and character messages and checks their text, caret,
 * selection and the rename events they send. A field opens by a press, or by taking the focus and
 * being switched to edit mode, mostly with its whole text selected, so a test that wants to append
 * or start at a given place first presses End or sets the selection. Enter or the loss of the
 * focus commits, and Escape takes the old text back. The frame rate and the clipboard are shared
 * beyond a single test, so the tests that touch them put them back or destroy them.
 */
#include <gtest/gtest.h>

#include "oxel/bit_field.h"
#include "oxel/clipboard.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/singleton.h"
#include "oxel/timing/frame_rate.h"
#include "tests/oxel/gl/ui/oglui/label_input_support.h"

namespace oxel::oglui {
namespace {

using test::label_input;
using test::ui;
using namespace test;  // virtual keys

TEST_F(label_input, a_press_selects_everything_and_the_first_typed_key_replaces_it) {
  label* field = add_field("old text", label::single_line);
  pointer(field, {5, 5}, 0);
  EXPECT_TRUE(field->is_editing());
  EXPECT_EQ(ui().get_focus_item(), field);
  EXPECT_EQ(selected(field), "old text");
  EXPECT_EQ(keyboard.shapes.back(), platform::os::cursor_shape::ibeam);
  pointer(field, {5, 5}, 1);
  EXPECT_EQ(selected(field), "old text") << "the release of the starting press selects nothing";
  // The character message of the key that started editing arrives before any key.
  EXPECT_FALSE(field->on_char('q'));
  type("x");
  EXPECT_EQ(field->get_label(), "x");
  EXPECT_EQ(field->get_caret(), 1);
  key(vk::enter);
  EXPECT_FALSE(field->is_editing());
  ASSERT_EQ(renames().size(), 1u);
  EXPECT_EQ(renames()[0].s_value, "x");
  // A commit carries the new text in s_value and the one from before the edit in s_data.
  EXPECT_EQ(renames()[0].s_data, "old text");
  EXPECT_EQ(renames()[0].id, 21);
  EXPECT_EQ(renames()[0].type, type_label);
}

TEST_F(label_input, a_label_that_is_not_editable_ignores_the_pointer_and_keys) {
  label* field = add_field("fixed", label::single_line);
  field->set_editable(false);
  pointer(field, {5, 5}, 0);
  EXPECT_FALSE(field->is_editing());
  // Switching on edit mode from code must not open the field to typing either.
  field->set_edit_mode(true);
  EXPECT_FALSE(field->on_char('a'));
  EXPECT_EQ(field->get_label(), "fixed");
}

// One run of the typing test: the text the field starts with, the characters typed after it and
// what must be left.
struct typing_case {
  const char* name;
  int mode;
  const char* start;
  const char* typed;
  const char* result;
};

class label_typing : public label_input, public ::testing::WithParamInterface<typing_case> {};

// Typed after the field opened with everything selected; refused characters change nothing.
TEST_P(label_typing, keeps_only_what_the_mode_accepts) {
  label* field = add_field(GetParam().start, GetParam().mode);
  field->set_regex_filter(GetParam().mode == label::filtered ? "[a-c]*" : "");
  field->set_text_mode(GetParam().mode);
  ui().set_focus_item(field);
  field->set_edit_mode(true);
  // Drops the selection, so the typed characters are added to the start text instead of replacing
  // it.
  key(vk::end);
  type(GetParam().typed);
  EXPECT_EQ(field->get_label(), GetParam().result);
}

// Each character is judged against the text it would produce, and a refused one doesn't stop those
// after it. For the pair "1" with ",5 2 3" typed, the comma becomes a point, the first blank
// separates the numbers, the second blank is refused and the 3 still lands: "1.5 23". With the
// filter, "abx" doesn't match, so x is dropped and c then makes "abc".
INSTANTIATE_TEST_SUITE_P(
    modes, label_typing,
    ::testing::Values(typing_case{"number_comma_becomes_point", label::number, "", "1,5", "1.5"},
                      typing_case{"number_second_point_refused", label::number, "1.5", ".2", "1.52"},
                      typing_case{"number_minus_inside_refused", label::number, "12", "-3", "123"},
                      typing_case{"number_letters_refused", label::number, "", "a1b", "1"},
                      typing_case{"pair_second_blank_refused", label::number_pair, "1", ",5 2 3", "1.5 23"},
                      typing_case{"time_point_becomes_colon", label::time_code, "01", ".02.03.04", "01:02:03:04"},
                      typing_case{"time_fourth_separator_refused", label::time_code, "1:2:3:4", ":5", "1:2:3:45"},
                      typing_case{"filter_matches_whole_text", label::filtered, "", "abxc", "abc"},
                      typing_case{"single_line_takes_anything", label::single_line, "", "a,b.c", "a,b.c"}),
    [](const auto& info) { return std::string(info.param.name); });

// The input pattern: empty accepts any text, else the whole text must match.
TEST(text_pattern, an_empty_pattern_accepts_anything_else_the_whole_text_must_match) {
  struct pattern_case {
    const char* text;
    const char* pattern;
    bool accepted;
  };
  // "12a" and "a12" hold a matching part, which is not enough. The lone "(" is no valid
  // expression, and must end in a refusal, not in an exception.
  const pattern_case cases[] = {
      {"", "", true},         {"any text 12", "", true}, {"123", "[0-9]*", true}, {"12a", "[0-9]*", false},
      {"a12", "[0-9]+", false}, {"", "[0-9]+", false},   {"abc", "(", false},
  };
  for (const pattern_case& c : cases)
    EXPECT_EQ(text_matches_pattern(c.text, c.pattern), c.accepted) << '"' << c.text << "\" ~ \"" << c.pattern << '"';
}

TEST_F(label_input, a_field_filtered_by_an_empty_pattern_takes_every_character) {
  label* field = add_field("", label::filtered);
  // Read as an expression, the empty pattern would match only the empty text and refuse the very
  // first character; it has to mean no filter.
  field->set_regex_filter("");
  ui().set_focus_item(field);
  field->set_edit_mode(true);
  key(vk::end);
  type("ab 1");
  EXPECT_EQ(field->get_label(), "ab 1");
}

TEST_F(label_input, ctrl_or_alt_alone_swallow_characters_and_control_characters_are_dropped) {
  label* field = add_field("", label::single_line);
  ui().set_focus_item(field);
  field->set_edit_mode(true);
  // One ordinary key first, since a field just opened refuses characters until a key has reached
  // it.
  type("a");
  keyboard.hold(true, false, false);
  // True means the character was consumed, not that it was typed: b, c and the tab all report true
  // and leave no trace in the text.
  EXPECT_TRUE(ui().on_char('b'));
  keyboard.hold(false, true, false);
  EXPECT_TRUE(ui().on_char('c'));
  keyboard.hold(true, true, false);
  EXPECT_TRUE(ui().on_char('d')) << "AltGr types";
  keyboard.hold(false, false, false);
  EXPECT_TRUE(ui().on_char('\t'));
  EXPECT_EQ(field->get_label(), "ad");
}

// A field being edited keeps its keys, but a chord with Alt or Ctrl that
// edits nothing reaches the bindings (a window's key such as Alt+T).
TEST_F(label_input, a_chord_that_edits_nothing_goes_on_to_the_bindings_while_editing) {
  constexpr int target = 77;
  // The three flags after the key are Ctrl, Alt and Shift, in the same order as the arguments of
  // key().
  ui().add_global_key_shortcut(key_shortcut("Timeline", "Global", 'T', false, true, false, target,
                                            bit_field<std::uint32_t>(2u), false));
  ui().add_global_key_shortcut(key_shortcut("Save", "Global", 'S', true, false, false, target + 1,
                                            bit_field<std::uint32_t>(2u), false));
  label* field = add_field("", label::single_line);
  ui().set_focus_item(field);
  field->set_edit_mode(true);
  // Counts over all events recorded so far in the test, so an expected 1 also shows that the
  // binding fired once and not again later.
  const auto fired = [&](int id) {
    int n = 0;
    for (const event& e : events) n += e.id == id && e.event_type == event_type::shortcut_key ? 1 : 0;
    return n;
  };
  type("t");
  EXPECT_EQ(fired(target), 0) << "a plain key is typed";
  key('T', false, true);
  EXPECT_EQ(fired(target), 1) << "Alt+T toggles its window";
  key('S', true);
  EXPECT_EQ(fired(target + 1), 1) << "Ctrl+S saves";
  // Copying changes no text, and must not end the edit either.
  key('C', true);
  EXPECT_TRUE(field->is_editing()) << "the field edits on";
  EXPECT_EQ(field->get_label(), "t");
}

// A key whose binding opens a field for editing (the keypad plus opening a
// search) is not typed into that field; the keys typed after it are.
TEST_F(label_input, the_character_of_the_key_that_opened_a_field_is_not_typed_into_it) {
  constexpr int open_search = 78;
  ui().add_global_key_shortcut(key_shortcut("Add Node", "Global", vk::add, false, false, false, open_search,
                                            bit_field<std::uint32_t>(2u), false));
  label* field = add_field("", label::single_line);
  // Takes the place of the callback set before, so it has to record the events itself. It opens
  // the field while the key press is still being handled, which means the key's character arrives
  // at a field already in edit mode.
  ui().set_event_callback([&](event& e) {
    events.push_back(e);
    if (e.id == open_search && e.event_type == event_type::shortcut_key) {
      ui().set_focus_item(field);
      field->set_edit_mode(true);
    }
    return true;
  });
  // Sent by hand to fix the order: the key press, its character, then the key's closing message.
  const auto plus = [&] {
    ui().on_key(vk::add, 1);
    ui().on_char('+');
    ui().on_key(vk::add, 3);
  };
  plus();
  ASSERT_TRUE(field->is_editing());
  EXPECT_EQ(field->get_label(), "") << "the opening key's character was typed";
  // After this key the field is no longer waiting for the opening character, so the next plus is
  // typed although its binding still exists.
  type("s");
  plus();
  EXPECT_EQ(field->get_label(), "s+") << "within the field the same key types";
}

TEST_F(label_input, number_pair_opens_on_the_first_number_and_space_and_tab_move_between_them) {
  label* field = add_field("12 34", label::number_pair);
  pointer(field, {5, 5}, 0);
  pointer(field, {5, 5}, 1);
  EXPECT_EQ(selected(field), "12");
  // In a pair the blank is the separator, so Space moves to the other number instead of adding a
  // second one. Tab goes round: from the second number back to the first.
  key(vk::space);
  EXPECT_EQ(selected(field), "34");
  key(vk::tab);
  EXPECT_EQ(selected(field), "12");
  // Just after the blank, Backspace would join the numbers.
  field->set_selection(3, 3);
  key(vk::backspace);
  EXPECT_EQ(field->get_label(), "12 34");
  // Just before the blank, Delete would join the numbers in the same way. The refused key leaves
  // the caret at 2, where the 5 is then inserted: "125 34".
  field->set_selection(2, 2);
  key(vk::del);
  EXPECT_EQ(field->get_label(), "12 34");
  type("5");
  EXPECT_EQ(field->get_label(), "125 34");
}

TEST_F(label_input, time_code_tab_walks_the_fields_and_commit_normalises_the_text) {
  // The rate applies to everything that reads time codes, so it is put back at the end. The checks
  // in between are EXPECTs, which don't leave the function, so that line is reached.
  const std::int64_t saved_rate = timing::get_frame_rate_milli();
  timing::set_frame_rate_milli(25000);
  label* field = add_field("01:02:03:04", label::time_code);
  ui().set_focus_item(field);
  field->set_edit_mode(true);
  // The field opens with everything selected, and from there the first Tab goes to the second
  // part, not the first.
  key(vk::tab);
  EXPECT_EQ(selected(field), "02");
  key(vk::tab);
  EXPECT_EQ(selected(field), "03");
  key(vk::tab);
  EXPECT_EQ(selected(field), "04");
  key(vk::tab);
  EXPECT_EQ(selected(field), "01") << "wraps to the first field";
  key(vk::tab, false, false, true);
  EXPECT_EQ(selected(field), "04");
  key(vk::tab, false, false, true);
  EXPECT_EQ(selected(field), "03");
  // Replaces only the selected "03", giving "01:02:7:04"; the commit pads it to two digits.
  type("7");
  key(vk::enter);
  EXPECT_EQ(field->get_label(), "01:02:07:04");
  // A relative entry counts from the value before editing.
  field->set_edit_mode(true);
  // The point is turned into a colon, so this reads as one second and no frames: 01:02:07:04
  // becomes 01:02:08:04.
  type("+1.0");
  key(vk::enter);
  EXPECT_EQ(field->get_label(), "01:02:08:04");
  field->set_edit_mode(true);
  // A lone number fills the parts from the right, so 1 is one frame, not one hour.
  type("1");
  key(vk::enter);
  EXPECT_EQ(field->get_label(), "00:00:00:01");
  timing::set_frame_rate_milli(saved_rate);
}

TEST_F(label_input, edit_mode_places_the_caret_by_mode_and_rows_map_to_offsets) {
  label* pair = add_field("1 2", label::number_pair);
  pair->set_edit_mode(true);
  EXPECT_EQ(pair->get_caret(), 1) << "at the first blank";
  pair->set_edit_mode(false);

  // A time code that does not read stays as typed.
  label* code = add_field("00:00:01:00", label::time_code, 22);
  code->set_edit_mode(true);
  // Puts in letters that typing would refuse, so the commit meets a text it can't read as a time.
  code->apply_text("12:ab");
  code->set_edit_mode(false);
  EXPECT_EQ(code->get_label(), "12:ab");

  struct offset_case {
    int row, column, offset;
  };
  // Each newline counts as one character, so the rows start at offsets 0, 3 and 4; the empty row
  // has only offset 3, and row 2, column 2 is the end of the text at 4 + 2 = 6.
  label* lines = add_field("ab\n\ncd", label::multi_line, 23);
  for (const offset_case& c : {offset_case{0, 1, 1}, offset_case{1, 0, 3}, offset_case{2, 1, 5},
                               offset_case{2, 2, 6}}) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
    EXPECT_EQ(lines->set_selection_point(c.row, c.column), c.offset);
  }
}

TEST_F(label_input, the_search_field_reports_every_edit) {
  label* field = add_field("", label::search);
  ui().set_focus_item(field);
  field->set_edit_mode(true);
  type("ab");
  key(vk::backspace);
  // Three events without Enter: the deletion is reported like the typed characters, each with the
  // text as it then stands.
  ASSERT_EQ(renames().size(), 3u);
  EXPECT_EQ(renames()[0].s_value, "a");
  EXPECT_EQ(renames()[1].s_value, "ab");
  EXPECT_EQ(renames()[2].s_value, "a");
}

TEST_F(label_input, ctrl_enter_breaks_the_line_only_in_multi_line_modes) {
  label* notes = add_field("ab", label::multi_line);
  ui().set_focus_item(notes);
  notes->set_edit_mode(true);
  key(vk::end);
  key(vk::enter, true);
  type("c");
  EXPECT_TRUE(notes->is_editing());
  EXPECT_EQ(notes->get_label(), "ab\nc");
  EXPECT_EQ(notes->get_text_lines().size(), 2u);

  label* name = add_field("ab", label::single_line, 22);
  ui().set_focus_item(name);
  EXPECT_FALSE(notes->is_editing()) << "the focus loss committed the notes";
  name->set_edit_mode(true);
  // In a mode with a single line there is nothing to break, so Ctrl+Enter commits like plain
  // Enter.
  key(vk::enter, true);
  EXPECT_FALSE(name->is_editing());
  EXPECT_EQ(name->get_label(), "ab");
}

TEST_F(label_input, escape_restores_the_old_text_and_reports_it_without_the_edit_text) {
  label* field = add_field("keep", label::single_line);
  ui().set_focus_item(field);
  field->set_edit_mode(true);
  type("gone");
  key(vk::escape);
  EXPECT_FALSE(field->is_editing());
  EXPECT_EQ(field->get_label(), "keep");
  // Giving up an edit also sends an event. Its s_data is empty where a commit would carry the old
  // text, here "keep".
  ASSERT_EQ(renames().size(), 1u);
  EXPECT_EQ(renames()[0].s_value, "keep");
  EXPECT_EQ(renames()[0].s_data, "");
}

TEST_F(label_input, losing_the_focus_commits_the_edit) {
  label* field = add_field("a", label::single_line);
  click(field, {5, 5});
  type("b");
  ui().set_focus_item(nullptr);
  // The focus is changed directly and no key follows, so the event is delivered by hand before it
  // is looked at.
  ui().deliver_events();
  EXPECT_FALSE(field->is_editing());
  EXPECT_EQ(field->get_label(), "b");
  ASSERT_EQ(renames().size(), 1u);
  EXPECT_EQ(renames()[0].s_data, "a");
}

// Anchor and caret before the key and after it. The anchor is the end of the selection that stays
// put while the caret moves; both are equal when nothing is selected.
struct move_case {
  const char* name;
  int key;
  bool ctrl;
  bool shift;
  int anchor;
  int caret;
  int result_anchor;
  int result_caret;
};

class label_moves : public label_input, public ::testing::WithParamInterface<move_case> {};

// On "ab cd ef" (length 8).
TEST_P(label_moves, place_the_caret_and_the_selection) {
  const move_case& c = GetParam();
  label* field = add_field("ab cd ef", label::single_line);
  ui().set_focus_item(field);
  field->set_edit_mode(true);
  // Replaces the full selection that opening the field made.
  field->set_selection(c.anchor, c.caret);
  key(c.key, c.ctrl, false, c.shift);
  EXPECT_EQ(field->get_selection_anchor(), c.result_anchor);
  EXPECT_EQ(field->get_caret(), c.result_caret);
  EXPECT_EQ(field->get_label(), "ab cd ef");
}

// The blanks are at 2 and 5, the words start at 0, 3 and 6. Ctrl+Left goes to a word's start, from
// 6 over the blank to 3, while Ctrl+Right stops before the blank and after it: 3, 5, 6, then 8.
// With a selection, plain Left and Right only drop it to its lower or upper end. Shift+End keeps
// the lower end and Shift+Home the upper, whichever of them is the caret: from anchor 5, caret 2,
// Shift+End gives 2 to 8, and from anchor 2, caret 5, Shift+Home gives anchor 0, caret 5.
INSTANTIATE_TEST_SUITE_P(
    keys, label_moves,
    ::testing::Values(move_case{"left", vk::left, false, false, 4, 4, 3, 3},
                      move_case{"left_at_start", vk::left, false, false, 0, 0, 0, 0},
                      move_case{"right", vk::right, false, false, 4, 4, 5, 5},
                      move_case{"right_at_end", vk::right, false, false, 8, 8, 8, 8},
                      move_case{"shift_left_grows", vk::left, false, true, 4, 4, 4, 3},
                      move_case{"ctrl_left_to_word_start", vk::left, true, false, 4, 4, 3, 3},
                      move_case{"ctrl_left_from_word_start", vk::left, true, false, 6, 6, 3, 3},
                      move_case{"ctrl_right_to_separator", vk::right, true, false, 3, 3, 5, 5},
                      move_case{"ctrl_right_on_separator", vk::right, true, false, 5, 5, 6, 6},
                      move_case{"ctrl_right_last_word", vk::right, true, false, 6, 6, 8, 8},
                      move_case{"home", vk::home, false, false, 4, 4, 0, 0},
                      move_case{"shift_end", vk::end, false, true, 4, 4, 4, 8},
                      move_case{"shift_end_caret_at_end", vk::end, false, true, 2, 5, 2, 8},
                      move_case{"shift_end_caret_at_start", vk::end, false, true, 5, 2, 2, 8},
                      move_case{"shift_home_caret_first", vk::home, false, true, 5, 2, 5, 0},
                      move_case{"shift_home_anchor_first", vk::home, false, true, 2, 5, 0, 5},
                      move_case{"end_collapses", vk::end, false, false, 2, 5, 8, 8},
                      move_case{"left_collapses_to_start", vk::left, false, false, 5, 2, 2, 2},
                      move_case{"right_collapses_to_end", vk::right, false, false, 5, 2, 5, 5},
                      move_case{"shift_right_moves_caret", vk::right, false, true, 2, 5, 2, 6},
                      move_case{"ctrl_a_selects_all", 'A', true, false, 4, 4, 0, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(label_input, deleting_removes_the_selection_or_one_character) {
  label* field = add_field("abcdef", label::single_line);
  ui().set_focus_item(field);
  field->set_edit_mode(true);
  // Removes "bc" and leaves the caret at 1. Delete then takes the d after it and Backspace the a
  // before it, which brings the caret to 0.
  field->set_selection(1, 3);
  key(vk::del);
  EXPECT_EQ(field->get_label(), "adef");
  EXPECT_EQ(field->get_caret(), 1);
  key(vk::del);
  EXPECT_EQ(field->get_label(), "aef");
  key(vk::backspace);
  EXPECT_EQ(field->get_label(), "ef");
  key(vk::backspace);
  EXPECT_EQ(field->get_label(), "ef") << "nothing before the caret";
}

TEST_F(label_input, a_text_shortened_by_its_owner_during_editing_keeps_the_caret_inside_it) {
  label* field = add_field("abcdef", label::single_line);
  ui().set_focus_item(field);
  field->set_edit_mode(true);
  // The caret stands at 6 when the text shrinks to 2 characters. It must be pulled back to 2
  // before the x is inserted, or the insertion would lie outside the text.
  field->set_selection(6, 6);
  field->apply_text("ab");
  type("x");
  EXPECT_EQ(field->get_label(), "abx");
  // The same for deleting: from beyond the end, Backspace has to remove the last character that is
  // left.
  field->set_selection(5, 5);
  field->apply_text("a");
  key(vk::backspace);
  EXPECT_EQ(field->get_label(), "");
}

TEST_F(label_input, lines_up_down_and_across_wrapped_lines) {
  label* notes = add_field("", label::multi_line);
  ui().set_focus_item(notes);
  notes->set_label("abcd\nxy");
  notes->set_edit_mode(true);
  // Column 3 of the first line. The second line starts at 5 and has 2 characters, so Down ends at
  // 5 + 2 = 7. Up then keeps the column 2 reached there and not the earlier 3.
  notes->set_selection(3, 3);
  key(vk::down);
  EXPECT_EQ(notes->get_caret(), 7) << "column clamped to the shorter line";
  key(vk::up);
  EXPECT_EQ(notes->get_caret(), 2);
  notes->set_selection(4, 4);
  key(vk::right);
  EXPECT_EQ(notes->get_caret(), 5) << "past the newline to the next line";
  key(vk::left);
  EXPECT_EQ(notes->get_caret(), 4);

  // The end of a wrapped line and the start of the next are one index: Right must still advance.
  label* wrapped = add_field("", label::wrapped, 22);
  const int o = get_text_width("O", wrapped->get_font());
  // Wide enough for the first two words and a margin but not for the third, so the line breaks
  // after "beta", at index 10.
  wrapped->set_size(get_text_width("alpha beta", wrapped->get_font()) + 2 * o + 2, 60);
  wrapped->set_label("alpha beta gamma");
  ASSERT_EQ(wrapped->get_text_lines().size(), 2u);
  ui().set_focus_item(wrapped);
  wrapped->set_edit_mode(true);
  wrapped->set_selection(10, 10);
  key(vk::right);
  EXPECT_EQ(wrapped->get_caret(), 11);
  key(vk::right);
  EXPECT_EQ(wrapped->get_caret(), 12);
}

TEST_F(label_input, copy_and_paste_go_through_the_clipboard_and_the_mode_check) {
  // Starts without anything an earlier test copied; the same call at the end leaves nothing for
  // later ones.
  singleton<clipboard>::destroy_instance();
  label* source = add_field("12 apples", label::single_line);
  ui().set_focus_item(source);
  source->set_edit_mode(true);
  source->set_selection(0, 2);
  key('C', true);
  EXPECT_EQ(singleton<clipboard>::get_instance()->get_data().get_text(), "12");

  label* amount = add_field("5", label::number, 22);
  ui().set_focus_item(amount);
  amount->set_edit_mode(true);
  // The field opened with "5" selected; End makes the paste append to it.
  key(vk::end);
  key('V', true);
  EXPECT_EQ(amount->get_label(), "512");
  // The source stopped editing when the focus went to the other field, so it is opened again
  // before "apples" is selected.
  source->set_edit_mode(true);
  source->set_selection(3, 9);
  ui().set_focus_item(source);
  key('C', true);
  ui().set_focus_item(amount);
  // Reopening selects the whole "512". That it survives shows that a refused paste doesn't delete
  // the selection either.
  amount->set_edit_mode(true);
  key('V', true);
  EXPECT_EQ(amount->get_label(), "512") << "letters refused by the number check";
  singleton<clipboard>::destroy_instance();
}

TEST_F(label_input, the_pointer_places_the_caret_drags_a_selection_and_double_click_takes_a_word) {
  label* field = add_field("one two", label::single_line);
  field->set_alignment(1, 0);
  // The opening press only selects everything, so placing the caret takes a second press.
  click(field, {1, 3});
  ASSERT_TRUE(field->is_editing());
  const font_settings& font = field->get_font();
  // Just right of the middle of "e": after "one".
  const int after_one = 4 + get_text_width("one", font) - get_text_width("e", font) / 2 + 1;
  // The nearer side of a character wins: one pixel past the middle of "e" counts as after it,
  // index 3.
  pointer(field, {after_one, 3}, 0);
  EXPECT_EQ(field->get_caret(), 3);
  EXPECT_EQ(field->get_selection_anchor(), 3);
  // Dragging moves the caret to 6 while the anchor stays at 3, which takes in the blank and "tw".
  pointer(field, {4 + get_text_width("one tw", font), 3}, -1);
  pointer(field, {4 + get_text_width("one tw", font), 3}, 1);
  EXPECT_EQ(selected(field), " tw");
  pointer(field, {4 + get_text_width("one t", font), 3}, 4);
  EXPECT_EQ(selected(field), "two");
  pointer(field, {4 + get_text_width("one", font), 3}, 4);
  EXPECT_EQ(selected(field), "one") << "on the blank: the word before it";
}

}  // namespace
}  // namespace oxel::oglui
