// What a load keeps of a show text it cannot read, and what it says about
// what it cannot keep: whatever a kept text holds, the next load ends every
// block where this one did, so that saving again gives the same text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "oxel/log_level.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_section.h"
#include "tests/oxel/show/show_section_support.h"
#include "tests/support/log_capture.h"

namespace oxel::show {
namespace {

class show_kept_text_test : public test_support::show_section_test {
 protected:
  // The text a show saves after reading `text` into a fresh show.
  static std::string saved_after_reading(const std::string& text) {
    show_interface show;
    std::istringstream in(text);
    read_show_section(in, show);
    return write(show);
  }

  static std::string fresh_text() {
    show_interface show;
    return write(show);
  }

  static int count_of(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
  }
};

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A setting, a sequence or a screen that does not read is kept as text; what
// it holds may be a tag of a block around it. A block whose reader stopped at
// an earlier closing tag than the one its scan ended it at is kept whole, so
// that the tag never changes where a block ends.
TEST_F(show_kept_text_test, a_kept_text_that_holds_a_tag_never_moves_the_end_of_a_block_at_the_next_load) {
  const std::string fresh = fresh_text();
  const std::string setting = "<current_sequence_id> 1 </current_sequence_id>\n";
  ASSERT_NE(fresh.find(setting), std::string::npos);
  const auto holding = [&](const std::string& tag, const std::string& closing_after) {
    std::string text = replaced(fresh, setting, "<current_sequence_id> " + tag + "\n");
    return replaced(text, closing_after, closing_after + closing_after);
  };
  // `line` after the opening tag `field`, the block's closing tag twice.
  const auto inside = [&](const std::string& field, const std::string& line) {
    EXPECT_NE(fresh.find(field), std::string::npos) << field;
    return replaced(replaced(fresh, field, field + line + "\n"), "</show_sequence_interface>\n",
                    "</show_sequence_interface>\n</show_sequence_interface>\n");
  };
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"the smallest text found so",
       "<show_interface>\n<m\n<show_sequence_interface>\n<sequence_interface>\n<current_sequence_id> "
       "<show_sequence_interface>\n</sequence_interface>\n</show_sequence_interface>\n</show_sequence_interface>\nw"},
      {"its block's opening tag, that block's closing tag twice",
       holding("<show_sequence_interface>", "</show_sequence_interface>\n")},
      {"its record's opening tag, that record's closing tag twice",
       holding("<sequence_interface>", "</sequence_interface>\n")},
      {"a list's opening tag, that list's closing tag twice", holding("<ssd_list>", "</ssd_list>\n")},
      {"a list item's opening tag, its closing tag twice", holding("<ssd_list_iter>", "</ssd_list_iter>\n")},
      // A block of no record's, or the tag alone, inside a setting, a
      // sequence's field or a screen's, each of which is then kept as text.
      {"a block of no record's in a setting",
       inside("<next_generate_layer_id>\n", "<zzz> <show_sequence_interface> </zzz>")},
      {"the tag alone in a sequence's field", inside("<ssd_size>\n", "<show_sequence_interface>")},
      {"the tag alone in a screen's field", inside("<sequence_minimized>\n", "<show_sequence_interface>")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string first = saved_after_reading(c.text);
    const std::string second = saved_after_reading(first);
    EXPECT_TRUE(second == first) << test_support::first_difference(second, first);
    EXPECT_EQ(count_of(second, "<ssd_list_iter>"), count_of(first, "<ssd_list_iter>")) << "no sequence is lost";
    EXPECT_EQ(saved_after_reading(second), second) << "a third save is the second";
  }
}

}  // namespace
}  // namespace oxel::show

namespace oxel::show {
namespace {

// How many words of `text` are `junk` alone or glued before a closing tag.
int words_of(const std::string& text, const std::string& junk) {
  std::istringstream in(text);
  int count = 0;
  for (std::string word; in >> word;)
    if (word == junk || word.rfind(junk + "</", 0) == 0) ++count;
  return count;
}

// A number or a word glued before the first closing tag of each record of a
// show's text: the load keeps it (it is written back) or says it could not
// read it, and a second save is the first.
TEST_F(show_kept_text_test, a_word_glued_before_a_closing_tag_is_kept_or_reported) {
  const std::string fresh = saved_after_reading(fresh_text());
  for (const char* tag : {"</time_line>", "</keyframe_editor>", "</fx_graph_interface>", "</ck2>",
                          "</new_id_generation_v2>", "</show_keyframe_editor>", "</tc_id>", "</ssd_name>"}) {
    for (const std::string junk : {"5", "abc"}) {
      SCOPED_TRACE(junk + tag);
      ASSERT_NE(fresh.find(tag), std::string::npos);
      const std::string text = replaced(fresh, tag, junk + tag);
      show_interface show;
      std::istringstream in(text);
      const test::log_capture log;
      read_show_section(in, show);
      const std::string first = write(show);
      const bool kept = words_of(first, junk) > words_of(fresh, junk);
      const bool reported = log.count(WARNING) + log.count(ERROR) > 0;
      EXPECT_TRUE(kept || reported) << test_support::first_difference(first, text);
      EXPECT_EQ(saved_after_reading(first), first) << "a second save is the first";
    }
  }
}

}  // namespace
}  // namespace oxel::show
