#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

// SDI capture boards of the multi-channel kind: a scanner lists them, a card
// object opens one by its index and drives its channels (video format,
// frame-buffer format, interrupts), its crosspoint routing, AutoCirculate and
// direct DMA reads into buffers the caller gives. Values (video formats,
// frame-buffer formats, channels, crosspoints) are the board family's own
// numbers. Simulated here: the boards are those a setting (or a test) names;
// an input shows moving bars with its frame number on a clock that tests
// drive (`simulation::advance`) or that runs in real time for the program.
namespace platform::capture_aja {

// A kit video format; 0 is no signal, 122 an unrecognised one.
inline constexpr int format_unknown = 0;
inline constexpr int format_count = 122;

struct device_record {
  std::string identifier;  // ends with the board index
  int index = 0;
};

// The boards of the machine, in index order.
std::vector<device_record> scan_devices();

// The connections of a board's crosspoint matrix: (input crosspoint, output crosspoint).
class signal_router {
 public:
  void add(int input, int output) { connections_.insert({input, output}); }
  void remove(int input, int output) { connections_.erase({input, output}); }
  bool has(int input, int output) const { return connections_.count({input, output}) != 0; }
  const std::set<std::pair<int, int>>& connections() const { return connections_; }
  void clear() { connections_.clear(); }

 private:
  std::set<std::pair<int, int>> connections_;
};

struct autocirculate_status {
  int state = 0;  // 5: running
  int buffered_frames = 0;
};
inline constexpr int autocirculate_running = 5;

// A card object; it holds one open board at most.
class card {
 public:
  card() = default;
  card(const card&) = delete;
  card& operator=(const card&) = delete;

  // Opens the board whose index the text gives in decimal.
  bool open(const std::string& index_text);
  bool is_open() const { return board_ >= 0; }
  bool is_ready() const;
  void set_every_frame_services(int mode);
  int get_device_id() const;

  void enable_channel(int channel);
  void set_sdi_transmit(int channel, bool on);
  void set_tsi_frame_enable(bool on, int channel);
  void set_reference(int source);
  void set_multi_format_mode(bool on);

  void clear_routing();
  bool get_routing(signal_router& out) const;
  // `replace`: the router becomes the whole routing; else its connections are added.
  bool apply_routing(const signal_router& router, bool replace);

  // The format on the input source (SDI input n + 1), 0 without signal. With
  // the progressive hint a 1080i signal at 50 or 59.94 reads as 1080 PsF.
  int get_input_video_format(int input_source, bool progressive_hint) const;
  bool enable_input_interrupt(int channel);
  bool subscribe_input_vertical_event(int channel);
  bool set_video_format(int format, int channel);
  bool set_frame_buffer_format(int channel, int pixel_format);
  bool set_frame_buffer_orientation(int channel, int orientation);
  // Waits return after the board's next frame or the kit's time-out (50 ms).
  bool wait_for_output_vertical_interrupt(int channel, int count);
  bool wait_for_input_field0(int channel);
  bool wait_for_input_vertical_interrupt(int channel);

  bool autocirculate_init_input(int channel, int channels, int start_frame, int end_frame);
  bool autocirculate_start(int channel);
  bool autocirculate_stop(int channel);
  autocirculate_status autocirculate_get_status(int channel) const;
  // Copies the channel's newest frame into the buffer.
  bool autocirculate_transfer(int channel, int pixel_format, std::uint8_t* buffer, std::size_t size);
  // Copies the board frame into the buffer.
  bool dma_read_frame(int frame, std::uint8_t* buffer, std::size_t size);
  bool set_input_frame(int channel, int frame);

 private:
  bool wait_frames(int count) const;
  int board_ = -1;
};

// Device features of a kit device id.
int get_video_input_count(int device_id);
int get_hdmi_input_count(int device_id);
int get_analog_input_count(int device_id);
bool can_do_multi_format(int device_id);
bool has_bidirectional_sdi(int device_id);
bool get_supported_formats(int device_id, std::set<int>& formats);
int get_frame_buffer_count(int device_id, int standard, int pixel_format);
int get_audio_system_count(int device_id);
int get_frame_store_count(int device_id);

// Format queries.
int get_input_source(int channel);
// The video standard of a kit format (the `video_standard` numbers of
// aja_formats.h), 255 for one without.
int get_video_standard(int format);
struct format_descriptor {
  int pixels_per_line = 0;
  int lines = 0;
  int first_active_line = 0;
};
format_descriptor describe_format(int format, int pixel_format);
std::size_t get_active_frame_size(int format, int pixel_format);
bool is_rgb_pixel_format(int pixel_format);
int get_sdi_input_crosspoint(int channel);
bool is_interlaced_format(int format);

namespace simulation {

// The setting that names the program's capture boards: entries separated by
// ";", each "family:details"; this layer reads the "aja:N" entries (a board
// of N SDI inputs, 1080p 25 on every input). Read at the first scan; the
// boards' frame clock then runs in real time (25 frames a second).
inline constexpr const char* boards_variable = "OXEL_SIMULATED_CAPTURE_BOARDS";

struct board_spec {
  int sdi_inputs = 4;
  int hdmi_inputs = 0;
  int analog_inputs = 0;
  bool multi_format = true;
  bool bidirectional = true;
  bool ready = true;
  bool formats_listed = true;  // the supported-formats query answers
  std::set<int> supported_formats = {1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 28, 29, 30, 33, 32, 85, 94};
  int signal = 10;  // 1080p 25 on every input
};
std::vector<board_spec> parse_boards(const std::string& text);
void set_boards(const std::vector<board_spec>& boards);
void uninstall();
// The signal on an input of a board (0: none).
void set_signal(int board, int input, int format);
void advance(int frames);
void run_frame_clock(bool on);

// What the program did to a board.
struct board_record {
  std::set<int> enabled_channels;
  std::set<int> transmitting_channels;
  int reference = -1;
  bool multi_format_mode = false;
  bool tsi[8] = {};
  int video_format[8] = {};
  int frame_buffer_format[8] = {};
  signal_router routing;
  std::vector<int> input_frames;  // every frame handed to `set_input_frame`, in order
  std::vector<int> dma_frames;    // every frame read by DMA, in order
  int every_frame_services = -1;
  bool autocirculating[8] = {};
};
board_record get_board(int board);
std::int64_t get_frame_number();

// Frames: the top eighth shows the frame number as 16 blocks (most
// significant first, white for a set bit); below, eight bars move one column
// to the left each frame. Rows of UYVY bytes.
inline constexpr int number_blocks = 16;
struct yuv {
  int y, u, v;
};
yuv frame_pixel(int width, int height, std::int64_t number, int x, int y);
std::vector<std::uint8_t> make_frame(int width, int height, std::int64_t number);

}  // namespace simulation

}  // namespace platform::capture_aja
