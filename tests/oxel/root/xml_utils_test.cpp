#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/xml_utils.h"
#include "tests/support/log_capture.h"

namespace oxel {
namespace {

constexpr const char* close_tag_error = "unexpected closing tag";

TEST(xml_utils_tags, tags_and_tag_lines) {
  EXPECT_EQ(xml_utils::get_open_tag("a"), "<a>");
  EXPECT_EQ(xml_utils::get_close_tag("a"), "</a>");
  EXPECT_EQ(xml_utils::get_open_tag_line("tag_b"), "<tag_b>\n");
  EXPECT_EQ(xml_utils::get_close_tag_line("tag_b"), "</tag_b>\n");
}

TEST(xml_utils_tags, element_is_three_lines_with_default_number_text) {
  EXPECT_EQ(xml_utils::to_xml_element("a", -3), "<a>\n-3\n</a>\n");
  EXPECT_EQ(xml_utils::to_xml_element("d", 1234567.0), "<d>\n1.23457e+06\n</d>\n");
  EXPECT_EQ(xml_utils::to_xml_element("b", true), "<b>\n1\n</b>\n");
  EXPECT_EQ(xml_utils::to_xml_element<std::string>("t", "two words\nand a line"),
            "<t>\ntwo words\nand a line\n</t>\n");
}

// A token names the opening tag only as "<" + tag + ">", whole: the same
// answer as comparing it with get_open_tag, which it replaces in readers.
TEST(xml_utils_tags, a_token_is_an_opening_tag_only_when_it_is_the_whole_tag) {
  struct row {
    const char* token;
    const char* tag;
    bool opens;
  };
  const row rows[] = {
      {"<a>", "a", true},
      {"<blending_parameters_data>", "blending_parameters_data", true},
      {"<>", "", true},
      {"</a>", "a", false},
      {"<a", "a", false},
      {"a>", "a", false},
      {"<b>", "a", false},
      {"<ab>", "a", false},
      {"<a>>", "a", false},
      {"(a)", "a", false},
      {"", "", false},
      {"", "a", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.token) + " / " + r.tag);
    EXPECT_EQ(xml_utils::is_open_tag(r.token, r.tag), r.opens);
    EXPECT_EQ(xml_utils::is_open_tag(r.token, r.tag), r.token == xml_utils::get_open_tag(r.tag));
  }
}

// Shows a case's input on one line, so test names stay readable.
std::string escaped(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') out += "\\n";
    else if (*p == '\r') out += "\\r";
    else out += *p;
  }
  return out;
}

struct close_tag_case {
  const char* input;
  int expected_value;     // the value starts at 5
  bool expected_result;
  int expected_close_tag_errors;
  int expected_unreadable_reports;
  const char* next_token;  // what the stream yields afterwards
};

void PrintTo(const close_tag_case& c, std::ostream* out) { *out << '"' << escaped(c.input) << '"'; }

class xml_utils_read_close_tag : public ::testing::TestWithParam<close_tag_case> {};

TEST_P(xml_utils_read_close_tag, reads_value_checks_tag_and_keeps_the_stream_usable) {
  const close_tag_case& c = GetParam();
  test::log_capture capture;
  std::istringstream in(c.input);
  int value = 5;
  EXPECT_EQ(xml_utils::read_close_tag(in, "a", value), c.expected_result) << c.input;
  EXPECT_EQ(value, c.expected_value) << c.input;
  EXPECT_EQ(capture.count(ERROR, close_tag_error), c.expected_close_tag_errors) << c.input;
  EXPECT_EQ(capture.count(ERROR, "cannot be read"), c.expected_unreadable_reports) << c.input;
  std::string next;
  in >> next;
  EXPECT_EQ(next, c.next_token) << c.input;
}

