#pragma once

#include <string>

namespace oxel::media {

// The index of a file extension (with its dot, any letter case) in the table of
// the media kinds the program handles: 1-10 video, 12-15 still image, 17 image
// sequence, 20-23 audio, 25-31 model, 33 package, 35 plug-in; -1 for any other.
int get_extension_index(const std::string& extension);

}  // namespace oxel::media
