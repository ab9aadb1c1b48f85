#pragma once

#include <memory>
#include <string>

#include "oxel/gl/render_target.h"
#include "oxel/gl/texture.h"
#include "oxel/media/media_sub_view.h"
#include "oxel/media/player_impl.h"

namespace oxel {
class callback_handle;
}

namespace oxel::oglui {
class button;
class icon;
class label;
class slider_ltc;
class view_control_widget;
}

namespace oxel::media {

class media;

// The preview panel of the media manager window: the one selected media
// item as a still image, a video's frames with play, seek and mute controls,
// an audio file's thumbnail with the same controls, or a 3D model in
// wireframe; "No Preview Available" for no, several or another kind of
// selection, or a file that does not open. A file a running task holds is
// not opened; when the task lets go of a previewed file the preview closes
// it, so that the next update opens it anew. Main thread only.
class media_view_preview : public media_sub_view {
 public:
  // Modes: 0 none, 1 image, 2 video, 3 audio, 4 3D model.
  enum mode : int { mode_none = 0, mode_image = 1, mode_video = 2, mode_audio = 3, mode_model = 4 };
  static constexpr int play_offset = 36;
  static constexpr int mute_offset = 37;
  static constexpr int position_offset = 38;
  // The picture's height for its width.
  static int picture_height(int width) { return width * 3 / 4; }
  // The panel's width as built, and the narrowest a window with less room
  // lays it out.
  static constexpr int opening_width = 520;
  static constexpr int narrowest_width = 360;

  explicit media_view_preview(media_view& view);
  ~media_view_preview() override;

  oglui::widget* build(int base_id) override;
  void forget_widgets() override;
  // The width is never below narrowest_width.
  void set_size(int width, int height) override;
  // Sizes the panel for `width`, its empty page as high as the picture.
  void set_width(int width);
  // A task posted, started, progressing or done (a new selection among them)
  // raises the dirty flag.
  void on_notification(const std::shared_ptr<notification_object>& payload) override;
  // Follows the library's selection (see the class comment); while a video
  // or an audio file is shown it raises its dirty flag again, so it runs at
  // every update of the window.
  void update() override;

  // Closes the player and forgets what was shown; shows the holder of the
  // mode once built (the control bar for video and audio).
  void set_mode(int mode);
  int get_mode() const { return mode_; }

  // The commands: "Play" pauses a playing decoder and plays a paused one,
  // "Mute Audio" silences and restores the sound (100), the position slider
  // moves to a frame. Nothing without an open decoder.
  void toggle_play();
  void toggle_mute();
  void seek(double frame);

  // An RGBA frame becomes an RGB copy fitted into a square of the picture's
  // longer side (the width for a wide frame, else the height); any other
  // frame is shown as it is. The texture the picture shows.
  gl::texture_rectangle fit_frame(gl::texture_rectangle& frame);
  // The 3D view's drawing: the current model in white wireframe.
  void draw_model_preview();

  player& get_player() { return player_; }
  const std::string& get_media_shown() const { return media_name_; }
  const std::string& get_model_shown() const { return model_name_; }
  oglui::icon* get_picture() const { return picture_; }
  oglui::view_control_widget* get_model_view() const { return model_view_; }
  oglui::widget* get_control_bar() const { return control_bar_; }
  oglui::label* get_big_play_icon() const { return big_play_; }
  oglui::widget* get_no_preview_holder() const { return no_preview_holder_; }
  oglui::widget* get_player_holder() const { return player_holder_; }
  oglui::widget* get_model_holder() const { return model_holder_; }
  // The style of the control bar's "Play" and of "Mute Audio".
  int get_play_style() const;
  int get_mute_style() const;

 private:
  void show_image(const media& item);
  void show_clip(const media& item, bool video);
  void show_model(const media& item);
  void frame_model_view();
  bool open(const media& item);
  void show_texture(const gl::texture_rectangle& texture);

  player player_{true};
  gl::texture_rectangle frame_;
  gl::texture_rectangle fitted_;
  gl::render_target target_;
  std::string media_name_;
  std::string model_name_;
  std::string framed_model_;
  int mode_ = mode_none;
  std::unique_ptr<callback_handle> lock_subscription_;
  // Jobs the lock callback queues for the main thread check it first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  oglui::widget* no_preview_holder_ = nullptr;
  oglui::label* no_preview_label_ = nullptr;
  oglui::widget* player_holder_ = nullptr;
  oglui::icon* picture_ = nullptr;
  oglui::button* overlay_play_ = nullptr;
  oglui::label* big_play_ = nullptr;
  oglui::widget* control_bar_ = nullptr;
  oglui::button* small_play_ = nullptr;
  oglui::slider_ltc* slider_ = nullptr;
  oglui::button* mute_ = nullptr;
  oglui::widget* model_holder_ = nullptr;
  oglui::view_control_widget* model_view_ = nullptr;
};

}  // namespace oxel::media
