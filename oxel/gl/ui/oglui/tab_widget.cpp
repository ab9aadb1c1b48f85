// Pages of a tab widget: adding, removing, selecting and replaying events.
#include "oxel/gl/ui/oglui/tab_widget.h"

#include <algorithm>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"
#include "oxel/gl/ui/oglui/tab_widget_internal.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

// "/" and spaces of a label become "_", as in snapshot file names.
std::string file_name_part(std::string text) {
  // With `std::replace` each slash or space gives its own underscore and runs are not merged, so
  // "Map / Tools" becomes "Map___Tools".
  std::replace(text.begin(), text.end(), '/', '_');
  std::replace(text.begin(), text.end(), ' ', '_');
  return text;
}

}  // namespace

tab_widget::tab_widget(const std::string& name, int id, bool visible, bool bar_visible, bool fixed,
                       const vector2i& position)
    : container(name, id, visible, bar_visible, fixed, position) {
  set_margin(0);
  set_spacing(0);
}

tab_widget::~tab_widget() {
  tab_menu_.reset();
  // Docked pages go with the children. Detached ones call back into this tab
  // widget when closed, so they go now; while the interface itself is being
  // destroyed it deletes them with its other windows.
  std::vector<container*> pages;
  // The swap empties `tabs_` before a page is deleted, so code that calls back meanwhile finds no
  // pages instead of a dangling pointer.
  pages.swap(tabs_);
  current_tab_ = nullptr;
  oglui_interface* ui = detail::live_interface();
  for (container* page : pages) {
    if (!page || is_docked(page) || !ui) continue;
    ui->remove_container(page, false);
    delete page;
  }
}

int tab_widget::get_type() const { return type_tab_widget; }

// The docked state is not stored but read from the parent pointer. A detached page therefore keeps
// its place in `tabs_`, and its index stays valid for the tab rows.
bool tab_widget::is_docked(const container* page) const { return page && page->get_parent() == this; }

// Gives the index back unchanged or -1, without clamping: with three pages, 2 stays 2 and 3
// becomes -1.
int tab_widget::valid_index(int index) const {
  return index >= 0 && index < static_cast<int>(tabs_.size()) ? index : -1;
}

container* tab_widget::get_tab(int index) const {
  return valid_index(index) < 0 ? nullptr : tabs_[static_cast<std::size_t>(index)];
}

void tab_widget::add_tab(container* page) {
  if (!page) return;
  page->set_bar_visible(false);
  page->set_fixed(true);
  page->update_layout();
  // The page goes in hidden, because showing a page is the job of `set_current_tab`, which hides
  // the other docked pages first.
  page->hide();
  tabs_.push_back(page);
  // The qualified call matters: `add_item` of this class hands widgets to `add_tab`, so calling it
  // here would recurse without end.
  container::add_item(page);
  // A missing current page selects page 0, not the new one. If the current page B of A and B was
  // removed, adding C shows A.
  if (!current_tab_) set_current_tab(0);
  update_layout();
}

widget* tab_widget::add_new_tab(const std::string& name) {
  auto* page = new widget(name, invalid_id, true, false, true);
  add_tab(page);
  return page;
}

void tab_widget::add_item(item* it) {
  if (it && it->get_type() == type_widget) add_tab(static_cast<container*>(it));
}

void tab_widget::add_items(const std::vector<item*>& items) {
  for (item* it : items) add_item(it);
}

// The flag is ignored; `remove_all_tabs` runs the layout once at its end in either case.
void tab_widget::delete_all_items(bool) { remove_all_tabs(); }

void tab_widget::remove_all_tabs() {
  // The selection and the page list are cleared before the first deletion, so whatever runs during
  // the removals sees an empty tab widget.
  current_tab_id_ = -1;
  current_tab_ = nullptr;
  std::vector<container*> pages;
  pages.swap(tabs_);
  for (container* page : pages) {
    if (!page) continue;
    if (is_docked(page)) {
      remove_item(page, true);
    } else {
      // A detached page may be registered with the interface or sit in
      // another container; it is deleted either way, as the tab widget owns it.
      singleton<oglui_interface>::get_instance()->remove_container(page, false);
      delete page;
    }
  }
  update_layout();
}

void tab_widget::remove_tab(int index) {
  container* page = get_tab(index);
  // The pointer is dropped while the page still exists; the layout at the end reads `current_tab_`
  // and would otherwise reach a deleted page.
  if (page && current_tab_ == page) current_tab_ = nullptr;
  if (index == current_tab_id_) current_tab_id_ = -1;
  if (page) {
    tabs_.erase(tabs_.begin() + index);
    if (is_docked(page)) {
      remove_item(page, true);
    } else {
      singleton<oglui_interface>::get_instance()->remove_container(page, false);
      delete page;
    }
  }
  update_layout();
}

