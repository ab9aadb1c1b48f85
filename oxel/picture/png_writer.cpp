/*
 * Encodes a picture into PNG bytes in memory through libpng and then hands the finished bytes to
 * the file writer. encode_png owns one shared state object: libpng's callbacks append to its
 * buffer and put their error text in it, and a guard releases it on every return. Nothing reaches
 * the path until encoding has succeeded, so a failed encode leaves an existing file as it was.
 */
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "oxel/picture/picture.h"
#include "oxel/picture/picture_codec_internal.h"
#include "oxel/picture/picture_file_internal.h"

namespace oxel {
namespace detail {
namespace {

// Everything the libpng calls share; plain data only (see the reader). The
// output grows in a malloc'd buffer, since nothing may throw inside libpng.
struct png_writer {
  // This text is what gets logged when a create call returns null without the error handler having
  // run.
  char message[256] = "cannot create the PNG writer";
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t capacity = 0;
};

// libpng requires that an error handler does not return, so this one jumps back to the setjmp in
// png_write_rows. The error pointer is the message array of png_writer, and snprintf cuts longer
// texts to its 256 bytes.
void on_png_error(png_structp png, png_const_charp text) {
  char* message = static_cast<char*>(png_get_error_ptr(png));
  std::snprintf(message, sizeof(png_writer::message), "%s", text);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

void write_png_bytes(png_structp png, png_bytep bytes, std::size_t count) {
  auto* writer = static_cast<png_writer*>(png_get_io_ptr(png));
  // Written as a subtraction because size never exceeds capacity, whereas size + count could wrap.
  // With capacity 4096, size 4000 and count 200, only 96 bytes are free, so the buffer doubles to
  // 8192.
  if (count > writer->capacity - writer->size) {
    std::size_t capacity = writer->capacity < 4096 ? 4096 : writer->capacity * 2;
    while (capacity - writer->size < count) capacity *= 2;
    void* grown = std::realloc(writer->data, capacity);
    // png_error does not return. The old block is still held by writer->data, and the guard frees
    // it.
    if (grown == nullptr) png_error(png, "out of memory");
    writer->data = static_cast<std::uint8_t*>(grown);
    writer->capacity = capacity;
  }
  std::memcpy(writer->data + writer->size, bytes, count);
  writer->size += count;
}

void flush_nothing(png_structp) {}

// Encodes 8-bit rows of `color_type`, the last row first.
bool png_write_rows(png_writer& w, png_uint_32 width, png_uint_32 height, int color_type,
                    const std::uint8_t* pixels, std::size_t row_bytes) {
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, w.message, on_png_error, on_png_warning);
  if (w.png == nullptr) return false;
  w.info = png_create_info_struct(w.png);
  if (w.info == nullptr) return false;
  // Must come before the calls below, which report failure by jumping here. What is needed
  // afterwards lives in w, outside this frame, so the jump does not make it indeterminate.
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_set_write_fn(w.png, &w, write_png_bytes, flush_nothing);
  png_set_IHDR(w.png, w.info, width, height, 8, color_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(w.png, w.info);
  // Counting from height down to 1 keeps the unsigned counter from wrapping below zero. A height
  // of 3 writes the stored rows 2, 1 and 0.
  for (png_uint_32 row = height; row > 0; --row)
    png_write_row(w.png, pixels + (row - 1) * row_bytes);
  png_write_end(w.png, w.info);
  return true;
}

class png_writer_guard {
 public:
  explicit png_writer_guard(png_writer& w) : w_(w) {}
  ~png_writer_guard() {
    // libpng is torn down before its output buffer is freed. A null png means creation failed, so
    // there is nothing to destroy.
    if (w_.png != nullptr) png_destroy_write_struct(&w_.png, w_.info ? &w_.info : nullptr);
    std::free(w_.data);
  }
  png_writer_guard(const png_writer_guard&) = delete;
  png_writer_guard& operator=(const png_writer_guard&) = delete;

 private:
  png_writer& w_;
};

}  // namespace

template <int depth>
bool encode_png(const picture<depth>& in, const std::string& name, std::vector<std::uint8_t>& out) {
  if (in.empty()) {
    log_picture_error("PNG error: cannot write an empty picture : " + name);
    return false;
  }
  png_writer w;
  // Declared after w, so it is destroyed first, while w is still alive.
  png_writer_guard guard(w);
  const int color_type = depth == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
  if (!png_write_rows(w, static_cast<png_uint_32>(in.width()),
                      static_cast<png_uint_32>(in.height()), color_type, in.data(),
                      static_cast<std::size_t>(in.width()) * depth)) {
    log_picture_error("PNG error: " + std::string(w.message) + " : " + name);
    return false;
  }
  try {
    out.assign(w.data, w.data + w.size);
  } catch (const std::bad_alloc&) {
    log_picture_error("PNG error: not enough memory to write : " + name);
    return false;
  }
  return true;
}

template bool encode_png<3>(const picture<3>&, const std::string&, std::vector<std::uint8_t>&);
template bool encode_png<4>(const picture<4>&, const std::string&, std::vector<std::uint8_t>&);

}  // namespace detail

template <int depth_>
bool picture<depth_>::write_png(const std::string& path, const picture& in) {
  std::vector<std::uint8_t> bytes;
  if (!detail::encode_png(in, path, bytes)) return false;
  return detail::write_file_replacing(path, bytes.data(), bytes.size());
}

template bool picture<3>::write_png(const std::string&, const picture<3>&);
template bool picture<4>::write_png(const std::string&, const picture<4>&);

}  // namespace oxel
