#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "header/display_layout.h"
#include "oxel/picture/picture.h"

namespace platform::window {
struct splash_surface;
}

// The picture with three lines of text shown while the program starts. Every
// setter that changes what is drawn repaints the window at once, so the text
// changes show while the main thread is busy.
class splash_window {
 public:
  struct position {
    std::int32_t x = 0;
    std::int32_t y = 0;
  };

  static splash_window* get_instance();
  static void destroy_instance();
  static bool exists();

  // No window and no picture yet, opacity 1, colour key 255, scale 1.
  splash_window();
  ~splash_window();
  splash_window(const splash_window&) = delete;
  splash_window& operator=(const splash_window&) = delete;

  // Takes the picture over (none: no picture); false, and no picture, when it
  // is empty.
  bool set_bitmap(oxel::picture<3> bitmap);
  // Reads the picture from a PNG file; false (and one log line) when it cannot.
  bool load_bitmap(const std::string& path);
  void release_bitmap();
  // The face the texts are written in (a TrueType file).
  void set_font_file(const std::string& path);

  // Shows the window at the picture's size, where `centre` puts it for the
  // display layout.
  void show();
  // Where a window of that size goes: horizontally centred on the first
  // display of the layout (on the whole screen when the layout has none),
  // vertically on the whole screen.
  static position centre(const std::vector<display_layout::entry>& layout, int screen_width,
                         int screen_height, int width, int height);
  bool has_window() const { return surface_ != nullptr; }
  // Stores the opacity when it is 0 or more; a negative value re-applies the
  // stored one.
  void set_opacity(float opacity);
  float get_opacity() const { return opacity_; }
  // From the stored opacity to the target in steps of 10 ms (duration / 10
  // steps), then the target itself.
  void fade_to(int duration_ms, float target);

  void set_version_text(const std::string& text);
  void set_info_text(const std::string& text);
  void set_status_text(const std::string& text);
  void set_version_position(std::int32_t x, std::int32_t y);
  void set_text_color(double red, double green, double blue, double alpha);

  const std::string& get_version_text() const { return version_text_; }
  const std::string& get_status_text() const { return status_text_; }
  position get_version_position() const { return version_position_; }
  position get_window_position() const { return window_position_; }
  // The last painted picture (RGB, top row first) and how many paints ran.
  const std::vector<std::uint8_t>& get_frame() const { return frame_; }
  int get_paint_count() const { return paint_count_; }
  int get_width() const { return bitmap_.width(); }
  int get_height() const { return bitmap_.height(); }
  double get_scale() const { return scale_; }
  std::uint32_t get_colour_key() const { return colour_key_; }
  const char* get_class_name() const { return class_name_; }
  position get_info_position() const { return info_position_; }
  position get_status_position() const { return status_position_; }

  // Test seam: what a fade step waits with (by default a 10 ms sleep).
  void set_sleep_function(std::function<void(int ms)> sleep) { sleep_ = std::move(sleep); }

 private:
  void reset_window_state();
  void destroy_window();
  void create_window();
  void apply_opacity();
  void repaint();
  void draw_text(const std::string& text, position at, int width);

  std::string version_text_;
  std::string info_text_;
  std::string status_text_;
  position version_position_{125, 180};
  position info_position_{0, 0};
  position status_position_{0, 0};
  double color_[4] = {0, 0, 0, 1.0};
  oxel::picture<3> bitmap_;
  std::string font_file_;
  platform::window::splash_surface* surface_ = nullptr;
  position window_position_{0, 0};
  double scale_ = 1.0;
  const char* class_name_ = "SPLASH";
  std::uint32_t colour_key_ = 255;
  float opacity_ = 1.0f;
  bool shown_ = false;
  bool opacity_reported_ = false;
  std::vector<std::uint8_t> frame_;
  int paint_count_ = 0;
  std::function<void(int)> sleep_;
  mutable std::recursive_mutex lock_;
};
