/*
 * Simulates a capture board's driver inside the process. One shared driver state, guarded by one
 * mutex, holds the boards, what callers have set on each, the signal on each input and a frame
 * counter. Card methods find their board by index under that lock and either record a setting or
 * paint a test picture from the recorded format and the current frame number. Boards come from an
 * environment setting read at first scan or open, or from set_boards, and frames come from advance
 * or from a real-time clock.
 */
#include "platform/capture_aja/capture_aja.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

namespace platform::capture_aja {

namespace {

constexpr int channel_count = 8;
// A device id is this base plus the board's index, and read_board subtracts it again. An id of 0,
// which a closed card gives, therefore leads to a negative index and no board.
constexpr int device_id_base = 0x41000000;
// Real time: the kit's interrupt time-out. On the tests' clock a longer one,
// so that frames come when the test makes them.
constexpr auto interrupt_timeout = std::chrono::milliseconds(50);
constexpr auto manual_clock_timeout = std::chrono::milliseconds(200);
constexpr auto real_time_period = std::chrono::milliseconds(40);

// The spec says what the board can do, the record keeps what callers set, and signals holds a
// format number per SDI input, 0 meaning no signal.
struct board_state {
  simulation::board_spec spec;
  simulation::board_record record;
  std::vector<int> signals;
};

// Never destroyed: devices torn down at exit still reach it.
struct driver_state {
  std::mutex mutex;
  std::condition_variable frame_ticked;
  bool configured = false;
  std::vector<board_state> boards;
  std::int64_t frame = 0;
  bool real_time = false;
  std::chrono::steady_clock::time_point clock_start;
};

driver_state& driver() {
  static driver_state* state = new driver_state;
  return *state;
}

// The caller must hold the mutex. In real time the number is the count of whole 40 ms periods
// since clock_start, so 100 ms gives frame 2, and the stored counter is ignored.
std::int64_t current_frame(const driver_state& d) {
  if (!d.real_time) return d.frame;
  return (std::chrono::steady_clock::now() - d.clock_start) / real_time_period;
}

// Runs with the mutex held and takes effect once. The flag is set before the variable is read, so
// a missing variable is not looked up again, and boards given through set_boards keep the
// environment from being read at all. The real-time clock starts only when the setting yields a
// board.
void configure_from_setting(driver_state& d) {
  if (d.configured) return;
  d.configured = true;
  const char* text = std::getenv(simulation::boards_variable);
  if (text == nullptr) return;
  for (const auto& spec : simulation::parse_boards(text)) {
    board_state b;
    b.spec = spec;
    b.signals.assign(static_cast<std::size_t>(spec.sdi_inputs), spec.signal);
    d.boards.push_back(b);
  }
  if (!d.boards.empty()) {
    d.real_time = true;
    d.clock_start = std::chrono::steady_clock::now();
  }
}

// Null for a closed card's -1 and for an index past the end. The pointer leads into the boards
// vector, which set_boards rebuilds, so it must not outlive the lock.
board_state* find_board(driver_state& d, int index) {
  return index >= 0 && index < static_cast<int>(d.boards.size()) ? &d.boards[static_cast<std::size_t>(index)] : nullptr;
}

bool valid_channel(int channel) { return channel >= 0 && channel < channel_count; }

struct raster {
  int width, height, standard;
};

// Maps a video format number to its size and video standard; the standards use the numbering of
// the video_standard enumeration. An unlisted number such as 31 gives width 0, which callers test
// for, and standard 255, the invalid one.
raster raster_of(int f) {
  if (f >= 1 && f <= 3) return {1920, 1080, 0};
  if (f == 6 || f == 7 || (f >= 28 && f <= 30)) return {1920, 1080, 0};
  if (f == 4 || f == 5 || f == 17 || f == 21 || f == 22) return {1280, 720, 1};
  if ((f >= 8 && f <= 12) || (f >= 18 && f <= 20) || (f >= 23 && f <= 25)) return {1920, 1080, 4};
  if ((f >= 13 && f <= 16) || f == 26 || f == 27 || (f >= 110 && f <= 118)) return {2048, 1080, 6};
  if (f == 32 || (f >= 34 && f <= 36)) return {720, 486, 2};
  if (f == 33 || f == 37) return {720, 576, 3};
  if (f >= 64 && f <= 68) return {2048, 1556, 5};
  if ((f >= 80 && f <= 85) || f == 92 || f == 93 || (f >= 100 && f <= 102)) return {3840, 2160, 8};
  if ((f >= 86 && f <= 91) || f == 96 || f == 97 || (f >= 103 && f <= 109)) return {4096, 2160, 9};
  return {0, 0, 255};
}

int bytes_per_pixel(int pixel_format) {
  if (pixel_format == 1 || pixel_format == 5) return 2;
  if (pixel_format == 8 || pixel_format == 9) return 3;
  return 4;
}

std::size_t paint_frame(int width, int height, std::int64_t number, std::uint8_t* out, std::size_t size);

// The newest frame of a channel into the buffer: the test picture of the
// channel's format while its input has a signal, black otherwise.
void fill_frame(const board_state& b, std::int64_t number, int channel, std::uint8_t* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return;
  const int format = valid_channel(channel) ? b.record.video_format[channel] : 0;
  const raster r = raster_of(format);
  // The channel reads the input of the same number. A non-zero signal is enough: the picture's
  // size follows the format set on the channel, not the signal's.
  const bool signal = channel < static_cast<int>(b.signals.size()) && b.signals[static_cast<std::size_t>(channel)] != 0;
  if (!signal || r.width == 0) {
    std::memset(buffer, 0, size);
    return;
  }
  const std::size_t written = paint_frame(r.width, r.height, number, buffer, size);
  // Clears what lies past the last whole row, so that a larger buffer keeps no bytes of an earlier
  // picture.
  if (size > written) std::memset(buffer + written, 0, size - written);
}

// frame_pixel indexes this with a position scaled to 0 to 7, so the eight entries and the factor 8
// there must change together.
const simulation::yuv bar_colours[8] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
                                        {106, 202, 222}, {81, 90, 240},  {41, 240, 110}, {16, 128, 128}};

}  // namespace

