#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The network video runtime the program publishes sources through. Here it
// is simulated: every source keeps the frames sent to it and the runtime
// keeps a list of what was asked of it, so that tests (and the simulated
// source finder of the capture side) see exactly what would have gone out.
// All calls are thread-safe.
namespace platform::ndi {

// Pixel layouts of a sent frame, as four-character codes.
inline constexpr std::uint32_t make_fourcc(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}
inline constexpr std::uint32_t fourcc_bgra = make_fourcc('B', 'G', 'R', 'A');
inline constexpr std::uint32_t fourcc_bgrx = make_fourcc('B', 'G', 'R', 'X');
// Asks the runtime to make the time code itself.
inline constexpr std::int64_t synthesize_timecode = INT64_MAX;

// An opaque handle of one published source; 0 is none.
using sender_handle = std::uint64_t;

struct sender_settings {
  std::string name;
  std::string groups;  // empty: the default groups
  bool clock_video = true;
  bool clock_audio = true;
};

// One video frame as handed to send_video; `data` is read during the call only.
struct video_frame {
  int width = 0;
  int height = 0;
  std::uint32_t fourcc = fourcc_bgra;
  int frame_rate_n = 30000;
  int frame_rate_d = 1001;
  float aspect = 0.0f;  // 0: width / height
  bool progressive = true;
  std::int64_t timecode = synthesize_timecode;
  int line_stride = 0;  // bytes per line
  const std::uint8_t* data = nullptr;
  std::int64_t timestamp = 0;
};

// Readies the runtime; false when it cannot run (simulated failure).
bool initialize();
// Publishes a source; 0 when the runtime is not initialised or the name is empty.
sender_handle create_sender(const sender_settings& settings);
// Withdraws a source; an unknown handle is ignored.
void destroy_sender(sender_handle sender);
// Sends one frame synchronously: the bytes are copied before it returns.
// Nothing for an unknown handle or a frame without data or size.
void send_video(sender_handle sender, const video_frame& frame);

// What the simulation records, for tests and the simulated source finder.
namespace simulation {

enum class call { initialize, create, destroy, send };

struct event {
  call kind = call::initialize;
  std::string source;  // empty for initialize
  bool ok = true;      // initialize: its answer
};

struct sent_frame {
  int width = 0;
  int height = 0;
  std::uint32_t fourcc = 0;
  int line_stride = 0;
  int frame_rate_n = 0;
  int frame_rate_d = 0;
  std::int64_t timecode = 0;
  std::vector<std::uint8_t> bytes;  // line_stride * height
};

// Makes every following initialize fail (true) or succeed.
void set_initialize_fails(bool fails);
// The calls since the last reset, in order: the newest `max_kept_events`.
inline constexpr std::size_t max_kept_events = 4096;
std::vector<event> get_events();
// The newest frames (at most 4) sent under a source name since the last
// reset, oldest first; also after the source was withdrawn, for the newest
// `max_withdrawn_sources_kept` withdrawn sources.
inline constexpr std::size_t max_withdrawn_sources_kept = 8;
std::vector<sent_frame> get_frames(const std::string& source);
// The names of the sources published now, in creation order.
std::vector<std::string> get_sources();
// Forgets sources, frames and events, and lets initialize succeed again.
void reset();

}  // namespace simulation

}  // namespace platform::ndi
