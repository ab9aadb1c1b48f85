#pragma once

#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"

namespace oxel::oglui {

class combo;
class widget;

// A container that shows one of its page widgets at a time. It remembers the
// pages it came from (at most `max_history` ids), which going to the home
// page forgets, and may hold a combo listing the pages, which follows the
// shown page. Page-selector events (item type 38) reach `show_page` through
// the interface's delivery.
class paged_container : public container {
 public:
  static constexpr int max_history = 15;

  paged_container(const std::string& name, int id, bool visible, bool bar_visible, bool fixed,
                  const vector2i& position = vector2i(0, 0));

  int get_type() const override;

  // Adds the page as a child and lists it in the page combo; the first page
  // added becomes the home page and the shown one. A null page is ignored.
  void add_page(widget* page);
  // Takes the combo as a child that lists the pages (an entry per page, its
  // id the page's id); the pages already added are listed in it.
  void set_page_combo(combo* pages);
  combo* get_page_combo() const;
  void set_home_page_id(int id) { home_page_id_ = id; }
  int get_home_page_id() const { return home_page_id_; }
  int get_current_page_id() const { return current_page_id_; }
  const std::vector<int>& get_history() const { return history_; }

  // Going home empties the history; otherwise, when asked and while the
  // history has room, the current page id is remembered. The child widget
  // with the id is shown and becomes current, every other page is hidden,
  // and the combo selects its entry. False, with nothing changed, when no
  // page has the id.
  bool show_page(int page_id, bool record_history);

 private:
  int home_page_id_ = -1;
  int current_page_id_ = -1;
  std::vector<int> history_;
  // A child of the container (owned through the child list); looked up among
  // the children before each use so that a removed combo is never touched.
  combo* page_combo_ = nullptr;
};

}  // namespace oxel::oglui
