/*
 * Simulates a capture API from which the caller pulls frames. Handles are plain numbers that
 * encode a board and an input, resolved against the driver's board list at each call. A caller
 * opens a board, opens and starts a stream, then repeats lock_slot_handle, get_slot_buffer and
 * unlock_slot_handle. A frame is painted only when a slot is locked, from the frame number that
 * advance or the real-time clock gives. One mutex guards the driver state, and the API calls read
 * the environment setting on first use unless the simulation functions have configured the driver
 * already.
 */
#include "platform/capture_deltacast/capture_deltacast.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>

namespace platform::capture_deltacast {

namespace {

constexpr std::uint32_t api_version = (6u << 24) | (10u << 16) | 2u;
// 25 frames per second, whatever the standard of the stream.
constexpr auto real_time_period = std::chrono::milliseconds(40);

struct stream_state {
  std::uint32_t standard = 0;
  std::uint32_t dvi_mode = 0;
  simulation::stream_record record;
  // The newest frame number already given out, or the one current at opening; lock_slot_handle
  // needs a larger one.
  std::int64_t last_frame = -1;
  std::vector<std::uint8_t> slot;
  bool slot_locked = false;
};

struct board_state {
  simulation::board_spec spec;
  std::vector<stream_state> streams;
  std::uint32_t properties_set = 0;
  int opens = 0;
};

// Never destroyed: devices torn down at exit still reach it.
struct driver_state {
  std::mutex mutex;
  // Set by the first API call, set_boards or set_api_fails; from then on the setting is not read.
  bool configured = false;
  bool api_fails = false;
  std::vector<board_state> boards;
  std::int64_t frame = 0;
  bool real_time = false;
  std::chrono::steady_clock::time_point clock_start;
};

driver_state& driver() {
  static driver_state* state = new driver_state;
  return *state;
}

std::int64_t current_frame(const driver_state& d) {
  if (!d.real_time) return d.frame;
  // Whole periods since the clock began: after 100 ms the frame is 2.
  return (std::chrono::steady_clock::now() - d.clock_start) / real_time_period;
}

// Replaces the boards and their streams, so pointers from board_of and stream_of die here; a
// negative input count gives none. Handles are looked up by position, so an old one may then name
// a new board.
void install(driver_state& d, const std::vector<simulation::board_spec>& specs) {
  d.boards.clear();
  for (const auto& spec : specs) {
    board_state b;
    b.spec = spec;
    b.streams.resize(static_cast<std::size_t>(std::max(0, spec.inputs)));
    for (auto& s : b.streams) {
      s.standard = spec.standard;
      s.dvi_mode = spec.dvi_mode;
    }
    d.boards.push_back(std::move(b));
  }
}

void configure_from_setting(driver_state& d) {
  if (d.configured) return;
  d.configured = true;
  const char* text = std::getenv(simulation::boards_variable);
  if (text == nullptr) return;
  install(d, simulation::parse_boards(text));
  if (!d.boards.empty()) {
    d.real_time = true;
    d.clock_start = std::chrono::steady_clock::now();
  }
}

// A handle is the index plus one, so 0 never names a board. The pointer is good only while the
// mutex is held.
board_state* board_of(driver_state& d, handle board) {
  if (board == 0 || board > d.boards.size()) return nullptr;
  return &d.boards[board - 1];
}

// The types are not consecutive, so a table maps 0, 1, 9 and 10 to inputs 0 to 3; -1 is an unknown
// type.
int input_of_stream_type(std::uint32_t type) {
  switch (type) {
    case 0: return 0;
    case 1: return 1;
    case 9: return 2;
    case 10: return 3;
    default: return -1;
  }
}

// Handle 0x203 is board 2 with low byte 3, so boards[1] and streams[2]; a low byte of 0 becomes -1
// and is refused. It does not check that the stream is open: callers that need that test
// record.open.
stream_state* stream_of(driver_state& d, handle stream, board_state** board = nullptr) {
  board_state* b = board_of(d, stream >> 8);
  const int input = static_cast<int>(stream & 0xFF) - 1;
  if (b == nullptr || input < 0 || input >= static_cast<int>(b->streams.size())) return nullptr;
  if (board != nullptr) *board = b;
  return &b->streams[static_cast<std::size_t>(input)];
}

// A DVI size comes from the board and is the same for its inputs; an SDI size follows the stream's
// standard, 0 by 0 for an unknown one.
void frame_size(const board_state& b, const stream_state& s, int& width, int& height) {
  if (b.spec.type == board_dvi) {
    width = b.spec.dvi_width;
    height = b.spec.dvi_height;
  } else {
    simulation::standard_size(s.standard, width, height);
  }
}

const simulation::yuv bar_colours[8] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
                                        {106, 202, 222}, {81, 90, 240},  {41, 240, 110}, {16, 128, 128}};

}  // namespace

