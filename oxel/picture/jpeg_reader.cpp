#include <csetjmp>
#include <cstdio>
#include <new>

// jpeglib.h needs FILE and size_t declared before it, and jerror.h after it.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "oxel/picture/picture.h"
#include "oxel/picture/picture_codec_internal.h"
#include "oxel/picture/picture_file_internal.h"
#include "oxel/picture/picture_limits.h"

namespace oxel {
namespace detail {
namespace {

// libjpeg's error manager with the jump target and the message of the
// failure; the manager comes first so that libjpeg's pointer to it is a
// pointer to the whole.
struct jpeg_error_state {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Everything the libjpeg calls share. Plain data only: an error jumps from
// inside the library back to the setjmp of the calling step below, and no
// object with a destructor may live in the frames it skips.
struct jpeg_reader {
  jpeg_decompress_struct info;
  jpeg_error_state error;
};

void on_jpeg_error(j_common_ptr common) {
  auto* state = reinterpret_cast<jpeg_error_state*>(common->err);
  (*common->err->format_message)(common, state->message);
  std::longjmp(state->jump, 1);
}

// Warnings report corrupt or missing data (a truncated file among them), so
// they refuse the image too; only notes about unknown metadata versions pass.
void on_jpeg_message(j_common_ptr common, int level) {
  if (level >= 0) return;
  const int code = common->err->msg_code;
  if (code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM) return;
  on_jpeg_error(common);
}

void print_nothing(j_common_ptr) {}

// Step 1: the markers up to the first scan.
bool jpeg_read_header_step(jpeg_reader& r, const std::uint8_t* bytes, std::size_t size) {
  r.info.err = jpeg_std_error(&r.error.manager);
  r.error.manager.error_exit = on_jpeg_error;
  r.error.manager.emit_message = on_jpeg_message;
  r.error.manager.output_message = print_nothing;
  if (setjmp(r.error.jump)) return false;
  jpeg_create_decompress(&r.info);
  jpeg_mem_src(&r.info, bytes, static_cast<unsigned long>(size));
  jpeg_read_header(&r.info, TRUE);
  return true;
}

// Step 2: the decoder set up for output (a progressive file is read whole here).
bool jpeg_start_step(jpeg_reader& r) {
  if (setjmp(r.error.jump)) return false;
  jpeg_start_decompress(&r.info);
  return true;
}

// Step 3, repeated: up to `count` rows; the number read, or -1 after an error.
int jpeg_read_rows_step(jpeg_reader& r, JSAMPARRAY rows, int count) {
  if (setjmp(r.error.jump)) return -1;
  return static_cast<int>(jpeg_read_scanlines(&r.info, rows, static_cast<JDIMENSION>(count)));
}

// Step 4: the rest of the file up to its end marker.
bool jpeg_finish_step(jpeg_reader& r) {
  if (setjmp(r.error.jump)) return false;
  jpeg_finish_decompress(&r.info);
  return true;
}

class jpeg_reader_guard {
 public:
  explicit jpeg_reader_guard(jpeg_reader& r) : r_(r) {}
  // Safe on a decoder that was never created: the structure starts zeroed.
  ~jpeg_reader_guard() { jpeg_destroy_decompress(&r_.info); }
  jpeg_reader_guard(const jpeg_reader_guard&) = delete;
  jpeg_reader_guard& operator=(const jpeg_reader_guard&) = delete;

