/*
 * Simulates the receiving side of network video. Scripted frames are made by advance_locked,
 * driven by the clock thread or by advance; frames sent by this process arrive through
 * deliver_sent_frame, which converts them to 4:2:2. Both paths end in deliver, which matches
 * receivers by source name and queues a copy for each. Capturing moves a frame from the queue to
 * the receiver's captured map, which owns the bytes until they are freed. Everything lives in one
 * shared state behind one mutex, and the helpers that take a state reference expect the caller to
 * hold it.
 */
#include "platform/ndi/receive.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ndi/runtime_state.h"

namespace platform::ndi {

namespace {

using detail::pending_frame;
using detail::runtime_state;
using detail::state;

// Frames a receiver keeps for a reader that is late; older ones are dropped.
constexpr std::size_t max_waiting_frames = 4;
constexpr int first_port = 5961;

// Y, U, V of the bars from left to right in frame 0, falling from the brightest to black; U and V
// of 128 mean no colour.
constexpr simulation::yuv bar_colours[8] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58},
                                            {84, 184, 198},  {65, 100, 212}, {35, 212, 114}, {16, 128, 128}};

// The cast truncates, so adding 0.5 rounds to the nearest: 190.9 becomes 191.4 and then 191. The
// clamp comes before the cast because casting a double outside the byte's range is undefined.
std::uint8_t clamp_byte(double value) {
  return static_cast<std::uint8_t>(std::clamp(value + 0.5, 0.0, 255.0));
}

// BT.601, video range.
simulation::yuv rgb_to_yuv(int r, int g, int b) {
  // The Y weights add up to 219, so white gives 16 + 219 = 235. The U and V weights each add up to
  // zero, so any grey gives 128.
  return {clamp_byte(16.0 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0),
          clamp_byte(128.0 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0),
          clamp_byte(128.0 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0)};
}

// Writes an opaque pixel in B, G, R, A order. For a grey, Y 235 gives 1.164 * 219 = 254.9, which
// becomes 255, and Y 16 gives 0.
void yuv_to_bgra(const simulation::yuv& c, std::uint8_t* out) {
  const double y = 1.164 * (c.y - 16);
  out[2] = clamp_byte(y + 1.596 * (c.v - 128));
  out[1] = clamp_byte(y - 0.813 * (c.v - 128) - 0.391 * (c.u - 128));
  out[0] = clamp_byte(y + 2.018 * (c.u - 128));
  out[3] = 255;
}

// Bytes of one 4:2:2 row: two pixels share four bytes and an odd last pixel takes a whole pair, so
// width 5 gives 3 * 4 = 12.
int packed_stride(int width) { return (width + 1) / 2 * 4; }

std::vector<source> current_sources(const state& s) {
  std::vector<source> list;
  for (const detail::scripted_record& r : s.scripted) list.push_back({r.source.name, {}});
  for (const std::string& name : s.order) list.push_back({name, {}});
  // The port follows the position in the list, scripted sources first, so removing an earlier
  // source shifts the address of those after it.
  for (std::size_t i = 0; i < list.size(); ++i)
    list[i].address = "127.0.0.1:" + std::to_string(first_port + static_cast<int>(i));
  return list;
}

// The header's data pointer stays null here; recv_capture sets it once the bytes have their final
// owner.
pending_frame scripted_frame(const simulation::scripted_source& source, std::int64_t number) {
  pending_frame frame;
  frame.bytes = simulation::make_frame(source, number);
  frame.header.width = source.width;
  frame.header.height = source.height;
  frame.header.fourcc = source.fourcc;
  frame.header.line_stride = source.fourcc == fourcc_bgra ? source.width * 4 : packed_stride(source.width);
  frame.header.timecode = number;
  frame.header.timestamp = number;
  return frame;
}

