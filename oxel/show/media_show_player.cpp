#include "oxel/show/media_show_player.h"

namespace oxel::show {

bool media_show_player::open(const std::string& path, int /*option*/, bool frame_accurate) {
  // Frame-accurate playback is the player's read-ahead mode.
  return player_.open(path, false, frame_accurate);
}

}  // namespace oxel::show
