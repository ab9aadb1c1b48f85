/*
 * Plays clips stored as uncompressed square tiles at several sizes, reading just the tiles that
 * the visible area touches. open_file checks the header and prepares the read buffer; a clock made
 * of an anchor frame, an anchor time and a speed tells which frame is due. render_frame works in
 * two steps: it uploads the tiles requested by an earlier call, then starts the reads for the
 * frame now wanted, so the picture trails the request by a call. requested_ describes what buffer_
 * is being filled with, uploaded_ what was last sent to the texture.
 */
#include "oxel/video/vc4_media_file_decoder.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>

#include "oxel/config_singleton.h"
#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/engine.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/log_stream.h"
#include "oxel/media/tables/media_extensions.h"
#include "oxel/singleton.h"
#include "oxel/system/byte_reader.h"
#include "oxel/system/win32/file_facts.h"
#include "oxel/timing/clock.h"
#include "oxel/video/decoding_shader_sources.h"
#include "oxel/video/yuv_hw_converter.h"

namespace oxel::video {

// The tile programs: for each output pixel of the region, its tile (column
// + row x columns) and its place in the tile, fetched from the upload
// texture as from a linear array of texels whose rows are the texture's
// width. params: upload width, upload height, tile side, tile columns.
const std::string vc4_decoder_shader_source = R"glsl(#version 120
#extension GL_ARB_texture_rectangle : enable

uniform sampler2DRect texture;
uniform vec4 params;

vec4 fetch(int index)
{
  int w = int(params.x);
  int y = index / w;
  int x = index - y * w;
  return texture2DRect(texture, vec2(float(x) + 0.5, float(y) + 0.5));
}

// The output pixel's tile and its column and row inside it.
void locate(out int tile, out int px, out int py)
{
  int t = int(params.z);
  int x = int(floor(gl_FragCoord.x));
  int y = int(floor(gl_FragCoord.y));
  int tx = x / t;
  int ty = y / t;
  tile = tx + ty * int(params.w);
  px = x - tx * t;
  py = y - ty * t;
}

vec3 yuv_601(float y, float cb, float cr)
{
  y -= 16.0 / 256.0;
  cb -= 0.5;
  cr -= 0.5;
  return vec3(1.164 * y + 1.596 * cr, 1.164 * y - 0.391 * cb - 0.813 * cr, 1.164 * y + 2.018 * cb);
}

void rgb_decoder_fp()
{
  int tile, px, py;
  locate(tile, px, py);
  int t = int(params.z);
  gl_FragColor = vec4(fetch(tile * t * t + py * t + px).rgb, 1.0);
}

// Pairs U Y0 V Y1, rows of a tile stored from the last one.
void uyvy_decoder_fp()
{
  int tile, px, py;
  locate(tile, px, py);
  int t = int(params.z);
  int half_t = t / 2;
  int stored_row = t - 1 - py;
  vec4 pair = fetch(tile * t * half_t + stored_row * half_t + px / 2);
  float luma = (px - (px / 2) * 2) == 0 ? pair.g : pair.a;
  gl_FragColor = vec4(yuv_601(luma, pair.r, pair.b), 1.0);
}

// Groups of 2 x 2 pixels: four luma samples, then Cb, Cr, alpha, unused.
void ya16_decoder_fp()
{
  int tile, px, py;
  locate(tile, px, py);
  int t = int(params.z);
  int half_t = t / 2;
  int group = (py / 2) * half_t + px / 2;
  int base = tile * t * half_t + 2 * group;
  vec4 lumas = fetch(base);
  vec4 rest = fetch(base + 1);
  int cx = px - (px / 2) * 2;
  int cy = py - (py / 2) * 2;
  float luma = cy == 0 ? (cx == 0 ? lumas.r : lumas.g) : (cx == 0 ? lumas.b : lumas.a);
  gl_FragColor = vec4(yuv_601(luma, rest.r, rest.g), rest.b);
}
)glsl";

