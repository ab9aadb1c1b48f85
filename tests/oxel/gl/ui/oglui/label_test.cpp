#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/label_internal.h"
#include "oxel/log_manager.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

using test::oglui_fixture;
using test::ui;

constexpr int keep_equal_label_option = 41;

std::vector<std::string> line_texts(const label& l) {
  std::vector<std::string> texts;
  for (const label_info_item& line : l.get_text_lines()) texts.push_back(line.label_string_);
  return texts;
}

class label_model : public oglui_fixture {
 protected:
  void SetUp() override {
    oglui_fixture::SetUp();
    config_singleton::reset_static_menu_states();
  }
  void TearDown() override {
    config_singleton::reset_static_menu_states();
    oglui_fixture::TearDown();
  }
  int width_of(const std::string& text) const { return get_text_width(text, ui().get_default_font()); }
  int line_height_of() const { return get_line_height(ui().get_default_font()); }
};

struct lines_case {
  const char* name;
  int mode;
  std::string text;
  std::vector<std::string> lines;
};

class label_lines : public label_model, public ::testing::WithParamInterface<lines_case> {};

TEST_P(label_lines, follow_the_text_mode) {
  label l("", 5);
  l.set_size(100, 40);
  l.set_text_mode(GetParam().mode);
  l.set_label(GetParam().text);
  EXPECT_EQ(line_texts(l), GetParam().lines);
  EXPECT_EQ(l.get_label(), GetParam().text) << "the label keeps its newlines";
  for (const label_info_item& line : l.get_text_lines())
    EXPECT_EQ(line.line_width, width_of(line.label_string_)) << line.label_string_;
}

