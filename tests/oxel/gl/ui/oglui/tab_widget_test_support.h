#pragma once

#include <string>
#include <vector>

#include "oglui_test_support.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/gl/ui/oglui/widget.h"

namespace oxel::oglui::test {

// Pages of the tests are this size, so that the tab widget's size shows which page it holds.
inline constexpr int page_width = 300;
inline constexpr int page_height = 150;

// The custom ids (page indices) of the tab rows, in row order.
inline std::vector<int> row_pages(const tab_widget& t) {
  std::vector<int> pages;
  for (const list_item* row : t.get_tab_list()->get_list_items()) pages.push_back(row->get_custom_id());
  return pages;
}

// The ids (page indices) of the drop-down's entries.
inline std::vector<int> combo_pages(const tab_widget& t) {
  std::vector<int> pages;
  for (int i = 0; i < t.get_tab_combo()->get_item_count(); ++i) pages.push_back(t.get_tab_combo()->get_item(i)->id);
  return pages;
}

// Which pages are shown, as 1 and 0 in page order.
inline std::vector<int> shown_pages(const tab_widget& t) {
  std::vector<int> shown;
  for (const container* page : t.get_tabs()) shown.push_back(page->is_visible() ? 1 : 0);
  return shown;
}

// A row event as the tab list reports it: the page index in `caller_id`.
inline event row_event(int event_type, int page, const std::string& text = "") {
  event e;
  e.type = type_list;
  e.event_type = event_type;
  e.caller_id = page;
  e.i_value = 0;
  e.s_value = text;
  return e;
}

// The interface with an 800 x 600 surface whose application records every
// event, and a registered tab widget (id 40, "Settings") with pages "Page <i>".
class tab_widget_fixture : public event_recording_fixture {
 protected:

  tab_widget* make_tabs(int pages) {
    auto* t = new tab_widget("Settings", 40, true, true, false);
    t->set_string_id("settings");
    ui().add_container(t);
    for (int i = 0; i < pages; ++i) t->add_new_tab("Page " + std::to_string(i))->set_size(page_width, page_height);
    return t;
  }

  // The events the application received since the last call.
  std::vector<event> take_events() {
    ui().deliver_events();
    std::vector<event> taken;
    taken.swap(events);
    return taken;
  }

};

}  // namespace oxel::oglui::test