namespace {

constexpr std::uint64_t sector = win32::file_stream::sector_size;

// The programs are shared by all decoders. upload loads each at its first use, and the mutex
// covers that test and load as well as the unloading.
struct tile_programs {
  std::mutex mutex;
  gl::cg::fragment_program vc4_rgb_program;   // rgb_decoder_fp, pixel format 9
  gl::cg::fragment_program vc4_uyvy_program;  // uyvy_decoder_fp, pixel format 3
  gl::cg::fragment_program vc4_ya16_program;  // ya16_decoder_fp, pixel format 16
};

tile_programs& programs() {
  // Allocated once and never deleted, so no program is destroyed during static destruction, when
  // the GL context may be gone already.
  static auto* p = new tile_programs();
  return *p;
}

// Writes the lowest byte first whatever the machine's own order: 128 becomes 80 00 00 00 in
// hexadecimal. The vector must already reach past at + 3, as nothing is appended.
void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put64(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Returning false lets a check report and leave in one statement. The reason is dropped when the
// caller passed no string.
bool fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

// The quad spans the whole 0 to 1 projection and so fills the viewport, which runs the bound
// program once for every output pixel. It carries no texture coordinates, since the tile programs
// work from gl_FragCoord.
void draw_unit_quad() {
  gl::engine* e = singleton<gl::engine>::get_instance();
  e->push_ortho(0, 1, 0, 1, -1, 1);
  glBegin(GL_QUADS);
  glVertex2f(0, 0);
  glVertex2f(1, 0);
  glVertex2f(1, 1);
  glVertex2f(0, 1);
  glEnd();
  e->pop_projection();
  e->pop_modelview();
}

}  // namespace

// Takes the fields in the order write_vc4_header puts them, so a change to one needs the same
// change in the other. A short header or a wrong magic leaves both outputs untouched. The values
// themselves are not judged here; that is left to check_vc4_parameters and check_vc4_limits.
bool parse_vc4_header(std::span<const std::uint8_t> bytes, std::uint32_t& data_offset, vc4_parameters& p) {
  system::byte_reader in(bytes);
  if (!in.has(vc4_header_size)) return false;
  if (std::memcmp(in.here(), vc4_magic, vc4_magic_size) != 0) return false;
  in.skip(vc4_magic_size);
  data_offset = in.u32_le();
  p.first_word = in.u32_le();
  p.tile_size = in.u32_le();
  p.level_count = in.u32_le();
  // The sides are grouped by kind and not by level: the widths of all levels, then the heights,
  // then the padded sides. Entries past level_count are stored too, which keeps the header length
  // fixed.
  for (auto* side : {&p.width, &p.height, &p.padded_width, &p.padded_height})
    for (auto& v : *side) v = in.u32_le();
  p.pixel_format = in.u32_le();
  p.bits_per_pixel = in.u32_le();
  p.unused = in.u32_le();
  p.frame_bytes = in.u64_le();
  p.frame_rate_milli = in.u64_le();
  p.frame_count = in.u64_le();
  return !in.failed();
}

std::vector<std::uint8_t> write_vc4_header(std::uint32_t data_offset, const vc4_parameters& p) {
  // Starting from zeros at full length gives put32 and put64 room to write and leaves any byte
  // they do not reach at 0.
  std::vector<std::uint8_t> out(vc4_header_size, 0);
  std::memcpy(out.data(), vc4_magic, vc4_magic_size);
  std::size_t at = vc4_magic_size;
  put32(out, at, data_offset);
  at += 4;
  for (const std::uint32_t v : {p.first_word, p.tile_size, p.level_count}) put32(out, at, v), at += 4;
  for (const auto* side : {&p.width, &p.height, &p.padded_width, &p.padded_height})
    for (const auto v : *side) put32(out, at, v), at += 4;
  for (const std::uint32_t v : {p.pixel_format, p.bits_per_pixel, p.unused}) put32(out, at, v), at += 4;
  for (const std::uint64_t v : {p.frame_bytes, p.frame_rate_milli, p.frame_count}) put64(out, at, v), at += 8;
  return out;
}

// Tests whether the fields agree with each other, without looking at the file. The order matters:
// the tile size is known to be nonzero before it divides, and the level count is known to be in
// range before it indexes the side arrays.
bool check_vc4_parameters(const vc4_parameters& p, std::string* why) {
  if (p.first_word == 0) return fail(why, "first word 0");
  if (p.tile_size < 128 || p.tile_size % 2 != 0) return fail(why, "tile size below 128 or odd");
  if (p.level_count < 1 || p.level_count > 8) return fail(why, "level count outside 1 to 8");
  for (std::size_t l = 0; l < p.level_count; ++l) {
    if (p.width[l] < p.tile_size || p.width[l] % 2 != 0) return fail(why, "level width below the tile size or odd");
    if (p.height[l] < p.tile_size || p.height[l] % 2 != 0) return fail(why, "level height below the tile size or odd");
    // The padded side is the one cut into tiles. With tiles of 128, a width of 1930 needs at least
    // 16 of them, a padded width of 2048; a padded width of 2000 is refused.
    if (p.padded_width[l] < p.width[l] || p.padded_width[l] % p.tile_size != 0)
      return fail(why, "padded width not whole tiles");
    if (p.padded_height[l] < p.height[l] || p.padded_height[l] % p.tile_size != 0)
      return fail(why, "padded height not whole tiles");
  }
  // The upper limit keeps the code positive when it is cast to int, here and in upload.
  if (p.pixel_format == 0 || p.pixel_format > 0x7fffffffu) return fail(why, "no pixel format");
  if (p.bits_per_pixel != static_cast<std::uint32_t>(media::get_bits_per_pixel(static_cast<int>(p.pixel_format))) ||
      p.bits_per_pixel == 0)
    return fail(why, "bits per pixel do not match the pixel format");
  // start_reads finds a frame by multiplying frame_bytes and a level by adding up level sizes, so
  // the two have to agree or later frames would be read from the wrong place.
  std::uint64_t sum = 0;
  for (int l = 0; l < static_cast<int>(p.level_count); ++l) sum += p.level_bytes(l);
  if (sum != p.frame_bytes) return fail(why, "frame bytes differ from the levels");
  // Tests the low 32 bits, the same test get_duration_in_second makes before it divides.
  if ((p.frame_rate_milli & 0xffffffffu) == 0) return fail(why, "no frame rate");
  return true;
}

bool check_vc4_limits(const vc4_parameters& p, std::uint32_t data_offset, std::uint64_t file_size, std::string* why) {
  // The second loop bound keeps the index inside the arrays even for parameters that have not been
  // through check_vc4_parameters.
  for (std::size_t l = 0; l < p.level_count && l < vc4_parameters::max_levels; ++l)
    if (p.padded_width[l] > vc4_max_side || p.padded_height[l] > vc4_max_side)
      return fail(why, "a level side above " + std::to_string(vc4_max_side));
  if (p.level_bytes(0) > vc4_max_buffer_bytes) return fail(why, "level 0 larger than the read buffer cap");
  if (data_offset < vc4_header_size) return fail(why, "frames overlap the header");
  if (p.frame_count == 0) return fail(why, "no frames");
  // Every frame inside the file, without overflow.
  if (data_offset > file_size) return fail(why, "data offset past the end of the file");
  // The test above makes this subtraction safe from wrapping below zero. Dividing then avoids a
  // product that could overflow: 1000 bytes of room and frames of 300 allow 1000 / 300 = 3 frames,
  // so a count of 4 is refused.
  const std::uint64_t room = file_size - data_offset;
  if (p.frame_bytes == 0 || p.frame_count > room / p.frame_bytes) return fail(why, "frames past the end of the file");
  return true;
}

vc4_media_file_decoder::vc4_media_file_decoder() = default;

vc4_media_file_decoder::~vc4_media_file_decoder() {
  // Comes first, as it ends the reads in flight. The converter and the upload texture outlive a
  // plain close, so that the next clip can use them again; they go with the decoder.
  close();
  converter_.reset();
  upload_texture_.reset();
}

yuv_hw_converter& vc4_media_file_decoder::converter() {
  if (!converter_) converter_ = std::make_unique<yuv_hw_converter>();
  return *converter_;
}

gl::cg::fragment_program& vc4_rgb_program() { return programs().vc4_rgb_program; }
gl::cg::fragment_program& vc4_uyvy_program() { return programs().vc4_uyvy_program; }
gl::cg::fragment_program& vc4_ya16_program() { return programs().vc4_ya16_program; }

// An unloaded program is not lost for good: upload asks is_loaded before each use and loads it
// again when needed.
void vc4_media_file_decoder::release_programs() {
  std::lock_guard lock(programs().mutex);
  programs().vc4_rgb_program.unload();
  programs().vc4_uyvy_program.unload();
  programs().vc4_ya16_program.unload();
}

// Also serves as the cleanup of a half-finished open_file, so it has to cope with a decoder in any
// state. The looping choice and the visible area are left alone and carry over to the next clip.
void vc4_media_file_decoder::close() {
  // Reads in flight write into the buffer: they end before it goes.
  file_.complete(true);
  file_.close();
  buffer_ = win32::aligned_buffer();
  parameters_ = vc4_parameters{};
  data_offset_ = 0;
  tile_bytes_ = 0;
  buffer_size_ = 0;
  reads_in_flight_ = 0;
  requested_ = region{};
  uploaded_ = region{};
  open_ = false;
  anchor_time_ms_ = 0;
  anchor_frame_ = 0;
  play_speed_ = 0.0;
  path_.clear();
}

bool vc4_media_file_decoder::open_file(const std::string& path) {
  close();
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> header(vc4_header_size);
  if (in.is_open()) in.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()));
  // The length read is compared too, since a file shorter than the header would leave zeros at the
  // end of the vector.
  if (!in.is_open() || in.gcount() != static_cast<std::streamsize>(header.size()) ||
      !parse_vc4_header(header, data_offset_, parameters_)) {
    close();
    return false;
  }
  in.close();
  std::string why;
  // The limits are tested after the fields have proved consistent, as || stops at the first
  // refusal; why then holds the reason from whichever check failed.
  if (!check_vc4_parameters(parameters_, &why) ||
      !check_vc4_limits(parameters_, data_offset_, win32::get_file_size(path), &why)) {
    log_info.begin_message("vc4") << "VC4 clip refused (" << path << "): " << why << log_end;
    close();
    return false;
  }
  // A tile of 128 x 128 at 24 bits takes 128 * 128 * 24 / 8 = 49152 bytes.
  tile_bytes_ = static_cast<std::uint64_t>(parameters_.tile_size) * parameters_.tile_size * parameters_.bits_per_pixel / 8;
  // Reads cover whole tiles counted from data_offset_, so when both values are whole sectors each
  // read starts and ends on a sector boundary, as reading past the system cache requires.
  // Otherwise the clip still plays, after a warning, with the file opened the other way.
  const bool aligned = data_offset_ % sector == 0 && tile_bytes_ % sector == 0;
  if (!aligned)
    log_warning.begin_message("") << "vc4 decoder performance warning for file \"" << path
                                  << "\". Block size are not aligned with hard drive sector size.\n"
                                  << "Block size is : " << tile_bytes_ << ". Hard drive cluster size is : " << sector
                                  << "." << log_end;
  if (!file_.open(path, aligned)) {
    close();
    return false;
  }
  buffer_size_ = parameters_.level_bytes(0);
  if (buffer_size_ >= 1 && tile_bytes_ >= 1) buffer_ = win32::aligned_buffer(static_cast<std::size_t>(buffer_size_));
  if (buffer_.empty()) {
    log_error.begin_message("vc4") << "VC4 read buffer of " << (buffer_size_ >> 20) << "MB cannot be allocated" << log_end;
    close();
    return false;
  }
  path_ = path;
  open_ = true;
  log_debug.begin_message("") << "vc4 params :" << "\nmipmap : " << parameters_.level_count << "\nblock size : "
                              << parameters_.tile_size << "\nvideo format : " << parameters_.pixel_format << log_end;
  return true;
}