// Opens each API call. It declares d and the lock in the function's own scope, so the mutex is
// held until return; a block around these lines would release it at once. The setting is read
// before the failure test, which set_api_fails drives. The closing semicolon comes from the place
// of use.
#define OXEL_DELTA_LOCK          \
  driver_state& d = driver();    \
  std::lock_guard lock(d.mutex); \
  configure_from_setting(d);     \
  if (d.api_fails) return failed

int get_api_info(std::uint32_t& version, std::uint32_t& board_count) {
  OXEL_DELTA_LOCK;
  version = api_version;
  board_count = static_cast<std::uint32_t>(d.boards.size());
  return ok;
}

int open_board_handle(std::uint32_t board_index, handle& board) {
  OXEL_DELTA_LOCK;
  if (board_index >= d.boards.size()) return invalid_index;
  // Only ever counts up; close_board_handle checks the handle and changes nothing.
  ++d.boards[board_index].opens;
  board = board_index + 1;
  return ok;
}

int close_board_handle(handle board) {
  OXEL_DELTA_LOCK;
  return board_of(d, board) != nullptr ? ok : invalid_handle;
}

int get_board_property(handle board, std::uint32_t property, std::uint32_t& value) {
  OXEL_DELTA_LOCK;
  board_state* b = board_of(d, board);
  if (b == nullptr) return invalid_handle;
  switch (property) {
    case board_type: value = b->spec.type; return ok;
    case input_channel_count: value = static_cast<std::uint32_t>(b->streams.size()); return ok;
    case clock_divisor: value = 1; return ok;
    default: value = 0; return ok;
  }
}

int set_board_property(handle board, std::uint32_t, std::uint32_t) {
  OXEL_DELTA_LOCK;
  board_state* b = board_of(d, board);
  if (b == nullptr) return invalid_handle;
  ++b->properties_set;
  return ok;
}

int open_stream_handle(handle board, std::uint32_t stream_type, std::uint32_t processing, handle& stream) {
  OXEL_DELTA_LOCK;
  board_state* b = board_of(d, board);
  const int input = input_of_stream_type(stream_type);
  if (b == nullptr || input < 0 || input >= static_cast<int>(b->streams.size())) return invalid_index;
  // Refuses both mismatches: a DVI board without dvi_processing, and another board with it.
  if ((b->spec.type == board_dvi) != (processing == dvi_processing)) return failed;
  stream_state& s = b->streams[static_cast<std::size_t>(input)];
  s.record.open = true;
  ++s.record.opens;
  // The first lock times out until a frame newer than the opening is due.
  s.last_frame = current_frame(d);
  stream = (board << 8) | static_cast<handle>(input + 1);
  return ok;
}

int close_stream_handle(handle stream) {
  OXEL_DELTA_LOCK;
  stream_state* s = stream_of(d, stream);
  if (s == nullptr) return invalid_handle;
  s->record.open = false;
  s->record.started = false;
  return ok;
}

int get_stream_property(handle stream, std::uint32_t property, std::uint32_t& value) {
  OXEL_DELTA_LOCK;
  board_state* b = nullptr;
  stream_state* s = stream_of(d, stream, &b);
  if (s == nullptr || !s->record.open) return invalid_handle;
  int width = 0, height = 0;
  frame_size(*b, *s, width, height);
  if (b->spec.type != board_dvi) {
    if (property != sdi_video_standard) return failed;
    value = s->standard;
    return ok;
  }
  switch (property) {
    case dvi_mode: value = s->dvi_mode; return ok;
    case dvi_width: value = static_cast<std::uint32_t>(width); return ok;
    case dvi_height: value = static_cast<std::uint32_t>(height); return ok;
    case dvi_interlaced: value = 0; return ok;
    case dvi_refresh: value = 60; return ok;
    case dvi_timing: value = 0; return ok;
    default: return failed;
  }
}

int set_stream_property(handle stream, std::uint32_t, std::uint32_t) {
  OXEL_DELTA_LOCK;
  stream_state* s = stream_of(d, stream);
  return s != nullptr && s->record.open ? ok : invalid_handle;
}