// Selecting another page hides the docked ones and shows the new one. Selecting the current index
// again raises a detached page, or folds and unfolds a docked one when pages follow their tabs. In
// the remaining case a repeated selection changes nothing visible.
void tab_widget::set_current_tab(int index) {
  container* page = get_tab(index);
  if (!page) return;
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  if (index == current_tab_id_) {
    // After a removal the same index can name a different page, so the pointer is taken again even
    // though the index did not change.
    current_tab_ = page;
    if (!is_docked(page)) {
      page->show();
      ui->set_foreground_container(page);
    } else if (pages_follow_tabs_) {
      if (page->is_visible()) {
        page->hide();
        // The layout comes before the height is read: with the page hidden, `update_content_size`
        // leaves the height of the bar plus the room for an empty page in `content_size_`, and the
        // widget folds to that.
        update_layout();
        fit_height(content_size_.y());
      } else {
        page->show();
        update_layout();
        fit_height(page->get_position().y() + page->get_height());
      }
    }
  } else {
    // Detached pages are skipped, so their windows stay open while another tab is selected.
    for (container* other : tabs_)
      if (is_docked(other)) other->hide();
    current_tab_id_ = index;
    current_tab_ = page;
    page->show();
    page->set_fade_alpha(1.0f);
    if (!is_docked(page)) ui->set_foreground_container(page);
    // The list and the drop-down are null until the first layout builds the bar; `refresh_rows`
    // then selects the current page in both.
    if (tab_list_) tab_list_->select_item_by_custom_id(index);
    if (tab_combo_) tab_combo_->set_selected_by_id(index);
    update_layout();
    if (pages_follow_tabs_) fit_height(page->get_position().y() + page->get_height());
  }
  // Only pages that keep their own x stay under their tab; the others are
  // placed at the left edge by every layout.
  if (tab_list_ && pages_follow_tabs_) {
    // Centres the page under its tab, taking the tabs as equally wide. With rows of 100 and a page
    // 60 wide, index 2 gives 2.5 * 100 - 30 = 220. The first page is pinned to the left edge.
    const int x = index == 0 ? 0 : static_cast<int>((index + 0.5) * strip_row_width() - page->get_width() / 2.0);
    page->set_position(x, page->get_position().y());
  }
}

void tab_widget::fit_height(int height) {
  // `std::clamp` needs a lower bound no greater than the upper one, hence the inner `std::max`:
  // limits of 50 and 20 act as 50 and 50.
  set_size(get_width(), std::clamp(height, min_size_.y(), std::max(min_size_.y(), max_size_.y())));
}

void tab_widget::apply_event(const event& e) {
  container::apply_event(e);
  // The container sees every event first; the page handling below applies to events that carry
  // this widget's own id.
  if (e.id != id_) return;
  if (e.event_type == event_type::selection_changed && valid_index(e.i_value) >= 0) {
    set_current_tab(e.i_value);
  } else if (e.event_type == event_type::rename && valid_index(e.i_value) >= 0) {
    tabs_[static_cast<std::size_t>(e.i_value)]->set_label(e.s_value);
    // The label is part of the rows' signature, so this layout makes the tab rows and the
    // drop-down again with the new name.
    update_layout();
  }
}

void tab_widget::save_snapshot(const std::string& path_prefix) {
  const std::string prefix = path_prefix + "_" + file_name_part(label_);
  const int was_current = current_tab_id_;
  for (int i = 0; i < static_cast<int>(tabs_.size()); ++i) {
    // Each page is made current so that it is visible while it is saved.
    set_current_tab(i);
    tabs_[static_cast<std::size_t>(i)]->container::save_snapshot(prefix);
  }
  // Restores the earlier selection. If there was none, the index is -1, which `set_current_tab`
  // ignores, and the last page stays current.
  set_current_tab(was_current);
  update_layout();
}

void tab_widget::set_tab_bar_mode(int mode) {
  // The mode also opens the rows' signature, so the layout rebuilds the rows for the new mode.
  tab_bar_mode_ = mode;
  update_layout();
}

void tab_widget::set_list_width_in_rows(int rows) {
  list_width_in_rows_ = rows;
  update_layout();
}

void tab_widget::set_scroll_step(int step) {
  // The step is also a lower bound for the bar's width in `layout_tab_bar`, which is why changing
  // it needs a layout.
  scroll_step_ = step;
  update_layout();
}

void tab_widget::set_action_button_visible(bool on) {
  action_button_visible_ = on;
  update_layout();
}

void tab_widget::set_combo_visible(bool on) {
  combo_visible_ = on;
  update_layout();
}

void tab_widget::set_fit_width_to_tabs(bool on) {
  fit_width_to_tabs_ = on;
  update_layout();
}

void tab_widget::set_tabs_editable(bool on) {
  // Kept in the field as well, because `build_tab_bar` hands it to a list that is made later.
  tabs_editable_ = on;
  if (tab_list_) tab_list_->set_editable(on);
}

void tab_widget::set_pages_follow_tabs(bool on) {
  pages_follow_tabs_ = on;
  // Once this is off, the layout puts the docked pages back at x 0; while it is on, it leaves
  // their x alone.
  update_layout();
}

void tab_widget::set_tab_menu(std::shared_ptr<contextual_menu> menu) {
  tab_menu_ = std::move(menu);
  if (tab_list_) tab_list_->set_item_contextual_menu(tab_menu_);
}

}  // namespace oxel::oglui