// ---------------------------------------------------------------- clock

void vc4_media_file_decoder::stop() {
  // The speed is cleared first so that the clock stays on the frame set next.
  play_speed_ = 0.0;
  set_current_frame(0, false);
}

// Counts from the frame due now and anchors the clock there, leaving the speed as it is. On the
// last of 10 frames a step of 2 goes to frame 1 when looping and stays on frame 9 when not.
void vc4_media_file_decoder::step_forward(int frames) { set_current_frame(get_current_frame(false) + frames, false); }
void vc4_media_file_decoder::step_backward(int frames) { set_current_frame(get_current_frame(false) - frames, false); }

void vc4_media_file_decoder::set_play_speed(double speed) {
  // The current frame has to be taken before the time and speed change, because it is worked out
  // from the old ones. Playback then goes on from that frame at the new speed, without a jump; a
  // negative speed runs backwards.
  anchor_frame_ = get_current_frame(false);
  anchor_time_ms_ = timing::get_precise_time_ms();
  play_speed_ = speed;
}

void vc4_media_file_decoder::seek(double position) {
  if (parameters_.frame_count != 0)
    set_current_frame(static_cast<std::int64_t>(static_cast<double>(parameters_.frame_count - 1) * position), false);
  else
    set_current_frame(0, false);
}

