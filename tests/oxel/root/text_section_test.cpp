// Where a tagged section of a saved text ends, and the values readers drop.
#include "oxel/text_section.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oxel/xml_utils.h"

namespace oxel::text_section {
namespace {

TEST(text_section, a_section_ends_after_its_own_closing_tag_or_before_the_next_section) {
  const std::vector<std::string> next = {"<b>", "</data>"};
  const struct {
    const char* what;
    std::string text;  // the section's opening tag "<a>" ends at offset 3
    std::size_t end;
    bool closed;
  } cases[] = {
      {"closed", "<a> 1 </a> <b> 2 </b>", 10, true},
      {"nested sections of the same tag", "<a> <a> 1 </a> </a> <b>", 19, true},
      {"a closing tag glued to a value is a value", "<a> 1</a> </a>", 14, true},
      {"no closing tag: up to the next section", "<a> 1 2\n<b> 3 </b>", 8, false},
      {"no closing tag: up to the end of the data", "<a> 1\n</data>", 6, false},
      {"a next section inside a nested one does not end it", "<a> <a> <b> </a> <b>", 17, false},
      {"cut short", "<a> 1 2", 7, false},
      // Without its closing tag, a section met again ends the first; its
      // own element as its first word is nested.
      {"met again without closing tags", "<a> 1\n<a> 2\n<b>", 6, false},
      {"met again with its closing tag", "<a> 1\n<a> 2 </a>\n<b>", 6, false},
      {"its own element first, cut: nested", "<a>\n<a> 1\n</data>", 17, false},
      {"its own element first, closed: nested", "<a>\n<a> 1 </a>\n<b>", 15, false},
  };
  for (const auto& c : cases) {
    const span found = find_end(c.text, 3, "a", next);
    EXPECT_EQ(found.end, c.end) << c.what;
    EXPECT_EQ(found.closed, c.closed) << c.what;
  }
  // Where sections never hold one another, a closing tag past the next
  // section belongs to another text.
  const std::string moved = "<a> 1\n<b> 2 </b> </a>\n";
  EXPECT_EQ(find_end(moved, 3, "a", next).end, moved.size() - 1) << "closed, by default";
  const span bounded = find_end(moved, 3, "a", next, true);
  EXPECT_EQ(bounded.end, 6u);
  EXPECT_FALSE(bounded.closed);
  EXPECT_TRUE(find_end("<a> <a> <b> </a> </a>", 3, "a", next, true).closed) << "its own tag nests";
  EXPECT_EQ(line_at("a\nb\nc", 0), 1);
  EXPECT_EQ(line_at("a\nb\nc", 2), 2);
  EXPECT_EQ(line_at("a\nb\nc", 99), 3);
}

TEST(text_section, a_value_that_a_reader_drops_is_seen_with_its_place) {
  std::istringstream in("<v>\nword\n</v>\n");
  std::string token;
  in >> token;
  const unreadable_value_watch watch;
  EXPECT_FALSE(watch.any());
  int value = 7;
  EXPECT_FALSE(xml_utils::read_close_tag(in, "v", value));
  EXPECT_EQ(value, 7) << "the reader keeps the previous value";
  EXPECT_TRUE(watch.any());
  EXPECT_EQ(watch.first_offset_in(in), 4u) << "the dropped word starts the second line";
  std::istringstream other;
  EXPECT_EQ(watch.first_offset_in(other), std::string::npos);
  const unreadable_value_watch later;
  EXPECT_FALSE(later.any());
}

}  // namespace
}  // namespace oxel::text_section