// Numbers go up even for a source nobody receives, so a receiver created after ten frames starts
// at number 10. Only the costly drawing is skipped.
void advance_locked(state& s) {
  for (detail::scripted_record& r : s.scripted) {
    const std::int64_t number = r.next_number++;
    const bool watched = std::any_of(s.receivers.begin(), s.receivers.end(),
                                     [&](const auto& entry) { return entry.second.source == r.source.name; });
    if (watched) detail::deliver(s, r.source.name, scripted_frame(r.source, number));
  }
}

void clock_loop() {
  state& s = runtime_state();
  // Integer division gives 33,366,666 ns.
  const auto period = std::chrono::nanoseconds(1'000'000'000LL * 1001 / 30000);
  auto next = std::chrono::steady_clock::now() + period;
  std::unique_lock lock(s.mutex);
  while (s.clock_on) {
    // True only when the clock was switched off; a time-out gives false and leads to a frame. The
    // wait releases the mutex, which lets other calls in between frames.
    if (s.clock_wake.wait_until(lock, next, [&] { return !s.clock_on; })) break;
    advance_locked(s);
    // Counts from the planned time and not from now, so small delays do not add up: after a frame
    // 10 ms late the next comes about 23 ms later.
    next += period;
    // A clock that fell behind (a stopped process) does not catch up.
    const auto now = std::chrono::steady_clock::now();
    if (next < now) next = now + period;
  }
}

}  // namespace

namespace detail {

void deliver(state& s, const std::string& source, const pending_frame& frame) {
  for (auto& [handle, receiver] : s.receivers) {
    if (receiver.source != source) continue;
    // With frames 0 to 3 waiting, frame 4 pushes out frame 0 and leaves 1 to 4.
    if (receiver.queue.size() >= max_waiting_frames) receiver.queue.pop_front();
    receiver.queue.push_back(frame);
  }
}

void deliver_sent_frame(state& s, const std::string& source, const simulation::sent_frame& sent) {
  const bool watched = std::any_of(s.receivers.begin(), s.receivers.end(),
                                   [&](const auto& entry) { return entry.second.source == source; });
  // Without a receiver the conversion is skipped. Other layouts never reach receivers, though
  // send_video has already kept them for get_frames.
  if (!watched || (sent.fourcc != fourcc_bgra && sent.fourcc != fourcc_bgrx)) return;
  const bool alpha = sent.fourcc == fourcc_bgra;
  const int w = sent.width, h = sent.height, stride = packed_stride(w);
  pending_frame frame;
  frame.header.width = w;
  frame.header.height = h;
  frame.header.fourcc = alpha ? fourcc_uyva : fourcc_uyvy;
  frame.header.line_stride = stride;
  frame.header.timecode = sent.timecode;
  // The alpha plane follows the rows, one byte a pixel: 5 by 3 pixels take 12 * 3 + 15 = 51 bytes.
  frame.bytes.assign(static_cast<std::size_t>(stride) * h + (alpha ? static_cast<std::size_t>(w) * h : 0), 0);
  // Without alpha this points one past the end and is not written through.
  std::uint8_t* alpha_plane = frame.bytes.data() + static_cast<std::size_t>(stride) * h;
  for (int y = 0; y < h; ++y) {
    // Rows step by the sender's own stride, which may include padding; send_video has checked that
    // it covers four bytes a pixel.
    const std::uint8_t* row = sent.bytes.data() + static_cast<std::size_t>(y) * sent.line_stride;
    std::uint8_t* out = frame.bytes.data() + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < w; x += 2) {
      const std::uint8_t* p0 = row + x * 4;
      // An odd last pixel pairs with itself, so nothing beyond the row is read.
      const std::uint8_t* p1 = x + 1 < w ? p0 + 4 : p0;
      const simulation::yuv a = rgb_to_yuv(p0[2], p0[1], p0[0]);
      const simulation::yuv b = rgb_to_yuv(p1[2], p1[1], p1[0]);
      // The pair shares the average of its U and V values, rounded up: 100 and 101 give 101. Each
      // pixel keeps its own Y.
      out[x * 2 + 0] = static_cast<std::uint8_t>((a.u + b.u + 1) / 2);
      out[x * 2 + 1] = static_cast<std::uint8_t>(a.y);
      out[x * 2 + 2] = static_cast<std::uint8_t>((a.v + b.v + 1) / 2);
      out[x * 2 + 3] = static_cast<std::uint8_t>(b.y);
    }
    if (alpha)
      for (int x = 0; x < w; ++x) alpha_plane[static_cast<std::size_t>(y) * w + x] = row[x * 4 + 3];
  }
  deliver(s, source, frame);
}