void vc4_media_file_decoder::seek_time(double seconds) {
  const double duration = get_duration_in_second();
  // A clip without a duration goes to its start and avoids a division by zero.
  seek(duration > 0.0 ? seconds / duration : 0.0);
}

double vc4_media_file_decoder::get_position() {
  // A single frame has no span to divide by, and a count of 0 would wrap when 1 is taken off.
  if (parameters_.frame_count < 2) return 0.0;
  return static_cast<double>(get_current_frame(false)) / static_cast<double>(parameters_.frame_count - 1);
}

void vc4_media_file_decoder::set_current_frame(std::int64_t frame, bool raw) {
  (void)raw;
  // The clock is moved by giving it a new starting point; get_current_frame adds the time passed
  // since then.
  anchor_time_ms_ = timing::get_precise_time_ms();
  anchor_frame_ = wrap_frame(frame, false);
}

std::int64_t vc4_media_file_decoder::get_current_frame(bool raw) {
  (void)raw;
  // The rate is in thousandths of a frame per second and the time in milliseconds, hence the
  // division by 1000000. At 25 frames per second and speed 1, 2000 ms give 2000 * 25000 / 1000000
  // = 50 frames. Working from the anchor and not from the previous call keeps rounding from adding
  // up.
  const auto per_second_milli = static_cast<std::int64_t>(get_frame_rate() * 1000.0 * play_speed_);
  return wrap_frame(anchor_frame_ + (timing::get_precise_time_ms() - anchor_time_ms_) * per_second_milli / 1000000,
                    false);
}