 private:
  jpeg_reader& r_;
};

bool refuse_jpeg(const std::string& name, const std::string& reason) {
  log_picture_error("JPG error in file : " + name + "\n" + reason);
  return false;
}

constexpr int rows_per_read = 10;

// Reads every row into `pixels` (the file's first row last), or into a
// scratch batch when `pixels` is null.
bool read_all_rows(jpeg_reader& r, std::uint8_t* pixels, std::vector<std::uint8_t>& scratch) {
  const std::size_t row_bytes =
      static_cast<std::size_t>(r.info.output_width) * r.info.output_components;
  const JDIMENSION height = r.info.output_height;
  JSAMPROW rows[rows_per_read];
  while (r.info.output_scanline < height) {
    const JDIMENSION first = r.info.output_scanline;
    for (int i = 0; i < rows_per_read; ++i) {
      const JDIMENSION row = first + static_cast<JDIMENSION>(i);
      if (pixels == nullptr)
        rows[i] = scratch.data() + static_cast<std::size_t>(i) * row_bytes;
      else
        rows[i] =
            pixels + static_cast<std::size_t>(row < height ? height - 1 - row : 0) * row_bytes;
    }
    const int count = jpeg_read_rows_step(r, rows, rows_per_read);
    if (count < 0) return false;
    if (count == 0) {
      std::snprintf(r.error.message, sizeof r.error.message, "the decoder stopped giving rows");
      return false;
    }
  }
  return true;
}

}  // namespace

template <int depth>
bool decode_jpeg(const std::uint8_t* bytes, std::size_t size, const std::string& name,
                 picture<depth>& out, bool announce) {
  jpeg_reader r{};
  jpeg_reader_guard guard(r);
  if (!jpeg_read_header_step(r, bytes, size)) return refuse_jpeg(name, r.error.message);

  const std::int64_t width = r.info.image_width;
  const std::int64_t height = r.info.image_height;
  const std::string sides = std::to_string(width) + "x" + std::to_string(height);
  if (width > picture_limits::max_dimension || height > picture_limits::max_dimension ||
      width * height > picture_limits::max_pixels)
    return refuse_jpeg(name, "size " + sides + " beyond the picture limits");
  if (width * height * 3 > static_cast<std::int64_t>(size) * picture_limits::max_jpeg_expansion)
    return refuse_jpeg(name, "size " + sides + " needs more data than the file's " +
                                 std::to_string(size) + " bytes can hold");
  const bool grey = r.info.out_color_space == JCS_GRAYSCALE;
  // Colour and grey files are read as RGBA by the library itself (alpha
  // 255), without a pass of our own over the pixels; other colour models
  // keep their own output and are left out below.
  bool to_rgba = false;
  if constexpr (depth == 4) {
    to_rgba = grey || r.info.out_color_space == JCS_RGB;
    if (to_rgba) r.info.out_color_space = JCS_EXT_RGBA;
  }
  if (!jpeg_start_step(r)) return refuse_jpeg(name, r.error.message);

  const int components = r.info.output_components;
  const std::int32_t out_width = static_cast<std::int32_t>(r.info.output_width);
  const std::int32_t out_height = static_cast<std::int32_t>(r.info.output_height);
  if (announce) {
    std::printf("loading jpeg: %s %dx%dx%d\n", name.c_str(), out_width, out_height,
                to_rgba ? (grey ? 1 : 3) : components);
    std::fflush(stdout);
  }
  // Kept: RGB read straight into the picture, grey expanded afterwards, or
  // (depth 4) RGBA straight into the picture.
  const bool direct = to_rgba || (depth == 3 && components == 3);
  const bool kept = direct || (depth == 3 && components == 1);
  const std::size_t row_bytes = static_cast<std::size_t>(out_width) * components;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> scratch;
  try {
    if (kept)
      pixels.resize(row_bytes * static_cast<std::size_t>(out_height));
    else
      scratch.resize(row_bytes * rows_per_read);
  } catch (const std::bad_alloc&) {
    log_picture_error(
        "JPG ERROR - " + name + " - not enough memory to allocate : " +
        std::to_string(row_bytes * static_cast<std::size_t>(out_height) / (1u << 20)) + "MB");
    return false;
  }
  if (!read_all_rows(r, pixels.empty() ? nullptr : pixels.data(), scratch))
    return refuse_jpeg(name, r.error.message);
  if (!jpeg_finish_step(r)) return refuse_jpeg(name, r.error.message);

  if (grey && announce) {
    std::printf("GRAY JPG\n");
    std::fflush(stdout);
  }
  if (direct) {
    out = picture<depth>(out_width, out_height, std::move(pixels));
  } else if (kept) {
    if constexpr (depth == 3) {
      picture<3> rgb(out_width, out_height);
      for (std::size_t i = 0; i < pixels.size(); ++i)
        rgb.data()[i * 3] = rgb.data()[i * 3 + 1] = rgb.data()[i * 3 + 2] = pixels[i];
      out = std::move(rgb);
    }
  }
  return true;
}

template bool decode_jpeg<3>(const std::uint8_t*, std::size_t, const std::string&, picture<3>&, bool);
template bool decode_jpeg<4>(const std::uint8_t*, std::size_t, const std::string&, picture<4>&, bool);

}  // namespace detail

template <int depth_>
bool picture<depth_>::read_jpeg(const std::string& path, picture& out) {
  std::vector<std::uint8_t> bytes;
  switch (detail::read_whole_file(path, picture_limits::max_file_size, bytes)) {
    case detail::file_read_result::ok:
      return detail::decode_jpeg<depth_>(bytes.data(), bytes.size(), path, out, true);
    case detail::file_read_result::too_large:
      detail::log_picture_error("JPG error: file larger than the picture limits : " + path);
      return false;
    default:
      detail::log_picture_error("JPG error: \nunable to open file : " + path);
      return false;
  }
}

template bool picture<3>::read_jpeg(const std::string&, picture<3>&);
template bool picture<4>::read_jpeg(const std::string&, picture<4>&);

}  // namespace oxel
