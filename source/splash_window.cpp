#include "header/splash_window.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <thread>

#include "header/display_layout.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"
#include "platform/window/splash_surface.h"

namespace {

constexpr const char* window_title = "Splash";
constexpr int text_height = 20;
constexpr int font_pixel_size = 16;
constexpr int version_width = 300;
constexpr int info_width = 250;
constexpr int status_width = 200;
constexpr int fade_step_ms = 10;

std::recursive_mutex instance_mutex;

}  // namespace

splash_window* splash_window::get_instance() {
  const std::lock_guard lock(instance_mutex);
  return oxel::singleton<splash_window>::get_instance();
}

void splash_window::destroy_instance() {
  const std::lock_guard lock(instance_mutex);
  oxel::singleton<splash_window>::destroy_instance();
}

bool splash_window::exists() { return oxel::singleton<splash_window>::exists(); }

splash_window::splash_window() { reset_window_state(); }

void splash_window::reset_window_state() {
  const std::lock_guard lock(lock_);
  surface_ = nullptr;
  class_name_ = "SPLASH";
  colour_key_ = 255;
  bitmap_ = oxel::picture<3>();
  opacity_ = 1.0f;
}

splash_window::position splash_window::centre(const std::vector<display_layout::entry>& layout,
                                              int screen_width, int screen_height, int width,
                                              int height) {
  int across = screen_width;
  if (!layout.empty() && !layout.front().screens.empty())
    across = layout.front().screens.front().width;
  return {(across - width) >> 1, (screen_height - height) >> 1};
}

splash_window::~splash_window() {
  destroy_window();
  release_bitmap();
}

bool splash_window::set_bitmap(oxel::picture<3> bitmap) {
  const std::lock_guard lock(lock_);
  release_bitmap();
  if (bitmap.empty() || bitmap.width() <= 0 || bitmap.height() <= 0) return false;
  bitmap_ = std::move(bitmap);
  return true;
}

bool splash_window::load_bitmap(const std::string& path) {
  oxel::picture<3> picture;
  if (!oxel::picture<3>::read_png(path, picture, false) || !set_bitmap(std::move(picture))) {
    oxel::log_warning.begin_message("") << "Splash picture " << path << " cannot be read"
                                        << oxel::log_end;
    return false;
  }
  return true;
}

void splash_window::release_bitmap() {
  const std::lock_guard lock(lock_);
  bitmap_ = oxel::picture<3>();
}

void splash_window::set_font_file(const std::string& path) {
  const std::lock_guard lock(lock_);
  font_file_ = path;
}

void splash_window::show() {
  const std::lock_guard lock(lock_);
  shown_ = true;
  destroy_window();
  create_window();
}

void splash_window::destroy_window() {
  if (surface_ == nullptr) return;
  platform::window::destroy_splash_surface(surface_);
  surface_ = nullptr;
}

void splash_window::create_window() {
  if (surface_ != nullptr) return;
  int screen_width = 0;
  int screen_height = 0;
  platform::window::get_full_screen_size(screen_width, screen_height);
  // The default layout stands until the displays have been read.
  std::vector<display_layout::entry> layout = display_layout::default_list();
  layout = oxel::singleton<display_layout>::get_instance()->list_displays();
  // Without a picture the window has no size; nothing is shown then.
  window_position_ = centre(layout, screen_width, screen_height, bitmap_.width(), bitmap_.height());
  surface_ = platform::window::create_splash_surface(window_title, window_position_.x,
                                                     window_position_.y, bitmap_.width(),
                                                     bitmap_.height());
  if (surface_ == nullptr) return;
  set_opacity(opacity_);
  repaint();
}

void splash_window::set_opacity(float opacity) {
  const std::lock_guard lock(lock_);
  if (opacity >= 0.0f) opacity_ = std::min(opacity, 1.0f);
  if (surface_ == nullptr) return;
  if (!platform::window::set_splash_surface_opacity(surface_, opacity_) && !opacity_reported_) {
    opacity_reported_ = true;
    oxel::log_info.begin_message("")
        << "The window system cannot make the splash window see-through; it is shown opaque"
        << oxel::log_end;
  }
}

