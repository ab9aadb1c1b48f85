/*
 * Writes tab widgets to text records and reads them back, whole or with parts altered. The
 * written() helper gives the record as a string, which the tests search, edit and feed to a second
 * tab widget's read(). They cover the round trip, a tab widget nested in another container, a
 * current page out of range, a foreign element and damaged closing tags. In the damaged cases the
 * reader must log a warning and still deliver the pages.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/log_level.h"
#include "tab_widget_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

using test::probe_container;
using test::ui;

using tab_widget_record = test::tab_widget_fixture;

std::string written(const item& it) {
  std::ostringstream out;
  it.write(out);
  return out.str();
}

// The search resumes one character after each match, so overlapping matches would count too.
int occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::vector<std::string> page_labels(const tab_widget& t) {
  std::vector<std::string> labels;
  for (const container* page : t.get_tabs()) labels.push_back(page->get_label());
  return labels;
}

TEST_F(tab_widget_record, the_element_holds_the_pages_and_the_current_page) {
  tab_widget* t = make_tabs(3);
  t->get_tab(1)->add_item(new button("Apply", 12));
  ASSERT_TRUE(t->detach_tab(2));
  t->set_current_tab(1);
  const std::string text = written(*t);

  // rfind with position 0 can match only at the start, which makes this a test for the prefix.
  EXPECT_EQ(text.rfind("<tab_widget>\n<container_widget> <container>\n", 0), 0u) << text;
  EXPECT_NE(text.find(" </container_widget> <current_tab_id> 1 </current_tab_id> </tab_widget>\n"),
            std::string::npos)
      << text;
  // Three pages (the detached one too) and the button inside page 1; no tab bar.
  EXPECT_EQ(occurrences(text, "<ii> "), 4);
  EXPECT_EQ(occurrences(text, "<list>"), 0);
  EXPECT_EQ(occurrences(text, "<combo>"), 0);

  tab_widget copy("", invalid_id, true, true, false);
  // The copy starts with a page of its own, to show that reading replaces the pages instead of
  // adding to them.
  copy.add_new_tab("Old");
  std::istringstream in(text + " next");
  copy.read(in);
  EXPECT_EQ(page_labels(copy), (std::vector<std::string>{"Page 0", "Page 1", "Page 2"}));
  EXPECT_EQ(copy.get_label(), "Settings");
  EXPECT_EQ(copy.get_id(), 40);
  EXPECT_EQ(copy.get_current_tab_index(), 1);
  // Page 2 was detached when it was written, yet it comes back docked: the record keeps the page,
  // not its window state.
  for (const container* page : copy.get_tabs()) EXPECT_EQ(page->get_parent(), &copy);
  EXPECT_EQ(copy.get_tab(1)->get_item_count(), 1);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "next") << "the reader stops after </tab_widget>";
}

TEST_F(tab_widget_record, a_container_record_rebuilds_a_tab_widget_child) {
  probe_container root("Root", 1);
  auto* t = new tab_widget("Tabs", 2, true, true, false);
  t->add_new_tab("A");
  t->add_new_tab("B");
  root.add_item(t);
  const std::string text = written(root);

  probe_container rebuilt("", invalid_id);
  std::istringstream in(text);
  rebuilt.read(in);
  ASSERT_EQ(rebuilt.get_item_count(), 1);
  // The container's reader has to choose the class from the record; a plain container holding the
  // same pages would fail this cast.
  auto* copy = dynamic_cast<tab_widget*>(rebuilt.get_item_at_index(0));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->get_type(), type_tab_widget);
  EXPECT_EQ(page_labels(*copy), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(copy->get_current_tab_index(), 0);
}

TEST_F(tab_widget_record, a_current_page_out_of_range_leaves_the_first_page_current) {
  tab_widget* t = make_tabs(2);
  std::string text = written(*t);
  const std::string current = "<current_tab_id> 0 </current_tab_id>";
  // The first page is current after make_tabs, so the record holds a 0 here. Were the text not
  // found, replace would throw std::out_of_range, so a changed format cannot go unnoticed.
  text.replace(text.find(current), current.size(), "<current_tab_id> 9 </current_tab_id>");

  tab_widget copy("", invalid_id, true, true, false);
  std::istringstream in(text);
  copy.read(in);
  EXPECT_EQ(copy.get_tab_count(), 2);
  EXPECT_EQ(copy.get_current_tab_index(), 0);
}

// The reader must check the opening tag before it drops its own pages or consumes input. Here the
// tab widget keeps its page, and the next word read is still the foreign tag.
TEST_F(tab_widget_record, another_element_is_left_in_the_stream) {
  tab_widget t("Keep", 3, true, true, false);
  t.add_new_tab("Page");
  std::istringstream in("<widget>\n<container_widget> </container_widget> </widget>\n");
  t.read(in);
  EXPECT_EQ(t.get_tab_count(), 1);
  std::string first;
  in >> first;
  EXPECT_EQ(first, "<widget>");
}

// A broken element: the text replaced, and the warning that names the record.
using broken_case = std::tuple<const char*, const char*, const char*>;

class tab_widget_broken_records : public tab_widget_record, public ::testing::WithParamInterface<broken_case> {};

TEST_P(tab_widget_broken_records, report_the_closing_tag_and_read_on) {
  const auto& [from, to, assertion] = GetParam();
  tab_widget* t = make_tabs(2);
  // Page 1 must be current, because one of the cases looks for the text "1 </current_tab_id>".
  t->set_current_tab(1);
  std::string text = written(*t);
  // The tab widget's own tags close its element, after those of its pages.
  ASSERT_NE(text.rfind(from), std::string::npos);
  // The last match is replaced, as the records of the pages contain container tags of their own.
  // Replacing the first one would damage a page instead of the tab widget.
  text.replace(text.rfind(from), std::string(from).size(), to);

  oxel::test::log_capture log;
  tab_widget copy("", invalid_id, true, true, false);
  std::istringstream in(text);
  copy.read(in);
  EXPECT_EQ(log.count(WARNING, assertion), 1) << text;
  EXPECT_EQ(log.count(WARNING, "toolkit item record <tab_widget>"), 1) << "one warning naming the record";
  // A wrong closing tag is worth a warning, not an error, since the rest of the record can still
  // be used.
  EXPECT_EQ(log.count(ERROR, "belongs"), 0);
  EXPECT_EQ(copy.get_tab_count(), 2) << "the pages are read";
}

// Each case breaks one of the three closing tags at the end of the record, in the order in which
// they are written. The last one has its own message, because no further tag follows where the
// reader could pick up again.
INSTANTIATE_TEST_SUITE_P(
    closing_tags, tab_widget_broken_records,
    ::testing::Values(
        broken_case{" </container_widget> ", " </container_wid> ", "where </container_widget> belongs"},
        broken_case{"1 </current_tab_id>", "1 </current>", "where </current_tab_id> belongs"},
        broken_case{"</current_tab_id> </tab_widget>", "</current_tab_id> </tab>",
                    "the saved record ends before </tab_widget>"}));

}  // namespace
}  // namespace oxel::oglui