// The calls made here lock the state mutex themselves, so the caller must not hold it. A text that
// yields no named source starts no clock.
void load_scripted_sources_from_environment() {
  const char* text = std::getenv(simulation::sources_variable);
  if (text == nullptr || *text == '\0') return;
  const std::vector<simulation::scripted_source> sources = simulation::parse_scripted_sources(text);
  for (const simulation::scripted_source& source : sources) simulation::add_scripted_source(source);
  if (!sources.empty()) simulation::run_frame_clock(true);
}

}  // namespace detail

finder_handle find_create(const find_settings& settings) {
  state& s = runtime_state();
  std::lock_guard lock(s.mutex);
  if (!s.initialised) return 0;
  // Finders, receivers and senders draw from one counter that starts at 1, so no two of them share
  // a handle.
  const finder_handle handle = s.next_handle++;
  // The state's generation starts at 1, so a seen value of 0 makes the first wait report a change
  // even when there are no sources.
  s.finders[handle] = {0, settings};
  return handle;
}

void find_destroy(finder_handle finder) {
  state& s = runtime_state();
  std::lock_guard lock(s.mutex);
  s.finders.erase(finder);
}

bool find_wait_for_sources(finder_handle finder, int /*timeout_ms*/) {
  state& s = runtime_state();
  std::lock_guard lock(s.mutex);
  const auto it = s.finders.find(finder);
  if (it == s.finders.end()) return false;
  // Several changes since the last call are reported as one, and looking marks them as seen.
  const bool changed = it->second.seen_generation != s.generation;
  it->second.seen_generation = s.generation;
  return changed;
}

std::vector<source> find_get_current_sources(finder_handle finder) {
  state& s = runtime_state();
  std::lock_guard lock(s.mutex);
  // Listing does not mark the generation as seen, so a later wait can still report the change.
  if (s.finders.count(finder) == 0) return {};
  return current_sources(s);
}

receiver_handle recv_create(const receiver_settings& settings) {
  state& s = runtime_state();
  std::lock_guard lock(s.mutex);
  if (!s.initialised || settings.source_to_connect.name.empty()) return 0;
  const receiver_handle handle = s.next_handle++;
  // Only the name is kept and the source need not exist yet: frames come once a source of that
  // name makes them.
  s.receivers[handle].source = settings.source_to_connect.name;
  return handle;
}

void recv_destroy(receiver_handle receiver) {
  state& s = runtime_state();
  std::lock_guard lock(s.mutex);
  // Waiting and captured frames go with the record, so data pointers from recv_capture end with
  // their receiver.
  s.receivers.erase(receiver);
}

frame_type recv_capture(receiver_handle receiver, video_frame* video, int /*timeout_ms*/) {
  state& s = runtime_state();
  std::lock_guard lock(s.mutex);
  const auto it = s.receivers.find(receiver);
  if (it == s.receivers.end()) return frame_type::error;
  // A null target leaves the frame in the queue for the next call.
  if (it->second.queue.empty() || video == nullptr) return frame_type::none;
  // The frame moves to its own heap object before the data pointer is taken, so that pointer stays
  // valid while the queue and the map change.
  auto frame = std::make_unique<pending_frame>(std::move(it->second.queue.front()));
  it->second.queue.pop_front();
  frame->header.data = frame->bytes.data();
  *video = frame->header;
  // The key is read before the pointer moves: std::move is only a cast, and the assignment itself
  // empties frame.
  it->second.captured[frame->bytes.data()] = std::move(frame);
  ++it->second.captures;
  return frame_type::video;
}