std::int64_t vc4_media_file_decoder::wrap_frame(std::int64_t frame, bool raw) {
  (void)raw;
  const auto n = static_cast<std::int64_t>(std::min<std::uint64_t>(parameters_.frame_count, INT64_MAX));
  if (n == 0) return 0;
  // C++ keeps the sign of the dividend in %, so n is added before the second %: frame -1 of 10
  // becomes (-1 + 10) % 10 = 9. Without looping, -1 gives 0 and 12 gives 9.
  if (looping_) return ((frame % n) + n) % n;
  return std::clamp<std::int64_t>(frame, 0, n - 1);
}

void vc4_media_file_decoder::set_frame_rate(double rate) {
  // The rate is kept in thousandths, so 25 becomes 25000. A negative rate becomes 0, since casting
  // it to an unsigned type would be undefined.
  parameters_.frame_rate_milli = static_cast<std::uint64_t>(std::max(rate * 1000.0, 0.0));
}

double vc4_media_file_decoder::get_duration_in_second() {
  if ((parameters_.frame_rate_milli & 0xffffffffu) == 0) return 0.0;
  // Seconds per frame times frames: at a stored 25000, 250 frames give 0.04 * 250 = 10 seconds.
  return 1000.0 / static_cast<double>(parameters_.frame_rate_milli) * static_cast<double>(parameters_.frame_count);
}