INSTANTIATE_TEST_SUITE_P(
    cases, xml_utils_read_close_tag,
    ::testing::Values(
        close_tag_case{"7 </a> next", 7, true, 0, 0, "next"},
        close_tag_case{"7\n</a>\nnext", 7, true, 0, 0, "next"},
        close_tag_case{"7 </b> next", 7, false, 1, 0, "next"},
        close_tag_case{"-12 </a>", -12, true, 0, 0, ""},
        // A value that is no number: dropped, the previous value kept, reading goes on.
        close_tag_case{"abc </a> next", 5, false, 0, 1, "next"},
        // The value is missing: the closing tag is taken as such.
        close_tag_case{"</a> next", 5, false, 0, 1, "next"},
        // Digits followed by letters: the number is read, the rest is the wrong closing tag.
        close_tag_case{"12abc </a>", 12, false, 1, 0, "</a>"},
        // Out of range for an int.
        close_tag_case{"99999999999 </a> next", 5, false, 0, 1, "next"},
        // The stream ends early.
        close_tag_case{"7", 7, false, 1, 0, ""},
        close_tag_case{"", 5, false, 1, 0, ""}));

// Writes each value as an element, reads it back the way readers do (opening
// tag as a token, then read_close_tag), with another element behind it.
template <typename T>
T round_trip(const T& value) {
  std::stringstream text;
  text << xml_utils::to_xml_element("v", value) << xml_utils::to_xml_element("after", 1);
  std::string token;
  text >> token;
  EXPECT_EQ(token, "<v>");
  T read{};
  EXPECT_TRUE(xml_utils::read_close_tag(text, "v", read));
  int after = 0;
  text >> token;
  EXPECT_TRUE(xml_utils::read_close_tag(text, "after", after));
  EXPECT_EQ(after, 1);
  return read;
}

// The one closing-tag rule: what a reader meets is its closing tag, or the
// reader's own report gets it, once per record, and reading goes on.
TEST(xml_utils_closing_tag, a_record_reports_its_first_fault_once) {
  struct check {
    std::string token, expected;
  };
  struct row {
    const char* what;
    std::vector<std::vector<check>> levels;  // each a record, the first outermost
    std::vector<std::string> reports;        // "found|expected", as the report got them
  };
  const check wrong{"</b>", "</a>"};
  const check ended{"", "</a>"};
  const check fine{"</a>", "</a>"};
  std::vector<std::string> reports;
  const auto report = [&reports](const std::string& found, const std::string& expected) {
    reports.push_back(found + "|" + expected);
  };
  for (const row& r : std::vector<row>{
           {"closing tags that are the expected ones", {{fine, fine}}, {}},
           {"only the first fault of a record", {{wrong, ended, wrong}}, {"</b>|</a>"}},
           {"a fault of an inner record leaves the outer's own", {{wrong}, {wrong}}, {"</b>|</a>", "</b>|</a>"}},
           {"a text end an inner record reported is not reported around it", {{ended}, {ended}}, {"|</a>"}},
           {"nor one an inner record met after its fault", {{ended}, {wrong, ended}}, {"</b>|</a>"}},
       }) {
    SCOPED_TRACE(r.what);
    reports.clear();
    // The inner records are read first, then the checks of the records
    // around them, as nested readers do.
    std::function<void(std::size_t)> read = [&](std::size_t level) {
      if (level == r.levels.size()) return;
      const xml_utils::record_scope record([] { return std::string("record"); });
      read(level + 1);
      for (const check& c : r.levels[level]) EXPECT_EQ(xml_utils::check_close(c.token, c.expected, report), c.token == c.expected);
    };
    read(0);
    EXPECT_EQ(reports, r.reports);
  }
  // Outside any record each fault is reported.
  reports.clear();
  xml_utils::check_close(wrong.token, wrong.expected, report);
  xml_utils::check_close(ended.token, ended.expected, report);
  EXPECT_EQ(reports, (std::vector<std::string>{"</b>|</a>", "|</a>"}));
}

