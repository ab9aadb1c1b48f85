/*
 * Covers xml_stream from text to tree and back: reading line by line, the line helpers beneath it,
 * writing, percent encoding, the size estimate and the searches. Most tests turn a tree into a
 * short text picture and compare that, so a failure shows the whole structure. The format is
 * looser than standard XML: attributes become child elements, a foreign closing tag is plain text,
 * and damaged input keeps what was read and logs errors. Log captures are created before the call
 * they watch, since the number of reports is part of what is checked.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/xml_stream.h"
#include "oxel/xml_stream_internal.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel {
namespace {

// Part of the error logged for an element whose closing tag never comes; the tests count these
// reports.
constexpr const char* missing_close = "cannot find closing for tag";

// A compact picture of a tree: tag, "=" value when there is one, children in parentheses.
std::string describe(const xml_stream& node) {
  // An element with an empty value shows as its tag alone, so "a" can stand for <a></a> or for one
  // empty line between the tags. Values are not escaped in the picture.
  std::string text = node.get_tag();
  if (!node.get_value_text().empty()) text += "=" + node.get_value_text();
  if (!node.get_children().empty()) {
    text += "(";
    for (std::size_t i = 0; i < node.get_children().size(); ++i)
      text += (i ? "," : "") + describe(*node.get_children()[i]);
    text += ")";
  }
  return text;
}

// Follows the first child at each level, so it gives the full depth only for a tree that is a
// single chain. A node without children has depth 1.
int depth_of(const xml_stream& node) {
  int depth = 1;
  for (const auto* n = &node; !n->get_children().empty(); n = n->get_children().front().get()) ++depth;
  return depth;
}

// Shows line breaks as a visible \n so that a parameter stays on one line in the test output.
std::string one_line(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

// A text, the picture of the tree it must give, and how many elements are reported as not closed.
struct document_case {
  const char* text;
  const char* tree;
  int missing_closings;
};

void PrintTo(const document_case& c, std::ostream* out) { *out << '"' << one_line(c.text) << '"'; }

class xml_stream_reading : public ::testing::TestWithParam<document_case> {};

// The true passed to make_shared leaves whatever follows the root unread. A root comes back for
// any of these texts, with an empty tag when no element was found.
TEST_P(xml_stream_reading, builds_the_expected_tree) {
  const document_case& c = GetParam();
  test::log_capture capture;
  const xml_stream_ptr root = xml_stream::make_shared(std::string(c.text), true);
  EXPECT_EQ(describe(*root), c.tree);
  EXPECT_EQ(capture.count(ERROR, missing_close), c.missing_closings);
  EXPECT_TRUE(root->is_root());
}

// Value lines are joined with a line break, so one empty line gives an empty value, and an empty
// line before x gives "\nx". Attributes become the first children and an empty one is dropped;
// those of the <?xml?> line go to the root. Only an element's own closing tag ends it: in <a>,
// </c> is text. That is why <b> left open takes </a> as its value and both elements are reported.
// A closing tag standing alone becomes a root called "/a".
INSTANTIATE_TEST_SUITE_P(
    cases, xml_stream_reading,
    ::testing::Values(
        document_case{"<a>\n1\n</a>\n", "a=1", 0},
        document_case{"<a>1</a>", "a=1", 0},
        document_case{"<a>\nx\ny\n</a>", "a=x\ny", 0},
        document_case{"<a>\n\n</a>", "a", 0},
        document_case{"<a>\n\nx\n</a>", "a=\nx", 0},
        document_case{"<item name=\"n\" id=\"3\">\n</item>", "item(name=n,id=3)", 0},
        document_case{"<item name=\"\" id=\"3\">\n</item>", "item(id=3)", 0},
        document_case{"<a>\n<b/>\n<c>2</c>\n</a>", "a(b,c=2)", 0},
        document_case{"<a>\n<b x=\"1\"/>\n</a>", "a(b(x=1))", 0},
        document_case{"<a>\n</c>\n</a>", "a=</c>", 0},
        document_case{"<a><b>1</b><c>2</c></a>", "a(b=1,c=2)", 0},
        document_case{"  <a>\n  <b>1</b>\n  </a>", "a(b=1)", 0},
        document_case{"<?xml version=\"1.0\"?>\n<root>\n<v>1</v>\n</root>", "root(version=1.0,v=1)", 0},
        document_case{"<a>\n< \n</a>", "a=< ", 0},
        document_case{"</a>", "/a", 0},
        // Malformed documents keep what was read.
        document_case{"<a>\n<b>\n1\n</b>\n", "a(b=1)", 1},
        document_case{"<a>\n<b>\n1\n", "a(b=1)", 2},
        document_case{"<a>\n<b>\n</a>", "a(b=</a>)", 2},
        document_case{"<a>", "a", 1},
        document_case{"", "", 0},
        document_case{"no tags at all", "", 0},
        document_case{"<<<>>>\n<a\n>", "", 0}));

// Header lines are joined with nothing between them. The footer is one token, so "more" is still
// on the stream. With true as the second argument no footer is read, and "end" stays for the next
// reader.
TEST(xml_stream_reading, text_before_the_root_is_the_header_and_a_token_after_it_the_footer) {
  std::istringstream in("first\nsecond\n<a>1</a>\nend more");
  const xml_stream root(in, false);
  EXPECT_EQ(root.get_header(), "firstsecond");
  EXPECT_EQ(root.get_footer(), "end");
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "more");

  std::istringstream again("<a>1</a>\nend");
  const xml_stream without_footer(again, true);
  EXPECT_EQ(without_footer.get_footer(), "");
  again >> rest;
  EXPECT_EQ(rest, "end");
}

// Runs once exactly at the limit, which is allowed, and once 40 levels beyond it. The extra levels
// give one report between them and not 40. Their closing tags are still matched while they are
// skipped, otherwise the outer elements would be reported as not closed.
TEST(xml_stream_reading, nesting_beyond_the_limit_is_reported_once_and_not_read) {
  for (int levels : {xml_stream::max_nesting_depth, xml_stream::max_nesting_depth + 40}) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "<e>\n";
    text += "deep\n";
    for (int i = 0; i < levels; ++i) text += "</e>\n";
    test::log_capture capture;
    const xml_stream_ptr root = xml_stream::make_shared(text, true);
    const bool too_deep = levels > xml_stream::max_nesting_depth;
    EXPECT_EQ(depth_of(*root), xml_stream::max_nesting_depth) << levels;
    EXPECT_EQ(capture.count(ERROR, "nested deeper than"), too_deep ? 1 : 0) << levels;
    EXPECT_EQ(capture.count(ERROR, missing_close), 0) << levels;
  }
}

// 0 is an opening tag, 1 a closing tag, 2 an element closed in itself, 3 a declaration and -1
// anything else. Leading spaces are skipped but a leading tab is not, and text before the tag
// makes the line -1. A name is needed between the brackets, so "<>" is no tag.
TEST(xml_stream_lines, line_kinds) {
  const std::pair<const char*, int> cases[] = {
      {"<a>", 0},     {"</a>", 1},      {"<a/>", 2},   {"<?x?>", 3},    {"<a b=\"1\"/>", 2},
      {"  <a>", 0},   {"< a>", 0},      {"<<a>", 0},   {"ab", -1},      {"<a", -1},
      {"a<", -1},     {"x<a>", -1},     {"<>", -1},    {"<> >", -1},    {"", -1},
      {"1</a>", -1},  {"\t<a>", -1}};
  for (const auto& [line, kind] : cases) EXPECT_EQ(detail::classify_xml_line(line), kind) << line;
}

// The element's closing tag, found in place: only "</name>" whole, after
// nothing but blanks and '<', and `end` just past its '>'.
TEST(xml_stream_lines, closing_tag_of_an_element) {
  struct row {
    const char* line;
    bool closes;
    std::size_t end;
  };
  const row rows[] = {
      {"</ab>", true, 5},      {"  </ab> rest", true, 7}, {"<</ab>", true, 6},   {"</ab>x</c>", true, 5},
      {"</abc>", false, 0},    {"</a>", false, 0},        {"</ab", false, 0},    {"</ab >", false, 0},
      {"<ab>", false, 0},      {"x</ab>", false, 0},      {"< /ab>", false, 0},  {"", false, 0}};
  for (const row& r : rows) {
    // Compared only when the tag closes, so the 0 in the other rows is a filler. With two leading
    // spaces, "</ab>" ends at 2 + 5 = 7. In "</ab>x</c>" it ends at 5, and the rest of the line is
    // still there to read.
    std::size_t end = 0;
    EXPECT_EQ(detail::starts_with_close_tag(r.line, "ab", end), r.closes) << r.line;
    if (r.closes) { EXPECT_EQ(end, r.end) << r.line; }
  }
}

// The writer puts the value before the children and writes <c/> as an opening and a closing line.
// The text can therefore differ from its source, so the round trip compares the first tree with
// the second, and the first written text with the second.
TEST(xml_stream_writing, one_tag_per_line_and_reads_back_to_the_same_tree) {
  const xml_stream_ptr root = xml_stream::make_shared(std::string("<a>1<b>x\ny</b><c/></a>"), true);
  EXPECT_EQ(root->to_string(), "<a>\n1\n<b>\nx\ny\n</b>\n<c>\n</c>\n</a>\n");

  const char* documents[] = {
      "<a>\n1\n</a>",
      "<item name=\"n\" id=\"3\">\n<sub>\n\nleading empty line\n</sub>\n</item>",
      "<a>\n</c>\n<d>v</d>\n</a>",
      "head\n<a>\n<b>2</b>\n</a>\nfoot",
  };
  for (const char* text : documents) {
    std::istringstream in(text);
    const xml_stream first(in, false);
    std::istringstream written(first.to_string());
    const xml_stream second(written, false);
    EXPECT_EQ(describe(second), describe(first)) << text;
    EXPECT_EQ(second.to_string(), first.to_string()) << text;
    EXPECT_EQ(second.get_footer(), first.get_footer()) << text;
  }
}

// The child was read as a root and kept "head" as its header. Once it has a parent it is no longer
// a root, and a header in the middle of the parent's text could not be read back as one, so it is
// left out and reported once.
TEST(xml_stream_writing, header_of_a_child_is_reported_and_left_out) {
  test::log_capture capture;
  oxel::test::expect_assertions expected_assertions;
  const xml_stream_ptr child = xml_stream::make_shared(std::string("head\n<b>2</b>"), true);
  const xml_stream_ptr parent = xml_stream::create("a");
  parent->add_child(child);
  EXPECT_FALSE(child->is_root());
  EXPECT_EQ(parent->to_string(), "<a>\n<b>\n2\n</b>\n</a>\n");
  EXPECT_EQ(capture.count(ERROR, "header should not be present for sub stream"), 1);
}

// An empty tag still gives an object, but logs two errors, one with a message and one naming the
// failed condition. Adding a null child is ignored.
TEST(xml_stream_building, tag_constructor_and_factories) {
  test::log_capture capture;
  oxel::test::expect_assertions expected_assertions;
  const xml_stream empty("");
  EXPECT_EQ(empty.get_tag(), "");
  EXPECT_EQ(capture.count(ERROR, "xml_stream::xml_stream : invalid tag"), 1);
  EXPECT_EQ(capture.count(ERROR, "!tag.empty()"), 1);

  const xml_stream_ptr element = xml_stream::make_shared_element("t", "v w");
  EXPECT_EQ(describe(*element), "t=v w");
  EXPECT_EQ(describe(*xml_stream::create("n", -42)), "n=-42");
  // The whole value, not its first word.
  for (const std::string value : {"first second", " lead and trail ", "a<b>c & \"q\""})
    EXPECT_EQ(describe(*xml_stream::create("s", value)), "s=" + value);
  EXPECT_EQ(describe(*xml_stream::create("d", 2.5)), "d=2.5");
  const xml_stream_ptr parent = xml_stream::create("p");
  parent->add_child(nullptr);
  EXPECT_TRUE(parent->get_children().empty());
}

TEST(xml_stream_text_encoding, escaped_bytes_become_percent_codes_and_decode_back) {
  struct encoding_case {
    std::string text;
    std::string encoded;
  };
  // The text with a zero byte is given its length, since the literal would otherwise end at that
  // byte. Bytes of 0x80 and above, as in the UTF-8 row, are not encoded.
  const std::vector<encoding_case> cases = {
      {"", ""},
      {"plain words", "plain words"},
      {"<a>\n", "%3Ca%3E%0A"},
      {"50% & more\r\n\tend", "50%25 %26 more%0D%0A%09end"},
      {std::string("x\0y\x7f", 4), "x%00y%7F"},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
  };
  for (const encoding_case& c : cases) {
    EXPECT_EQ(xml_stream::encode_text(c.text), c.encoded) << c.encoded;
    EXPECT_EQ(xml_stream::decode_text(c.encoded), c.text) << c.encoded;
  }
  // A '%' without two hex digits after it stays as it is.
  EXPECT_EQ(xml_stream::decode_text("%4 %zz %"), "%4 %zz %");
  // Every byte value between two plain letters: the controls, DEL and
  // "%<>&" become their code, every other byte stays, and all decode back.
  std::string every_byte;
  // The letter before each byte marks where its encoded form starts, so the loop below can check
  // them one by one. The result has 256 letters, 37 codes of three characters and 219 plain bytes,
  // 586 in all.
  for (int b = 0; b < 256; ++b) every_byte += std::string("a") + static_cast<char>(b);
  const std::string encoded = xml_stream::encode_text(every_byte);
  std::size_t at = 0;
  for (int b = 0; b < 256; ++b) {
    ASSERT_LT(at, encoded.size());
    ASSERT_EQ(encoded[at++], 'a') << b;
    const bool escaped = b < 0x20 || b == 0x7f || b == '%' || b == '<' || b == '>' || b == '&';
    if (escaped) {
      static constexpr char digits[] = "0123456789ABCDEF";
      // The high four bits give the first digit and the low four the second, in capitals: 0x7f
      // becomes "%7F" and '<', 0x3c, becomes "%3C".
      const std::string code{'%', digits[b >> 4], digits[b & 0xf]};
      ASSERT_EQ(encoded.substr(at, 3), code) << b;
      at += 3;
    } else {
      // char may be signed, so bytes above 0x7f would compare as negative numbers without this
      // cast.
      ASSERT_EQ(static_cast<unsigned char>(encoded[at++]), b) << b;
    }
  }
  // Nothing may follow the last byte's encoded form.
  EXPECT_EQ(at, encoded.size());
  EXPECT_EQ(xml_stream::decode_text(encoded), every_byte);
}

// An element costs 529 plus the lengths of its tag and value, and children add their own
// estimates. The root with its first child is 529 + 2 + 533 = 1064, which holds when the list has
// room for exactly that one child.
TEST(xml_stream_building, estimate_counts_texts_spare_capacity_and_children) {
  const xml_stream_ptr root = xml_stream::make_shared_element("a", "1");
  EXPECT_EQ(root->estimate_size(), 529 + 1 + 1);
  root->add_child(xml_stream::make_shared_element("bb", "22"));
  EXPECT_EQ(root->estimate_size(), 529 + 2 + (529 + 4));
  root->add_child(xml_stream::make_shared_element("c", ""));
  root->add_child(xml_stream::make_shared_element("c", ""));
  // How far a vector grows differs between standard libraries, so the unused slots are taken from
  // the real capacity. They count 16 each: three children in a list with room for four add 16.
  const auto spare = static_cast<std::int64_t>(root->get_children().capacity() - 3);
  EXPECT_EQ(root->estimate_size(), 529 + 2 + 16 * spare + (529 + 4) + 2 * (529 + 1));

  // Reading with false keeps both header and footer, so "hh" adds 2 and "f" adds 1 to the tag and
  // value.
  const xml_stream_ptr parsed = xml_stream::make_shared(std::string("hh\n<a>1</a>\nf"), false);
  EXPECT_EQ(parsed->estimate_size(), 529 + 2 + 1 + 1 + 1);
}

// The tree has the same tag at two depths, a text that is no number and an empty element, so the
// first match, failed conversions and missing values can be told apart.
class xml_stream_queries : public ::testing::Test {
 protected:
  // <r>: <x>1</x> <g> <x>2</x> <n>no number</n> <d>2.5</d> </g> <x>3</x> <e/>
  xml_stream_ptr root = xml_stream::make_shared(
      std::string("<r>\n<x>1</x>\n<g>\n<x>2</x>\n<n>no number</n>\n<d>2.5</d>\n</g>\n<x>3</x>\n<e/>\n</r>"), true);
};

// "x" occurs three times and the first in document order wins; "d" is found although it lies one
// level down. get_string returns an empty text both for a missing tag and for an element without a
// value, as with "r", so a caller who must know the difference needs get_string_value.
TEST_F(xml_stream_queries, depth_first_search_takes_the_first_match) {
  std::string text = "untouched";
  EXPECT_TRUE(root->get_string_value("x", text));
  EXPECT_EQ(text, "1");
  EXPECT_TRUE(root->get_string_value("d", text));
  EXPECT_EQ(text, "2.5");
  EXPECT_EQ(root->get_string("n"), "no number");
  text = "untouched";
  EXPECT_FALSE(root->get_string_value("missing", text));
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(root->get_string("missing"), "");
  EXPECT_EQ(root->get_string("r"), "");  // the node itself is searched first
}

// The search tries a node before its children and finishes one child's subtree before the next
// child. For "m" it goes through k, a and b to "deep", although "direct" is closer to the root.
// For "k" it stops at the starting node.
TEST(xml_stream_search, the_node_itself_then_the_whole_earlier_subtree_wins) {
  // <k "own"> <a> <b> <m "deep"/> </b> </a> <m "direct"/> <k "inner"/> </k>
  const xml_stream_ptr root = xml_stream::make_shared_element("k", "own");
  const xml_stream_ptr a = xml_stream::make_shared_element("a", "");
  const xml_stream_ptr b = xml_stream::make_shared_element("b", "");
  b->add_child(xml_stream::make_shared_element("m", "deep"));
  a->add_child(b);
  root->add_child(a);
  root->add_child(xml_stream::make_shared_element("m", "direct"));
  root->add_child(xml_stream::make_shared_element("k", "inner"));
  struct search_case {
    const char* tag;
    const char* found;
  };
  // "b" exists but is empty: the result is true and the output is overwritten with an empty text,
  // unlike a tag that is not found.
  for (const search_case c : {search_case{"k", "own"}, search_case{"m", "deep"}, search_case{"b", ""}}) {
    std::string text = "untouched";
    EXPECT_TRUE(root->get_string_value(c.tag, text)) << c.tag;
    EXPECT_EQ(text, c.found) << c.tag;
  }
  // A leaf with another tag: false, output untouched; the search is case-sensitive.
  std::string text = "untouched";
  EXPECT_FALSE(b->get_children()[0]->get_string_value("x", text));
  EXPECT_FALSE(root->get_string_value("M", text));
  EXPECT_EQ(text, "untouched");
}

// get_value returns whether the tag was found, not whether its text could be converted. For "n" it
// returns true and leaves the number alone, so callers must set a default first.
// parse_current_value, called on the element itself, returns false when there is nothing to
// convert.
TEST_F(xml_stream_queries, numbers_from_found_values) {
  int number = -1;
  EXPECT_TRUE(root->get_value("x", number));
  EXPECT_EQ(number, 1);
  double real = 0.0;
  EXPECT_TRUE(root->get_value("d", real));
  EXPECT_EQ(real, 2.5);
  std::string text;
  EXPECT_TRUE(root->get_value("n", text));
  EXPECT_EQ(text, "no number");  // the whole text, not one token
  // A value that differs from the results above, so that an unwanted write would show.
  number = 7;
  EXPECT_TRUE(root->get_value("n", number));  // found, but no number
  EXPECT_EQ(number, 7);
  EXPECT_FALSE(root->get_value("missing", number));
  EXPECT_EQ(number, 7);

  EXPECT_TRUE(root->find_child("x")->parse_current_value(number));
  EXPECT_EQ(number, 1);
  EXPECT_FALSE(root->find_child("e")->parse_current_value(number));
  EXPECT_EQ(number, 1);
}

// find_child and find_children look one level down; find_descendants covers the whole subtree in
// document order. None of the three returns the starting node, so searching "r" from the root
// gives an empty list, while get_string_value does begin with the node itself. Missing single
// results are null.
TEST_F(xml_stream_queries, children_and_descendants) {
  // The separator after each value makes the number of matches visible even if a value is empty.
  const auto values = [](const std::vector<xml_stream_ptr>& nodes) {
    std::string text;
    for (const auto& n : nodes) text += n->get_value_text() + ";";
    return text;
  };
  EXPECT_EQ(root->find_child("x")->get_value_text(), "1");
  EXPECT_EQ(root->find_child("n"), nullptr);  // not a direct child
  EXPECT_EQ(values(root->find_children("x")), "1;3;");
  EXPECT_EQ(values(root->find_descendants("x")), "1;2;3;");
  EXPECT_TRUE(root->find_descendants("r").empty());
  EXPECT_EQ(root->get_first_child()->get_tag(), "x");
  EXPECT_EQ(root->find_child("e")->get_first_child(), nullptr);

  // A match is listed before the matches below it.
  const xml_stream_ptr nested = xml_stream::make_shared(std::string("<t>\n<k>a<k>b</k></k>\n</t>"), true);
  EXPECT_EQ(values(nested->find_descendants("k")), "a;b;");
}

}  // namespace
}  // namespace oxel
