#pragma once

#include <memory>

#include "oxel/gl/ui/oglui/label.h"

namespace oxel::media::fx {

// Lets an effect reach the panel it built without outliving it: a hidden item
// put into the panel; the panel deletes it with its other items, and then
// the link reports no panel. The effect owns the link record, the panel the item.
class panel_link {
 public:
  panel_link() = default;
  panel_link(const panel_link&) = delete;
  panel_link& operator=(const panel_link&) = delete;
  ~panel_link() { detach(); }

  // Adds the hidden item to `panel`, which becomes the linked panel.
  void attach(oglui::container& panel);
  // The linked panel, or null once its items were deleted.
  oglui::container* get() const { return record_ ? record_->panel : nullptr; }

 private:
  struct record {
    oglui::container* panel = nullptr;
  };
  class marker;
  void detach();

  std::shared_ptr<record> record_;
};

}  // namespace oxel::media::fx