void recv_free_video(receiver_handle receiver, video_frame& video) {
  state& s = runtime_state();
  std::lock_guard lock(s.mutex);
  const auto it = s.receivers.find(receiver);
  // The data pointer is the key to the captured frame, so the caller must hand it back unchanged.
  if (it != s.receivers.end()) it->second.captured.erase(video.data);
  video.data = nullptr;
}

void recv_set_tally(receiver_handle receiver, bool on_program, bool on_preview) {
  state& s = runtime_state();
  std::lock_guard lock(s.mutex);
  const auto it = s.receivers.find(receiver);
  if (it == s.receivers.end()) return;
  it->second.program = on_program;
  it->second.preview = on_preview;
}

bool recv_send_metadata(receiver_handle receiver, const std::string& text) {
  state& s = runtime_state();
  std::lock_guard lock(s.mutex);
  const auto it = s.receivers.find(receiver);
  if (it == s.receivers.end()) return false;
  it->second.metadata.push_back(text);
  return true;
}

namespace simulation {

std::vector<scripted_source> parse_scripted_sources(const std::string& text) {
  std::vector<scripted_source> sources;
  std::size_t begin = 0;
  // A text ending in ';' gives one last empty item, dropped below for having no name; begin then
  // passes the size and the loop ends.
  while (begin <= text.size()) {
    const std::size_t end = std::min(text.find(';', begin), text.size());
    const std::string item = text.substr(begin, end - begin);
    begin = end + 1;
    std::size_t colon = item.find(':');
    scripted_source source;
    source.name = item.substr(0, colon);
    // Options come in any order, a later one overrides an earlier one and an unknown one is
    // ignored: "cam:640x360:bgra" gives 640 by 360 in BGRA.
    while (colon != std::string::npos) {
      const std::size_t next = item.find(':', colon + 1);
      const std::string option = item.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1);
      colon = next;
      int w = 0, h = 0;
      char x = 0;
      if (option == "uyvy") source.fourcc = fourcc_uyvy;
      else if (option == "uyva") source.fourcc = fourcc_uyva;
      else if (option == "bgra") source.fourcc = fourcc_bgra;
      else if (std::sscanf(option.c_str(), "%d%c%d", &w, &x, &h) == 3 && x == 'x' && w > 0 && h > 0 && w <= 4096 &&
               h <= 4096) {
        source.width = w;
        source.height = h;
      }
    }
    if (!source.name.empty()) sources.push_back(source);
  }
  return sources;
}

void add_scripted_source(const scripted_source& source) {
  state& s = runtime_state();
  std::lock_guard lock(s.mutex);
  // A replaced source keeps its place in the list, and its receivers stay connected because they
  // match by name.
  const auto it = std::find_if(s.scripted.begin(), s.scripted.end(),
                               [&](const detail::scripted_record& r) { return r.source.name == source.name; });
  if (it != s.scripted.end())
    *it = {source, 0};
  else
    s.scripted.push_back({source, 0});
  ++s.generation;
}

void remove_scripted_source(const std::string& name) {
  state& s = runtime_state();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.scripted, [&](const detail::scripted_record& r) { return r.source.name == name; });
  // Counts as a change even when no source had that name.
  ++s.generation;
}

void advance(int frames) {
  state& s = runtime_state();
  std::lock_guard lock(s.mutex);
  // The mutex is held for the whole run, so the clock thread cannot add a frame in between.
  for (int i = 0; i < frames; ++i) advance_locked(s);
}

void run_frame_clock(bool on) {
  state& s = runtime_state();
  std::thread stopping;
  {
    std::lock_guard lock(s.mutex);
    // Besides skipping a repeated request, this keeps a running thread from being assigned over,
    // which would terminate the program.
    if (on == s.clock_on) return;
    s.clock_on = on;
    if (on)
      s.clock = std::thread(clock_loop);
    else
      stopping = std::move(s.clock);
  }
  s.clock_wake.notify_all();
  // Joined after the mutex is released, because the clock thread needs the mutex to wake and leave
  // its loop.
  if (stopping.joinable()) stopping.join();
}

