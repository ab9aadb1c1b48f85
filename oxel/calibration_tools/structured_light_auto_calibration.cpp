// The auto-calibration's displays as the camera and projector views draw
// them: the camera display and the pattern preview are flat greys; the
// projectors show the code (slac_pattern_display.cpp).
#include "oxel/calibration_tools/structured_light_auto_calibration.h"

#include <GL/glew.h>

#include "oxel/log_manager.h"
#include "oxel/singleton.h"

namespace oxel::calibration {

namespace {

// Fills the viewport with the grey, the clear colour kept.
void fill_viewport_grey(float grey) {
  GLfloat kept[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // Reads GL state, so a context must be current on the calling thread. The clear colour belongs
  // to that context, and without the restore below later clears there would come out in this grey.
  glGetFloatv(GL_COLOR_CLEAR_VALUE, kept);
  glClearColor(grey, grey, grey, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(kept[0], kept[1], kept[2], kept[3]);
}

}  // namespace

bool structured_light_auto_calibration::is_camera_display_on() const {
  const std::lock_guard<std::mutex> lock(camera_display_mutex_);
  return camera_display_;
}

// Flag and grey change under one lock, so a draw on another thread never sees half of an update.
void structured_light_auto_calibration::set_camera_display(bool on, float grey) {
  const std::lock_guard<std::mutex> lock(camera_display_mutex_);
  camera_display_ = on;
  camera_display_grey_ = grey;
}

// Draws whatever the flag says: the caller asks is_camera_display_on first. A setter on another
// thread waits until the clear has been issued.
void structured_light_auto_calibration::draw_camera_display() const {
  const std::lock_guard<std::mutex> lock(camera_display_mutex_);
  fill_viewport_grey(camera_display_grey_);
}

bool structured_light_auto_calibration::get_pattern_state() const {
  const std::lock_guard<std::mutex> lock(pattern_mutex_);
  return pattern_state_;
}

// The flag is only reported by get_pattern_state; draw_pattern uses the grey even when `on` is
// false.
void structured_light_auto_calibration::set_pattern_state(bool on, float grey) {
  const std::lock_guard<std::mutex> lock(pattern_mutex_);
  pattern_state_ = on;
  pattern_grey_ = grey;
}

void structured_light_auto_calibration::draw_pattern(std::int32_t projector_id, int width, int height) {
  {
    // Recorded before any branch, so each call counts as the last request whatever it then draws.
    // The scope releases pattern_mutex_ before is_busy takes the main mutex, so the two are not
    // nested here.
    const std::lock_guard<std::mutex> lock(pattern_mutex_);
    last_pattern_ = {projector_id, width, height};
  }
  // A run takes precedence over the focus grid, and the grid over the flat grey.
  if (is_busy()) {
    draw_acquisition_pattern(projector_id, width, height);
    return;
  }
  if (is_show_focus_grid()) {
    draw_focus_pattern(width, height);
    return;
  }
  const std::lock_guard<std::mutex> lock(pattern_mutex_);
  fill_viewport_grey(pattern_grey_);
}

std::int32_t structured_light_auto_calibration::get_shown_frame(std::int32_t projector_id) const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!busy_ || state_ != acquiring_state) return -1;
  const slac_preset_data* view = const_cast<structured_light_auto_calibration*>(this)->get_current_view();
  // The sign is tested before the cast, since -1 as size_t would be a huge index. With two
  // outputs, index 2 gives -1, and index 1 goes on to compare the projector id.
  if (view == nullptr || current_output_index_ < 0 ||
      static_cast<std::size_t>(current_output_index_) >= view->output_id_list.size() ||
      view->output_id_list[static_cast<std::size_t>(current_output_index_)].projector_id != projector_id)
    return -1;
  return frame_index_;
}

structured_light_auto_calibration::pattern_request structured_light_auto_calibration::get_last_pattern_request()
    const {
  // Until the first draw_pattern this is the default request: projector -1, size 0 x 0.
  const std::lock_guard<std::mutex> lock(pattern_mutex_);
  return last_pattern_;
}

bool structured_light_auto_calibration::is_pattern_preview_on() const {
  const std::lock_guard<std::mutex> lock(preview_mutex_);
  return pattern_preview_;
}

void structured_light_auto_calibration::set_pattern_preview(bool on, float grey) {
  const std::lock_guard<std::mutex> lock(preview_mutex_);
  pattern_preview_ = on;
  pattern_preview_grey_ = grey;
}

// The size is unused because a clear needs no geometry; the preview flag is left to the caller
// here too.
void structured_light_auto_calibration::draw_pattern_preview(int /*width*/, int /*height*/) const {
  const std::lock_guard<std::mutex> lock(preview_mutex_);
  fill_viewport_grey(pattern_preview_grey_);
}

}  // namespace oxel::calibration