int start_stream(handle stream) {
  OXEL_DELTA_LOCK;
  stream_state* s = stream_of(d, stream);
  if (s == nullptr || !s->record.open) return invalid_handle;
  s->record.started = true;
  return ok;
}

int stop_stream(handle stream) {
  OXEL_DELTA_LOCK;
  stream_state* s = stream_of(d, stream);
  if (s == nullptr) return invalid_handle;
  s->record.started = false;
  return ok;
}

int lock_slot_handle(handle stream, handle& slot) {
  OXEL_DELTA_LOCK;
  board_state* b = nullptr;
  stream_state* s = stream_of(d, stream, &b);
  // A started stream is also open: start_stream needs an open one, and closing clears both.
  if (s == nullptr || !s->record.started) return invalid_handle;
  const std::int64_t now = current_frame(d);
  // Returns at once instead of blocking, so the caller polls. Frames that pass between locks are
  // not queued: with frame 3 given out and the count at 3, advance(4) makes the next lock give
  // frame 7.
  if (now <= s->last_frame) return timeout;
  s->last_frame = now;
  int width = 0, height = 0;
  frame_size(*b, *s, width, height);
  simulation::paint_frame(width, height, now, s->slot);
  s->slot_locked = true;
  slot = stream;
  return ok;
}

int get_slot_buffer(handle slot, int, const std::uint8_t*& bytes, std::uint32_t& size) {
  OXEL_DELTA_LOCK;
  stream_state* s = stream_of(d, slot);
  if (s == nullptr || !s->slot_locked) return invalid_handle;
  // Points into the stream's own buffer: the next successful lock repaints it and may move it, and
  // install destroys it.
  bytes = s->slot.data();
  size = static_cast<std::uint32_t>(s->slot.size());
  return ok;
}

int unlock_slot_handle(handle slot) {
  OXEL_DELTA_LOCK;
  stream_state* s = stream_of(d, slot);
  if (s == nullptr || !s->slot_locked) return invalid_handle;
  s->slot_locked = false;
  return ok;
}

int load_eedid(handle stream, const std::uint8_t* bytes, std::uint32_t size) {
  OXEL_DELTA_LOCK;
  stream_state* s = stream_of(d, stream);
  if (s == nullptr || !s->record.open || bytes == nullptr) return invalid_handle;
  // Copied, so the caller's bytes need not outlive the call.
  s->record.edid.assign(bytes, bytes + size);
  ++s->record.edid_loads;
  return ok;
}

#undef OXEL_DELTA_LOCK

