/*
 * Links an effect to its panel through a record shared with a hidden marker, so whichever side
 * goes first clears the panel pointer.
 */
#include "oxel/media/fx/panel_link.h"

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel::media::fx {

class panel_link::marker : public oglui::label {
 public:
  explicit marker(std::shared_ptr<record> r) : oglui::label("", oglui::invalid_id), record_(std::move(r)) { set_visible(false); }
  marker(const marker&) = delete;
  marker& operator=(const marker&) = delete;
  ~marker() override { record_->panel = nullptr; }

 private:
  std::shared_ptr<record> record_;
};

void panel_link::attach(oglui::container& panel) {
  detach();
  // A fresh record for each panel keeps the deletion of an older marker from clearing the new
  // link.
  record_ = std::make_shared<record>();
  record_->panel = &panel;
  panel.add_item(new marker(record_));
}

void panel_link::detach() {
  // The item stays in its panel; it only forgets the effect's record.
  if (record_) record_->panel = nullptr;
  record_.reset();
}

}  // namespace oxel::media::fx
