#pragma once

#include <cstdint>
#include <string>

namespace oxel::media {

// The index of a file extension (with its dot, any letter case) in the table of
// the media kinds the program handles: 1-10 video, 12-15 still image, 17 image
// sequence, 20-23 audio, 25-31 model, 33 package, 35 plug-in; -1 for any other.
int get_extension_index(const std::string& extension);

// One extension of an index (".jpg" for 12, ".tiff" for 15, ".aci" for 19);
// empty for an index without one.
std::string get_extension_of_index(int index);

// The supported-extension table by index, as the import dialog's filter and
// the media kinds read it: the extension of an index (".aci" at 19), empty for
// indices without one.
std::string get_supported_extension(int index);
// The index of an extension (with its dot, any letter case) in that table,
// ".aci" included; -1 when it has none.
int get_supported_extension_index(const std::string& extension);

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

namespace oxel::video {
// Codec of a media file (names: oxel::media::get_encoding_name).
enum codec_type : std::int32_t {};
// Pixel encoding of a media file (names: oxel::media::get_pixel_format_name).
enum pixel_encoding : std::int32_t {};
}  // namespace oxel::video
