#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "oxel/media/media_sub_view.h"

namespace oxel::media {

class media_task;

// One answer of a question: its button text (empty: no button), the task
// posted when it is chosen (may be empty), its key (13 Enter, 27 Escape, -1
// none) and a call run before the task is posted (may be empty).
struct media_dialog_button {
  std::string label;
  std::shared_ptr<media_task> task;
  int key = -1;
  std::function<void()> action;
};

// A question the media system asks the operator; questions of the same kind
// can be answered together.
struct media_dialog {
  std::string kind;
  std::string title;
  std::string message;
  std::array<media_dialog_button, 4> buttons;
};

// The question queue of the media manager window: questions wait in the
// order queued and are shown one at a time as modal message boxes (id
// base + 71) with, when later questions share the first one's kind, the
// check box "Apply this action to next (N) conflicts" (base + 72). It builds
// no widget of its own; its dirty flag is the pending flag.
class media_view_dialogs : public media_sub_view {
 public:
  static constexpr int message_box_offset = 71;
  static constexpr int apply_to_next_offset = 72;

  using media_sub_view::media_sub_view;

  // Remembers the base id; no widget.
  oglui::widget* build(int base_id) override;
  // The panel has no widget of its own.
  oglui::vector2i get_size() const override { return {0, 0}; }
  // Shows the first question while the toolkit's interface is shown and no
  // question is open.
  void update() override;

  // Appends the question and raises the pending flag.
  void queue(media_dialog dialog);
  // Carries out answer `index` (0 to 3; -1 or any other: none) of the first
  // question: its action runs, then its task is posted (forwarded); with
  // apply_to_next set, every queued question of the same kind is answered
  // alike. The answered questions leave the queue and the next one is shown
  // at a later update.
  void answer(int index);
  // The check box's text for the first question; empty when no later
  // question shares its kind.
  std::string get_apply_to_next_text() const;
  // The box shown for the first question; null while none is open.
  oglui::widget* get_shown_box() const { return shown_box_; }

  const std::vector<media_dialog>& get_queue() const { return queue_; }
  bool is_showing() const { return showing_; }
  bool apply_to_next = false;

 private:
  void carry_out(const media_dialog& dialog, int index);

  std::vector<media_dialog> queue_;
  bool showing_ = false;
  oglui::widget* shown_box_ = nullptr;
};

}  // namespace oxel::media