INSTANTIATE_TEST_SUITE_P(
    modes, label_lines,
    ::testing::Values(lines_case{"single_line_joins", 0, "a\nb", {"a b"}},
                      lines_case{"search_joins", 1, "a\nb", {"a b"}},
                      lines_case{"multi_line_splits", 2, "a\nb", {"a", "b"}},
                      lines_case{"empty_paragraph_kept", 2, "a\n\nb", {"a", "", "b"}},
                      lines_case{"trailing_newline", 2, "a\n", {"a", ""}},
                      lines_case{"number_joins", 3, "1\n2", {"1 2"}},
                      lines_case{"empty_text_one_line", 0, "", {""}},
                      lines_case{"wrapped_short_words_stay", 7, "ab cd\nef", {"ab cd", "ef"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(label_model, auto_size_covers_the_widest_line_and_every_line) {
  label l("", 5);
  l.set_text_mode(label::multi_line);
  l.set_label("short\nthe widest line");
  const int fh = line_height_of();
  ASSERT_GT(fh, 0) << "no font on this system";
  EXPECT_EQ(l.get_label_size(), vector2i(width_of("the widest line"), 2 * fh + 4));
  EXPECT_EQ(l.get_size(), vector2i(width_of("the widest line") + 8, 2 * fh + 4));
  l.set_max_size(40, 20);
  l.set_label("one more long line of text\nand another");
  EXPECT_EQ(l.get_size(), vector2i(40, 20)) << "limited by the maximum size";
}

TEST_F(label_model, a_constructed_label_has_its_lines_even_when_equal_texts_are_skipped) {
  config_singleton::set_static_menu_state(keep_equal_label_option, true);
  label l("Level", 5);
  EXPECT_EQ(line_texts(l), std::vector<std::string>{"Level"});
  EXPECT_EQ(l.get_label(), "Level");
  EXPECT_EQ(l.get_type(), type_label);
  EXPECT_EQ(l.get_style(), 46);
}

TEST_F(label_model, option_41_skips_an_equal_text_but_a_mode_change_still_splits_the_lines) {
  config_singleton::set_static_menu_state(keep_equal_label_option, true);
  label l("a\nb", 5);
  EXPECT_FALSE(l.set_label("a\nb"));
  l.set_text_mode(label::multi_line);
  EXPECT_EQ(line_texts(l), (std::vector<std::string>{"a", "b"}));
}

TEST_F(label_model, set_label_is_refused_while_editing_and_rename_events_apply) {
  label l("old", 5);
  l.set_editable(true);
  l.set_edit_mode(true);
  EXPECT_FALSE(l.set_label("new"));
  EXPECT_EQ(l.get_label(), "old");
  l.set_edit_mode(false);
  event other(type_label, 6);
  other.event_type = event_type::rename;
  other.s_value = "elsewhere";
  l.apply_event(other);
  EXPECT_EQ(l.get_label(), "old") << "another id";
  event own = other;
  own.id = 5;
  l.apply_event(own);
  EXPECT_EQ(l.get_label(), "elsewhere");
}

TEST_F(label_model, editing_grows_the_reported_size_to_the_text) {
  label l("a rather long text", 5);
  l.set_size(20, 5);
  EXPECT_EQ(l.get_size(), vector2i(20, 5));
  l.set_edit_mode(true);
  EXPECT_EQ(l.get_size(), vector2i(l.get_label_size().x() + 8, l.get_label_size().y()));
  l.set_edit_mode(false);
  EXPECT_EQ(l.get_size(), vector2i(20, 5));
}

TEST_F(label_model, editable_switches_the_text_beam_cursor) {
  label l("x", 5);
  l.set_editable(true);
  EXPECT_EQ(l.get_cursor(), cursor_ibeam);
  l.set_editable(false);
  EXPECT_EQ(l.get_cursor(), cursor_arrow);
}

TEST_F(label_model, wrap_keeps_a_line_that_fits_and_cuts_a_long_word_by_characters) {
  const detail::text_measure measure = [this](const std::string& s) { return width_of(s); };
  const int o = width_of("O");
  ASSERT_GT(o, 0) << "no font on this system";
  EXPECT_EQ(detail::wrap_line("ab cd ef", 100, measure).size(), 1u);

  std::string word;
  while (width_of(word) < 300) word += "m";
  const auto pieces = detail::wrap_line(word, 100, measure);
  ASSERT_GE(pieces.size(), 3u);
  std::string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    joined += pieces[i].label_string_;
    EXPECT_EQ(pieces[i].line_width, width_of(pieces[i].label_string_));
    if (i + 1 < pieces.size()) {
      // Each cut ends at the first character that reaches the room.
      EXPECT_GE(pieces[i].line_width, 100 - 2 * o);
      const std::string shorter = pieces[i].label_string_.substr(0, pieces[i].label_string_.size() - 1);
      EXPECT_LT(width_of(shorter), 100 - 2 * o);
    }
  }
  EXPECT_EQ(joined, word) << "no character lost";
}

TEST_F(label_model, wrap_breaks_after_whole_words_keeping_their_blanks) {
  const detail::text_measure measure = [this](const std::string& s) { return width_of(s); };
  const std::string text = "alpha beta gamma delta epsilon zeta eta theta";
  const int width = width_of("alpha beta") + 2 * width_of("O");
  const auto pieces = detail::wrap_line(text, width, measure);
  ASSERT_GE(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].label_string_, "alpha beta ");
  std::string joined;
  for (const label_info_item& piece : pieces) {
    joined += piece.label_string_;
    EXPECT_LT(piece.line_width, width - width_of("O")) << piece.label_string_;
  }
  EXPECT_EQ(joined, text);
}

TEST_F(label_model, wrapped_label_splits_paragraphs_then_wraps_them_to_its_width) {
  label l("", 5);
  l.set_text_mode(label::wrapped);
  l.set_size(width_of("alpha beta") + 2 * width_of("O") + 2, 100);
  l.set_label("alpha beta gamma\nok");
  EXPECT_EQ(line_texts(l), (std::vector<std::string>{"alpha beta ", "gamma", "ok"}));
}

struct locate_case {
  int index;
  int line;
  int column;
};

TEST_F(label_model, indices_map_to_lines_and_columns_and_back) {
  label l("", 5);
  l.set_text_mode(label::wrapped);
  l.set_size(width_of("alpha beta") + 2 * width_of("O") + 2, 100);
  // Lines "alpha beta ", "gamma", "", "ok": a newline belongs to no line.
  l.set_label("alpha beta gamma\n\nok");
  ASSERT_EQ(line_texts(l), (std::vector<std::string>{"alpha beta ", "gamma", "", "ok"}));
  const locate_case cases[] = {{0, 0, 0}, {11, 0, 11}, {12, 1, 1}, {16, 1, 5}, {17, 2, 0}, {18, 3, 0}, {20, 3, 2}};
  for (const locate_case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(l.locate_index(c.index), std::make_pair(c.line, c.column));
    EXPECT_EQ(l.set_selection_point(c.line, c.column), c.index);
  }
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  EXPECT_EQ(l.locate_index(25), std::make_pair(3, 2)) << "clamped to the end";
  EXPECT_EQ(log.count(ERROR, "line_index < label_text_lines_.size()"), 1);
}

TEST_F(label_model, a_broken_regular_expression_is_reported_and_lets_nothing_through) {
  label l("", 5);
  oxel::test::log_capture log;
  l.set_regex_filter("([a-z");
  EXPECT_EQ(l.get_text_mode(), label::filtered);
  EXPECT_EQ(log.count(ERROR, "([a-z"), 1);
  l.set_edit_mode(true);
  l.insert_text("a");
  EXPECT_EQ(l.get_label(), "");
}

struct check_case {
  const char* text;
  bool number;
  bool pair;
  bool time;
};

TEST(label_checks, accept_what_each_mode_allows) {
  const check_case cases[] = {
      {"", true, true, true},          {"12", true, true, true},        {"-1.5", true, true, true},
      {"1,5", true, true, false},      {".5", true, true, true},        {"1.5.", false, false, true},
      {"1-2", false, false, false},    {"12 34", false, true, false},   {"1 2 3", false, false, false},
      {"-1 -2", false, true, false},   {"12 ", false, true, false},     {"01:02:03:04", false, false, true},
      {"1:2:3:4:5", false, false, false}, {"+1:00", false, false, true}, {"1:+2", false, false, false},
      {"a", false, false, false},
  };
  for (const check_case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    EXPECT_EQ(detail::is_number_text(c.text), c.number);
    EXPECT_EQ(detail::is_number_pair_text(c.text), c.pair);
    EXPECT_EQ(detail::is_time_text(c.text), c.time);
  }
}

}  // namespace
}  // namespace oxel::oglui