frame_region vc4_media_file_decoder::get_frame_region() {
  // Describes the region last sent to the texture, not the one being read, so that it goes with
  // the picture on show. The level is clamped before it is used as an index.
  const auto l = static_cast<std::size_t>(std::clamp(uploaded_.level, 0, vc4_parameters::max_levels - 1));
  const auto t = static_cast<std::int32_t>(parameters_.tile_size);
  // The offsets are those of the first tile, as the picture starts at a tile edge and not exactly
  // at the visible one: with tiles of 128, first column 3 gives 384.
  return {static_cast<std::int32_t>(parameters_.width[l]), static_cast<std::int32_t>(parameters_.height[l]),
          uploaded_.width, uploaded_.height, uploaded_.first_column * t, uploaded_.first_row * t};
}

void vc4_media_file_decoder::set_visible_area(double x0, double y0, double x1, double y1) {
  // The corners may come in either order, and start_reads relies on the first not exceeding the
  // second. The values are fractions of the level's sides and take effect with the next reads
  // started.
  x0_ = std::min(x0, x1);
  x1_ = std::max(x0, x1);
  y0_ = std::min(y0, y1);
  y1_ = std::max(y0, y1);
}

// ---------------------------------------------------------------- rendering

bool vc4_media_file_decoder::render_position(gl::texture& texture, double position) {
  // The position is in seconds here, unlike the 0 to 1 that seek takes.
  seek_time(position);
  return render_frame(texture, static_cast<int>(get_current_frame(false)), false);
}

bool vc4_media_file_decoder::render_current_frame(gl::texture& texture) {
  return render_frame(texture, static_cast<int>(get_current_frame(false)), false);
}

bool vc4_media_file_decoder::render_frame(gl::texture& texture, int frame, bool force) {
  (void)force;
  if (!open_) return false;
  // This has to come before start_reads, which reuses the buffer. Asked for frame 5 and then 6,
  // the first call starts reading 5; the second uploads 5 and starts 6. Asked for 5 twice, the
  // second call uploads it and starts nothing.
  if (reads_in_flight_ > 0 && requested_.frame != uploaded_.frame) upload(texture);
  const auto n = static_cast<std::int64_t>(parameters_.frame_count);
  // Brings a frame number past the end back into the clip, so 12 of 10 becomes 2. The count cannot
  // be 0 in an open clip, as check_vc4_limits refuses that.
  const std::int64_t m = static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(frame)) %
                                                   static_cast<std::uint64_t>(n));
  if (m != requested_.frame) start_reads(m);
  // Tells whether the texture can be drawn, not whether it holds the frame asked for; a texture
  // never filled gives false on the first call.
  return texture.is_valid();
}

std::uint64_t vc4_media_file_decoder::fetch_region(std::int64_t frame) {
  if (!open_ || parameters_.frame_count == 0) return 0;
  // Reads the visible tiles of a frame and waits for them, without touching GL, then reports the
  // bytes that arrived.
  start_reads(static_cast<std::int64_t>(static_cast<std::uint64_t>(frame) % parameters_.frame_count));
  const auto result = file_.complete(true);
  reads_in_flight_ = 0;
  // No real frame has the number -1, so the next render_frame starts its own reads even for this
  // same frame.
  requested_.frame = -1;
  return result.bytes;
}

