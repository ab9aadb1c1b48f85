#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/system/win32/aligned_buffer.h"
#include "oxel/system/win32/file_stream.h"
#include "oxel/video/media_file_decoder.h"

namespace oxel::video {

class yuv_hw_converter;

// The parameter block of a "VC4 MEDIA FILE" clip.
struct vc4_parameters {
  static constexpr int max_levels = 8;
  std::uint32_t first_word = 0;
  std::uint32_t tile_size = 0;
  std::uint32_t level_count = 0;
  std::array<std::uint32_t, max_levels> width{};
  std::array<std::uint32_t, max_levels> height{};
  std::array<std::uint32_t, max_levels> padded_width{};
  std::array<std::uint32_t, max_levels> padded_height{};
  std::uint32_t pixel_format = 0;
  std::uint32_t bits_per_pixel = 0;
  std::uint32_t unused = 0;
  std::uint64_t frame_bytes = 0;
  std::uint64_t frame_rate_milli = 0;
  std::uint64_t frame_count = 0;

  // Bytes of level l of one frame.
  std::uint64_t level_bytes(int l) const {
    return static_cast<std::uint64_t>(padded_width[static_cast<std::size_t>(l)]) *
           padded_height[static_cast<std::size_t>(l)] * bits_per_pixel / 8;
  }
};

inline constexpr char vc4_magic[] = "VC4 MEDIA FILE";
inline constexpr std::size_t vc4_magic_size = 14;
inline constexpr std::size_t vc4_block_size = 176;
inline constexpr std::size_t vc4_header_size = vc4_magic_size + 4 + vc4_block_size;  // 194
// Largest level side the decoder accepts: four times the converter's.
inline constexpr std::uint32_t vc4_max_side = 65536;
// Largest read buffer (level 0 of one frame) the decoder allocates.
inline constexpr std::uint64_t vc4_max_buffer_bytes = 1ull << 32;

// Reads the magic, the data offset and the block from the first 194 bytes;
// false when they are cut short or the magic differs.
bool parse_vc4_header(std::span<const std::uint8_t> bytes, std::uint32_t& data_offset, vc4_parameters& parameters);
std::vector<std::uint8_t> write_vc4_header(std::uint32_t data_offset, const vc4_parameters& parameters);
// The rules of the block, in their order; the first that fails is named.
bool check_vc4_parameters(const vc4_parameters& parameters, std::string* why = nullptr);
// What the decoder refuses beyond the rules: sides above the cap, a read
// buffer above its cap, frames past the end of a file of `file_size` bytes.
bool check_vc4_limits(const vc4_parameters& parameters, std::uint32_t data_offset, std::uint64_t file_size,
                      std::string* why = nullptr);

// Plays tiled, mip-mapped "VC4 MEDIA FILE" clips: one file holds the header
// and every frame as levels of square tiles. Each render collects the tiles
// read at the previous one, composes them into the texture and starts the
// reads of the newly requested frame: only the tiles of the visible region
// at the level of the "Mipmap Level" setting. No lock: one thread uses it.
class vc4_media_file_decoder : public media_file_decoder {
 public:
  vc4_media_file_decoder();
  ~vc4_media_file_decoder() override;
  vc4_media_file_decoder(const vc4_media_file_decoder&) = delete;
  vc4_media_file_decoder& operator=(const vc4_media_file_decoder&) = delete;

  int get_type() const override { return decoder_kind_vc4; }
  int get_encoding() override { return 8; }
  void close() override;
  bool open_file(const std::string& path) override;
  bool is_open() override { return open_; }
  bool is_playing() override { return play_speed_ != 0.0; }
  void play() override { set_play_speed(1.0); }
  void pause() override { play_speed_ = 0.0; }
  void stop() override;
  void step_forward(int frames) override;
  void step_backward(int frames) override;
  void set_play_speed(double speed) override;
  double get_play_speed() override { return play_speed_; }
  void seek(double position) override;
  void seek_time(double seconds) override;
  double get_position() override;
  double get_time() override { return get_duration_in_second() * get_position(); }
  void set_current_frame(std::int64_t frame, bool raw) override;
  std::int64_t get_current_frame(bool raw) override;
  std::int64_t wrap_frame(std::int64_t frame, bool raw) override;
  bool is_looping() override { return looping_; }
  void set_looping(bool looping) override { looping_ = looping; }
  double get_frame_rate() override { return static_cast<double>(parameters_.frame_rate_milli) * 0.001; }
  void set_frame_rate(double rate) override;
  int get_duration_in_frame() override { return static_cast<int>(parameters_.frame_count); }
  double get_duration_in_second() override;
  bool has_video() override { return true; }
  int get_width() override { return static_cast<int>(parameters_.width[0]); }
  int get_height() override { return static_cast<int>(parameters_.height[0]); }
  int get_pixel_format() override { return static_cast<int>(parameters_.pixel_format); }
  bool has_frame_region() override { return true; }
  frame_region get_frame_region() override;
  void set_visible_area(double x0, double y0, double x1, double y1) override;
  void set_max_level(int level) override { max_level_ = level; }
  int get_max_level() override { return max_level_; }
  bool render_frame(gl::texture& texture, int frame, bool force) override;
  bool render_position(gl::texture& texture, double position) override;
  bool render_current_frame(gl::texture& texture) override;

  // The tiles a render asks for.
  struct region {
    std::int64_t frame = -1;
    int level = 0;
    int first_column = 0;
    int first_row = 0;
    int columns = 0;
    int rows = 0;
    int width = 0;
    int height = 0;
  };
  const region& get_requested_region() const { return requested_; }
  const vc4_parameters& get_parameters() const { return parameters_; }
  // Reads the tiles of the frame's visible region now, as a render starts
  // them, and waits for them without drawing (GL-free: for measuring the
  // disk path); answers the bytes read.
  std::uint64_t fetch_region(std::int64_t frame);
  // How many reads the last render started.
  int get_last_read_count() const { return reads_in_flight_; }
  bool is_read_direct() const { return file_.is_direct(); }

  // Unloads the three tile programs (compiled again on their next use).
  static void release_programs();

  // True when a parameter block alone (the 176 bytes after the magic and the
  // data offset) passes the block's rules and no level side exceeds
  // vc4_max_side; a shorter block fails.
  static bool check_parameters(const std::uint8_t* block, std::size_t size);
  static constexpr std::size_t parameter_block_size = vc4_block_size;
  static constexpr std::uint32_t max_level_side = vc4_max_side;

 private:
  void start_reads(std::int64_t frame);
  bool upload(gl::texture& texture);
  yuv_hw_converter& converter();

  std::int64_t anchor_time_ms_ = 0;
  std::int64_t anchor_frame_ = 0;
  double play_speed_ = 0.0;
  bool looping_ = true;
  bool open_ = false;
  int max_level_ = 0;
  double x0_ = 0.0, y0_ = 0.0, x1_ = 1.0, y1_ = 1.0;
  vc4_parameters parameters_;
  std::uint32_t data_offset_ = 0;
  std::uint64_t tile_bytes_ = 0;
  std::uint64_t buffer_size_ = 0;
  std::string path_;
  win32::file_stream file_;
  win32::aligned_buffer buffer_;
  int reads_in_flight_ = 0;
  region requested_;
  region uploaded_;
  std::unique_ptr<gl::texture_rectangle> upload_texture_;
  std::unique_ptr<yuv_hw_converter> converter_;
};

}  // namespace oxel::video