void splash_window::fade_to(int duration_ms, float target) {
  if (duration_ms > 0) {
    const float start = opacity_;
    const double steps = duration_ms * 0.1;
    for (int d = 0; d < steps; ++d) {
      const double part = d / steps;
      set_opacity(static_cast<float>((1.0 - part) * start + part * target));
      if (sleep_) {
        sleep_(fade_step_ms);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(fade_step_ms));
      }
    }
  }
  set_opacity(target);
}

void splash_window::set_version_text(const std::string& text) {
  const std::lock_guard lock(lock_);
  version_text_ = text;
  repaint();
}

void splash_window::set_info_text(const std::string& text) {
  const std::lock_guard lock(lock_);
  info_text_ = text;
  repaint();
}

void splash_window::set_status_text(const std::string& text) {
  const std::lock_guard lock(lock_);
  status_text_ = text;
  repaint();
}

void splash_window::set_version_position(std::int32_t x, std::int32_t y) {
  const std::lock_guard lock(lock_);
  version_position_ = {x, y};
  repaint();
}

void splash_window::set_text_color(double red, double green, double blue, double alpha) {
  const std::lock_guard lock(lock_);
  color_[0] = red;
  color_[1] = green;
  color_[2] = blue;
  color_[3] = alpha;
  repaint();
}

void splash_window::repaint() {
  if (surface_ == nullptr || bitmap_.empty()) return;
  frame_.assign(bitmap_.data(), bitmap_.data() + bitmap_.byte_count());
  draw_text(version_text_, version_position_, version_width);
  draw_text(info_text_, info_position_, info_width);
  draw_text(status_text_, status_position_, status_width);
  ++paint_count_;
  platform::window::present_splash_surface(surface_, frame_.data(), bitmap_.width(),
                                           bitmap_.height());
}

// Left and top aligned in the rectangle from `at` to `at` + (width, 20),
// clipped to it, on a transparent background.
void splash_window::draw_text(const std::string& text, position at, int width) {
  if (text.empty() || font_file_.empty()) return;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return;
  FT_Face face = nullptr;
  if (FT_New_Face(library, font_file_.c_str(), 0, &face) != 0) {
    FT_Done_FreeType(library);
    return;
  }
  FT_Set_Pixel_Sizes(face, 0, font_pixel_size);
  const int baseline = at.y + static_cast<int>(face->size->metrics.ascender >> 6);
  const int left = std::max(at.x, 0);
  const int right = std::min(at.x + width, bitmap_.width());
  const int top = std::max(at.y, 0);
  const int bottom = std::min(at.y + text_height, bitmap_.height());
  std::uint8_t ink[3];
  for (int c = 0; c < 3; ++c) ink[c] = static_cast<std::uint8_t>(static_cast<int>(color_[c]) & 0xFF);
  int pen = at.x;
  for (const unsigned char ch : text) {
    if (FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot glyph = face->glyph;
    const FT_Bitmap& coverage = glyph->bitmap;
    for (unsigned row = 0; row < coverage.rows; ++row) {
      const int y = baseline - glyph->bitmap_top + static_cast<int>(row);
      if (y < top || y >= bottom) continue;
      for (unsigned column = 0; column < coverage.width; ++column) {
        const int x = pen + glyph->bitmap_left + static_cast<int>(column);
        if (x < left || x >= right) continue;
        const int alpha = coverage.buffer[row * static_cast<unsigned>(coverage.pitch) + column];
        std::uint8_t* pixel = &frame_[(static_cast<std::size_t>(y) * bitmap_.width() + x) * 3];
        for (int c = 0; c < 3; ++c)
          pixel[c] = static_cast<std::uint8_t>((ink[c] * alpha + pixel[c] * (255 - alpha)) / 255);
      }
    }
    pen += static_cast<int>(glyph->advance.x >> 6);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