void vc4_media_file_decoder::start_reads(std::int64_t m) {
  // A read still in flight ends before its buffer is reused.
  file_.complete(true);
  reads_in_flight_ = 0;
  const vc4_parameters& p = parameters_;
  const double setting = singleton<config_singleton>::get_instance()->get_mipmap_level();
  // The configured level is cut to a whole number and then to the levels the clip has: a setting
  // of 3 in a clip of 2 levels uses level 1.
  const int level = std::min(static_cast<int>(p.level_count) - 1, std::clamp(static_cast<int>(setting), 0, 8));
  const auto l = static_cast<std::size_t>(level);
  std::uint64_t level_start = data_offset_ + static_cast<std::uint64_t>(m) * p.frame_bytes;
  // A frame stores its levels one after the other from level 0, so the larger ones are stepped
  // over to reach the chosen one.
  for (int k = 0; k < level; ++k) level_start += p.level_bytes(k);
  const std::int64_t t = p.tile_size;
  const auto w = static_cast<double>(p.width[l]);
  const auto h = static_cast<double>(p.height[l]);
  const std::int64_t columns = p.padded_width[l] / p.tile_size;
  const std::int64_t rows = p.padded_height[l] / p.tile_size;
  const auto left = static_cast<std::int64_t>(w * x0_);
  const auto top = static_cast<std::int64_t>(h * y0_);
  const auto right = static_cast<std::int64_t>(w * x1_);
  const auto bottom = static_cast<std::int64_t>(h * y1_);
  // For a width of 1920 in tiles of 128, an area from 0.25 to 0.5 runs from 480 to 960, which is
  // columns 3 to 7. A right edge of 1 gives 1920 / 128 = 15, one past the last column, and is
  // clamped to 14.
  const std::int64_t first_column = std::clamp<std::int64_t>(left / t, 0, columns - 1);
  const std::int64_t last_column = std::clamp<std::int64_t>(right / t, 0, columns - 1);
  const std::int64_t first_row = std::clamp<std::int64_t>(top / t, 0, rows - 1);
  const std::int64_t last_row = std::clamp<std::int64_t>(bottom / t, 0, rows - 1);
  requested_.frame = m;
  requested_.level = level;
  requested_.first_column = static_cast<int>(first_column);
  requested_.first_row = static_cast<int>(first_row);
  requested_.columns = static_cast<int>(last_column - first_column + 1);
  requested_.rows = static_cast<int>(last_row - first_row + 1);
  // Measured from the edge of the first tile to the visible right edge: 960 - 3 * 128 = 576 in
  // that example, although the 5 columns read cover 640.
  requested_.width = static_cast<int>(std::min<std::int64_t>(right, p.padded_width[l]) - t * first_column);
  requested_.height = static_cast<int>(std::min<std::int64_t>(bottom, p.padded_height[l]) - t * first_row);
  if (requested_.columns < 1 || requested_.rows < 1) return;
  std::vector<win32::file_stream::read_request> reads;
  // Tiles lie row by row in the file, so rows taken at full width follow each other without a gap
  // and need a single read.
  if (requested_.columns == columns) {
    reads.push_back({buffer_.data(), static_cast<std::uint64_t>(columns * requested_.rows) * tile_bytes_,
                     level_start + tile_bytes_ * static_cast<std::uint64_t>(first_row * columns)});
  } else {
    // A narrower region takes one read per row, packed tightly in the buffer. With 5 of 15 columns
    // starting at 3, row j goes to tile 5 * j of the buffer and comes from tile (first_row + j) *
    // 15 + 3 of the level.
    for (int j = 0; j < requested_.rows; ++j)
      reads.push_back({buffer_.data() + tile_bytes_ * static_cast<std::uint64_t>(requested_.columns) * j,
                       tile_bytes_ * static_cast<std::uint64_t>(requested_.columns),
                       level_start + tile_bytes_ * static_cast<std::uint64_t>((first_row + j) * columns + first_column)});
  }
  // The count stays 0 when the reads could not be started, and render_frame then has nothing to
  // upload.
  if (file_.read_async(reads)) reads_in_flight_ = static_cast<int>(reads.size());
}

