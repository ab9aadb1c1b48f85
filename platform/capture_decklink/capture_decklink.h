#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Capture cards of the 8-bit 4:2:2 kind: cards listed by an iterator, each
// with or without a video input, display modes, an input that detects its
// signal's format, and frames written into buffers the caller's allocator
// hands out. Simulated here: the cards are those a setting (or a test)
// names; an input streams moving bars with its frame number on a clock that
// tests drive (`simulation::advance`) or that runs in real time for the
// program. There is no GPU transfer on this platform.
namespace platform::capture_decklink {

inline constexpr std::uint32_t make_code(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d));
}

// Results of the calls.
enum result : int {
  ok = 0,
  failed = 1,
  out_of_memory = 2,
  class_not_registered = 3,  // no driver installed
  no_interface = 4,
};

// 8-bit 4:2:2, U Y V Y.
inline constexpr std::uint32_t pixel_format_2vuy = make_code('2', 'v', 'u', 'y');
inline constexpr std::uint32_t enable_format_detection = 1;
// A frame's flags, read as a signed value, are negative when no source is on the input.
inline constexpr std::uint32_t frame_has_no_input_source = 0x80000000u;

struct display_mode {
  std::uint32_t code = 0;
  std::string name;
  int width = 0;
  int height = 0;
  int time_scale = 0;      // frames per second = time_scale / frame_duration
  int frame_duration = 0;
};

// The modes every simulated input knows, in the card's order.
const std::vector<display_mode>& all_display_modes();
const display_mode* find_display_mode(std::uint32_t code);

// The driver takes its frame buffers from this.
class frame_allocator {
 public:
  virtual ~frame_allocator() = default;
  virtual result allocate_buffer(std::size_t size, void** buffer) = 0;
  virtual result release_buffer(void* buffer) = 0;
  virtual result commit() = 0;
  virtual result decommit() = 0;
};

struct video_frame {
  int width = 0;
  int height = 0;
  int row_bytes = 0;
  std::uint32_t pixel_format = pixel_format_2vuy;
  std::uint32_t flags = 0;
  void* bytes = nullptr;  // from the allocator; valid during the call
  std::int64_t number = 0;
};

// Called on the driver's thread.
class input_callback {
 public:
  virtual ~input_callback() = default;
  virtual result format_changed(std::uint32_t events, const display_mode* mode, std::uint32_t signal_flags) = 0;
  virtual result frame_arrived(const video_frame* frame) = 0;
};

struct input_state;

// A card's video input.
class input {
 public:
  explicit input(std::shared_ptr<input_state> state);
  ~input();
  input(const input&) = delete;
  input& operator=(const input&) = delete;

  result set_frame_allocator(frame_allocator* allocator);
  result disable_audio_input();
  // Refused for an unknown mode or another pixel format.
  result enable_video_input(std::uint32_t mode, std::uint32_t pixel_format, std::uint32_t flags);
  result set_callback(input_callback* callback);
  result start_streams();
  result stop_streams();
  // The display modes (`failed` when the card cannot list them).
  result get_display_modes(std::vector<display_mode>& modes);

 private:
  std::shared_ptr<input_state> state_;
};

class card {
 public:
  card(std::string model_name, std::shared_ptr<input_state> input);
  result get_model_name(std::string& name) const;
  // The card's input; `no_interface` for a card without one.
  result query_input(std::unique_ptr<input>& out) const;

 private:
  std::string model_name_;
  std::shared_ptr<input_state> input_;
};

class iterator {
 public:
  explicit iterator(std::vector<std::shared_ptr<card>> cards) : cards_(std::move(cards)) {}
  // `ok` and the next card while cards remain.
  result next(std::shared_ptr<card>& out);

 private:
  std::vector<std::shared_ptr<card>> cards_;
  std::size_t at_ = 0;
};

// The installed cards; `class_not_registered` without a driver.
result create_iterator(std::unique_ptr<iterator>& out);

namespace simulation {

// The setting naming the program's cards: "model[:no_input][:signal][:any_mode];..."
// (signal: a display mode's four characters, default "ntsc"; any_mode: the
// source follows the mode an input is set to while the input does not detect
// formats, as a generator locked to the card does). Read when the first
// iterator is made; the cards' frame clock then runs.
inline constexpr const char* cards_variable = "OXEL_SIMULATED_DECKLINK_CARDS";

struct card_spec {
  std::string model_name;
  bool has_input = true;
  std::uint32_t signal = make_code('n', 't', 's', 'c');
  bool any_mode = false;
};
std::vector<card_spec> parse_cards(const std::string& text);
// Installs the driver with these cards (an empty list: a driver without cards).
void set_cards(const std::vector<card_spec>& cards);
// Removes the driver.
void uninstall();
// The card's input signal changes (cards counted in iterator order); an
// input detecting formats reports it at its next frame.
void set_signal(std::size_t card, std::uint32_t mode);
// The source is unplugged (frames come flagged without input source) or back.
void set_signal_present(std::size_t card, bool present);
// Every streaming input makes its next frame.
void advance(int frames);
void run_frame_clock(bool on);
// The frame of that number in the mode's size: the top eighth shows the
// number as 16 blocks (most significant first, white for a set bit), below
// eight bars move 2 pixels to the left each frame.
std::vector<std::uint8_t> make_frame(int width, int height, std::int64_t number);
// The same frame written into `out` (rows of (width + 1) / 2 * 4 bytes).
void paint_frame(int width, int height, std::int64_t number, std::uint8_t* out);
struct yuv {
  int y, u, v;
};
yuv frame_pixel(int width, int height, std::int64_t number, int x, int y);
inline constexpr int number_blocks = 16;

struct input_record {
  std::uint32_t enabled_mode = 0;
  bool detecting = false;
  bool enabled = false;
  bool streaming = false;
  bool audio_disabled = false;
  bool has_allocator = false;
  bool has_callback = false;
};
// The state of a card's input (cards counted in iterator order).
input_record get_input(std::size_t card);

}  // namespace simulation

}  // namespace platform::capture_decklink
