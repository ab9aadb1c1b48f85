/*
 * Keeps the queue of pending media conflicts and carries out the answer to the one at its front.
 * An answer runs the chosen action's callback first and then hands its task to the poster given at
 * construction.
 */
#include "oxel/media/media_conflict_panel.h"

#include "oxel/media/media_task.h"

namespace oxel::media {

void media_conflict_panel::add_conflict(media_conflict conflict) {
  conflicts_.push_back(std::move(conflict));
  refresh_needed = true;
}

void media_conflict_panel::apply(const media_conflict& conflict, int choice) {
  if (choice < 0 || choice > 3) return;
  const media_conflict_action& action = conflict.actions[static_cast<std::size_t>(choice)];
  if (action.callback) action.callback();
  if (action.task && post_) post_(action.task, true);
}

void media_conflict_panel::resolve_conflict(int choice) {
  if (conflicts_.empty()) return;
  // Copied and popped before the answer is applied, so a callback that looks at the queue no
  // longer finds this conflict there.
  const media_conflict first = conflicts_.front();
  conflicts_.pop_front();
  apply(first, choice);
  if (apply_to_next) {
    std::deque<media_conflict> kept;
    for (media_conflict& conflict : conflicts_) {
      if (conflict.kind == first.kind)
        apply(conflict, choice);
      else
        kept.push_back(std::move(conflict));
    }
    conflicts_ = std::move(kept);
  }
  dialog_open = false;
  if (!conflicts_.empty()) refresh_needed = true;
}

std::string media_conflict_panel::get_apply_to_next_text() const {
  std::size_t same = 0;
  // Counting starts at 1 to leave out the conflict being asked: kinds A, B, A, A give 2. An empty
  // queue never enters the loop, so front() is not reached.
  for (std::size_t i = 1; i < conflicts_.size(); ++i) same += conflicts_[i].kind == conflicts_.front().kind ? 1 : 0;
  return "Apply this action to next (" + std::to_string(same) + ") conflicts";
}

}  // namespace oxel::media