std::vector<device_record> scan_devices() {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  configure_from_setting(d);
  std::vector<device_record> records;
  for (std::size_t i = 0; i < d.boards.size(); ++i)
    records.push_back({"SDI capture board - " + std::to_string(i), static_cast<int>(i)});
  return records;
}

// The whole text must be a number: an empty text or "1x" is refused. A failed open also drops the
// board the card held before.
bool card::open(const std::string& index_text) {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  configure_from_setting(d);
  char* end = nullptr;
  const long index = std::strtol(index_text.c_str(), &end, 10);
  if (index_text.empty() || end == nullptr || *end != '\0' || find_board(d, static_cast<int>(index)) == nullptr) {
    board_ = -1;
    return false;
  }
  board_ = static_cast<int>(index);
  return true;
}

bool card::is_ready() const {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  const board_state* b = find_board(d, board_);
  return b != nullptr && b->spec.ready;
}

// Declares d, lock and b in the calling method's own scope, so the mutex stays held until that
// method returns. It must come first and once per method, and the method must not then call
// anything that locks the driver again, because std::mutex is not recursive. Void methods pass an
// empty value.
#define OXEL_AJA_BOARD_OR(value)               \
  driver_state& d = driver();                  \
  std::lock_guard lock(d.mutex);               \
  board_state* b = find_board(d, board_);      \
  if (b == nullptr) return value

void card::set_every_frame_services(int mode) {
  OXEL_AJA_BOARD_OR();
  b->record.every_frame_services = mode;
}

int card::get_device_id() const {
  return board_ >= 0 ? device_id_base + board_ : 0;
}

void card::enable_channel(int channel) {
  OXEL_AJA_BOARD_OR();
  if (valid_channel(channel)) b->record.enabled_channels.insert(channel);
}