yuv frame_pixel(const scripted_source& source, std::int64_t number, int x, int y) {
  const int w = std::max(1, source.width);
  const int band = std::max(1, source.height / 8);
  if (y < band) {
    // At width 320 a block is 20 pixels wide, so x = 305 lies in block 15, the lowest bit. Only 16
    // bits show, so number 65536 looks like 0.
    const int block = std::min(number_blocks - 1, x * number_blocks / w);
    const bool set = ((number >> (number_blocks - 1 - block)) & 1) != 0;
    return set ? yuv{235, 128, 128} : yuv{16, 128, 128};
  }
  // The remainder of a negative value is negative, hence the added w: at width 320, number 1 and x
  // = 0 give -4, then 316, and 316 * 8 / 320 picks bar 7.
  const std::int64_t shifted = ((x - 4 * number) % w + w) % w;
  return bar_colours[static_cast<int>(shifted * 8 / w)];
}

std::vector<std::uint8_t> make_frame(const scripted_source& source, std::int64_t number) {
  const int w = source.width, h = source.height;
  if (w <= 0 || h <= 0) return {};
  std::vector<std::uint8_t> bytes;
  // Two kinds of rows, the number band and the bars: each made once, then
  // copied (a frame of pixels made one by one kept a processor busy).
  const int band = std::max(1, h / 8);
  // Within the band and within the bars a pixel does not depend on y, so only the first row of
  // each is drawn: rows 0 and 22 at height 180.
  const auto made_above = [&](int y) { return y != 0 && y != band; };
  if (source.fourcc == fourcc_bgra) {
    const std::size_t stride = static_cast<std::size_t>(w) * 4;
    bytes.resize(stride * h);
    for (int y = 0; y < h; ++y) {
      std::uint8_t* row = bytes.data() + static_cast<std::size_t>(y) * stride;
      if (made_above(y)) {
        std::memcpy(row, row - stride, stride);
        continue;
      }
      for (int x = 0; x < w; ++x) yuv_to_bgra(frame_pixel(source, number, x, y), row + static_cast<std::size_t>(x) * 4);
    }
    return bytes;
  }
  const int stride = packed_stride(w);
  const bool alpha = source.fourcc == fourcc_uyva;
  bytes.resize(static_cast<std::size_t>(stride) * h + (alpha ? static_cast<std::size_t>(w) * h : 0));
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = bytes.data() + static_cast<std::size_t>(y) * stride;
    if (made_above(y)) {
      std::memcpy(row, row - stride, static_cast<std::size_t>(stride));
    } else {
      for (int x = 0; x < w; x += 2) {
        const yuv a = frame_pixel(source, number, x, y);
        const yuv b = frame_pixel(source, number, std::min(x + 1, w - 1), y);
        row[x * 2 + 0] = static_cast<std::uint8_t>(a.u);
        row[x * 2 + 1] = static_cast<std::uint8_t>(a.y);
        row[x * 2 + 2] = static_cast<std::uint8_t>(a.v);
        row[x * 2 + 3] = static_cast<std::uint8_t>(b.y);
      }
    }
    // Runs for copied rows too, since copying a row does not touch its alpha: the number band is
    // opaque, the bars are not.
    if (alpha)
      std::fill_n(bytes.data() + static_cast<std::size_t>(stride) * h + static_cast<std::size_t>(y) * w, w,
                  static_cast<std::uint8_t>(y < band ? 255 : 160));
  }
  return bytes;
}

std::vector<receiver_state> get_receivers() {
  state& s = runtime_state();
  std::lock_guard lock(s.mutex);
  std::vector<receiver_state> list;
  // The map is sorted by handle and handles only rise, which gives creation order. Frames still
  // waiting do not count as held.
  for (const auto& [handle, r] : s.receivers)
    list.push_back({r.source, r.program, r.preview, r.metadata, static_cast<int>(r.captured.size()), r.captures});
  return list;
}

}  // namespace simulation

}  // namespace platform::ndi
