// How the media manager window's panels are sized: for the size the body
// asks for, within the room of the window that holds them.
#include <algorithm>

#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/media_view.h"

namespace oxel::media {
namespace {

// What the toolbar's frames and the status line take from the body's height
// besides the toolbar, and the playlists column's frames from its width.
constexpr int bars_height = 40;
constexpr int playlists_frames = 24;
// The task table shows its header and the six lanes at least.
constexpr int lowest_table = 160;

// The top-level window that holds `it`; null when it is in none.
const oglui::container* window_of(const oglui::item& it) {
  const oglui::container* window = it.get_parent();
  while (window != nullptr && window->get_parent() != nullptr) window = window->get_parent();
  return window;
}

// The width a row of items needs: up to its last shown item's right edge,
// and its margin beyond.
int needed_width(const oglui::container& row) {
  int right = 0;
  for (const oglui::item* it : row.get_items())
    if (it != nullptr && it->is_visible()) right = std::max(right, it->get_position().x() + it->get_width());
  return right + row.get_margin();
}

}  // namespace

void media_view::layout_panels(int width, int height) {
  preferences.width = width;
  preferences.height = height;
  layout_stale_ = true;
  fit_to_window();
}

void media_view::fit_to_window() {
  // A body whose size is not the one placed last was sized by the build or by its grip.
  if (body_ != nullptr && body_->get_size() != placed_.body) asked_body_ = body_->get_size();
  const panel_layout layout = fitted_layout();
  if (layout_stale_ || !(layout == placed_)) place_panels(layout);
  layout_stale_ = false;
}

media_view::panel_layout media_view::fitted_layout() const {
  panel_layout layout{asked_body_, {preferences.width, preferences.height}, 0, 0, preview.get_size()[1]};
  const bool with_preview = preview.is_visible(), with_tasks = tasks.is_visible();
  layout.side_width = with_preview ? media_view_preview::opening_width : with_tasks ? tasks.get_opening_width() : 0;
  const oglui::container* window = content_ != nullptr ? window_of(*content_) : nullptr;
  // A minimised window shows its bar alone: the panels stay as they were.
  const bool minimized = window != nullptr && window->is_minimized();
  if (minimized && !(placed_ == panel_layout{})) return placed_;
  if (body_ != nullptr && window != nullptr && !minimized && !window->is_auto_size()) {
    const int margin = window->get_margin();
    const int room_width = window->get_width() - 2 * margin;
    const int room_height =
        window->get_height() - window->get_bar_size()[1] - window->get_menu_bar_height() - 2 * margin;
    // The body gives way first, down to what its toolbar needs, then the side column.
    int excess = layout.body.x() + layout.side_width - room_width;
    if (excess > 0) {
      const oglui::widget* bar = toolbar.get_root();
      const int body_floor =
          std::min(layout.body.x(), std::max(body_->get_min_size()[0], bar ? needed_width(*bar) : 0));
      const int body_width = std::max(body_floor, layout.body.x() - excess);
      excess -= layout.body.x() - body_width;
      layout.body.x() = body_width;
      const int side_floor = std::max(with_preview ? media_view_preview::narrowest_width : 0,
                                      with_tasks ? tasks.get_narrowest_width() : 0);
      layout.side_width = std::max(std::min(side_floor, layout.side_width), layout.side_width - excess);
    }
    layout.body.y() = std::min(layout.body.y(), std::max(room_height, body_->get_min_size()[1]));
    layout.side_room = room_height;
  }
  layout.panels.x() = std::min(layout.panels.x(), layout.body.x());
  layout.panels.y() = std::min(layout.panels.y(), layout.body.y());
  return layout;
}

void media_view::place_panels(panel_layout layout) {
  if (body_ != nullptr && body_->get_size() != layout.body) body_->set_size(layout.body.x(), layout.body.y());
  const int width = layout.panels.x();
  toolbar.set_size(width, toolbar.get_size()[1]);
  const int content = layout.panels.y() - toolbar.get_size()[1] - bars_height;
  playlist.set_size(playlist.get_size()[0], content);
  const int list_width = width - playlist.get_size()[0] - playlists_frames;
  detail.set_size(list_width, content);
  thumbnail.set_size(list_width, content);
  status_bar.set_size(width, status_bar.get_size()[1]);
  // The side column: the preview above the tasks overview, whose table takes
  // the height left, within the window's room when it has one.
  preview.set_width(layout.side_width);
  layout.preview_height = preview.get_size()[1];
  const int above = preview.is_visible() ? layout.preview_height : 0;
  int table = content - above;
  if (layout.side_room > 0) {
    const int frames = tasks.get_size()[1] - tasks.get_table_height();
    table = std::min(table, std::max(lowest_table, layout.side_room - above - frames));
  }
  tasks.set_size(layout.side_width, table);
  placed_ = layout;
  placed_.body = body_ != nullptr ? body_->get_size() : layout.body;
}

}  // namespace oxel::media
