/*
 * Turns the two stacks into coloured text lines for the toolkit side to draw. build_oglui sets up
 * the panel, and update_oglui replaces all its lines and raises the revision.
 */
#include "oxel/undo_manager.h"

namespace oxel {
namespace {

constexpr std::array<double, 4> newest_color = {0.0, 0.0, 0.6, 1.0};
constexpr std::array<double, 4> older_color = {0.4, 0.4, 0.4, 1.0};
constexpr std::array<double, 4> redo_color = {0.2, 0.2, 0.2, 1.0};

}  // namespace

void undo_manager::build_oglui(int id) {
  // Rebuilding with the same id keeps the one panel instead of registering a second.
  if (!has_panel_ || id != panel_base_id_) {
    panel_base_id_ = id;
    has_panel_ = true;
    panel_visible_ = true;
  }
  update_oglui();
}

void undo_manager::update_oglui() {
  if (!has_panel_) return;
  std::vector<undo_panel_line> lines;
  lines.reserve(1 + undo_stack_.size() + redo_stack_.size());
  lines.push_back({"No Action", std::nullopt});
  // With nothing to undo, this line takes the highlight that the newest action would have.
  if (undo_stack_.empty()) lines.back().color = newest_color;
  for (std::size_t i = 0; i < undo_stack_.size(); ++i) {
    const bool newest = i + 1 == undo_stack_.size();
    lines.push_back({undo_stack_[i].action->get_label(), newest ? newest_color : older_color});
  }
  // Walked backwards so the next action to redo comes first: undo A, B and redo D, C list as A, B,
  // C, D.
  for (auto action = redo_stack_.rbegin(); action != redo_stack_.rend(); ++action)
    lines.push_back({(*action)->get_label(), redo_color});
  panel_lines_ = std::move(lines);
  ++panel_revision_;
}

void undo_manager::set_panel_visible(bool visible) {
  // Ignored before the panel exists; build_oglui then starts it visible.
  if (has_panel_) panel_visible_ = visible;
}

bool undo_manager::is_panel_visible() const { return has_panel_ && panel_visible_; }

}  // namespace oxel
