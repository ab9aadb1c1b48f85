#pragma once

#include "oxel/media/media_sub_view.h"

namespace oxel::media {

// The floating settings panel "File Manager Settings" of the media manager
// window, which the toolbar's "Settings" opens. The panel's widgets and its
// edits of the preferences come with the settings panel itself; until then it
// builds nothing, and what it shows is made by refresh_settings_panel
// (media_settings_panel.h).
class media_view_system_preferences : public media_sub_view {
 public:
  using media_sub_view::media_sub_view;

  oglui::widget* build(int base_id) override {
    base_id_ = base_id;
    return nullptr;
  }
  // A floating panel takes no room in the window.
  oglui::vector2i get_size() const override { return {0, 0}; }
  // A finished preferences task raises the dirty flag.
  void on_notification(const std::shared_ptr<notification_object>& payload) override;
};

}  // namespace oxel::media
