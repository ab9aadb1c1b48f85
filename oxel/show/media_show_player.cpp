#include "oxel/show/media_show_player.h"

#include "oxel/video/media_file_decoder.h"

namespace oxel::show {

bool media_show_player::open(const std::string& path, int /*option*/, bool frame_accurate) {
  // Frame-accurate playback is the player's read-ahead mode.
  return player_.open(path, false, frame_accurate);
}


bool media_show_player::has_audio() const {
  video::media_file_decoder* decoder = player_.get_decoder();
  return decoder != nullptr && decoder->has_audio();
}

}  // namespace oxel::show
