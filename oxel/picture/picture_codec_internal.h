#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "oxel/picture/picture.h"

// Readers and writers of the image formats over bytes in memory. The file
// functions of oxel::picture wrap them; the fuzz entry point calls them
// directly. `name` names the source in log entries. A reader that fails logs
// one ERROR entry on channel "picture" and leaves `out` unchanged.
namespace oxel::detail {

bool decode_ppm(const std::uint8_t* bytes, std::size_t size, const std::string& name,
                picture<3>& out);
std::vector<std::uint8_t> encode_ppm(const picture<3>& in);

bool decode_png_info(const std::uint8_t* bytes, std::size_t size, const std::string& name,
                     png_file_info& info);
// With `info`, also what decode_png_info would report for the same bytes.
template <int depth>
bool decode_png(const std::uint8_t* bytes, std::size_t size, const std::string& name,
                picture<depth>& out, bool flip, png_file_info* info = nullptr);
// False (with a log entry) for an empty picture or a libpng failure.
template <int depth>
bool encode_png(const picture<depth>& in, const std::string& name, std::vector<std::uint8_t>& out);

// With `announce` the reader prints its "loading jpeg" and "GRAY JPG" lines.
// Depth 4 gives the same colours with alpha 255.
template <int depth>
bool decode_jpeg(const std::uint8_t* bytes, std::size_t size, const std::string& name,
                 picture<depth>& out, bool announce);

// A TGA file's bytes (type 2 or 10, 16, 24 or 32 bits) as R, G, B, A.
bool decode_tga(const std::uint8_t* bytes, std::size_t size, const std::string& name, picture<4>& out);

// The ERROR entry of a refused image on channel "picture".
void log_picture_error(const std::string& text);

}  // namespace oxel::detail
