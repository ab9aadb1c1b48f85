#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ndi/runtime.h"

// The receiving side of the network video runtime: a finder that lists the
// sources on the network and receivers that take the frames of one source.
// Simulated here: the sources are the senders this process publishes and the
// scripted sources a setting (or a test) names, which make deterministic
// moving frames. No call waits on the wall clock: a wait whose answer is not
// there yet passes at once, as if its time-out had run out, so tests decide
// when frames come with `simulation::advance`.
namespace platform::ndi {

inline constexpr std::uint32_t fourcc_uyvy = make_fourcc('U', 'Y', 'V', 'Y');
// 4:2:2 followed by a plane of alpha bytes, one per pixel.
inline constexpr std::uint32_t fourcc_uyva = make_fourcc('U', 'Y', 'V', 'A');

using finder_handle = std::uint64_t;    // 0 is none
using receiver_handle = std::uint64_t;  // 0 is none

struct source {
  std::string name;
  std::string address;
};

struct find_settings {
  bool show_local_sources = true;
  std::string groups;        // empty: the default groups
  std::string extra_ips;     // comma-separated
};

// The receiver's colour format: fastest gives UYVY, or UYVA for sources with alpha.
inline constexpr int colour_format_fastest = 100;
inline constexpr int bandwidth_highest = 100;

struct receiver_settings {
  source source_to_connect;
  int colour_format = colour_format_fastest;
  int bandwidth = bandwidth_highest;
  bool allow_video_fields = false;
};

enum class frame_type { none = 0, video = 1, audio = 2, metadata = 3, error = 4 };

// A finder; none when the runtime is not initialised.
finder_handle find_create(const find_settings& settings);
void find_destroy(finder_handle finder);
// Whether the sources changed since this finder last looked.
bool find_wait_for_sources(finder_handle finder, int timeout_ms);
// The sources on the network now, in the order they appeared.
std::vector<source> find_get_current_sources(finder_handle finder);

// A receiver of the source; none when the runtime is not initialised or
// the source has no name.
receiver_handle recv_create(const receiver_settings& settings);
void recv_destroy(receiver_handle receiver);
// The oldest frame that came since the last capture into `video` (its data
// stays valid until `recv_free_video`); `none` when no frame came.
frame_type recv_capture(receiver_handle receiver, video_frame* video, int timeout_ms);
void recv_free_video(receiver_handle receiver, video_frame& video);
void recv_set_tally(receiver_handle receiver, bool on_program, bool on_preview);
bool recv_send_metadata(receiver_handle receiver, const std::string& text);

namespace simulation {

// The setting naming the scripted sources of the program:
// "name[:uyvy|uyva|bgra][:WxH];..." (default UYVY, 320x180). When it is set,
// the first `initialize` puts them on the network and runs their frame clock.
inline constexpr const char* sources_variable = "OXEL_SIMULATED_NDI_SOURCES";

struct scripted_source {
  std::string name;
  std::uint32_t fourcc = fourcc_uyvy;
  int width = 320;
  int height = 180;
};

std::vector<scripted_source> parse_scripted_sources(const std::string& text);
// Puts a source on the network (frame numbers start at 0); a name already
// scripted is replaced.
void add_scripted_source(const scripted_source& source);
void remove_scripted_source(const std::string& name);
// Each scripted source makes its next frame for its receivers.
void advance(int frames);
// A thread making one frame of each scripted source every 1001/30000 s.
void run_frame_clock(bool on);

// The bytes of a scripted source's frame: 4:2:2 pairs (U Y V Y), then for
// UYVA one alpha byte a pixel, for BGRA four bytes a pixel. The top eighth
// holds the frame number as 16 blocks (most significant first, white for a
// set bit); below, eight colour bars move 4 pixels to the right each frame.
std::vector<std::uint8_t> make_frame(const scripted_source& source, std::int64_t number);
// The Y, U, V (BT.601, video range) of the frame's pixel.
struct yuv {
  int y, u, v;
};
yuv frame_pixel(const scripted_source& source, std::int64_t number, int x, int y);
inline constexpr int number_blocks = 16;

struct receiver_state {
  std::string source;
  bool on_program = false;
  bool on_preview = false;
  std::vector<std::string> metadata;
  int held = 0;      // captured and not freed
  int captures = 0;  // frames captured
};
// The receivers that exist now, in creation order.
std::vector<receiver_state> get_receivers();

}  // namespace simulation

}  // namespace platform::ndi
