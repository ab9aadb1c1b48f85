// Where a tagged section of a saved text ends, and the values readers drop.
#include "oxel/text_section.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oxel/xml_utils.h"

namespace oxel::text_section {
namespace {

TEST(text_section, a_section_ends_at_its_own_closing_tag_or_before_a_tag_that_cannot_belong_to_it) {
  // A section <a> of a <data> text beside sections <b>; it may hold
  // elements of its own name. An item <i> of a <list> holds none.
  const end_rule section = [] {
    end_rule rule = record_rule("a", "<data>", {"<b>", "</b>"}, true);
    // Lets a copy of the parent stand inside the section: the tags between <data> and </data> then
    // neither close nor cut it. Without this, as for the item rule, the parent's opening tag ends
    // the element.
    rule.parent_nests = true;
    return rule;
  }();
  const end_rule item = record_rule("i", "<list>", {});
  // A record <e> that may hold records of its name, but never first.
  const end_rule record = [] {
    end_rule rule = record_rule("e", "<list>", {}, true);
    // With this off, an <e> straight after the opening tag is taken for the next record, so the
    // first one ends at offset 4. An <e> after a value still nests.
    rule.holds_itself_first = false;
    return rule;
  }();
  const struct {
    const char* what;
    const end_rule& rule;
    std::string text;  // the opening tag ("<a>", "<i>", "<e>") ends at offset 3
    // For a closed section, the offset just past its closing tag: "<a> 1 </a>" gives 10. Otherwise
    // it is where the token that cut it starts, or the text's length. In "<a> 1 2</data>" that
    // token is "2</data>", so the end is 6, before the number.
    std::size_t end;
    bool closed;
  } cases[] = {
      {"closed", section, "<a> 1 </a> <b> 2 </b>", 10, true},
      {"its own element first nests", section, "<a> <a> 1 </a> </a> <b>", 19, true},
      {"a closing tag may follow a value", section, "<a> 1</a> </a>", 9, true},
      {"no closing tag: before the next section", section, "<a> 1 2\n<b> 3 </b>", 8, false},
      {"before the end of the data", section, "<a> 1\n</data>", 6, false},
      {"another section's stray closing tag ends it", section, "<a> 1\n</b>\n</a>", 6, false},
      {"a closing tag past the next section is not its own", section, "<a> 1\n<b> 2 </b> </a>\n", 6, false},
      {"a next section inside its own element ends it too", section, "<a> <a> <b> </a> <b>", 8, false},
      {"the end of the data ends it inside its own element too", section, "<a>\n<a> 1\n</data>", 10, false},
      {"cut short", section, "<a> 1 2", 7, false},
      {"met again without closing tags", section, "<a> 1\n<a> 2\n<b>\n</data>", 6, false},
      {"met again with its closing tag", section, "<a> 1\n<a> 2 </a>\n<b>", 6, false},
      {"met again in a text that ends inside it", section, "<a> 1\n<a> 2", 6, false},
      {"its own element first, closed, no closing tag of its own", section, "<a>\n<a> 1 </a>\n<b>", 15, false},
      {"a copy of the data inside holds what stands in it", section, "<a> <data> <b> </a> </data> </a>", 32,
       true},
      {"an item ends at the next item", item, "<i> 1 <i> 2 </i>", 6, false},
      {"an item ends at the list's closing tag", item, "<i> 1 </list> </i>", 6, false},
      {"an item holding an item first ends before it", item, "<i> <i> 1 </i> </i>", 4, false},
      {"a copy of the list ends an item", item, "<i> 1 <list> 2 </list> </i>", 6, false},
      {"an element of its own name nests anywhere", section, "<a> 1 <a> 2 </a> </a> <b>", 21, true},
      {"a record of its name first is the next one", record, "<e>\n<e> 1 </e>\n</list>", 4, false},
      {"a record of its name inside nests", record, "<e> 1 <e> 2 </e> </e>", 21, true},
      // A token that only ends or starts with a closing tag is a word, as the readers read it.
      {"a bracket before its closing tag", section, "<a> ></a> </a>", 14, true},
      {"a word before its closing tag", section, "<a> x</a> </a>", 14, true},
      {"a tag before its closing tag", section, "<a> <b</a> </a>", 15, true},
      {"no number before its closing tag", section, "<a> 1e</a> </a>", 15, true},
      {"a word after its closing tag", section, "<a> </a>x </a>", 14, true},
      {"a word before the data's closing tag", section, "<a> 1 x</data>\n<b>", 15, false},
      {"a word before the next section's closing tag", section, "<a> 1 x</b>\n</a>", 16, true},
      // A number glued to a closing tag is a value the tag follows.
      {"a number glued to its closing tag", section, "<a> -2.5e3</a> </a>", 14, true},
      {"a number glued to the data's closing tag", section, "<a> 1 2</data>", 6, false},
  };
  for (const auto& c : cases) {
    const span found = find_end(c.text, 3, c.rule);
    EXPECT_EQ(found.end, c.end) << c.what;
    EXPECT_EQ(found.closed, c.closed) << c.what;
    // On a stream, the same end, where the stream is left.
    std::istringstream in(c.text);
    // Past the three-character opening tag, the same start that the text form was given.
    in.seekg(3);
    const stream_span on_stream = find_end(in, c.rule);
    // The two forms differ here: for a text that runs out, the text form reports its length and
    // the stream form -1. The closed flag must be tested too, because a properly closed section
    // can also end at the last character, as the one ending at 32 does.
    if (c.end == c.text.size() && !c.closed) {
      EXPECT_EQ(on_stream.end, std::istream::pos_type(-1)) << c.what << ": the stream ends inside it";
      continue;
    }
    EXPECT_EQ(on_stream.end, std::istream::pos_type(static_cast<std::streamoff>(c.end))) << c.what;
    EXPECT_EQ(on_stream.closed, c.closed) << c.what;
    // The stream is left at the end it reports, so a caller can go on reading from there without a
    // seek.
    EXPECT_EQ(in.tellg(), on_stream.end) << c.what;
  }
  EXPECT_EQ(line_at("a\nb\nc", 0), 1);
  EXPECT_EQ(line_at("a\nb\nc", 2), 2);
  EXPECT_EQ(line_at("a\nb\nc", 99), 3);
}

TEST(text_section, a_closing_tag_is_alone_or_after_a_number_as_the_readers_read_it) {
  // What stands before the tag must be a whole number. Digits on one side of the point are enough
  // ("5." and "+.5"), but "1e" lacks its exponent's digits and "-" and "." have none. Anything
  // after the tag's bracket also makes the token a plain word, and then both fields are empty.
  const struct {
    const char* token;
    const char* value;
    const char* tag;  // empty: no closing tag
  } cases[] = {
      {"</a>", "", "</a>"},
      {"7</pe>", "7", "</pe>"},
      {"-1.5e-3</w>", "-1.5e-3", "</w>"},
      {"+.5</w>", "+.5", "</w>"},
      {"5.</w>", "5.", "</w>"},
      {"1E+308</w>", "1E+308", "</w>"},
      {"></time_line>", "", ""},
      {"x</time_line>", "", ""},
      {"</time_line>x", "", ""},
      {"<b</time_line>", "", ""},
      {"</b</time_line>", "", ""},
      {"5</a></b>", "", ""},
      {"1e</w>", "", ""},
      {"-</w>", "", ""},
      {".</w>", "", ""},
      {"1.2.3</w>", "", ""},
      {"</>", "", ""},
      {"<a>", "", ""},
  };
  for (const auto& c : cases) {
    const closing_tag found = closing_tag_in(c.token);
    EXPECT_EQ(found.tag, c.tag) << c.token;
    EXPECT_EQ(found.value, c.value) << c.token;
  }
  EXPECT_TRUE(is_opening_tag("<a>"));
  for (const char* token : {"</a>", "<a</b>", "<a>x", "<>", "<", "a>"}) EXPECT_FALSE(is_opening_tag(token)) << token;
}

TEST(text_section, a_value_that_a_reader_drops_is_seen_with_its_place) {
  std::istringstream in("<v>\nword\n</v>\n");
  std::string token;
  in >> token;
  // Created before the failing read, because a watch reports drops made after its own
  // construction; the later watch below, created after the drop, sees none.
  const unreadable_value_watch watch;
  EXPECT_FALSE(watch.any());
  int value = 7;
  EXPECT_FALSE(xml_utils::read_close_tag(in, "v", value));
  EXPECT_EQ(value, 7) << "the reader keeps the previous value";
  EXPECT_TRUE(watch.any());
  EXPECT_EQ(watch.first_offset_in(in), 4u) << "the dropped word starts the second line";
  std::istringstream other;
  // The place belongs to the stream where the value was dropped; asking about another stream gives
  // npos.
  EXPECT_EQ(watch.first_offset_in(other), std::string::npos);
  const unreadable_value_watch later;
  EXPECT_FALSE(later.any());
}

TEST(text_section, a_view_ends_where_its_record_ends_and_keeps_the_places_of_its_stream) {
  std::istringstream in("<list> <i> 1 <x>\n2 </i> <i> 3 </i> </list>");
  in.seekg(11);
  // Offset 11 is the "1" and 23 lies just past the first </i>, so the view covers the rest of that
  // item and none of the next.
  bounded_stream view(in, 23);
  EXPECT_EQ(view.tellg(), std::istream::pos_type(11)) << "where the stream stood";
  std::string token;
  std::vector<std::string> tokens;
  while (view >> token) tokens.push_back(token);
  EXPECT_EQ(tokens, (std::vector<std::string>{"1", "<x>", "2", "</i>"})) << "nothing past its end";
  // The loop ended with the fail bit set, and seekg does nothing on a failed stream, so the state
  // has to be cleared first.
  view.clear();
  // Goes back before offset 11, where the view was made: a view bounds the end of reading, not its
  // start.
  view.seekg(0);
  std::string line;
  std::getline(view, line);
  EXPECT_EQ(line, "<list> <i> 1 <x>") << "its places are the stream's, from its start";
  view.seekg(0, std::ios::end);
  EXPECT_EQ(view.tellg(), std::istream::pos_type(23));
  // One past the end is refused, while 23 itself was a valid place just above.
  view.seekg(24);
  EXPECT_TRUE(view.fail()) << "no place past its end";
  // A view of a view, and a value dropped in it is seen in both and in the stream.
  view.clear();
  view.seekg(13);
  // Covers offsets 13 to 16, the <x> and its newline. Reading an int there meets "<x>", which is
  // no number, so the value is dropped at 13.
  bounded_stream inner(view, 17);
  const unreadable_value_watch watch;
  int value = 0;
  EXPECT_FALSE(xml_utils::read_close_tag(inner, "x", value));
  EXPECT_EQ(watch.first_offset_in(inner), 13u);
  // Views keep the offsets of the stream below them, so the same 13 holds at all three levels
  // without conversion.
  EXPECT_EQ(watch.first_offset_in(view), 13u);
  EXPECT_EQ(watch.first_offset_in(in), 13u);
  // A view read in small steps across its buffer, whatever the record's size.
  const std::string long_text(10000, 'a');
  std::istringstream big(long_text + " end");
  // The view ends right after the 10000 letters, so the word must come back whole and " end" must
  // stay out of reach.
  bounded_stream all(big, static_cast<std::streamoff>(long_text.size()));
  std::string word;
  all >> word;
  EXPECT_EQ(word, long_text);
  EXPECT_FALSE(all >> word) << "the word after its end is not its";
}

}  // namespace
}  // namespace oxel::text_section
