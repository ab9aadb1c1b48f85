#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// SD-SDI, HD-SDI and DVI capture boards: boards and streams opened by index
// and handle, numbered board and stream properties, frames handed out in
// slots of UYVY bytes, and an EDID that a DVI input presents. A call answers
// 0 on success. Simulated here: the boards are those a setting (or a test)
// names; an input shows moving bars with its frame number on a clock that
// tests drive (`simulation::advance`) or that runs in real time for the program.
namespace platform::capture_deltacast {

using handle = std::uint32_t;  // 0: none

inline constexpr int ok = 0;
inline constexpr int failed = 1;
inline constexpr int invalid_handle = 2;
inline constexpr int invalid_index = 3;
inline constexpr int timeout = 22;  // no frame came in the slot wait

// Board properties.
inline constexpr std::uint32_t board_type = 0x1000004;
inline constexpr std::uint32_t input_channel_count = 0x100000D;
inline constexpr std::uint32_t input_loopback_first = 0x100000F;
inline constexpr std::uint32_t clock_divisor = 0x2000004;
inline constexpr std::uint32_t clock_divisor_lock = 0x2000005;
// Stream processing modes and properties.
inline constexpr std::uint32_t sdi_processing = 0x2000002;
inline constexpr std::uint32_t dvi_processing = 0x10000000;
inline constexpr std::uint32_t sdi_video_standard = 0x2000001;
inline constexpr std::uint32_t buffer_packing = 0x1000007;
inline constexpr std::uint32_t dvi_mode = 0x10000000;
inline constexpr std::uint32_t dvi_auto_detect = 0x10000014;
inline constexpr std::uint32_t transfer_scheme = 0x100000A;
inline constexpr std::uint32_t dvi_width = 0x10000001;
inline constexpr std::uint32_t dvi_height = 0x10000002;
inline constexpr std::uint32_t dvi_interlaced = 0x10000003;
inline constexpr std::uint32_t dvi_refresh = 0x10000004;
inline constexpr std::uint32_t dvi_timing = 0x10000013;

// Board types.
inline constexpr std::uint32_t board_hd = 0;
inline constexpr std::uint32_t board_sd = 2;
inline constexpr std::uint32_t board_dvi = 4;

// The API's version (major in the top 8 bits, minor in the next 8, patch in the low 16) and board count.
int get_api_info(std::uint32_t& version, std::uint32_t& board_count);
int open_board_handle(std::uint32_t board_index, handle& board);
int close_board_handle(handle board);
int get_board_property(handle board, std::uint32_t property, std::uint32_t& value);
int set_board_property(handle board, std::uint32_t property, std::uint32_t value);
int open_stream_handle(handle board, std::uint32_t stream_type, std::uint32_t processing, handle& stream);
int close_stream_handle(handle stream);
int get_stream_property(handle stream, std::uint32_t property, std::uint32_t& value);
int set_stream_property(handle stream, std::uint32_t property, std::uint32_t value);
int start_stream(handle stream);
int stop_stream(handle stream);
// A slot holding the stream's next frame; `timeout` when none came.
int lock_slot_handle(handle stream, handle& slot);
int get_slot_buffer(handle slot, int buffer_type, const std::uint8_t*& bytes, std::uint32_t& size);
int unlock_slot_handle(handle slot);
int load_eedid(handle stream, const std::uint8_t* bytes, std::uint32_t size);

namespace simulation {

// The setting naming the program's capture boards: entries separated by
// ";"; this layer reads "deltacast_hd:N", "deltacast_sd:N" and
// "deltacast_dvi:N" (a board of N inputs), optionally followed by ":S" (SDI
// standard S on every input, 0 to 7). Read at the first API call; the
// frame clock then runs in real time (25 frames a second).
inline constexpr const char* boards_variable = "OXEL_SIMULATED_CAPTURE_BOARDS";

struct board_spec {
  std::uint32_t type = board_hd;
  int inputs = 4;
  std::uint32_t standard = 0;  // SDI: 1080p on every input
  std::uint32_t dvi_mode = 0;  // DVI: digital
  int dvi_width = 1280;
  int dvi_height = 720;
};
std::vector<board_spec> parse_boards(const std::string& text);
void set_boards(const std::vector<board_spec>& boards);
void uninstall();
// The API is missing or failing.
void set_api_fails(bool fails);
void set_standard(int board, int input, std::uint32_t standard);
void set_dvi_mode(int board, int input, std::uint32_t mode);
void advance(int frames);
void run_frame_clock(bool on);

struct stream_record {
  bool open = false;
  bool started = false;
  int opens = 0;
  std::vector<std::uint8_t> edid;
  int edid_loads = 0;
};
stream_record get_stream(int board, int input);
int get_board_opens(int board);

// The frame of a raster: the top eighth shows the number as 16 blocks (most
// significant first, white for a set bit), below eight bars move one column
// to the left each frame. Rows of UYVY bytes.
inline constexpr int number_blocks = 16;
struct yuv {
  int y, u, v;
};
yuv frame_pixel(int width, int height, std::int64_t number, int x, int y);
std::vector<std::uint8_t> make_frame(int width, int height, std::int64_t number);
// The same frame written into `bytes`, which keeps its buffer when the size is the same.
void paint_frame(int width, int height, std::int64_t number, std::vector<std::uint8_t>& bytes);
// The SDI rasters by standard (0 x 0 outside 0 to 7).
void standard_size(std::uint32_t standard, int& width, int& height);

}  // namespace simulation

}  // namespace platform::capture_deltacast
