#pragma once

#include <array>
#include <memory>
#include <string>

#include "oxel/media/media_sub_view.h"
#include "oxel/media/player_impl.h"
#include "oxel/picture/picture.h"

namespace oxel::media {

class media;

// The preview panel of the media manager window: a player for the previewed
// clip, the previewed picture, the names of the media and of the 3D model
// shown, the orbit camera of the 3D view and, once the window has built the
// panel's items, which of them show. Its root widget "Preview" shows "No
// Preview Available" until the preview of media items comes.
class media_view_preview : public media_sub_view {
 public:
  // Pages: 0 empty, 1 image, 2 video, 3 audio, 4 3D model.
  enum page : unsigned { page_empty = 0, page_image = 1, page_video = 2, page_audio = 3, page_model = 4 };

  // Where the 3D view's orbit camera looks from.
  struct orbit_camera {
    std::array<double, 3> target{0.0, 0.0, 0.0};
    double distance = 1.0;
    double yaw = 0.0;
    double pitch = 0.0;
  };

  // The items the window builds; their visibility follows the page.
  struct items {
    bool empty_label = true;   // "No Preview Available"
    bool picture_view = false;
    bool model_view = false;
    bool inner_play = false;   // the "Play" item inside the picture view
    bool controls = false;     // "Play" and "Mute Audio" among them
  };

  explicit media_view_preview(media_view& view) : media_sub_view(view), player_(false) {}

  oglui::widget* build(int base_id) override;
  // Posted, started, progressing and finished tasks raise the dirty flag.
  void on_notification(const std::shared_ptr<notification_object>& payload) override;

  // Closes the player, releases the picture, forgets the names shown and,
  // once the items are built, shows the empty label on page 0, the picture
  // view on pages 1 to 3, the 3D view on page 4 and the playback controls on
  // pages 2 and 3; the inner "Play" item is hidden on every page.
  void set_page(unsigned page);
  // Shows a 3D model media: loaded into the model library when it is not
  // there yet (the empty page when it cannot be); a model other than the one
  // shown before frames the camera on its bounding box, one shown again
  // keeps the camera the operator left.
  void show_model(const media& item);

  player& get_player() { return player_; }
  picture<3>& get_picture() { return picture_; }
  const std::string& get_media_shown() const { return media_shown_; }
  const std::string& get_model_shown() const { return model_shown_; }
  orbit_camera camera;
  // Null until the window builds the panel's items.
  std::unique_ptr<items> built_items;
  unsigned get_page() const { return page_; }

 private:
  player player_;
  picture<3> picture_;
  std::string media_shown_;
  std::string model_shown_;
  unsigned page_ = page_empty;
};

}  // namespace oxel::media
