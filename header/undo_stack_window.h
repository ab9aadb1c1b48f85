#pragma once

#include <cstdint>
#include <limits>

namespace oxel::oglui {
class oglui_interface;
class widget;
}  // namespace oxel::oglui

// The "Undo Stack" window: the toolkit side of the undo manager's panel, one
// label per line the manager gives ("No Action", then the undo stack oldest
// first, then the redo stack), rebuilt when the manager's lines change.
class undo_stack_window {
 public:
  // Builds the window (hidden) with the manager's panel id; once.
  void build(oxel::oglui::oglui_interface& ui);
  // Rebuilds the labels when the manager's lines changed since the last call.
  void refresh();
  bool is_displayed() const;
  bool is_in_front() const;
  void show(bool visible);

 private:
  oxel::oglui::oglui_interface* ui_ = nullptr;
  int id_ = 0;
  std::uint64_t shown_revision_ = std::numeric_limits<std::uint64_t>::max();
  // The window, found again by its id: the toolkit owns and may delete it.
  oxel::oglui::widget* window() const;
};
