// The tab widget's events: the drop-down, the tab rows, and pages that leave
// the tab widget as windows of their own and come back.
#include <charconv>
#include <string>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/gl/ui/oglui/tab_widget_internal.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

// The page index a detached page's string id holds; -1 when it is no number.
int index_from_text(const std::string& text) {
  // Both tests on the result matter: "12" gives 12, but "12x" stops early and gives -1, as do an
  // empty text and a number too large for int.
  int value = -1;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end ? value : -1;
}

}  // namespace

// The copy keeps the kind of event and its texts, while the sender becomes the tab widget, so
// listeners never see the inner row as the source.
void tab_widget::repost(const event& e, int page_index) {
  event own = e;
  own.type = type_tab_widget;
  own.id = id_;
  own.string_id = str_id_;
  // Replays select and rename by page, and rows skip disabled pages.
  own.i_value = page_index;
  post_event(std::move(own));
}

void tab_widget::on_combo_event(const event& e) {
  if (e.event_type != event_type::selection_changed || valid_index(e.i_value) < 0) return;
  set_current_tab(e.i_value);
  event own;
  own.type = type_tab_widget;
  own.event_type = event_type::selection_changed;
  own.id = id_;
  own.string_id = str_id_;
  // Read back after set_current_tab, so listeners get the page that is current now and not merely
  // the one requested.
  own.i_value = current_tab_id_;
  post_event(std::move(own));
}

// A row's caller id is its page index. The page is changed before the event is reposted, so a
// listener already finds the new state.
void tab_widget::on_list_event(const event& e) {
  const int index = valid_index(e.caller_id);
  if (index < 0) return;
  container* page = tabs_[static_cast<std::size_t>(index)];
  switch (e.event_type) {
    case event_type::selection_changed:
      set_current_tab(index);
      repost(e, index);
      break;
    case event_type::rename:
      page->set_label(e.s_value);
      update_layout();
      repost(e, index);
      break;
    // One button serves both directions, and its press is not reposted.
    case event_type::button_pressed:
      if (is_docked(page))
        detach_tab(index);
      else
        dock_tab(index, detail::close_cross_style);
      break;
    default:
      break;
  }
}

bool tab_widget::detach_tab(int index) {
  container* page = get_tab(index);
  if (!page || !is_docked(page)) return false;
  // The page is used further below and stays in tabs_, so this removal must leave it alive.
  container::remove_item(page, false);
  page->set_bar_visible(true);
  page->update_layout();
  page->set_fixed(false);
  page->set_close_button(true);
  page->set_close_button_style(detail::close_pin_style);
  page->set_minimize_button(true);
  page->show();
  // The index travels as the string id; on_page_event reads it back to find the page when its
  // window closes.
  const std::string text = std::to_string(index);
  page->set_string_id(text);
  page->set_string_id_recursive(text, true, false);
  // The callback holds this, so the tab widget has to outlive any event of the detached page.
  item::set_event_callback(page, [this](const event& e) { on_page_event(e); });
  if (tab_list_)
    if (list_item* row = tab_list_->find_item_by_custom_id(index)) row->set_icon(true, detail::detached_icon_style);
  singleton<oglui_interface>::get_instance()->add_container(page);
  update_layout();
  return true;
}

// Undoes detach_tab step by step, and refuses a missing page or one that is already docked.
bool tab_widget::dock_tab(int index, int close_button_style) {
  container* page = get_tab(index);
  if (!page || is_docked(page)) return false;
  singleton<oglui_interface>::get_instance()->remove_container(page, false);
  page->set_fixed(true);
  page->set_bar_visible(false);
  page->update_layout();
  page->set_close_button(false);
  page->set_close_button_style(close_button_style);
  page->set_minimize_button(false);
  page->restore();
  page->hide();
  if (tab_list_)
    if (list_item* row = tab_list_->find_item_by_custom_id(index)) row->set_icon(true, detail::docked_icon_style);
  container::add_item(page);
  // With no page current, set_current_tab cannot take the index for the one already shown, even if
  // this page was current before.
  current_tab_id_ = -1;
  set_current_tab(index);
  show();
  return true;
}

// Closing a detached window brings its page back instead of losing it. A page that still has a
// parent is left alone.
void tab_widget::on_page_event(const event& e) {
  if (e.event_type != event_type::close) return;
  const container* page = get_tab(index_from_text(e.string_id));
  if (page && !page->get_parent()) dock_tab(index_from_text(e.string_id), detail::close_pin_style);
}

}  // namespace oxel::oglui
