#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// SDI capture cards driven through card objects: a factory makes an object,
// which attaches to a card by number (from 1) and answers numbered card
// properties as 32-bit variants; an attached input is routed from one of its
// card's connectors, captures into a ring of card buffers, and its buffers
// are read by DMA into memory, one line every `pitch` bytes. Calls answer 0
// on success. There is no GPU-direct library here. Simulated: the cards are
// those a setting (or a test) names; a connector shows moving bars with the
// frame number on a clock that tests drive (`simulation::advance`) or that
// runs in real time for the program.
namespace platform::capture_bluefish {

inline constexpr int variant_uint32 = 19;
struct variant {
  int type = variant_uint32;
  std::uint32_t value = 0;
};

// Card properties.
inline constexpr int property_signal_mode = 24;
inline constexpr int property_update_type = 33;
inline constexpr int property_engine_mode = 34;
inline constexpr int property_input_channel = 45;
inline constexpr int property_image_orientation = 57;
inline constexpr int property_line_bytes = 65;
inline constexpr int property_line_pitch = 67;
inline constexpr int property_routing = 71;
inline constexpr int property_product_id = 95;
inline constexpr int property_invalid_mode = 105;
inline constexpr int property_stream_info = 113;
inline constexpr int property_connector_info = 114;

// The mode number of "no valid signal" on these cards.
inline constexpr std::uint32_t no_signal_mode = 44;

class card_object {
 public:
  // 0 when card `number` exists.
  int attach(int number);
  void detach();
  int enumerate(int& count) const;
  int query_card_property(int property, variant& value) const;
  int set_card_property(int property, const variant& value);
  // Readies the routed input for capture.
  int prepare_input();
  // Queues a capture of the input's next frame into card buffer `id` (0 to 4).
  int capture_frame(int id);
  // Reads card buffer `id` into `dest`: `line_bytes` (property 65) of each
  // line, lines `pitch` (property 67) apart, at most `size` bytes.
  int dma_read(int id, std::uint8_t* dest, std::size_t size);
  // Returns after the input's next frame (or 50 ms).
  int wait_input_sync(int update_type, std::uint32_t& field_count);

 private:
  int card_ = 0;
  int connector_ = -1;  // 0 to 3 once routed
  std::uint32_t line_bytes_ = 0;
  std::uint32_t pitch_ = 0;
  std::int64_t buffers_[5] = {-1, -1, -1, -1, -1};
};

card_object* velvet_factory();
void velvet_destroy(card_object* object);
// The raster of a video mode (0 for an unknown mode).
int velvet_line_pixels(int mode);
int velvet_frame_lines(int mode, int update_type);
// The GPU-direct library: absent on this platform (null).
void* gpu_direct_init();

namespace simulation {

// The setting naming the program's capture boards: entries separated by
// ";"; this layer reads "bluefish:N" (N cards of four input connectors,
// 1080p 25 on each), optionally followed by ":M" (video mode M on every
// connector). Read at the first factory call; the frame clock then
// runs in real time (25 frames a second).
inline constexpr const char* boards_variable = "OXEL_SIMULATED_CAPTURE_BOARDS";

struct card_spec {
  std::uint32_t product_id = 0x60;
  int connectors = 4;
  std::uint32_t signal = 11;  // 1080p 25 on every connector
  bool queries_fail = false;
};
std::vector<card_spec> parse_cards(const std::string& text);
void set_cards(const std::vector<card_spec>& cards);
void uninstall();
// Card `card` from 1, connector from 0.
void set_signal(int card, int connector, std::uint32_t mode);
void advance(int frames);
void run_frame_clock(bool on);
// DMA reads of a connector's frames so far.
int get_reads(int card, int connector);

// Frames: the top eighth shows the number as 16 blocks (most significant
// first, white for a set bit), below eight bars move one column to the left
// each frame. Rows of Y0 U Y1 V bytes.
inline constexpr int number_blocks = 16;
struct yuv {
  int y, u, v;
};
yuv frame_pixel(int width, int height, std::int64_t number, int x, int y);

}  // namespace simulation

}  // namespace platform::capture_bluefish
