// The records nested in a record read through its view: their ends, found
// among the tags the record's own scan kept, are those a scan of the text
// finds, wherever the nesting is cut short or holds what no rule knows.
#include <gtest/gtest.h>

#include <istream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "oxel/text_section.h"
#include "oxel/text_section_internal.h"

namespace oxel::text_section {
namespace {

// A text that is no string stream's: its views and scans read it in blocks.
class other_text : public std::streambuf {
 public:
  explicit other_text(std::string text) : text_(std::move(text)) {
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }

 protected:
  pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode which) override {
    const off_type from = dir == std::ios::beg ? 0 : dir == std::ios::end ? off_type(text_.size()) : gptr() - eback();
    return seekpos(from + off, which);
  }
  pos_type seekpos(pos_type at, std::ios::openmode) override {
    if (at < 0 || at > off_type(text_.size())) return pos_type(off_type(-1));
    setg(eback(), eback() + off_type(at), egptr());
    return at;
  }

 private:
  std::string text_;
};

struct nested_case {
  const char* what;
  const end_rule& rule;
  std::string text;  // the outer record's body starts after its first word
};

// Every place just after an opening tag of the rule inside the outer record.
std::vector<std::size_t> bodies_in(const std::string& text, std::size_t from, std::size_t to, const end_rule& rule) {
  std::vector<std::size_t> bodies;
  for (const std::string& opening : rule.opening)
    for (std::size_t at = text.find(opening, from); at != std::string::npos && at < to; at = text.find(opening, at + 1))
      bodies.push_back(at + opening.size());
  return bodies;
}

void check_nested_ends(const nested_case& c, std::istream& root) {
  const std::size_t outer_body = c.text.find(' ');
  root.seekg(static_cast<std::streamoff>(outer_body));
  const stream_span outer = find_end(root, c.rule);
  ASSERT_NE(outer.end, std::istream::pos_type(-1)) << c.what;
  ASSERT_TRUE(outer.tags) << c.what << ": the scan keeps the tags it went over";
  const auto outer_end = static_cast<std::size_t>(static_cast<std::streamoff>(outer.end));
  bounded_stream view(root, outer);
  // What a scan of the view's text finds: the text up to where the view ends.
  const std::string seen = c.text.substr(0, outer_end);
  for (const std::size_t body : bodies_in(c.text, outer_body + 1, outer_end, c.rule)) {
    view.clear();
    view.seekg(static_cast<std::streamoff>(body));
    const stream_span nested = find_end(view, c.rule);
    const span expected = find_end(seen, body, c.rule);
    const std::string where = std::string(c.what) + ", the record at " + std::to_string(body);
    if (expected.end == seen.size() && !expected.closed) {
      EXPECT_EQ(nested.end, std::istream::pos_type(-1)) << where << ": it runs to the view's end";
      EXPECT_TRUE(view.eof() && view.fail()) << where;
      continue;
    }
    EXPECT_EQ(nested.end, std::istream::pos_type(static_cast<std::streamoff>(expected.end))) << where;
    EXPECT_EQ(nested.closed, expected.closed) << where;
    EXPECT_EQ(view.tellg(), nested.end) << where << ": the view stands at the end";
    // A view of the nested record finds the records nested in it the same way.
    bounded_stream inner(view, nested);
    EXPECT_NE(detail::view_access::known_tags(inner), nullptr) << where << ": a view of it knows the tags";
    for (const std::size_t deeper : bodies_in(c.text, body, expected.end, c.rule)) {
      if (deeper == body) continue;
      inner.clear();
      inner.seekg(static_cast<std::streamoff>(deeper));
      const span deeper_expected = find_end(c.text.substr(0, expected.end), deeper, c.rule);
      const stream_span deeper_found = find_end(inner, c.rule);
      if (deeper_expected.end == expected.end && !deeper_expected.closed) {
        EXPECT_EQ(deeper_found.end, std::istream::pos_type(-1)) << where << ", inside at " << deeper;
        continue;
      }
      EXPECT_EQ(deeper_found.end, std::istream::pos_type(static_cast<std::streamoff>(deeper_expected.end)))
          << where << ", inside at " << deeper;
      EXPECT_EQ(deeper_found.closed, deeper_expected.closed) << where << ", inside at " << deeper;
    }
  }
}

TEST(record_tags, a_nested_record_ends_among_the_known_tags_where_a_scan_of_its_text_ends) {
  // Children that hold lists of children, as the scene's primitives do.
  const end_rule child = [] {
    end_rule rule = record_rule("c", "<kids>", {});
    rule.parent_nests = true;
    return rule;
  }();
  // A section that may hold sections of its name, beside sections <b>.
  const end_rule section = [] {
    end_rule rule = record_rule("a", "<data>", {"<b>", "</b>"}, true);
    rule.parent_nests = true;
    return rule;
  }();
  // A record that holds records of its name, but never first.
  const end_rule record = [] {
    end_rule rule = record_rule("e", "<list>", {"<f>", "</f>"}, true);
    rule.holds_itself_first = false;
    return rule;
  }();
  // Children past the blocks a scan of a text that is no string reads, a
  // word longer than a block among them.
  std::string long_list = "<c> <kids> ";
  for (int i = 0; i < 2000; ++i) long_list += "<c> " + std::to_string(i) + " </c>\n";
  long_list += "<c> " + std::string(40000, 'w') + " <kids> <c> 1 </c> </kids> </c> </kids> </c>";
  const nested_case cases[] = {
      {"children three deep", child,
       "<c> 1 <kids> <c> 2 <kids> <c> 3 </c> <c> 4 </c> </kids> </c> </kids> 5 </c> <c> 6 </c>"},
      {"a child cut short at depth", child, "<c> 1 <kids> <c> 2 <kids> <c> 3 <c> 4 </kids> </c> </kids> </c> <c>"},
      {"a child ends at the next one and at the end of its list", child,
       "<c> <kids> <c> 1 <c> 2 </kids> <c> 3 </c> </kids> </c>"},
      {"a number glued to a closing tag closes, a word glued to one does not", child,
       "<c> <kids> <c> 1</c> <c> x</c> <c> y</kids> 2 </kids> </c>"},
      {"tags no rule knows inside a child (its text kept)", child,
       "<c> <kids> <c> <u> <v> 1 </u> <kids> <w> </kids> </c> </kids> </c>"},
      {"a list nested in no list", child, "<c> </kids> <kids> <c> 1 </c> </kids> </c>"},
      {"sections of their own name", section, "<a> 1 <a> 2 <a> 3 </a> </a> <b> <a> 4 </a> </a>"},
      {"a section without its closing tag, met again", section, "<a> <data> <a> 1 <a> 2 </data> <b> </a> <a> 3"},
      {"its own name first or not", record, "<e> <list> <e> <e> 1 </e> x <e> 2 </e> </e> </list> </e>"},
      {"held after its first word, cut", record, "<e> <list> <e> w <e> 1 <f> </e> <e> </list> </e>"},
      {"children past a block", child, long_list},
  };
  for (const nested_case& c : cases) {
    std::istringstream in_string(c.text);
    check_nested_ends(c, in_string);
    other_text blocks(c.text);
    std::istream in_blocks(&blocks);
    check_nested_ends(c, in_blocks);
  }
}

TEST(record_tags, a_stream_that_failed_is_left_failed_as_a_read_of_a_token_leaves_it) {
  const end_rule child = record_rule("c", "<kids>", {});
  for (const std::ios::iostate before : {std::ios::failbit, std::ios::eofbit, std::ios::badbit}) {
    std::istringstream in("<c> 1 </c>");
    in.setstate(before);
    EXPECT_EQ(find_end(in, child).end, std::istream::pos_type(-1)) << before;
    EXPECT_EQ(in.rdstate(), before | std::ios::failbit) << before;
  }
}

}  // namespace
}  // namespace oxel::text_section
