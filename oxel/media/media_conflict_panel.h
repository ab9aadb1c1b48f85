#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace oxel::media {

class media_task;

// One answer of the conflict dialog: its button text, a call made when it is
// chosen and a task posted (with forwarding) when it is chosen; either may be
// empty.
struct media_conflict_action {
  std::string label;
  std::function<void()> callback;
  std::shared_ptr<media_task> task;
};

// A media task that cannot simply go on (a file of that name is already in
// the library). Conflicts of the same kind text can share one answer.
struct media_conflict {
  std::string kind;
  std::string message;
  std::vector<std::string> texts;
  std::array<media_conflict_action, 4> actions;
};

// The conflict dialog's panel of the media manager window: the pending
// conflicts, asked one at a time, and the choice the operator makes. Belongs
// to the main thread.
class media_conflict_panel {
 public:
  using task_poster = std::function<void(std::shared_ptr<media_task> task, bool forward)>;

  explicit media_conflict_panel(task_poster post) : post_(std::move(post)) {}

  // Queues a conflict; the dialog is asked to show it.
  void add_conflict(media_conflict conflict);
  // Applies action `choice` (0 to 3; another number applies nothing) to the
  // first pending conflict and, with apply-to-next set, to every later one of
  // the same kind; those conflicts leave the list. The dialog closes and is
  // asked to refresh while conflicts remain. Nothing with an empty list.
  void resolve_conflict(int choice);

  const std::deque<media_conflict>& get_conflicts() const { return conflicts_; }
  // The check box's text for the first conflict: "Apply this action to next
  // (N) conflicts", N the later conflicts of its kind.
  std::string get_apply_to_next_text() const;

  bool apply_to_next = false;
  bool dialog_open = false;
  bool refresh_needed = false;

 private:
  void apply(const media_conflict& conflict, int choice);

  task_poster post_;
  std::deque<media_conflict> conflicts_;
};

}  // namespace oxel::media
