/*
 * Decodes PNG bytes in memory into 8-bit RGB or RGBA pictures, or reports just their size and
 * channel count. The public functions load the file whole; the decoders check the signature and
 * pass one png_reader through the steps in fixed order: header, conversions and, for a picture,
 * pixels. A step returns false after a libpng error, whose text is then in `message`. Pixels go to
 * a local buffer that reaches the caller's picture only after the last chunk has been read, and a
 * guard frees the libpng structures however the decoder returns.
 */
#include <png.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "oxel/picture/picture.h"
#include "oxel/picture/picture_codec_internal.h"
#include "oxel/picture/picture_file_internal.h"
#include "oxel/picture/picture_limits.h"
#include "oxel/system/byte_reader.h"

namespace oxel {
namespace detail {
namespace {

// Everything the libpng calls share. Plain data only: a libpng error jumps
// from inside the library back to the setjmp of the calling step below,
// and no object with a destructor may live in the frames it skips.
struct png_reader {
  // The initial text is what gets logged if libpng cannot create its structures and has reported
  // no error of its own.
  char message[256] = "cannot create the PNG reader";
  png_structp png = nullptr;
  png_infop info = nullptr;
  system::byte_reader in;  // after the signature
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bit_depth = 0;
  int color_type = 0;
  // 0.0 stands for a file without a gAMA chunk and turns gamma correction off.
  double file_gamma = 0.0;
  // Like row_bytes, the value after the conversions, not the one stored in the file.
  int channels = 0;
  int info_channels = 0;  // what read_png_info reports: 4 with alpha or transparency, else 3
  std::size_t row_bytes = 0;
};

// `info` converts as `rgba` does but adds no filler, so an opaque image still reports 3 channels.
enum class png_output { rgb, rgba, info };

// libpng requires that an error handler does not return, so this one jumps. The error pointer is
// the `message` array given to png_create_read_struct; longer texts are cut to fit it.
void on_png_error(png_structp png, png_const_charp text) {
  char* message = static_cast<char*>(png_get_error_ptr(png));
  std::snprintf(message, sizeof(png_reader::message), "%s", text);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// Hands libpng the next bytes of the buffer and never reads past its end.
void read_png_bytes(png_structp png, png_bytep out, std::size_t count) {
  auto* reader = static_cast<png_reader*>(png_get_io_ptr(png));
  if (!reader->in.copy(out, count)) png_error(png, "truncated data");
}

// Step 1: the chunks before the image data, after the 8 signature bytes.
bool png_read_header(png_reader& r) {
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r.message, on_png_error, on_png_warning);
  if (r.png == nullptr) return false;
  r.info = png_create_info_struct(r.png);
  if (r.info == nullptr) return false;
  // Each step calls setjmp itself, because a jump into a function that has already returned is
  // undefined.
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_set_user_limits(r.png, picture_limits::max_dimension, picture_limits::max_dimension);
  png_set_read_fn(r.png, &r, read_png_bytes);
  // The caller has already skipped the signature; without this call libpng would look for it in
  // the bytes that follow.
  png_set_sig_bytes(r.png, 8);
  png_read_info(r.png, r.info);
  png_get_IHDR(r.png, r.info, &r.width, &r.height, &r.bit_depth, &r.color_type, nullptr, nullptr,
               nullptr);
  if (png_get_gAMA(r.png, r.info, &r.file_gamma) == 0) r.file_gamma = 0.0;
  return true;
}

// Step 2: every conversion to 8-bit RGB or RGBA, in the order the format's
// readers have always applied them.
bool png_request_conversions(png_reader& r, png_output output) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  const bool transparency = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
  const bool alpha = (r.color_type & PNG_COLOR_MASK_ALPHA) != 0;
  // Taken from the file's own properties, so an RGB read of a transparent image still reports 4
  // although its picture has 3 channels.
  r.info_channels = alpha || transparency ? 4 : 3;
  if (r.bit_depth == 16) png_set_strip_16(r.png);
  // Expanding a palette or low-bit grey also turns transparency into alpha,
  // so the RGB reader strips that as well.
  if (output == png_output::rgb && (alpha || transparency)) png_set_strip_alpha(r.png);
  if (r.color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
  if (r.bit_depth < 8) png_set_expand(r.png);
  if (output != png_output::rgb && transparency) png_set_tRNS_to_alpha(r.png);
  if (r.color_type == PNG_COLOR_TYPE_GRAY || r.color_type == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(r.png);
  // Converts from the file's gamma to a display gamma of 2.2.
  if (r.file_gamma > 0.0) png_set_gamma(r.png, 2.2, r.file_gamma);
  // An opaque image gets alpha 255 after each RGB triple, which gives the four channels that
  // decode_png<4> expects.
  if (output == png_output::rgba && !alpha && !transparency)
    png_set_filler(r.png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(r.png);
  // Must follow every png_set call: only then do the channel count and row size describe the
  // converted rows.
  png_read_update_info(r.png, r.info);
  r.channels = png_get_channels(r.png, r.info);
  r.row_bytes = png_get_rowbytes(r.png, r.info);
  return true;
}

// Step 3: every row (all interlace passes), then the chunks after the image.
bool png_read_pixels(png_reader& r, png_bytepp rows) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_read_image(r.png, rows);
  // Reading on to the end means that a file cut off after its last row is still refused.
  png_read_end(r.png, nullptr);
  return true;
}

// Declared right after the reader, so it runs while the reader still exists. It copes with a
// header step that failed before either structure was created.
class png_reader_guard {
 public:
  explicit png_reader_guard(png_reader& r) : r_(r) {}
  ~png_reader_guard() {
    if (r_.png != nullptr) png_destroy_read_struct(&r_.png, r_.info ? &r_.info : nullptr, nullptr);
  }
  png_reader_guard(const png_reader_guard&) = delete;
  png_reader_guard& operator=(const png_reader_guard&) = delete;

 private:
  png_reader& r_;
};

bool refuse_png(const std::string& name, const char* reason) {
  log_picture_error("PNG CRC error in file : " + name + "\n" + reason);
  return false;
}

bool is_png(const std::uint8_t* bytes, std::size_t size, const std::string& name) {
  // The size test comes first, so that png_sig_cmp never reads beyond a shorter buffer.
  if (size >= 8 && png_sig_cmp(bytes, 0, 8) == 0) return true;
  log_picture_error("PNG error: \nnot a valid PNG file : " + name);
  return false;
}

// Refuses sides beyond the limits and images whose rows the file's bytes
// could not hold even at deflate's highest ratio.
bool has_plausible_size(const png_reader& r, const std::string& name) {
  const std::int64_t width = r.width;
  const std::int64_t height = r.height;
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  // The sides alone are not enough: 32768 x 32768 passes both side limits but has four times the
  // pixels allowed.
  if (width < 1 || height < 1 || width > picture_limits::max_dimension ||
      height > picture_limits::max_dimension || width * height > picture_limits::max_pixels) {
    log_picture_error("PNG error: size " + size + " beyond the picture limits : " + name);
    return false;
  }
  int samples = 1;
  if (r.color_type == PNG_COLOR_TYPE_GRAY_ALPHA)
    samples = 2;
  else if (r.color_type == PNG_COLOR_TYPE_RGB)
    samples = 3;
  else if (r.color_type == PNG_COLOR_TYPE_RGB_ALPHA)
    samples = 4;
  // Bits rounded up to bytes, plus the filter byte that starts each PNG row: 10 pixels of 1-bit
  // grey need 2 + 1 = 3. A palette image has one sample per pixel. For 1000 x 1000 in 8-bit RGB,
  // 3001 × 1000 bytes need an r.in.size() of at least 2908.
  const std::int64_t row = (width * samples * r.bit_depth + 7) / 8 + 1;
  if (row * height > static_cast<std::int64_t>(r.in.size()) * picture_limits::max_deflate_expansion) {
    log_picture_error("PNG error: size " + size + " needs more data than the file's " +
                      std::to_string(r.in.size()) + " bytes can hold : " + name);
    return false;
  }
  return true;
}

}  // namespace

bool decode_png_info(const std::uint8_t* bytes, std::size_t size, const std::string& name,
                     png_file_info& info) {
  if (!is_png(bytes, size, name)) return false;
  png_reader r;
  png_reader_guard guard(r);
  r.in = system::byte_reader(bytes, size);
  r.in.skip(8);
  if (!png_read_header(r) || !png_request_conversions(r, png_output::info))
    return refuse_png(name, r.message);
  info.width = r.width;
  info.height = r.height;
  info.channels = static_cast<std::uint8_t>(r.channels);
  return true;
}

template <int depth>
bool decode_png(const std::uint8_t* bytes, std::size_t size, const std::string& name,
                picture<depth>& out, bool flip, png_file_info* info) {
  if (!is_png(bytes, size, name)) return false;
  png_reader r;
  png_reader_guard guard(r);
  r.in = system::byte_reader(bytes, size);
  r.in.skip(8);
  if (!png_read_header(r)) return refuse_png(name, r.message);
  // Comes before the pixel buffer is allocated, so a tiny file cannot ask for a huge one through
  // its header.
  if (!has_plausible_size(r, name)) return false;
  if (!png_request_conversions(r, depth == 3 ? png_output::rgb : png_output::rgba))
    return refuse_png(name, r.message);
  const std::size_t row_bytes = static_cast<std::size_t>(r.width) * depth;
  // libpng writes whole rows through bare pointers, so a row longer than row_bytes would run into
  // the next one or past the buffer.
  if (r.channels != depth || r.row_bytes != row_bytes)
    return refuse_png(name, "unexpected row layout");

  // Both vectors live here and not in png_read_pixels, so a libpng jump skips no destructor.
  // `rows` points into `pixels`, which must not be resized once the pointers are set.
  std::vector<std::uint8_t> pixels;
  std::vector<png_bytep> rows;
  try {
    pixels.resize(row_bytes * r.height);
    rows.resize(r.height);
  } catch (const std::bad_alloc&) {
    log_picture_error("PNG ERROR - " + name + " - not enough memory to allocate : " +
                      std::to_string(row_bytes * r.height / (1u << 20)) + "MB");
    return false;
  }
  // Flipping only reverses the pointers, with no second pass over the pixels: with height 3, file
  // rows 0, 1, 2 land in rows 2, 1, 0.
  for (png_uint_32 i = 0; i < r.height; ++i)
    rows[i] = pixels.data() + (flip ? r.height - 1 - i : i) * row_bytes;
  if (!png_read_pixels(r, rows.data())) return refuse_png(name, r.message);

  if constexpr (depth == 4) {
    // A fully transparent pixel carries no colour. Whole pixels as words, so
    // that the loop is vectorised.
    constexpr std::uint32_t alpha_mask =
        std::endian::native == std::endian::little ? 0xff000000u : 0x000000ffu;
    // Alpha is the fourth byte in memory, hence a mask per byte order. 10, 20, 30, 0 becomes four
    // zeros, while alpha 1 keeps its colour. memcpy reads the word without breaking alignment or
    // aliasing rules.
    std::uint8_t* p = pixels.data();
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      std::uint32_t v;
      std::memcpy(&v, p + i, 4);
      v = (v & alpha_mask) != 0 ? v : 0u;
      std::memcpy(p + i, &v, 4);
    }
  }
  // Filled only after the pixels were read, so a failed decode leaves it untouched.
  if (info != nullptr) {
    info->width = r.width;
    info->height = r.height;
    info->channels = static_cast<std::uint8_t>(r.info_channels);
  }
  out = picture<depth>(static_cast<std::int32_t>(r.width), static_cast<std::int32_t>(r.height),
                       std::move(pixels));
  return true;
}

template bool decode_png<3>(const std::uint8_t*, std::size_t, const std::string&, picture<3>&,
                            bool, png_file_info*);
template bool decode_png<4>(const std::uint8_t*, std::size_t, const std::string&, picture<4>&,
                            bool, png_file_info*);

namespace {

// Reads a PNG file into memory, logging why it cannot.
bool read_png_file(const std::string& path, std::vector<std::uint8_t>& bytes) {
  switch (read_whole_file(path, picture_limits::max_file_size, bytes)) {
    case file_read_result::ok:
      return true;
    case file_read_result::too_large:
      log_picture_error("PNG error: file larger than the picture limits : " + path);
      return false;
    default:
      log_picture_error("PNG error: \nunable to open file : " + path);
      return false;
  }
}

}  // namespace
}  // namespace detail

// Both depths give the same answer, as the depth takes no part in the work. A path of two
// characters or fewer is refused without a log entry.
template <int depth_>
bool picture<depth_>::read_png_info(const std::string& path, png_file_info& info) {
  if (path.size() <= 2) return false;
  std::vector<std::uint8_t> bytes;
  return detail::read_png_file(path, bytes) &&
         detail::decode_png_info(bytes.data(), bytes.size(), path, info);
}

template <int depth_>
bool picture<depth_>::read_png(const std::string& path, picture& out, bool flip, png_file_info* info) {
  if (path.size() <= 2) return false;
  std::vector<std::uint8_t> bytes;
  return detail::read_png_file(path, bytes) &&
         detail::decode_png<depth_>(bytes.data(), bytes.size(), path, out, flip, info);
}

template bool picture<3>::read_png_info(const std::string&, png_file_info&);
template bool picture<4>::read_png_info(const std::string&, png_file_info&);
template bool picture<3>::read_png(const std::string&, picture<3>&, bool, png_file_info*);
template bool picture<4>::read_png(const std::string&, picture<4>&, bool, png_file_info*);

}  // namespace oxel