namespace simulation {

// "deltacast_hd:2:4" is one HD board with two inputs on standard 4. An entry of another family is
// skipped. atoi stops at the next colon and gives 0 for text, which the clamp turns into one
// input; a count of 9 becomes 4.
std::vector<board_spec> parse_boards(const std::string& text) {
  std::vector<board_spec> boards;
  std::stringstream entries(text);
  std::string entry;
  while (std::getline(entries, entry, ';')) {
    const std::size_t colon = entry.find(':');
    const std::string family = entry.substr(0, colon);
    board_spec spec;
    if (family == "deltacast_hd")
      spec.type = board_hd;
    else if (family == "deltacast_sd")
      spec.type = board_sd, spec.standard = 6;
    else if (family == "deltacast_dvi")
      spec.type = board_dvi;
    else
      continue;
    spec.inputs = colon == std::string::npos ? 1 : std::clamp(std::atoi(entry.c_str() + colon + 1), 1, 4);
    // An optional third field: the SDI standard on every input.
    const std::size_t second = colon == std::string::npos ? std::string::npos : entry.find(':', colon + 1);
    if (second != std::string::npos) spec.standard = static_cast<std::uint32_t>(std::atoi(entry.c_str() + second + 1));
    boards.push_back(spec);
  }
  return boards;
}

// Also ends a failure set by set_api_fails; the frame count and the clock mode stay as they are.
void set_boards(const std::vector<board_spec>& boards) {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  d.configured = true;
  d.api_fails = false;
  install(d, boards);
}

// The API itself stays present: get_api_info then returns ok with no boards.
void uninstall() { set_boards({}); }

void set_api_fails(bool fails) {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  d.configured = true;
  d.api_fails = fails;
}

void set_standard(int board, int input, std::uint32_t standard) {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  if (stream_state* s = stream_of(d, (static_cast<handle>(board + 1) << 8) | static_cast<handle>(input + 1)))
    s->standard = standard;
}

void set_dvi_mode(int board, int input, std::uint32_t mode) {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  if (stream_state* s = stream_of(d, (static_cast<handle>(board + 1) << 8) | static_cast<handle>(input + 1)))
    s->dvi_mode = mode;
}

void advance(int frames) {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  // Paints nothing, and has no effect in real time, where current_frame ignores this count.
  d.frame += frames;
}

void run_frame_clock(bool on) {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  d.real_time = on;
  // The real-time count begins again at 0 while last_frame stays, so an open stream times out
  // until the count passes it.
  d.clock_start = std::chrono::steady_clock::now();
}

stream_record get_stream(int board, int input) {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  const stream_state* s = stream_of(d, (static_cast<handle>(board + 1) << 8) | static_cast<handle>(input + 1));
  return s != nullptr ? s->record : stream_record{};
}

int get_board_opens(int board) {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  return board >= 0 && board < static_cast<int>(d.boards.size()) ? d.boards[static_cast<std::size_t>(board)].opens : 0;
}

void standard_size(std::uint32_t standard, int& width, int& height) {
  switch (standard) {
    case 0: case 1: case 2: case 3: width = 1920, height = 1080; return;
    case 4: case 5: width = 1280, height = 720; return;
    case 6: width = 720, height = 576; return;
    case 7: width = 720, height = 487; return;
    // No size: paint_frame then clears its buffer and the slot is empty.
    default: width = 0, height = 0; return;
  }
}

yuv frame_pixel(int width, int height, std::int64_t number, int x, int y) {
  const int w = std::max(1, width);
  const int band = std::max(1, height / 8);
  if (y < band) {
    // At width 1280 a block is 80 pixels wide. Number 3 at x = 1130: block 14, bit 1, set, so
    // white.
    const int block = std::min(number_blocks - 1, x * number_blocks / w);
    const bool set = ((number >> (number_blocks - 1 - block)) & 1) != 0;
    return set ? yuv{235, 128, 128} : yuv{16, 128, 128};
  }
  // One pixel to the left a frame: at width 1280, x = 155 is in bar 0 at number 0 and, shifted to
  // 165, in bar 1 at number 10.
  const std::int64_t shifted = ((x + number) % w + w) % w;
  return bar_colours[static_cast<int>(shifted * 8 / w)];
}

std::vector<std::uint8_t> make_frame(int width, int height, std::int64_t number) {
  std::vector<std::uint8_t> bytes;
  paint_frame(width, height, number, bytes);
  return bytes;
}

void paint_frame(int width, int height, std::int64_t number, std::vector<std::uint8_t>& bytes) {
  if (width <= 0 || height <= 0) {
    bytes.clear();
    return;
  }
  const std::size_t stride = static_cast<std::size_t>((width + 1) / 2) * 4;
  // Same size as the last frame: no new buffer (and no zeroing), every byte is written below.
  bytes.resize(stride * static_cast<std::size_t>(height));
  // Two kinds of rows, the number band and the bars: each made once, then copied.
  const int band = std::max(1, height / 8);
  for (int kind = 0; kind < 2; ++kind) {
    // At height 1080 rows 0 and 135 are computed and the rest copied. With a single row both
    // passes land on row 0, which min keeps inside the buffer.
    const int y = kind == 0 ? 0 : std::min(band, height - 1);
    std::uint8_t* row = bytes.data() + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < width; x += 2) {
      const yuv a = frame_pixel(width, height, number, x, y);
      // An odd width repeats the last pixel; the pair's chroma is the left pixel's.
      const yuv b = frame_pixel(width, height, number, std::min(x + 1, width - 1), y);
      row[x * 2 + 0] = static_cast<std::uint8_t>(a.u);
      row[x * 2 + 1] = static_cast<std::uint8_t>(a.y);
      row[x * 2 + 2] = static_cast<std::uint8_t>(a.v);
      row[x * 2 + 3] = static_cast<std::uint8_t>(b.y);
    }
  }
  for (int y = 1; y < height; ++y) {
    const int source = y < band ? 0 : band;
    if (y != source)
      std::memcpy(bytes.data() + static_cast<std::size_t>(y) * stride,
                  bytes.data() + static_cast<std::size_t>(source) * stride, stride);
  }
}

}  // namespace simulation

}  // namespace platform::capture_deltacast
