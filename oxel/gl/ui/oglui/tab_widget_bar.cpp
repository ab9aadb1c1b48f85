// The tab bar of a tab widget: its parts, its rows and drop-down, its layout
// and scrolling, and the content step that stacks the bar and the current page.
#include <algorithm>
#include <functional>
#include <string>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/gl/ui/oglui/tab_widget_internal.h"

namespace oxel::oglui {
namespace detail {

// A bare row box, used for the whole bar and for the clip around the tabs. Its own scrolling is
// off because the tabs are scrolled by moving the list inside the clip, and the zero minimum lets
// the clip shrink to nothing in a narrow widget.
tab_bar_box::tab_bar_box(bool draw_background) : widget(std::string(), invalid_id, true, false, true) {
  margin_ = 0;
  spacing_ = 0;
  layout_mode_ = layout_mode::row;
  horizontal_scroll_mode_ = scroll_mode::never;
  vertical_scroll_mode_ = scroll_mode::never;
  draw_background_ = draw_background;
  set_min_size(0, 0);
}

}  // namespace detail

namespace {

constexpr int strip_mode = 0;
constexpr int page_grid_mode = 1;
constexpr int absolute_position = 0;

button* make_bar_button(int style, const std::function<void()>& action) {
  auto* b = new button("default button", invalid_id);
  b->set_style(style);
  // The arrows must keep their own width, since `layout_tab_bar` subtracts it from the room for
  // the tabs.
  b->stretchable_flag() = false;
  item::set_event_callback(b, [action](const event& e) {
    if (e.event_type == event_type::button_pressed) action();
  });
  return b;
}

// Touches the item when its state really differs, as this runs within every layout pass.
void show_if(item* it, bool shown) {
  if (it && it->is_visible() != shown) it->set_visible(shown);
}

// A hidden part counts as zero, so the sums and maxima in `layout_tab_bar` need no cases for it.
int width_if_shown(const item* it) { return it && it->is_visible() ? it->get_width() : 0; }
int height_if_shown(const item* it) { return it && it->is_visible() ? it->get_height() : 0; }

// Changes the limits only when they differ: each change lays the item out.
void set_limits(item& it, const vector2i& low, const vector2i& high) {
  if (it.get_max_size() != high) it.set_max_size(high.x(), high.y());
  if (it.get_min_size() != low) it.set_min_size(low.x(), low.y());
}

constexpr int unlimited = 2147483647;

}  // namespace

// Runs once, from `update_tab_bar`. The parts become children, and their callbacks capture `this`,
// so they rely on the tab widget living as long as they do. Settings made before the bar existed
// are applied here from their fields.
void tab_widget::build_tab_bar() {
  tab_bar_ = new detail::tab_bar_box(true);
  tab_bar_->set_position(0, get_bar_size().y() + detail::tab_bar_gap);
  scroll_left_button_ = make_bar_button(detail::scroll_left_style, [this] { scroll_left(); });
  scroll_right_button_ = make_bar_button(detail::scroll_right_style, [this] { scroll_right(); });
  action_button_ = make_bar_button(detail::action_button_style, [this] {
    // The press is posted under the tab widget's type and id, so listeners do not need to know the
    // inner button.
    event e;
    e.type = type_tab_widget;
    e.event_type = event_type::button_pressed;
    e.id = id_;
    e.string_id = str_id_;
    post_event(std::move(e));
  });
  // Whether the arrows are needed depends on the width, so they start hidden and `layout_tab_bar`
  // decides.
  scroll_left_button_->set_visible(false);
  scroll_right_button_->set_visible(false);
  action_button_->set_visible(action_button_visible_);
  action_button_->set_enabled(action_button_enabled_);
  tab_clip_ = new detail::tab_bar_box(false);
  tab_list_ = new list(std::string(), invalid_id, true, false, true);
  tab_list_->set_margin(0);
  tab_list_->set_spacing(0);
  tab_list_->set_editable(tabs_editable_);
  tab_list_->set_item_contextual_menu(tab_menu_);
  tab_list_->set_position(0, 0);
  item::set_event_callback(tab_list_, [this](const event& e) { on_list_event(e); });
  tab_combo_ = new combo(std::string(), invalid_id);
  tab_combo_->set_arrow_style(detail::tab_combo_style);
  item::set_event_callback(tab_combo_, [this](const event& e) { on_combo_event(e); });
  tab_clip_->add_item(tab_list_);
  // The bar is a row, so the order of these calls is the order on screen: left arrow, tabs, right
  // arrow, menu button, drop-down.
  tab_bar_->add_item(scroll_left_button_);
  tab_bar_->add_item(tab_clip_);
  tab_bar_->add_item(scroll_right_button_);
  tab_bar_->add_item(action_button_);
  tab_bar_->add_item(tab_combo_);
  // The base class call is needed because `add_item` of the tab widget accepts items as pages.
  container::add_item(tab_bar_);
  // A signature starts with the mode and is therefore not empty, so clearing it forces
  // `refresh_rows` to fill the new list.
  rows_signature_.clear();
}

void tab_widget::update_tab_bar() {
  if (!tab_bar_) build_tab_bar();
  refresh_rows();
  const bool strip = tab_bar_mode_ != page_grid_mode;
  if (strip) {
    // The arrows are left out here in strip mode, as their visibility follows from the widths in
    // `layout_tab_bar`. The grid hides them at once, since its branch there does not touch them.
    show_if(tab_combo_, combo_visible_);
    show_if(action_button_, action_button_visible_);
  } else {
    show_if(tab_combo_, false);
    show_if(action_button_, false);
    show_if(scroll_left_button_, false);
    show_if(scroll_right_button_, false);
  }
  const int list_layout = strip ? layout_mode::row : layout_mode::grid;
  tab_list_->set_position_policy(absolute_position);
  if (list_layout != tab_list_->get_layout_mode()) tab_list_->set_layout_mode(list_layout);
}

// Rows are made again when the signature of mode, indices, labels and tooltips changes; otherwise
// the existing rows stay and just their dock icons and the selection are brought up to date. This
// keeps repeated layouts cheap and does not discard rows needlessly.
void tab_widget::refresh_rows() {
  std::vector<int> pages;
  std::string signature = std::to_string(tab_bar_mode_);
  for (int i = 0; i < static_cast<int>(tabs_.size()); ++i) {
    const container* page = tabs_[static_cast<std::size_t>(i)];
    if (!page || !page->is_enabled()) continue;
    pages.push_back(i);
    // In mode 0, with page 0 "A" (tooltip "t"), page 1 disabled and page 2 "C" (no tooltip), the
    // signature has the lines "0", "0 A t" and "2 C", with tabs between the parts.
    signature += '\n' + std::to_string(i) + '\t' + page->get_label() + '\t' + row_tooltip(i);
  }
  if (signature != rows_signature_) {
    rows_signature_ = signature;
    std::vector<list_item*> rows;
    for (const int i : pages) {
      const container* page = tabs_[static_cast<std::size_t>(i)];
      // The custom id is the page index, not the row's position. With page 1 disabled, the second
      // row carries id 2, and events and lookups still reach the right page.
      auto* row = new list_item(page->get_label(), i);
      if (tab_bar_mode_ == strip_mode) row->set_style(detail::tab_row_style);
      row->set_tooltip(row_tooltip(i));
      rows.push_back(row);
    }
    for (list_item* row : rows) {
      // Pictures are kept by page index outside the rows, so new rows get them back here.
      const auto icon = tab_icons_.find(row->get_custom_id());
      if (icon != tab_icons_.end()) row->set_icon_texture(icon->second, 1.0);
    }
    tab_list_->clear();
    tab_list_->add_list_items(rows);
    refresh_combo();
  }
  // Docking does not change the signature, so the icons are set on each pass and not just on a
  // rebuild. In strip mode an icon still shown is switched off.
  for (list_item* row : tab_list_->get_list_items()) {
    const container* page = get_tab(row->get_custom_id());
    if (tab_bar_mode_ == page_grid_mode)
      row->set_icon(true, is_docked(page) ? detail::docked_icon_style : detail::detached_icon_style);
    else if (row->is_icon_shown())
      row->set_icon(false, row->get_icon_style());
  }
  const list_item* selected = tab_list_->get_selected_list_item();
  if (!selected || selected->get_custom_id() != current_tab_id_)
    tab_list_->select_item_by_custom_id(current_tab_id_);
}

void tab_widget::refresh_combo() {
  tab_combo_->clear();
  for (int i = 0; i < static_cast<int>(tabs_.size()); ++i) {
    const container* page = tabs_[static_cast<std::size_t>(i)];
    if (page && page->is_enabled()) tab_combo_->add_item(combo_item(page->get_label(), i));
  }
  // When the current page has no entry, because it is disabled or there is none, the drop-down
  // shows no choice instead of a wrong one.
  if (!tab_combo_->set_selected_by_id(current_tab_id_)) tab_combo_->set_selected_index(-1);
}

int tab_widget::strip_row_width() const {
  return tab_list_ && tab_list_->get_row_count() > 0 ? tab_list_->get_items_size().x() : 0;
}

// Sizes the bar for the present width and also writes the minimum width that the bar demands into
// `min_size_`. `update_content_size` compares that minimum before and after the call, so it has to
// be set on both paths.
void tab_widget::layout_tab_bar() {
  if (!tab_bar_) return;
  tab_bar_->set_position(0, get_bar_size().y() + detail::tab_bar_gap);
  const int width = get_width();
  const int strip_width = tab_list_->get_width();
  const int strip_height = tab_list_->get_height();
  if (tab_bar_mode_ == page_grid_mode) {
    const int n = list_width_in_rows_;
    int grid_width = width;
    // A positive row count fixes the width: 3 rows of 100 give 300 plus the extra width, but at
    // least the scroll step. Zero or less lets the grid take the widget's width.
    if (n > 0) grid_width = std::max(scroll_step_, n * strip_row_width() + detail::page_grid_extra_width);
    // With a row count, the lower and upper width are equal, which holds the list at exactly that
    // width; the height stays free.
    set_limits(*tab_list_, vector2i(n > 0 ? grid_width : 0, 0), vector2i(std::max(grid_width, 0), unlimited));
    if (!tab_list_->is_auto_size()) tab_list_->set_auto_size(true);
    scroll_offset_ = 0;
    tab_list_->set_position(0, 0);
    tab_clip_->set_size(n > 0 ? grid_width : std::max(width, 0), tab_list_->get_height());
    tab_bar_->set_size(std::max(width, tab_clip_->get_width()), tab_list_->get_height());
    min_size_.x() = n > 0 ? grid_width : scroll_step_;
    return;
  }
  // Lifts the limits that the grid mode may have left on the list.
  set_limits(*tab_list_, vector2i(0, 0), vector2i(unlimited, unlimited));
  const int combo_width = width_if_shown(tab_combo_);
  const int action_width = width_if_shown(action_button_);
  const int arrows_width = scroll_left_button_->get_width() + scroll_right_button_->get_width();
  // The arrows' own width is left out of this test. At width 300, tabs of 260 and a drop-down of
  // 30 fit without arrows. Tabs of 400 do not, and with arrows of 20 each the clip gets 300 - 30 -
  // 40 = 230.
  const bool arrows = strip_width + combo_width + action_width > width;
  show_if(scroll_left_button_, arrows);
  show_if(scroll_right_button_, arrows);
  const int clip_width = std::max(0, width - combo_width - action_width - (arrows ? arrows_width : 0));
  if (!arrows) scroll_offset_ = 0;
  else if (strip_width - scroll_offset_ < clip_width) scroll_offset_ = std::max(0, strip_width - clip_width);
  scroll_offset_ = std::max(0, scroll_offset_);
  tab_list_->set_position(-scroll_offset_, 0);
  tab_clip_->set_size(clip_width, strip_height);
  const int height = std::max({strip_height, height_if_shown(tab_combo_), height_if_shown(action_button_),
                               height_if_shown(scroll_left_button_), height_if_shown(scroll_right_button_)});
  tab_bar_->set_size(std::max(width, 0), height);
  // Fitting to the tabs asks for room for all of them, so no arrows are needed; otherwise the
  // arrows and one scroll step are enough.
  min_size_.x() = fit_width_to_tabs_ ? strip_width + combo_width + action_width : arrows_width + scroll_step_;
}

void tab_widget::scroll_left() {
  // Stops at the left end: an offset of 30 and a step of 100 give 0.
  scroll_offset_ = std::max(0, scroll_offset_ - scroll_step_);
  if (tab_list_) tab_list_->set_position(-scroll_offset_, 0);
}

void tab_widget::scroll_right() {
  if (!tab_list_) return;
  scroll_offset_ += scroll_step_;
  const int strip_width = tab_list_->get_width();
  const int clip_width = tab_clip_->get_width();
  // Stops where the last tab meets the clip's right edge. With tabs of 400, a clip of 230 and a
  // step of 100 the offset goes 0, 100, 170. A strip narrower than the clip goes back to 0.
  if (strip_width - scroll_offset_ < clip_width) scroll_offset_ = std::max(0, strip_width - clip_width);
  tab_list_->set_position(-scroll_offset_, 0);
}

// The order matters: the bar must exist before it is measured, its minimum width must be known
// before the width is final, and its height gives the y of the pages.
void tab_widget::update_content_size() {
  compute_bar_width();
  update_tab_bar();
  // A detached page has its own window and adds neither width nor height here.
  const bool current_here = current_tab_ && is_docked(current_tab_);
  const int content_width = current_here ? current_tab_->get_width() : 0;
  const auto clamp_width = [&] {
    if (auto_size_) size_.x() = std::clamp(content_width, min_size_.x(), std::max(min_size_.x(), max_size_.x()));
    bar_size_.x() = size_.x();
  };
  clamp_width();
  const int min_width = min_size_.x();
  layout_tab_bar();
  // For example, with a minimum of 200 and a width of 300, tabs needing 430 raise the minimum to
  // 430. The first pass showed arrows for 300; the second one, at 430, hides them again.
  if (min_size_.x() != min_width && auto_size_) {
    // The bar's new minimum width applies to this layout already.
    clamp_width();
    layout_tab_bar();
  }
  const int y0 = get_bar_size().y() + detail::tab_bar_gap + (tab_bar_ ? tab_bar_->get_height() : 0);
  int content_height = y0 + detail::empty_page_room;
  // Hidden docked pages are placed too, so they are in position when they are shown. Detached ones
  // keep their window position.
  for (container* page : tabs_) {
    if (!is_docked(page)) continue;
    page->set_position(pages_follow_tabs_ ? page->get_position().x() : 0, y0);
  }
  if (current_here && current_tab_->is_visible())
    content_height = std::max(content_height, current_tab_->get_position().y() + current_tab_->get_height());
  // The size is held within the limits, while `content_size_` below keeps the full content height.
  if (auto_size_) size_.y() = std::clamp(content_height, min_size_.y(), std::max(min_size_.y(), max_size_.y()));
  horizontal_scroll_active_ = false;
  vertical_scroll_active_ = false;
  content_size_ = vector2i(std::max(content_width, size_.x()), content_height);
}

// Finds the row by page index through the custom id. The result is null before the bar is built
// and for a page that was disabled when the rows were made.
list_item* tab_widget::get_tab_row(int index) const {
  return tab_list_ && index >= 0 ? tab_list_->find_item_by_custom_id(index) : nullptr;
}

// The style is set on the row alone and not remembered, so it lasts until the rows are made again.
void tab_widget::set_tab_style(int index, int style) {
  if (list_item* row = get_tab_row(index)) row->set_style(style);
}

void tab_widget::set_tab_icon(int index, const gl::texture_rectangle& texture) {
  if (index < 0 || index >= get_tab_count()) return;
  // Stored first, so that a page without a row at the moment gets its picture when `refresh_rows`
  // makes one.
  tab_icons_[index] = texture;
  if (list_item* row = get_tab_row(index)) row->set_icon_texture(texture, 1.0);
}

void tab_widget::set_page_description(int index, const std::string& text) {
  if (index < 0 || index >= get_tab_count()) return;
  // An empty text removes the entry instead of storing "", because `row_tooltip` prefers any
  // stored entry to the page's own tooltip.
  if (text.empty())
    page_descriptions_.erase(index);
  else
    page_descriptions_[index] = text;
  if (list_item* row = get_tab_row(index)) row->set_tooltip(row_tooltip(index));
}

std::string tab_widget::get_page_description(int index) const {
  const auto found = page_descriptions_.find(index);
  return found != page_descriptions_.end() ? found->second : std::string();
}

// Without a description the page is read with no range check, so callers must pass a valid index,
// as `refresh_rows` and `set_page_description` do.
std::string tab_widget::row_tooltip(int index) const {
  const auto found = page_descriptions_.find(index);
  if (found != page_descriptions_.end()) return found->second;
  const container* page = tabs_[static_cast<std::size_t>(index)];
  return page != nullptr ? page->get_tooltip() : std::string();
}

void tab_widget::clear_tab_icon(int index) {
  // The stored entry stands in for a range check: an index without a picture ends here and leaves
  // its row alone.
  if (tab_icons_.erase(index) == 0) return;
  if (list_item* row = get_tab_row(index)) row->set_icon_texture(gl::texture_rectangle(), 1.0);
}

// Acts on the row and leaves the page's own enabled flag as it is, and it is that flag which
// decides in `refresh_rows` whether a page gets a row.
void tab_widget::set_tab_enabled(int index, bool enabled) {
  if (!tab_list_) return;
  if (item* row = tab_list_->get_item_at_index(index)) row->set_enabled(enabled);
}

void tab_widget::edit_current_tab_name() {
  if (tab_list_) tab_list_->edit_selected_item();
}

void tab_widget::set_menu_button_enabled(bool enabled) {
  action_button_enabled_ = enabled;
  if (action_button_) action_button_->set_enabled(enabled);
}

void tab_widget::set_vertical_tabs(int visible_rows) {
  // Both fields are set directly, so one layout serves both changes; going through the two setters
  // would run it twice.
  tab_bar_mode_ = page_grid_mode;
  list_width_in_rows_ = visible_rows;
  update_layout();
}

}  // namespace oxel::oglui
