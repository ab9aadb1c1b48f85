/*
 * Shows the undo manager's actions as lines of text in a toolkit window. build has to run first:
 * it stores the toolkit and the window's id, and the other methods find the window through them.
 * refresh rebuilds the lines only when the manager's panel revision differs from the one last
 * shown.
 */
#include "header/undo_stack_window.h"

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace {

oxel::undo_manager& manager() { return *oxel::singleton<oxel::undo_manager>::get_instance(); }

}  // namespace

// Searches by id on each call instead of keeping a pointer, so a window that the toolkit no longer
// lists gives null and not a dangling pointer. The result is also null before build, or when the
// container with this id is not a widget.
oxel::oglui::widget* undo_stack_window::window() const {
  if (ui_ == nullptr) return nullptr;
  for (oxel::oglui::container* c : ui_->get_top_containers())
    if (c->get_id() == id_) return dynamic_cast<oxel::oglui::widget*>(c);
  return nullptr;
}

void undo_stack_window::build(oxel::oglui::oglui_interface& ui) {
  ui_ = &ui;
  id_ = manager().get_oglui_base_id();
  // A second call keeps the existing window and its contents.
  if (window() != nullptr) return;
  using oxel::undo_manager;
  auto* w = new oxel::oglui::widget(undo_manager::oglui_title, id_, false, true, false);
  // One line under the other: a list of the stacks' actions.
  w->set_layout_mode(oxel::oglui::layout_mode::stacked);
  w->set_close_button(true);
  w->set_close_button_style(undo_manager::oglui_close_button_style);
  w->set_minimize_button(true);
  w->set_min_size(undo_manager::oglui_min_width, undo_manager::oglui_min_height);
  w->set_max_size(undo_manager::oglui_min_width * 4, undo_manager::oglui_max_height);
  w->set_layout_alignment(1, 0);
  w->set_scroll_bars(false, true);
  w->set_vertical_scroll(1.0);
  ui.add_container(w);
  // The largest value stands for "nothing shown yet", so the refresh below fills the new window
  // even at revision 0.
  shown_revision_ = std::numeric_limits<std::uint64_t>::max();
  refresh();
}

void undo_stack_window::refresh() {
  oxel::oglui::widget* w = window();
  if (w == nullptr || manager().get_panel_revision() == shown_revision_) return;
  shown_revision_ = manager().get_panel_revision();
  using oxel::undo_manager;
  w->delete_all_items(false);
  for (const oxel::undo_panel_line& line : manager().get_panel_lines()) {
    auto* text = new oxel::oglui::label(line.text, undo_manager::oglui_anonymous_id);
    text->set_size(undo_manager::oglui_label_width, undo_manager::oglui_label_height);
    text->set_style(undo_manager::oglui_label_style);
    // A line without a colour leaves the label's own colours alone.
    if (line.color) {
      const auto& c = *line.color;
      const oxel::oglui::color4 colour(c[0], c[1], c[2], c[3]);
      text->set_colors(colour, colour);
    }
    w->add_item(text);
  }
  w->update_layout();
}

bool undo_stack_window::is_displayed() const {
  const oxel::oglui::widget* w = window();
  return w != nullptr && w->is_visible();
}

bool undo_stack_window::is_in_front() const {
  const oxel::oglui::widget* w = window();
  // A window can be found only when ui_ is set, so the test of w covers both pointers.
  return w != nullptr && ui_->get_top_container() == w;
}

void undo_stack_window::show(bool visible) {
  oxel::oglui::widget* w = window();
  // The manager learns of the request even when there is no window to show.
  manager().set_panel_visible(visible);
  if (w == nullptr) return;
  if (visible) {
    // Brings the lines up to date before the window appears.
    refresh();
    w->show();
  } else {
    w->hide();
  }
}
