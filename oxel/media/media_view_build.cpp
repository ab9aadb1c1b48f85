// The media manager window's widgets: the frame that holds the panels.
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/media_view.h"

namespace oxel::media {
namespace {

// Assembles the window from plain holder widgets: the body stacks the toolbar, the playlists
// beside the two lists, and the status bar, while the side column takes the preview and the tasks
// overview. Old widget pointers are dropped first, then each panel builds its part for the same
// base id. Filling and sizing come last, as they need the finished widgets.
oglui::widget* holder(int margin, int spacing) {
  auto* box = new oglui::widget("", oglui::invalid_id, true, false, true);
  box->set_margin(margin);
  box->set_spacing(spacing);
  return box;
}

}  // namespace

oglui::widget* media_view::build(int base_id) {
  forget_widgets();
  base_id_ = base_id;
  auto* root = holder(0, 0);
  root->set_layout_mode(1);
  content_ = root;
  body_ = new oglui::widget("", base_id, true, false, true);
  body_->set_margin(0);
  body_->set_spacing(2);
  body_->set_min_size(800, 600);
  body_->set_layout_alignment(1, 1);
  // Resized by its grip, it tells the controller, which lays the panels out again.
  body_->set_resizable(true);
  oglui::widget* side = holder(0, 0);
  root->add_item(body_);
  root->add_item(side);

  oglui::widget* top = holder(0, 0);
  top->add_item(toolbar.build(base_id));
  body_->add_item(top);

  oglui::widget* middle = holder(2, 10);
  middle->set_layout_mode(1);
  oglui::widget* playlists = holder(0, 0);
  playlists->add_item(playlist.build(base_id));
  oglui::widget* lists = holder(0, 0);
  lists->set_layout_alignment(1, 1);
  lists->add_item(detail.build(base_id));
  lists->add_item(thumbnail.build(base_id));
  middle->add_item(playlists);
  middle->add_item(lists);
  body_->add_item(middle);

  oglui::widget* bottom = holder(0, 0);
  bottom->set_position_policy(8);
  bottom->add_item(status_bar.build(base_id));
  body_->add_item(bottom);

  side->add_item(preview.build(base_id));
  // Only a starting state: the full update below sets the panels' visibility from the preferences.
  preview.set_visible(false);
  side->add_item(tasks.build(base_id));
  // These two are built but not added to the body or the side column, so they take no room in
  // either.
  settings.build(base_id);
  dialogs.build(base_id);

  // The new widgets are filled at once.
  for (media_sub_view* panel : get_sub_views()) panel->dirty = panel != &dialogs || !dialogs.get_queue().empty();
  update(true);
  body_->set_size(1000, 880);
  layout_panels(1000, 800);
  return root;
}

}  // namespace oxel::media
