/*
 * Keeps one child of type_widget visible at a time and records the ids of the pages left behind.
 * Adding a page and choosing one both end in show_page, which updates visibility, history, current
 * id and combo together. The child list is shared with the base container, so the type check
 * separates pages from the combo and other children.
 */
#include "oxel/gl/ui/oglui/paged_container.h"

#include <algorithm>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/widget.h"

namespace oxel::oglui {

paged_container::paged_container(const std::string& name, int id, bool visible, bool bar_visible,
                                 bool fixed, const vector2i& position)
    : container(name, id, visible, bar_visible, fixed, position) {}

int paged_container::get_type() const { return type_paged_container; }

void paged_container::add_page(widget* page) {
  if (!page) return;
  add_item(page);
  if (combo* pages = get_page_combo()) pages->add_item(combo_item(page->get_label(), page->get_id()));
  if (home_page_id_ == -1) home_page_id_ = page->get_id();
  // The page must already be a child here, since show_page refuses an id it can't find among the
  // items.
  if (current_page_id_ == -1) show_page(page->get_id(), false);
  else page->set_visible(false);
}

void paged_container::set_page_combo(combo* pages) {
  if (!pages || pages == get_page_combo()) return;
  page_combo_ = pages;
  for (item* child : items_)
    if (child->get_type() == type_widget) pages->add_item(combo_item(child->get_label(), child->get_id()));
  // Until this call get_page_combo returns null, as the combo is not yet among the items.
  add_item(pages);
  if (current_page_id_ != -1) pages->set_selected_by_id(current_page_id_);
}

combo* paged_container::get_page_combo() const {
  const bool held = page_combo_ && std::find(items_.begin(), items_.end(), page_combo_) != items_.end();
  return held ? page_combo_ : nullptr;
}

bool paged_container::show_page(int page_id, bool record_history) {
  // A link to an id that is no page here leaves the shown page and the history alone.
  const bool known = std::any_of(items_.begin(), items_.end(), [page_id](const item* child) {
    return child->get_type() == type_widget && child->get_id() == page_id;
  });
  if (!known) return false;
  // From home page 1, recorded visits to 2 and then 3 leave {1, 2}; going to 1 empties it. A full
  // history keeps its oldest ids and drops the new one. This must run before current_page_id_ is
  // overwritten, as the page being left is what is stored.
  if (page_id == home_page_id_)
    history_.clear();
  else if (record_history && static_cast<int>(history_.size()) < max_history)
    history_.push_back(current_page_id_);
  for (item* child : items_)
    if (child->get_type() == type_widget) child->set_visible(child->get_id() == page_id);
  current_page_id_ = page_id;
  if (combo* pages = get_page_combo()) pages->set_selected_by_id(page_id);
  return true;
}

}  // namespace oxel::oglui