// Inside a named record the readers that cannot name it themselves (the
// ones that name their source file and line) give its warning instead; a
// part is named within its record and its fault is the record's.
TEST(xml_utils_closing_tag, readers_name_the_record_being_read_not_their_source) {
  {
    test::log_capture log;
    std::istringstream in("</b>");
    EXPECT_FALSE(xml_utils::expect_closing_tag(in, "</a>", "\"oxel/reader.cpp\"", 12));
    EXPECT_EQ(log.count(ERROR, "oxel/reader.cpp:12 : " + std::string(close_tag_error)), 1) << "outside any record";
  }
  {
    test::log_capture log;
    const xml_utils::record_scope record([] { return std::string("graph \"g\""); }, "graph");
    std::istringstream in("</b> </c>");
    EXPECT_FALSE(xml_utils::expect_closing_tag(in, "</a>", "\"oxel/reader.cpp\"", 12));
    {
      int part_id = 0;
      const xml_utils::record_scope part(xml_utils::record_scope::part, [] { return std::string("parameter \"p\""); },
                                         &part_id, "graph");
      EXPECT_FALSE(xml_utils::expect_record_close(in, "</a>"));
    }
    EXPECT_EQ(log.count(WARNING, "graph \"g\": the saved record has \"</b>\" where </a> belongs; reading goes on"), 1)
        << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(WARNING), 1) << "the part's fault is the record's second: " << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0);
  }
  {
    test::log_capture log;
    const xml_utils::record_scope record([] { return std::string("graph \"g\""); }, "graph");
    int part_id = 0;
    const xml_utils::record_scope part(xml_utils::record_scope::part, [] { return std::string("parameter \"p\""); },
                                       &part_id, "graph");
    // A scope for what a scope around it reads already changes nothing.
    const xml_utils::record_scope again(xml_utils::record_scope::part, [] { return std::string("parameter \"q\""); },
                                        &part_id, "graph");
    EXPECT_FALSE(xml_utils::record_closes("", "</a>"));
    EXPECT_EQ(log.count(WARNING, "graph \"g\", parameter \"p\": the saved record ends before </a>; reading goes on"),
              1)
        << ::testing::PrintToString(log.texts(WARNING));
  }
}

