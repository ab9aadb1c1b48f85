/*
 * Decodes uncompressed and run-length true-colour TGA data into a four-channel RGBA picture, and
 * can report just the header values. Both entry points load the whole file and share the header
 * parser. The decoder first checks the format, then finds where the pixels start, then weighs the
 * claimed size against the limits and the bytes left, and touches the output picture only after
 * that. Pixels are stored in the order the file gives them.
 */
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "oxel/log_stream.h"
#include "oxel/picture/picture.h"
#include "oxel/picture/picture_codec_internal.h"
#include "oxel/picture/picture_file_internal.h"
#include "oxel/picture/picture_limits.h"

namespace oxel {
namespace {

// Both callers compare the data size with this before calling parse_header, which does no check of
// its own.
constexpr std::size_t tga_header_size = 18;

struct tga_header {
  std::uint8_t id_length = 0;
  std::uint8_t color_map_type = 0;
  std::uint8_t image_type = 0;
  std::uint16_t color_map_first = 0;
  std::uint16_t color_map_length = 0;
  std::uint8_t color_map_entry_bits = 0;
  std::uint16_t x_origin = 0;
  std::uint16_t y_origin = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t pixel_depth = 0;
  std::uint8_t descriptor = 0;
};

// Low byte first, whatever the byte order of the machine: the bytes 0x80 0x02 give 640.
std::uint16_t read_le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Fields are picked out by offset instead of copying the bytes over the struct. The 16-bit values
// at offsets 3 and 5 are unaligned in the file, while the compiler pads the struct.
tga_header parse_header(const std::uint8_t* p) {
  tga_header h;
  h.id_length = p[0];
  h.color_map_type = p[1];
  h.image_type = p[2];
  h.color_map_first = read_le16(p + 3);
  h.color_map_length = read_le16(p + 5);
  h.color_map_entry_bits = p[7];
  h.x_origin = read_le16(p + 8);
  h.y_origin = read_le16(p + 10);
  h.width = read_le16(p + 12);
  h.height = read_le16(p + 14);
  h.pixel_depth = p[16];
  h.descriptor = p[17];
  return h;
}

// Reads the file; false (with the INFO entry) when it cannot be opened.
bool read_tga_file(const std::string& path, std::vector<std::uint8_t>& bytes) {
  if (detail::read_whole_file(path, picture_limits::max_file_size, bytes) == detail::file_read_result::ok)
    return true;
  log_info.begin_message("") << "Unable to open TGA file : " << path << log_end;
  return false;
}

// Turns one stored pixel, blue first, into RGBA. The default case is the 16-bit one, since
// decode_tga lets only 2, 3 and 4 bytes per pixel through.
void store_pixel(const std::uint8_t* in, int bytes_per_pixel, std::uint8_t* out) {
  switch (bytes_per_pixel) {
    case 4:
      out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = in[3];
      break;
    case 3:
      out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = 255;
      break;
    default: {
      // Five bits each of red, green and blue sit below the top bit. The shift by 3 scales 31 to
      // 248, so 0x7FFF becomes 248, 248, 248 with alpha 0, and 0xFFFF the same colour with alpha
      // 128.
      const unsigned word = read_le16(in);
      out[0] = static_cast<std::uint8_t>(((word >> 10) & 31) << 3);
      out[1] = static_cast<std::uint8_t>(((word >> 5) & 31) << 3);
      out[2] = static_cast<std::uint8_t>((word & 31) << 3);
      out[3] = (word & 0x8000) ? 128 : 0;
      break;
    }
  }
}

// Returns false so that callers can log and leave in one statement. The 64-bit value also holds
// pixel positions.
bool tga_error(const char* text, std::int64_t value) {
  log_error.begin_message("") << text << value << log_end;
  return false;
}

}  // namespace

template <int depth_>
bool picture<depth_>::read_tga_info(const std::string& path, tga_file_info& info) {
  std::vector<std::uint8_t> bytes;
  if (!read_tga_file(path, bytes)) return false;
  if (bytes.size() < tga_header_size) return tga_error("TGA Error : header cut short, bytes : ", bytes.size());
  const tga_header h = parse_header(bytes.data());
  info.width = h.width;
  info.height = h.height;
  // Whole bytes only: a depth of 24 gives 3. This function does not test the type or depth for
  // support, and info is written only once a full header is present.
  info.bytes_per_pixel = static_cast<std::uint8_t>(h.pixel_depth / 8);
  info.image_type = h.image_type;
  return true;
}

namespace detail {

bool decode_tga(const std::uint8_t* data, std::size_t end, const std::string& name, picture<4>& out) {
  if (end < tga_header_size) return tga_error("TGA Error : header cut short, bytes : ", static_cast<std::int64_t>(end));
  const tga_header h = parse_header(data);
  std::cout << "Opening TGA file : " << name << " - " << h.width << "x" << h.height << " x "
            << static_cast<int>(h.pixel_depth) << "bits" << std::endl;

  if (h.image_type != 2 && h.image_type != 10)
    return tga_error("TGA Error : supports only uncompressed and RLE (type 2 and 10) : ", h.image_type);
  if (h.pixel_depth != 16 && h.pixel_depth != 24 && h.pixel_depth != 32)
    return tga_error("TGA Error : supports only 16, 24 and 32 bit : ", h.pixel_depth);
  if (h.color_map_type > 1)
    return tga_error("TGA Error : supports only colormaps 0 and 1 : ", h.color_map_type);

  const int bpp = h.pixel_depth / 8;
  std::size_t pos = tga_header_size + h.id_length;
  // The colour map is stepped over, not used. Its size in bits is rounded up to bytes: 256 entries
  // of 24 bits take 768, so with no id field the pixels start at 786.
  if (h.color_map_type == 1)
    pos += (static_cast<std::size_t>(h.color_map_length) * h.color_map_entry_bits + 7) / 8;
  // Two 16-bit sides can multiply to more than 4 billion, which needs 64 bits.
  const std::int64_t pixels = static_cast<std::int64_t>(h.width) * h.height;
  // The id and colour map lengths come from the file and may point past its end. The unsigned
  // subtraction would then wrap, so the remainder is taken as 0.
  const std::int64_t left = pos <= end ? static_cast<std::int64_t>(end - pos) : 0;
  if (h.width > picture_limits::max_dimension || h.height > picture_limits::max_dimension ||
      pixels > picture_limits::max_pixels) {
    log_error.begin_message("") << "TGA Error : " << h.width << "x" << h.height
                                << " pixels exceed the file's data or the picture limits : " << name
                                << log_end;
    return false;
  }
  // The header alone must not decide how much is allocated. An uncompressed
  // file that stops early is known to do so before reading: it is reported at
  // the pixel where its data ends, and the picture is left alone.
  if (h.image_type == 2 && pixels > left / bpp)
    return tga_error("TGA Error (uncompressed) : Unexpected end of file at pixel : ", left / bpp);
  // A run-length packet of 1 + bpp bytes covers at most 128 pixels.
  if (h.image_type == 10 && pixels > (left / (1 + bpp)) * 128) {
    log_error.begin_message("") << "TGA Error : " << h.width << "x" << h.height
                                << " pixels exceed the file's data or the picture limits : " << name
                                << log_end;
    return false;
  }

  // A picture that already has the right size is reused and overwritten in place. If the packet
  // loop fails later, the pixels stored up to then remain in it.
  if (out.width() != h.width || out.height() != h.height || out.empty()) out = picture<4>(h.width, h.height);
  if (pixels == 0) return true;

  std::uint8_t* target = out.data();
  std::int64_t stored = 0;
  if (h.image_type == 2) {
    // Needs no end check per pixel, because the type 2 test above has shown that all pixels are
    // present.
    for (; stored < pixels; ++stored, pos += bpp) store_pixel(data + pos, bpp, target + stored * 4);
    return true;
  }
  // A packet reaching past the last pixel is cut there.
  while (stored < pixels) {
    if (pos >= end) return tga_error("TGA Error (compressed) : Unexpected end of file at pixel : ", stored);
    const std::uint8_t packet = data[pos++];
    // The low seven bits hold the count minus one and the top bit marks a run: 0x83 repeats one
    // pixel 4 times, 0x03 is followed by 4 separate pixels. Since stored carries on across
    // packets, a packet may span rows.
    const int count = (packet & 127) + 1;
    if (packet & 128) {
      if (pos + bpp > end) return tga_error("TGA Error (compressed) : Unexpected end of file at pixel : ", stored);
      for (int i = 0; i < count && stored < pixels; ++i, ++stored) store_pixel(data + pos, bpp, target + stored * 4);
      // A run holds a single pixel value, so the position advances once, after the loop. In the
      // other branch it advances with each pixel, and the end is tested each time.
      pos += bpp;
    } else {
      for (int i = 0; i < count && stored < pixels; ++i, ++stored, pos += bpp) {
        if (pos + bpp > end)
          return tga_error("TGA Error (compressed) : Unexpected end of file at pixel : ", stored);
        store_pixel(data + pos, bpp, target + stored * 4);
      }
    }
  }
  return true;
}

}  // namespace detail

template <int depth_>
bool picture<depth_>::read_tga(const std::string& path, picture& out) requires(depth_ == 4) {
  std::vector<std::uint8_t> bytes;
  if (!read_tga_file(path, bytes)) return false;
  return detail::decode_tga(bytes.data(), bytes.size(), path, out);
}

template bool picture<3>::read_tga_info(const std::string&, tga_file_info&);
template bool picture<4>::read_tga_info(const std::string&, tga_file_info&);
template bool picture<4>::read_tga(const std::string&, picture<4>&);

}  // namespace oxel
