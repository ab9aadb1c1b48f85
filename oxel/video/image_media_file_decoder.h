#pragma once

#include <string>

#include "oxel/gl/texture.h"
#include "oxel/picture/picture.h"
#include "oxel/video/media_file_decoder.h"

namespace oxel::video {

// Shows one JPEG, PNG or TGA file as a clip of one frame. The picture is kept
// as R, G, B, A bytes, bottom row first, and uploaded once into a texture that
// every render shares. No lock: used from the main thread.
class image_media_file_decoder : public media_file_decoder {
 public:
  // Pictures wider or taller than this are scaled down unless kept full size.
  static constexpr int max_side = 16384;

  image_media_file_decoder() = default;
  ~image_media_file_decoder() override = default;

  int get_type() const override { return decoder_kind_image; }
  bool open_file(const std::string& path) override { return open_image(path, false); }
  bool is_open() override;
  bool is_playing() override { return is_open(); }
  double get_frame_rate() override;
  int get_duration_in_frame() override;
  double get_duration_in_second() override;
  bool has_video() override { return true; }
  int get_width() override { return picture_.width(); }
  int get_height() override { return picture_.height(); }
  int get_pixel_format() override { return has_alpha_ ? pixel_format_rgba : pixel_format_rgb; }
  bool render_current_frame(gl::texture& texture) override;
  bool get_picture_rgba(picture<4>& out) override;
  bool get_picture_rgb(picture<3>& out) override;

  // Empties the picture, clears the alpha flag and gives the texture fresh storage.
  virtual void close_file();

  // Reads the picture of a file by its extension (JPEG, PNG or TGA; TIFF has
  // no reader); true when the picture holds pixels.
  bool open_image(const std::string& path, bool keep_full_size);

 protected:
  picture<4> picture_;
  bool has_alpha_ = false;
  gl::texture_rectangle texture_;
};

}  // namespace oxel::video