void card::set_sdi_transmit(int channel, bool on) {
  OXEL_AJA_BOARD_OR();
  if (on)
    b->record.transmitting_channels.insert(channel);
  else
    b->record.transmitting_channels.erase(channel);
}

void card::set_tsi_frame_enable(bool on, int channel) {
  OXEL_AJA_BOARD_OR();
  if (valid_channel(channel)) b->record.tsi[channel] = on;
}

void card::set_reference(int source) {
  OXEL_AJA_BOARD_OR();
  b->record.reference = source;
}

void card::set_multi_format_mode(bool on) {
  OXEL_AJA_BOARD_OR();
  b->record.multi_format_mode = on;
}

void card::clear_routing() {
  OXEL_AJA_BOARD_OR();
  b->record.routing.clear();
}

// With no board, the caller's router is left untouched.
bool card::get_routing(signal_router& out) const {
  OXEL_AJA_BOARD_OR(false);
  out = b->record.routing;
  return true;
}

// With replace the board ends up with the given connections alone; without it they are added to
// those already recorded.
bool card::apply_routing(const signal_router& router, bool replace) {
  OXEL_AJA_BOARD_OR(false);
  if (replace) b->record.routing.clear();
  for (const auto& [input, output] : router.connections()) b->record.routing.add(input, output);
  return true;
}

// Sources count from 1, as get_input_source returns them, so source 1 reads signals[0]. The answer
// 0 covers no signal, no such input and no board alike.
int card::get_input_video_format(int input_source, bool progressive_hint) const {
  OXEL_AJA_BOARD_OR(0);
  const int input = input_source - 1;
  if (input < 0 || input >= static_cast<int>(b->signals.size())) return 0;
  const int format = b->signals[static_cast<std::size_t>(input)];
  if (progressive_hint && format == 1) return 28;  // 1080i 50 read as 1080 PsF 25
  if (progressive_hint && format == 2) return 29;  // 1080i 59.94 read as 1080 PsF 29.97
  return format;
}

// Nothing needs arming here: the waits below follow the driver's shared frame count, so this only
// checks the arguments.
bool card::enable_input_interrupt(int channel) { return is_open() && valid_channel(channel); }
bool card::subscribe_input_vertical_event(int channel) { return is_open() && valid_channel(channel); }

// The format is recorded even when its raster is unknown and the answer is false; fill_frame then
// gives zeros for that channel.
bool card::set_video_format(int format, int channel) {
  OXEL_AJA_BOARD_OR(false);
  if (!valid_channel(channel)) return false;
  b->record.video_format[channel] = format;
  return raster_of(format).width > 0;
}

bool card::set_frame_buffer_format(int channel, int pixel_format) {
  OXEL_AJA_BOARD_OR(false);
  if (!valid_channel(channel)) return false;
  b->record.frame_buffer_format[channel] = pixel_format;
  return true;
}

bool card::set_frame_buffer_orientation(int channel, int) { return is_open() && valid_channel(channel); }

// Waits for count frames counted from the one current at the call, so a count of 0 succeeds at
// once. The time-out grows with the count: two frames in real time come within 80 ms against a
// limit of 100 ms. Sleeping on the condition variable releases the mutex, which lets advance take
// it.
bool card::wait_frames(int count) const {
  driver_state& d = driver();
  std::unique_lock lock(d.mutex);
  if (find_board(d, board_) == nullptr) return false;
  const std::int64_t target = current_frame(d) + count;
  const auto deadline = std::chrono::steady_clock::now() + (d.real_time ? interrupt_timeout : manual_clock_timeout) * count;
  while (current_frame(d) < target) {
    auto until = deadline;
    // The real-time clock notifies nobody when a frame passes, so the loop wakes at least every 5
    // ms to look at it.
    if (d.real_time) until = std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
    // The end of a 5 ms slice is also reported as a time-out, hence the second test against the
    // real deadline.
    if (d.frame_ticked.wait_until(lock, until) == std::cv_status::timeout && std::chrono::steady_clock::now() >= deadline)
      return false;
  }
  return true;
}