TEST(xml_utils_round_trip, integers_bools_and_tokens_come_back_exactly) {
  for (int v : {0, -3, 2147483647, -2147483647 - 1}) EXPECT_EQ(round_trip(v), v);
  for (std::int64_t v : {std::int64_t{-9000000000}, std::numeric_limits<std::int64_t>::max()})
    EXPECT_EQ(round_trip(v), v);
  EXPECT_EQ(round_trip(std::numeric_limits<std::uint64_t>::max()),
            std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(round_trip(true), true);
  EXPECT_EQ(round_trip(false), false);
  EXPECT_EQ(round_trip(std::string("token")), "token");
}

TEST(xml_utils_round_trip, doubles_come_back_to_six_significant_digits) {
  for (double v : {0.0, 0.1, -2.5, 100.0, 0.3, 1e-05, 123456.0}) EXPECT_EQ(round_trip(v), v) << v;
  EXPECT_EQ(round_trip(1234567.0), 1234570.0);
  EXPECT_EQ(round_trip(3.14159265), 3.14159);
}

TEST(xml_utils_open_tag, found_tag_is_consumed) {
  std::istringstream in("  <a> 1 </a>");
  EXPECT_TRUE(xml_utils::read_open_tag(in, "a"));
  int value = 0;
  EXPECT_TRUE(xml_utils::read_close_tag(in, "a", value));
  EXPECT_EQ(value, 1);
}

TEST(xml_utils_open_tag, other_tag_or_end_restores_the_position) {
  std::istringstream in("<b> 2 </b>");
  EXPECT_FALSE(xml_utils::read_open_tag(in, "a"));
  EXPECT_TRUE(in.good());
  EXPECT_TRUE(xml_utils::read_open_tag(in, "b"));

  std::istringstream empty("   ");
  EXPECT_FALSE(xml_utils::read_open_tag(empty, "a"));
  EXPECT_FALSE(empty.fail());
}

struct line_value_case {
  const char* text;  // what follows the opening tag token
  const char* value;  // the value afterwards ("kept" when it stays)
  bool closed;
  const char* next;  // the token after the element
};

void PrintTo(const line_value_case& c, std::ostream* os) { *os << escaped(c.text); }

class xml_utils_read_line_value : public ::testing::TestWithParam<line_value_case> {};

TEST_P(xml_utils_read_line_value, takes_the_whole_line_and_checks_the_closing_tag) {
  const line_value_case& c = GetParam();
  test::log_capture capture;
  std::istringstream in(c.text);
  std::string value = "kept";
  EXPECT_EQ(xml_utils::read_line_value(in, "lbl", value), c.closed);
  EXPECT_EQ(value, c.value);
  EXPECT_EQ(capture.count(ERROR, "</lbl>"), c.closed ? 0 : 1);
  std::string next;
  in >> next;
  EXPECT_EQ(next, c.next);
}

INSTANTIATE_TEST_SUITE_P(
    cases, xml_utils_read_line_value,
    ::testing::Values(line_value_case{"\ntwo  words \n</lbl>\n<x>", "two  words ", true, "<x>"},
                      line_value_case{"\n\n</lbl>\n<x>", "", true, "<x>"},
                      line_value_case{"\r\nwindows line\r\n</lbl>\r\n<x>", "windows line", true, "<x>"},
                      line_value_case{"\nvalue\n</tl>\n<x>", "value", false, "<x>"},
                      line_value_case{"\n\n", "kept", false, ""}),
    [](const ::testing::TestParamInfo<line_value_case>& info) { return "case_" + std::to_string(info.index); });

// A text written between its tags stays on its line, is never read as a tag
// and reads back unchanged; a text without the escaped characters is written
// as it stands, and a line written before reads as it did.
TEST(xml_utils_escaped_text, every_text_reads_back_and_plain_text_stays_as_it_is) {
  const struct {
    const char* what;
    std::string text;
    std::string written;
  } cases[] = {
      {"plain", "Stage left 2", "Stage left 2"},
      {"empty", "", ""},
      {"an ampersand of no form", "R&D & co&", "R&D & co&"},
      {"a closing tag", "</lbl>", "&lt;/lbl&gt;"},
      {"angle brackets", "a<b>c", "a&lt;b&gt;c"},
      {"line ends", "one\ntwo\r\n", "one&#10;two&#13;&#10;"},
      {"a form typed as text", "&lt;&amp;&#10;", "&amp;lt;&amp;amp;&amp;#10;"},
      {"an ampersand before a form", "&&lt;", "&&amp;lt;"},
      {"an ampersand before an escaped character", "&<", "&&lt;"},
      {"equals and blanks", " = x = ", " = x = "},
      {"bytes of another encoding", "caf\xc3\xa9 \x01\x7f", "caf\xc3\xa9 \x01\x7f"},
  };
  for (const auto& c : cases) {
    const std::string written = xml_utils::escape_text(c.text);
    EXPECT_EQ(written, c.written) << c.what;
    EXPECT_EQ(written.find_first_of("<>\r\n"), std::string::npos) << c.what;
    EXPECT_EQ(xml_utils::unescape_text(written), c.text) << c.what;
    std::ostringstream out;
    xml_utils::write_line_value(out, "lbl", c.text);
    std::istringstream in(out.str() + "<next>");
    std::string token;
    in >> token;
    std::string read = "kept";
    EXPECT_TRUE(xml_utils::read_line_value(in, "lbl", read)) << c.what;
    EXPECT_EQ(read, c.text) << c.what;
    in >> token;
    EXPECT_EQ(token, "<next>") << c.what;
  }
  // A line that no writer escaped: only the five forms change.
  EXPECT_EQ(xml_utils::unescape_text("AT&T &amp &lt; &#9; &#10;"), "AT&T &amp < &#9; \n");
}

}  // namespace
}  // namespace oxel
