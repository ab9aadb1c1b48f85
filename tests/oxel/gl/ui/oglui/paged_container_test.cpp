/*
 * Checks how a paged container swaps its pages: which page is visible, which entry the linked
 * combo selects and which ids the history keeps. The fixture builds a pager whose pages have
 * consecutive ids, and the tests move it with show_page or with a page selector event dispatched
 * by the interface. The first two tests delete their pager themselves; the last one registers it
 * with ui() and does not.
 */
#include <gtest/gtest.h>

#include <vector>

#include "oglui_test_support.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/paged_container.h"
#include "oxel/gl/ui/oglui/widget.h"

namespace oxel::oglui {
namespace {

using test::ui;

class paged : public test::oglui_fixture {
 protected:
  // Pages 100 (home) to 100 + count - 1, listed in a combo.
  paged_container* make_pager(int count) {
    auto* pager = new paged_container("pager", 50, true, false, false);
    pages = new combo("pages", 60);
    pager->set_page_combo(pages);
    for (int i = 0; i < count; ++i) pager->add_page(new widget("p", 100 + i, true, false, true));
    return pager;
  }

  // One flag per child of type_widget, in the order of get_items. A child of another type, such as
  // the combo, adds no flag.
  std::vector<bool> visibility(const paged_container& pager) const {
    std::vector<bool> shown;
    for (item* child : pager.get_items())
      if (child->get_type() == type_widget) shown.push_back(child->is_visible());
    return shown;
  }

  combo* pages = nullptr;
};

TEST_F(paged, showing_a_page_hides_the_others_and_follows_in_the_combo) {
  paged_container* pager = make_pager(3);
  EXPECT_EQ(pager->get_type(), 37);
  EXPECT_EQ(pager->get_home_page_id(), 100);
  EXPECT_EQ(visibility(*pager), (std::vector<bool>{true, false, false})) << "the first page starts shown";
  ASSERT_EQ(pages->get_item_count(), 3);
  EXPECT_EQ(pages->get_selected_id(), 100);

  EXPECT_TRUE(pager->show_page(102, true));
  EXPECT_EQ(visibility(*pager), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(pager->get_current_page_id(), 102);
  EXPECT_EQ(pages->get_selected_id(), 102);
  EXPECT_TRUE(pages->is_visible()) << "the combo is no page";

  // An id that is no page changes nothing, not even the history.
  for (const int missing : {60, 999, -1}) {
    // 60 is the id of the combo, so an id that exists but is no page is refused just like an
    // unknown one.
    EXPECT_FALSE(pager->show_page(missing, true)) << missing;
    EXPECT_EQ(visibility(*pager), (std::vector<bool>{false, false, true})) << missing;
    EXPECT_EQ(pager->get_history(), (std::vector<int>{100})) << missing;
  }
  delete pager;
}

TEST_F(paged, the_history_holds_at_most_fifteen_ids_and_home_empties_it) {
  paged_container* pager = make_pager(3);
  std::vector<int> expected;
  for (int step = 0; step < 20; ++step) {
    // Alternating between 101 and 102 makes every step leave the current page, and none goes home,
    // which would empty the history.
    const int target = 101 + step % 2;
    const int before = pager->get_current_page_id();
    ASSERT_TRUE(pager->show_page(target, true));
    // The history takes the page being left: 100, 101, 102, 101 and so on. Steps 15 to 19 still
    // change the page but add nothing, so a full history keeps its oldest ids and drops the new
    // ones.
    if (expected.size() < 15) expected.push_back(before);
    ASSERT_EQ(pager->get_history(), expected) << "step " << step;
  }
  EXPECT_EQ(pager->get_history().size(), 15u);

  struct step {
    int page;
    bool record;
    std::vector<int> history;
  };
  const step steps[] = {
      {100, true, {}},          // home forgets, even when asked to record
      {101, false, {}},         // not asked
      {102, true, {101}},
      {100, false, {}},
  };
  for (const step& s : steps) {
    ASSERT_TRUE(pager->show_page(s.page, s.record));
    EXPECT_EQ(pager->get_history(), s.history) << "page " << s.page;
  }
  delete pager;
}

// The delivery's page link reaches only a real paged container, and records history.
TEST_F(paged, a_page_selector_event_shows_the_page_with_history) {
  paged_container* pager = make_pager(2);
  ui().add_container(pager);
  // Reports the type of a paged container without being one, so a lookup that went by the type
  // alone would take it for a pager.
  auto* imposter = new test::probe_container("imposter", 70, type_paged_container);
  auto* imposter_page = new test::probe_container("x", 71, type_widget);
  imposter->add_item(imposter_page);
  ui().add_container(imposter);

  event link(type_page_selector, 80);
  link.i_value = 101;
  ui().dispatch_event(link);
  EXPECT_EQ(visibility(*pager), (std::vector<bool>{false, true}));
  EXPECT_EQ(pager->get_history(), (std::vector<int>{100}));

  link.i_value = 71;
  ui().dispatch_event(link);
  EXPECT_TRUE(imposter_page->is_visible()) << "a look-alike of another class is left alone";
  EXPECT_EQ(visibility(*pager), (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace oxel::oglui
