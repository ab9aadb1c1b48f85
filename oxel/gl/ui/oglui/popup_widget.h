#pragma once

#include <memory>
#include <string>

#include "oxel/gl/ui/oglui/widget.h"

namespace oxel::oglui {

// A transient window without title bar that belongs to the item that opened
// it (a combo's drop-down, an in-place editor, a menu). It is opened as the
// interface's single pop-up (`oglui_interface::set_popup`), which closes it
// on a press outside it, on another pop-up or on Escape and then posts its
// `hide` event: that is how the owner learns that it closed.
class popup_widget : public widget {
 public:
  // The owner may be null; it is not owned and must outlive the pop-up.
  popup_widget(const std::string& name, int id, item* owner);
  // An anonymous pop-up.
  explicit popup_widget(item* owner);

  int get_type() const override;
  // The container's focus-loss handling, then the owner hears of it too.
  void on_focus_lost(item* new_focus_item) override;

  item* get_owner() const { return owner_; }
  // Expires when the pop-up is deleted: its events still queued then are stale.
  std::weak_ptr<const int> get_alive_token() const { return alive_; }

 protected:
  item* owner_;

 private:
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace oxel::oglui