bool vc4_media_file_decoder::upload(gl::texture& texture) {
  // Noted before the result is known, so a frame whose read failed is not uploaded again by the
  // next render_frame.
  uploaded_ = requested_;
  const auto result = file_.complete(true);
  const int reads = reads_in_flight_;
  reads_in_flight_ = 0;
  (void)reads;
  // Anything but the full byte count would mix tiles of an earlier read into the picture, so the
  // texture keeps what it has.
  const std::uint64_t want = static_cast<std::uint64_t>(uploaded_.rows) * uploaded_.columns * tile_bytes_;
  if (result.bytes != want || uploaded_.width < 1 || uploaded_.height < 1) {
    log_warning.begin_message("vc4") << "VC4 tiles of frame " << uploaded_.frame << " of " << path_ << " read "
                                     << result.bytes << " of " << want << " bytes" << log_end;
    return false;
  }
  const int t = static_cast<int>(parameters_.tile_size);
  const int format = static_cast<int>(parameters_.pixel_format);
  if (!upload_texture_) upload_texture_ = std::make_unique<gl::texture_rectangle>();
  // Tile data has no padding between rows. With GL's default alignment of 4, an RGB row of 130
  // pixels, 390 bytes, would be taken as 392 and shift the rows after it.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (format == 9 || format == 3 || format == 16) {
    const int cw = uploaded_.columns * t;
    const int ch = uploaded_.rows * t;
    gl::cg::fragment_program* program = nullptr;
    {
      std::lock_guard lock(programs().mutex);
      if (format == 9) {
        // The texture serves as a plain array of texels here: its rows do not line up with picture
        // rows, and the program works out where each pixel lies. With 5 columns of 128 the texture
        // is 640 wide, and tile 1 starts at texel 16384, which is row 25, column 384.
        upload_texture_->create(cw, ch, buffer_.data(), GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE, false);
        program = &programs().vc4_rgb_program;
        if (!program->is_loaded()) program->load(vc4_decoder_shader_source, "rgb_decoder_fp");
      } else if (format == 3) {
        // One texel of four bytes holds two pixels, hence half the width.
        upload_texture_->create(cw / 2, ch, buffer_.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
        program = &programs().vc4_uyvy_program;
        if (!program->is_loaded()) program->load(vc4_decoder_shader_source, "uyvy_decoder_fp");
      } else {
        // A group of 2 x 2 pixels takes two texels of four bytes, so there are half as many texels
        // as pixels.
        upload_texture_->create(cw, ch / 2, buffer_.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
        program = &programs().vc4_ya16_program;
        if (!program->is_loaded()) program->load(vc4_decoder_shader_source, "ya16_decoder_fp");
      }
    }
    // Neighbouring texels may belong to distant pixels, or hold different quantities, so blending
    // them would spoil the values.
    upload_texture_->set_parameter(GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    upload_texture_->set_parameter(GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    converter().begin_pass(texture, uploaded_.width, uploaded_.height, GL_RGBA);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    program->bind();
    program->set_texture_parameter(0, upload_texture_->get_id());
    // These fill params in the order the shader names them. The width must be that of the texture
    // itself, halved for format 3, because fetch divides its index by it; the column count is that
    // of the region read, not of the level.
    program->set_parameter_4f(1, static_cast<float>(upload_texture_->get_width()),
                              static_cast<float>(upload_texture_->get_height()), static_cast<float>(t),
                              static_cast<float>(uploaded_.columns));
    draw_unit_quad();
    program->unbind();
    converter().end_pass();
    upload_texture_->set_parameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    upload_texture_->set_parameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return true;
  }
  // Any other format: tile after tile through the converter, drawn in place.
  texture.allocate(uploaded_.width, uploaded_.height, GL_RGBA);
  gl::framebuffer target(0);
  yuv_hw_converter tile_converter;
  const std::uint8_t* at = buffer_.data();
  for (int row = 0; row < uploaded_.rows; ++row)
    for (int column = 0; column < uploaded_.columns; ++column, at += tile_bytes_) {
      // Each tile overwrites upload_texture_, so it is drawn before the next one is converted. The
      // pointer moves through the buffer in the row by row order that start_reads packed.
      tile_converter.convert(*upload_texture_, at, t, t, format, 0, false);
      target.bind();
      target.attach_texture(texture, 0);
      target.push_viewport(0, 0, uploaded_.width, uploaded_.height);
      // Clearing again at a later tile would wipe out the ones already drawn.
      if (row == 0 && column == 0) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
      }
      gl::engine* e = singleton<gl::engine>::get_instance();
      // One unit is one output pixel, so the tile in column 2, row 1 lands at 256, 128 when tiles
      // are 128 wide. Whatever reaches past the region's width or height is cut off.
      e->push_ortho(0, static_cast<float>(uploaded_.width), 0, static_cast<float>(uploaded_.height), -1, 1);
      glColor4f(1, 1, 1, 1);
      upload_texture_->draw(static_cast<float>(column * t), static_cast<float>(row * t), static_cast<float>(t),
                            static_cast<float>(t), false, false, false);
      e->pop_projection();
      e->pop_modelview();
      target.pop_viewport();
      target.unbind();
    }
  return true;
}

}  // namespace oxel::video