// The channel is ignored in these three waits, since all boards and channels share one frame
// count.
bool card::wait_for_output_vertical_interrupt(int, int count) { return wait_frames(count); }
bool card::wait_for_input_field0(int) { return wait_frames(1); }
bool card::wait_for_input_vertical_interrupt(int) { return wait_frames(1); }

bool card::autocirculate_init_input(int channel, int, int start_frame, int end_frame) {
  OXEL_AJA_BOARD_OR(false);
  return valid_channel(channel) && start_frame <= end_frame;
}

bool card::autocirculate_start(int channel) {
  OXEL_AJA_BOARD_OR(false);
  if (!valid_channel(channel)) return false;
  b->record.autocirculating[channel] = true;
  return true;
}

bool card::autocirculate_stop(int channel) {
  OXEL_AJA_BOARD_OR(false);
  if (!valid_channel(channel)) return false;
  b->record.autocirculating[channel] = false;
  return true;
}

autocirculate_status card::autocirculate_get_status(int channel) const {
  OXEL_AJA_BOARD_OR({});
  if (!valid_channel(channel) || !b->record.autocirculating[channel]) return {};
  return {autocirculate_running, 0};
}

// There is no queue of captured frames: the picture is painted for the current frame number, so
// two transfers within one frame period give the same picture. A missing signal still returns
// true, with a zeroed buffer.
bool card::autocirculate_transfer(int channel, int, std::uint8_t* buffer, std::size_t size) {
  OXEL_AJA_BOARD_OR(false);
  fill_frame(*b, current_frame(d), channel, buffer, size);
  return true;
}

bool card::dma_read_frame(int frame, std::uint8_t* buffer, std::size_t size) {
  OXEL_AJA_BOARD_OR(false);
  b->record.dma_frames.push_back(frame);
  // The frame belongs to the channel whose share of the frame buffers holds it.
  // (Thirty frames a frame store, one of them an audio system's.)
  const int per_channel = 29;
  // Frames 0 to 28 belong to channel 0, 29 to channel 1, and 203 upwards to channel 7; the minimum
  // keeps frames from 232 on at that last channel.
  fill_frame(*b, current_frame(d), std::min(frame / per_channel, channel_count - 1), buffer, size);
  return true;
}

bool card::set_input_frame(int channel, int frame) {
  OXEL_AJA_BOARD_OR(false);
  if (!valid_channel(channel)) return false;
  b->record.input_frames.push_back(frame);
  return true;
}

#undef OXEL_AJA_BOARD_OR

namespace {

// Runs the reader on the board with the mutex held, so the reader must not call a function that
// locks the driver. The result takes the fallback's type, and an id that matches no board returns
// the fallback.
template <typename Value, typename Read>
Value read_board(int device_id, Value fallback, Read read) {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  const board_state* b = find_board(d, device_id - device_id_base);
  return b != nullptr ? read(*b) : fallback;
}

}  // namespace

int get_video_input_count(int id) {
  return read_board(id, 0, [](const board_state& b) {
    return b.spec.sdi_inputs + b.spec.hdmi_inputs + b.spec.analog_inputs;
  });
}
int get_hdmi_input_count(int id) {
  return read_board(id, 0, [](const board_state& b) { return b.spec.hdmi_inputs; });
}
int get_analog_input_count(int id) {
  return read_board(id, 0, [](const board_state& b) { return b.spec.analog_inputs; });
}
bool can_do_multi_format(int id) {
  return read_board(id, false, [](const board_state& b) { return b.spec.multi_format; });
}
bool has_bidirectional_sdi(int id) {
  return read_board(id, false, [](const board_state& b) { return b.spec.bidirectional; });
}
// False means either no such board or a board that does not list its formats; the caller's set is
// unchanged in both cases.
bool get_supported_formats(int id, std::set<int>& formats) {
  return read_board(id, false, [&](const board_state& b) {
    if (!b.spec.formats_listed) return false;
    formats = b.spec.supported_formats;
    return true;
  });
}
// Thirty frames a frame store, one of them an audio system's.
int get_frame_buffer_count(int id, int, int) { return 30 * get_frame_store_count(id); }
int get_audio_system_count(int id) { return get_frame_store_count(id); }
// A known board has at least one frame store even without SDI inputs, and an unknown id has 0. The
// frame buffer and audio system counts derive from this: four inputs give 4 stores, 120 buffers
// and 4 audio systems.
int get_frame_store_count(int id) {
  return read_board(id, 0, [](const board_state& b) { return std::max(1, b.spec.sdi_inputs); });
}

