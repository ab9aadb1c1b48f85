/*
 * Holds questions in a queue and shows the front one as a modal message box. queue appends, update
 * opens a box once the interface is visible and no box is open, and answer runs the chosen button
 * and takes the question out. showing_ ties them together: update sets it and answer clears it, so
 * the next question waits until answer has been called.
 */
#include "oxel/media/media_view_dialogs.h"

#include "oxel/gl/ui/oglui/check_box.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/singleton.h"

namespace oxel::media {

oglui::widget* media_view_dialogs::build(int base_id) {
  base_id_ = base_id;
  return nullptr;
}

void media_view_dialogs::queue(media_dialog dialog) {
  queue_.push_back(std::move(dialog));
  dirty = true;
}

// Counts the later questions of the front one's kind, adjacent or not: kinds A, B, A, A give 2.
// With an empty text, update leaves out the line and the check box.
std::string media_view_dialogs::get_apply_to_next_text() const {
  if (queue_.empty()) return {};
  int same = 0;
  for (std::size_t i = 1; i < queue_.size(); ++i) same += queue_[i].kind == queue_.front().kind ? 1 : 0;
  return same == 0 ? std::string() : "Apply this action to next (" + std::to_string(same) + ") conflicts";
}

void media_view_dialogs::update() {
  if (!singleton<oglui::oglui_interface>::exists()) return;
  oglui::oglui_interface& ui = *singleton<oglui::oglui_interface>::get_instance();
  if (!ui.is_ui_visible() || queue_.empty() || showing_) return;
  showing_ = true;
  const media_dialog& question = queue_.front();
  auto* body = new oglui::widget("", oglui::invalid_id, true, false, true);
  body->set_layout_alignment(0, 0);
  body->set_spacing(8);
  auto* message = new oglui::label(question.message, oglui::invalid_id);
  message->set_text_mode(2);
  body->add_item(message);
  const std::string apply_text = get_apply_to_next_text();
  if (!apply_text.empty()) {
    body->add_item(new oglui::line(240, 8, 1.0f, false, oglui::invalid_id));
    body->add_item(new oglui::check_box(apply_text, base_id_ + apply_to_next_offset, apply_to_next));
  }
  std::array<oglui::message_box_button, 4> buttons;
  // Each button is numbered by its array position, the numbering carry_out uses to find the
  // answer.
  for (std::size_t i = 0; i < buttons.size(); ++i)
    buttons[i] = oglui::message_box_button(question.buttons[i].label, static_cast<int>(i), oglui::event(),
                                           question.buttons[i].key);
  auto* box = new oglui::message_box(question.title, "", base_id_ + message_box_offset, oglui::vector2i(0, 0), true,
                                     buttons[0], buttons[1], buttons[2], buttons[3], body);
  const oglui::vector2i screen = ui.get_screen_size();
  const oglui::vector2i size = box->get_size();
  box->set_position(screen[0] / 2 - size[0] / 2, screen[1] / 2 - size[1] / 2);
  ui.push_modal_container(box, false);
  shown_box_ = box;
}

void media_view_dialogs::carry_out(const media_dialog& dialog, int index) {
  // An index such as -1 runs nothing here, yet answer still drops the question.
  if (index < 0 || index > 3) return;
  const media_dialog_button& button = dialog.buttons[static_cast<std::size_t>(index)];
  if (button.action) button.action();
  if (!button.task) return;
  if (media_system* system = get_media_system()) system->get_task_manager().post_task(button.task, true);
}

void media_view_dialogs::answer(int index) {
  if (queue_.empty()) return;
  // A copy, because the front entry is erased while its kind is still needed below.
  const media_dialog first = queue_.front();
  carry_out(first, index);
  queue_.erase(queue_.begin());
  // Kinds A, B, A: the first A is already carried out and erased, the second is carried out here,
  // and B stays queued. The kept questions hold their order.
  if (apply_to_next) {
    std::vector<media_dialog> kept;
    for (media_dialog& question : queue_) {
      if (question.kind == first.kind)
        carry_out(question, index);
      else
        kept.push_back(std::move(question));
    }
    queue_ = std::move(kept);
  }
  showing_ = false;
  shown_box_ = nullptr;
  if (!queue_.empty()) dirty = true;
}

}  // namespace oxel::media
