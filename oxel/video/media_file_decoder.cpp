/*
 * Supplies fallbacks for decoders that lack an operation: opening, waveform and picture requests
 * fail and leave their outputs untouched. Rendering by frame or by position drops that argument
 * and goes through the virtual render_current_frame, so a decoder that overrides this one method
 * serves all three render calls.
 */
#include "oxel/video/media_file_decoder.h"

namespace oxel::video {

bool media_file_decoder::open_file(const std::string& path) {
  (void)path;
  return false;
}

bool media_file_decoder::get_waveform(const std::string& path, std::shared_ptr<audio::audio_block>& buffer,
                                      bool& is_float) {
  (void)path, (void)buffer, (void)is_float;
  return false;
}

bool media_file_decoder::render_frame(gl::texture& texture, int frame, bool force) {
  (void)frame, (void)force;
  return render_current_frame(texture);
}

bool media_file_decoder::render_position(gl::texture& texture, double position) {
  (void)position;
  return render_current_frame(texture);
}

bool media_file_decoder::render_current_frame(gl::texture& texture) {
  (void)texture;
  return false;
}

bool media_file_decoder::get_picture_rgba(picture<4>& out) {
  (void)out;
  return false;
}

bool media_file_decoder::get_picture_rgb(picture<3>& out) {
  (void)out;
  return false;
}

}  // namespace oxel::video
