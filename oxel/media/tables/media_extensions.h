#pragma once

#include <string>

namespace oxel::media {

// The index of a file extension (with its dot, any letter case) in the table of
// the media kinds the program handles: 1-10 video, 12-15 still image, 17 image
// sequence, 20-23 audio, 25-31 model, 33 package, 35 plug-in; -1 for any other.
int get_extension_index(const std::string& extension);

// One extension of an index (".jpg" for 12, ".tiff" for 15, ".aci" for 19);
// empty for an index without one.
std::string get_extension_of_index(int index);

// Kinds of media items, from the ranges of extension indexes.
enum media_kind : int {
  media_kind_none = -1,
  media_kind_image = 1,
  media_kind_video = 2,
  media_kind_audio = 3,
  media_kind_image_sequence = 4,
  media_kind_model = 5,
  media_kind_plugin = 7,
  media_kind_package = 8,
};
// The media kind of an extension index: 1-10 video, 12-15 still image, 17
// image sequence, 19-23 audio, 25-31 model, 33 package, 35 plug-in.
int get_media_kind_of_index(int index);

// The extension of the files an encoding is written to; empty when none.
std::string get_encoding_extension(int encoding);
// Display names of encodings ("Unknown"), pixel formats ("-") and frame rates
// given in thousandths of a frame per second ("Invalid").
std::string get_encoding_name(int encoding);
std::string get_pixel_format_name(int format);
std::string get_frame_rate_name(int rate_milli);
// Bits per pixel of a pixel format; 0 for formats without a fixed size.
int get_bits_per_pixel(int format);

}  // namespace oxel::media