int get_input_source(int channel) { return channel + 1; }
int get_video_standard(int format) { return raster_of(format).standard; }

format_descriptor describe_format(int format, int) {
  const raster r = raster_of(format);
  return {r.width, r.height, 0};
}

// The width is widened first so that the whole product is computed in size_t. Format 1 with pixel
// format 1 gives 1920 x 1080 x 2 = 4147200 bytes; an unknown video format gives 0.
std::size_t get_active_frame_size(int format, int pixel_format) {
  const raster r = raster_of(format);
  return static_cast<std::size_t>(r.width) * r.height * bytes_per_pixel(pixel_format);
}

bool is_rgb_pixel_format(int f) { return f == 2 || f == 3 || f == 4 || f == 6 || f == 8 || f == 9 || f == 12; }
// Channel 0 gives 0x21, channel 1 gives 0x41 and channel 7 gives 0x101; 0 stands for no
// crosspoint.
int get_sdi_input_crosspoint(int channel) { return valid_channel(channel) ? 0x01 + 0x20 * (channel + 1) : 0; }
// The PsF formats 28 and 29 are not interlaced here, although raster_of gives them the same
// standard as 1 to 3.
bool is_interlaced_format(int f) { return (f >= 1 && f <= 3) || f == 32 || f == 33; }

namespace simulation {

// "aja:4;aja:2" gives two boards with 4 and 2 SDI inputs. Entries that do not start with the
// prefix are skipped, a count that is no number becomes 1, and "aja:20" becomes 8.
std::vector<board_spec> parse_boards(const std::string& text) {
  std::vector<board_spec> boards;
  std::stringstream entries(text);
  std::string entry;
  while (std::getline(entries, entry, ';')) {
    if (entry.rfind("aja:", 0) != 0) continue;
    board_spec spec;
    spec.sdi_inputs = std::clamp(std::atoi(entry.c_str() + 4), 1, channel_count);
    boards.push_back(spec);
  }
  return boards;
}

// Replaces the boards and with them their records. Cards already open keep their index, so they
// address whichever new board stands at that place, or none. The clock and the frame count carry
// on as they were.
void set_boards(const std::vector<board_spec>& boards) {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  d.configured = true;
  d.boards.clear();
  for (const auto& spec : boards) {
    board_state b;
    b.spec = spec;
    // A negative count would turn into a huge size_t, so it is raised to 0 first.
    b.signals.assign(static_cast<std::size_t>(std::max(0, spec.sdi_inputs)), spec.signal);
    d.boards.push_back(b);
  }
}

void uninstall() { set_boards({}); }

void set_signal(int board, int input, int format) {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  board_state* b = find_board(d, board);
  if (b != nullptr && input >= 0 && input < static_cast<int>(b->signals.size()))
    b->signals[static_cast<std::size_t>(input)] = format;
}

// Moves the manual count, which current_frame consults only while the real-time clock is off.
// Waiters are notified after the lock is released, so they can take it as they wake.
void advance(int frames) {
  driver_state& d = driver();
  {
    std::lock_guard lock(d.mutex);
    d.frame += frames;
  }
  d.frame_ticked.notify_all();
}

// Turning the clock on restarts the numbers at 0; turning it off returns to the manual count.
// Sleeping waiters are woken so that they look at the newly chosen clock.
void run_frame_clock(bool on) {
  driver_state& d = driver();
  {
    std::lock_guard lock(d.mutex);
    d.real_time = on;
    d.clock_start = std::chrono::steady_clock::now();
  }
  d.frame_ticked.notify_all();
}

board_record get_board(int board) {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  const board_state* b = find_board(d, board);
  return b != nullptr ? b->record : board_record{};
}

std::int64_t get_frame_number() {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  return current_frame(d);
}

// Gives one pixel of the test picture. The top eighth shows the frame number in binary, highest
// bit leftmost, so a reader can recover its low bits from the picture. Below it the bars move left
// one pixel per frame: at width 1920, the bar that starts at x = 240 in frame 0 starts at x = 0 in
// frame 240.
yuv frame_pixel(int width, int height, std::int64_t number, int x, int y) {
  const int w = std::max(1, width);
  const int band = std::max(1, height / 8);
  if (y < band) {
    const int block = std::min(number_blocks - 1, x * number_blocks / w);
    const bool set = ((number >> (number_blocks - 1 - block)) & 1) != 0;
    return set ? yuv{235, 128, 128} : yuv{16, 128, 128};
  }
  // The second modulo keeps the position within 0 to w - 1 for a negative frame number too.
  const std::int64_t shifted = ((x + number) % w + w) % w;
  return bar_colours[static_cast<int>(shifted * 8 / w)];
}

std::vector<std::uint8_t> make_frame(int width, int height, std::int64_t number) {
  if (width <= 0 || height <= 0) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>((width + 1) / 2) * 4 * static_cast<std::size_t>(height));
  paint_frame(width, height, number, bytes.data(), bytes.size());
  return bytes;
}

}  // namespace simulation

