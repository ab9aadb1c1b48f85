#pragma once

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Writers of test images through libpng and libjpeg themselves, so that the
// readers under test meet files they did not write.
namespace oxel::test {

// A PNG to write: samples row after row, one value per channel (0 to
// 2^bit_depth - 1), palette indices for palette images.
struct png_layout {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  int bit_depth = 8;
  int color_type = PNG_COLOR_TYPE_RGB;
  std::vector<std::uint16_t> samples;
  std::vector<png_color> palette;
  std::vector<png_byte> palette_alpha;  // tRNS of a palette image
  bool has_key = false;                 // tRNS colour key of a grey or RGB image
  png_color_16 key{};
  double gamma = 0.0;  // a gAMA chunk when above 0
  bool interlaced = false;
};

inline int channels_of(int color_type) {
  switch (color_type) {
    case PNG_COLOR_TYPE_GRAY:
      return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 1;  // palette
  }
}

namespace detail {

inline void append_bytes(png_structp png, png_bytep data, std::size_t size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}
inline void flush_nothing(png_structp) {}

// Packs one row of samples as the PNG row format wants them.
inline std::vector<png_byte> pack_row(const png_layout& layout, std::uint32_t y) {
  const int channels = channels_of(layout.color_type);
  const std::size_t count = static_cast<std::size_t>(layout.width) * channels;
  std::vector<png_byte> row((count * layout.bit_depth + 7) / 8, 0);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t v = layout.samples[y * count + i];
    if (layout.bit_depth == 16) {
      row[i * 2] = static_cast<png_byte>(v >> 8);
      row[i * 2 + 1] = static_cast<png_byte>(v & 0xff);
    } else if (layout.bit_depth == 8) {
      row[i] = static_cast<png_byte>(v);
    } else {
      const std::size_t bit = i * layout.bit_depth;
      row[bit / 8] |= static_cast<png_byte>(v << (8 - layout.bit_depth - bit % 8));
    }
  }
  return row;
}

// Nothing with a destructor lives here: a libpng error jumps back to the setjmp.
inline bool write_png_rows(png_structp png, png_infop info, const png_layout& layout,
                           png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, layout.width, layout.height, layout.bit_depth, layout.color_type,
               layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!layout.palette.empty())
    png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
  if (!layout.palette_alpha.empty())
    png_set_tRNS(png, info, layout.palette_alpha.data(),
                 static_cast<int>(layout.palette_alpha.size()), nullptr);
  if (layout.has_key) png_set_tRNS(png, info, nullptr, 0, &layout.key);
  if (layout.gamma > 0.0) png_set_gAMA(png, info, layout.gamma);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

}  // namespace detail

// The file's bytes; empty when libpng refused the layout.
inline std::vector<std::uint8_t> make_png(const png_layout& layout) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, detail::append_bytes, detail::flush_nothing);
  std::vector<std::vector<png_byte>> rows;
  std::vector<png_bytep> pointers;
  for (std::uint32_t y = 0; y < layout.height; ++y) rows.push_back(detail::pack_row(layout, y));
  for (auto& row : rows) pointers.push_back(row.data());
  const bool ok = detail::write_png_rows(png, info, layout, pointers.data());
  png_destroy_write_struct(&png, &info);
  if (!ok) out.clear();
  return out;
}

// A JPEG of 1 (grey), 3 (RGB) or 4 (CMYK) components at the given quality.
inline std::vector<std::uint8_t> make_jpeg(int width, int height, int components,
                                           const std::vector<std::uint8_t>& samples,
                                           int quality = 100, bool progressive = false) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(
        samples.data() + static_cast<std::size_t>(info.next_scanline) * width * components);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<std::uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

// Deterministic pseudo-random bytes (a fixed linear congruential sequence).
inline std::vector<std::uint16_t> pattern(std::size_t count, std::uint32_t max_value,
                                          std::uint32_t seed) {
  std::vector<std::uint16_t> values(count);
  std::uint32_t state = seed;
  for (auto& v : values) {
    state = state * 1664525u + 1013904223u;
    v = static_cast<std::uint16_t>((state >> 8) % (max_value + 1));
  }
  return values;
}

inline void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

inline std::vector<std::uint8_t> read_bytes(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  int c;
  while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
  std::fclose(file);
  return bytes;
}

}  // namespace oxel::test
