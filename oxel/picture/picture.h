#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oxel {

// Header facts of a PNG file after the conversions a read applies.
struct png_file_info {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t channels = 0;  // 3 or 4
};

// Header facts of a TGA file as its 18-byte header states them.
struct tga_file_info {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t bytes_per_pixel = 0;  // pixel depth in bits / 8
  std::uint8_t image_type = 0;
};

// An 8-bit image of `depth_` bytes per pixel (1: one channel, such as a
// mask or a read-back red channel; 3: R, G, B; 4: R, G, B, A), stored row
// after row; a picture with a side below 1 holds no bytes. The file readers
// leave the picture unchanged when they fail; they take 3 or 4 channels.
template <int depth_>
class picture {
  static_assert(depth_ == 1 || depth_ == 3 || depth_ == 4, "pictures hold one channel, RGB or RGBA bytes");

 public:
  picture() = default;
  // A picture of zero bytes.
  picture(std::int32_t width, std::int32_t height);
  // A picture over `bytes`, which must hold width × height × depth_ bytes.
  picture(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> bytes);
  picture(const picture&) = default;
  picture& operator=(const picture&) = default;
  // The source is left empty (0 × 0, no bytes).
  picture(picture&& other) noexcept;
  picture& operator=(picture&& other) noexcept;

  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  bool empty() const { return data_.empty(); }
  const std::uint8_t* data() const { return data_.data(); }
  std::uint8_t* data() { return data_.data(); }
  std::size_t byte_count() const { return data_.size(); }
  // Exchanges the bytes with `bytes` when it holds exactly byte_count() of
  // them (the sides stay); false, both unchanged, otherwise or when empty.
  bool swap_bytes(std::vector<std::uint8_t>& bytes) {
    if (data_.empty() || bytes.size() != data_.size()) return false;
    data_.swap(bytes);
    return true;
  }

  // Channel `channel` of pixel (x, y), the first (R) by default; 0 with an
  // assertion entry when the pixel or the channel lies outside the picture.
  std::uint8_t get_value(int x, int y, int channel = 0) const;
  // The mean of the three bytes of pixel (x, y), in single precision; 0 with
  // an assertion entry when the pixel lies outside the picture.
  float get_intensity(int x, int y) const requires(depth_ == 3);
  // The second (G) and third (B) byte of pixel (x, y), checked the same way.
  std::uint8_t get_green(int x, int y) const { return get_value(x, y, 1); }
  std::uint8_t get_blue(int x, int y) const { return get_value(x, y, 2); }
  // Swaps row i with row height − 1 − i.
  void flip_vertical();
  // Copies R, G and B of every pixel into `target`, resizing it first when
  // its sides differ.
  void convert_rgba_to_rgb(picture<3>& target) const requires(depth_ == 4);
  // Fills this picture with the planar YUV 4:2:0 form (YV12 plane order: Y,
  // then V, then U) of `source`, whose pixels are B, G, R bytes with the
  // bottom row first. This picture takes the source's sides (its buffer is
  // kept when they already match); the planes fill its first bytes, top row
  // first: Y w × h, then V and U ((w + 1) / 2) × ((h + 1) / 2) each, one
  // value per 2 × 2 block (the mean of the pixels a block holds at an odd
  // last row or column). Studio-range BT.601.
  void convert_bgr_to_yv12(const picture<3>& source) requires(depth_ == 3);

  // Binary PPM: reads "P6" (RGB) and "P5" (grey) files, writes "P6".
  static bool load_ppm(const std::string& path, picture& out) requires(depth_ == 3);
  static bool save_ppm(const std::string& path, const picture& in) requires(depth_ == 3);
  // The bytes of the "P6" file save_ppm writes, for a writer of the caller's.
  static std::vector<std::uint8_t> ppm_bytes(const picture& in) requires(depth_ == 3);
  // Reads only the header of a PNG file.
  static bool read_png_info(const std::string& path, png_file_info& info);
  // Reads any PNG as 8-bit RGB or RGBA; with `flip` the file's first row
  // becomes the picture's last. With `info`, a successful read also reports
  // what read_png_info would, without reading the file a second time.
  static bool read_png(const std::string& path, picture& out, bool flip,
                       png_file_info* info = nullptr);
  // Writes an 8-bit RGB or RGBA PNG, the picture's last row first.
  static bool write_png(const std::string& path, const picture& in);
  // Reads a colour or grey JPEG as RGB (RGBA with alpha 255 at depth 4), the
  // file's first row last; a JPEG of another colour model is read and left
  // out (true, picture unchanged).
  static bool read_jpeg(const std::string& path, picture& out);
  // Reads only the 18-byte header of a TGA file.
  static bool read_tga_info(const std::string& path, tga_file_info& info);
  // Reads an uncompressed or run-length TGA (type 2 or 10) of 16, 24 or 32
  // bits as R, G, B, A in file row order (the origin bits are not applied).
  // A header whose pixels cannot be in the file or exceed the picture limits
  // is refused before anything is allocated.
  static bool read_tga(const std::string& path, picture& out) requires(depth_ == 4);
  // A copy scaled to width x height with bilinear sampling; empty for a side below 1.
  picture resized(std::int32_t width, std::int32_t height) const;

  // The integer mean (truncated) of one channel over the pixels from
  // x − window_width / 2 to x + window_width / 2 and likewise for the rows,
  // cut at the picture's edges. 0 with an assertion entry for a pixel or a
  // channel outside the picture.
  int get_mean(int x, int y, int channel, int window_width, int window_height) const;
  // Replaces the picture by one of width x height whose pixel (k, i) is the
  // 3 x 3 mean around source pixel (k × old width / width, i × old height /
  // height). A side below 1 leaves an empty picture (0 x 0); an empty
  // picture grows into a black one.
  void resize(std::int32_t width, std::int32_t height);
  // Scale methods of scale_into.
  enum scale_method : int {
    scale_nearest = 0,  // the source pixel at the scaled position
    scale_mean = 1,     // the windowed mean around it, windows of the scale factors
    scale_box = 2,      // the mean of the block of scale-factor size starting there
  };
  // Writes `source` scaled to width x height into `target`, which is first
  // made width x height (zero-filled) when its size differs. With scale_box a
  // side that grows gives black pixels; an unknown method writes nothing more.
  // A side below 1 leaves the target empty (0 x 0).
  static void scale_into(const picture& source, picture& target, std::int32_t width, std::int32_t height,
                         int method) requires(depth_ == 4);
  // Copies every pixel into `target` with alpha 255, giving it this
  // picture's size first when it differs.
  void convert_rgb_to_rgba(picture<4>& target) const requires(depth_ == 3);

 private:
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::vector<std::uint8_t> data_;
};

}  // namespace oxel