namespace {

// The frame's rows into `out` (as many whole rows as fit); the bytes written.
// Two kinds of rows, the number band and the bars, each made once and copied.
std::size_t paint_frame(int width, int height, std::int64_t number, std::uint8_t* out, std::size_t size) {
  if (width <= 0 || height <= 0 || out == nullptr) return 0;
  // Two pixels share four bytes, so an odd width is rounded up to a whole pair: 1920 gives 3840
  // bytes and 5 gives 12.
  const std::size_t stride = static_cast<std::size_t>((width + 1) / 2) * 4;
  // A buffer of 10000 bytes at width 1920 takes two rows, 7680 bytes; fill_frame clears the rest.
  const int rows = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(height), size / stride));
  const int band = std::max(1, height / 8);
  std::vector<std::uint8_t> kinds(stride * 2);
  for (int kind = 0; kind < 2; ++kind) {
    // With a height of 1 there is no bar row; the limit keeps the sampled row inside the picture,
    // and the copy below does not use it.
    const int y = kind == 0 ? 0 : std::min(band, height - 1);
    std::uint8_t* row = kinds.data() + static_cast<std::size_t>(kind) * stride;
    for (int x = 0; x < width; x += 2) {
      const simulation::yuv a = simulation::frame_pixel(width, height, number, x, y);
      // At an odd width the last pixel is repeated to complete its pair.
      const simulation::yuv b = simulation::frame_pixel(width, height, number, std::min(x + 1, width - 1), y);
      // The byte order is U, Y, V, Y: both colour values come from the pair's first pixel, and the
      // second gives only its brightness.
      row[x * 2 + 0] = static_cast<std::uint8_t>(a.u);
      row[x * 2 + 1] = static_cast<std::uint8_t>(a.y);
      row[x * 2 + 2] = static_cast<std::uint8_t>(a.v);
      row[x * 2 + 3] = static_cast<std::uint8_t>(b.y);
    }
  }
  for (int y = 0; y < rows; ++y)
    std::memcpy(out + static_cast<std::size_t>(y) * stride, kinds.data() + (y < band ? 0 : stride), stride);
  return stride * static_cast<std::size_t>(rows);
}

}  // namespace

}  // namespace platform::capture_aja
