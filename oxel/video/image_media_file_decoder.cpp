#include "oxel/video/image_media_file_decoder.h"

#include <algorithm>

#include "oxel/media/tables/media_extensions.h"
#include "oxel/timing/frame_rate.h"

namespace oxel::video {
namespace {

std::string extension_of(const std::string& path) {
  const auto dot = path.rfind('.');
  return dot == std::string::npos ? std::string() : path.substr(dot);
}

// Scales a picture with a side above the limit down, each side clamped on its own.
template <int depth>
void clamp_size(picture<depth>& pic) {
  const int max = image_media_file_decoder::max_side;
  if (pic.width() <= max && pic.height() <= max) return;
  pic = pic.resized(std::min(pic.width(), max), std::min(pic.height(), max));
}

}  // namespace

bool image_media_file_decoder::is_open() { return picture_.width() > 0 && picture_.height() > 0; }

double image_media_file_decoder::get_frame_rate() {
  return static_cast<double>(timing::get_frame_rate_milli()) / 1000.0;
}

int image_media_file_decoder::get_duration_in_frame() { return is_open() ? 1 : 0; }

double image_media_file_decoder::get_duration_in_second() {
  const double rate = get_frame_rate();
  return rate > 0.0 ? get_duration_in_frame() / rate : 0.0;
}

void image_media_file_decoder::close_file() {
  picture_ = picture<4>();
  has_alpha_ = false;
  texture_.reset();
}

bool image_media_file_decoder::open_image(const std::string& path, bool keep_full_size) {
  close_file();
  switch (media::get_extension_index(extension_of(path))) {
    case 12:
      // Decoded straight to RGBA (alpha 255) by the library.
      picture<4>::read_jpeg(path, picture_);
      if (!keep_full_size) clamp_size(picture_);
      break;
    case 13: {
      png_file_info info;
      has_alpha_ = picture<4>::read_png(path, picture_, true, &info) && info.channels == 4;
      if (!keep_full_size) clamp_size(picture_);
      break;
    }
    case 14: {
      tga_file_info info;
      has_alpha_ = picture<4>::read_tga_info(path, info) && info.bytes_per_pixel == 4;
      picture<4>::read_tga(path, picture_);
      if (!keep_full_size) clamp_size(picture_);
      break;
    }
    case 15:
      // No TIFF reader: the picture stays empty.
      has_alpha_ = true;
      break;
    default:
      return false;
  }
  // The picture itself: a sequence's is_open also asks for its current frame.
  return picture_.width() > 0 && picture_.height() > 0;
}

bool image_media_file_decoder::render_current_frame(gl::texture& texture) {
  if (picture_.empty()) return false;
  if (!texture_.is_valid())
    texture_.create(picture_.width(), picture_.height(), picture_.data(), GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE,
                    false);
  // The caller's handle shares the uploaded texture (flip flag, target, data, created flag).
  static_cast<gl::texture&>(texture) = static_cast<const gl::texture&>(texture_);
  return true;
}

bool image_media_file_decoder::get_picture_rgba(picture<4>& out) {
  if (picture_.empty()) return false;
  out = picture_;
  return true;
}

bool image_media_file_decoder::get_picture_rgb(picture<3>& out) {
  if (picture_.empty()) return false;
  picture_.convert_rgba_to_rgb(out);
  return true;
}

}  // namespace oxel::video
