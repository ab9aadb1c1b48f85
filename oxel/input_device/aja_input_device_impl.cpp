// Capture boards of the multi-channel kind as input devices: the board table
// the devices of one board share, discovery, opening, the logical inputs and
// their capture threads, the upload and the saved section.
#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <set>

#include "oxel/assert.h"
#include "oxel/input_device/aja_input_device.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/xml_utils.h"

namespace oxel::input_device {

namespace aja = platform::capture_aja;

namespace {

// One past the last channel, 7. As a vsync master it means that none is chosen, and the capture
// thread then waits on the input's own first channel. read_xml also uses it as the upper bound for
// a saved channel.
constexpr int aja_no_channel = 8;
// The wait between switching the two-sample interleave and routing through it.
constexpr std::chrono::milliseconds interleave_settle_time{800};
constexpr int aja_free_run = 3;

// What the devices on one board share. Numbers in the two free sets belong to no device:
// assign_logical_input and take_channels take them out, release_logical_input puts them back.
struct aja_board_state {
  int link_class = 0;
  // Stays -1 for an entry that open_board created only to reach a higher index; loops up to this
  // count then run zero times.
  int sdi_input_count = -1;
  bool multi_format = false;
  bool changed = false;
  int reference_source = aja_free_run;
  // Ordered sets, so the lists handed out by the accessors are ascending.
  std::set<int> free_channels;
  std::set<int> free_logical_inputs;
  // One slot for each logical input index of the current link class; null while the index is
  // unused.
  std::vector<std::shared_ptr<logical_input>> logical_inputs;
};

// The process-wide board table; never destroyed (devices torn down at exit
// still reach it).
struct board_table {
  // Recursive because holders call methods that lock it again: set_link_class, for example, calls
  // get_tsi_mode and set_board_dirty while holding it.
  std::recursive_mutex aja_boards_lock;
  int board_count = 0;
  std::vector<aja_board_state> aja_boards;
  // How many devices use each board, by the same index as aja_boards. The first one sets the board
  // up, and the link class can change only while the count is 1.
  std::vector<int> aja_board_users;
  std::vector<std::string> names;
  bool scanned = false;
};

board_table& aja_board_table() {
  static board_table* table = new board_table;
  return *table;
}

// Null for an index outside the table, including the -1 of a device without a board. Use the
// pointer only while holding aja_boards_lock, since open_board may resize the vector and move the
// entries.
aja_board_state* aja_board_of(int index) {
  board_table& t = aja_board_table();
  return index >= 0 && index < static_cast<int>(t.aja_boards.size()) ? &t.aja_boards[static_cast<std::size_t>(index)]
                                                                      : nullptr;
}

void log_aja(const std::string& text, int level) {
  singleton<log_manager>::get_instance()->add_message(text, level, "");
}

// One time for the whole process: the last "frame not ready" warning.
std::mutex aja_warning_mutex;
bool aja_warned_once = false;
std::chrono::steady_clock::time_point aja_last_warning;

// Limits the warning to one in five seconds over all channels together, as the capture loop may
// call this every 15 ms. The first call only starts the clock: with calls at 0 s, 3 s and 5.1 s,
// only the last one logs, and the next message needs another five seconds. The message is written
// after the mutex is released.
void warn_aja_frame_not_ready(int channel) {
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(aja_warning_mutex);
    if (!aja_warned_once) {
      aja_warned_once = true;
      aja_last_warning = now;
      return;
    }
    if (now - aja_last_warning <= std::chrono::milliseconds(5000)) return;
    aja_last_warning = now;
  }
  log_aja("Aja input_" + std::to_string(channel) +
                  " frame not ready!\n(Note: This issue may have been triggered several times.)",
              WARNING);
}

template <typename T>
void read_aja_value(std::istream& in, T& value, const char* closing) {
  // A value that does not parse must not leave the stream failed, or every later read would fail
  // too. After the clear, the next token is read and compared with the closing tag.
  if (!(in >> value)) in.clear();
  std::string token;
  in >> token;
  xml_utils::check_closing_tag(xml_utils::token_met(in, token), closing, OXEL_ASSERT_STRINGISE(__FILE__), __LINE__);
}

void push_back_aja_token(std::istream& in, std::streampos start) {
  // The clear comes first because seekg does nothing on a failed stream.
  in.clear();
  in.seekg(start);
}

}  // namespace

// ---- logical input ------------------------------------------------------

logical_input::~logical_input() {
  // Joined before the mutex is taken: the capture thread locks it in transfer_frame and
  // stop_capture, so joining while holding it would wait forever.
  stop_thread();
  std::lock_guard lock(mutex_);
  pool_.reset();
  upload_channel_.reset();
}

void logical_input::start_thread() {
  // A std::thread that is still joinable must not be assigned to, as that ends the program. The
  // flag is lowered only after the join, otherwise the old loop could miss its stop.
  stop_thread();
  stop_ = false;
  thread_ = std::thread([this] { capture_loop(); });
}

// May be called repeatedly, also when no thread was started. The caller waits until the loop has
// finished its current step, which can include the 800 ms interleave pause. Never call it from the
// capture thread itself, which cannot join itself.
void logical_input::stop_thread() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

// Settles the input format and prepares each channel for it. With detection on, the format is read
// from the first channel alone; with it off, input_format must have been set before. A false
// result makes the capture loop try again later.
bool logical_input::start() {
  if (channels.empty()) return false;
  if (detect_format) {
    int format = card_->get_input_video_format(aja::get_input_source(channels.front()), prefer_psf);
    // The board reports what one link carries, so a group of four needs the matching 4K format. A
    // signal without one cannot be captured as a group.
    if (four_links && !to_quad_format(format)) {
      log_aja("aja_input_device::start : Could not determine 4k input signal format", WARNING);
      return false;
    }
    input_format = format;
  }
  if (input_format == 0) {
    log_aja("aja_input_device::start : Unknown input format or no input signal", WARNING);
    return false;
  }
  bool ok = true;
  for (int channel : channels) {
    // Each result is stored before they are combined, so a failing step does not keep the
    // remaining steps or channels from being set up.
    const bool interrupt = card_->enable_input_interrupt(channel);
    const bool event = card_->subscribe_input_vertical_event(vsync_channel == aja_no_channel ? channel : vsync_channel);
    const bool format = card_->set_video_format(input_format, channel);
    const bool buffer = card_->set_frame_buffer_format(channel, pixel_format);
    card_->set_frame_buffer_orientation(channel, 0);
    ok = ok && interrupt && event && format && buffer;
  }
  if (!ok) log_aja("aja input channel " + std::to_string(channels.front()) + " : Failed to complete input setup", ERROR);
  card_->wait_for_output_vertical_interrupt(channels.front(), 4);
  return ok;
}

// Connects each channel's SDI input to its frame buffer, with the colour converter and the mux in
// between when they are wanted. With both on, the chain is SDI, converter, mux, frame buffer; with
// neither, SDI feeds the frame buffer directly.
bool logical_input::route() {
  // On a multi-format board other inputs may be running with their own routes, so only this
  // input's connections are removed there, by clear_routes.
  if (!multi_format) card_->clear_routing();
  clear_routes();
  card_->set_tsi_frame_enable(tsi, channels.empty() ? 0 : channels.front());
  const bool rgb = aja::is_rgb_pixel_format(pixel_format);
  aja::signal_router router;
  for (int channel : channels) {
    const aja_crosspoints points = get_channel_crosspoints(channel, rgb);
    int source = aja::get_sdi_input_crosspoint(channel);
    // `source` is the output that feeds the next stage; each optional stage takes it as input and
    // replaces it with its own output.
    if (colour_conversion) {
      router.add(points.colour_converter_input, source);
      source = points.colour_converter_output;
    }
    if (tsi) {
      router.add(points.mux_input, source);
      source = points.mux_output;
    }
    router.add(tsi ? points.frame_buffer_input_tsi : points.frame_buffer_input, source);
  }
  // The board needs a while to switch its frame mapping to the interleave.
  if (tsi) pause(interleave_settle_time);
  card_->apply_routing(router, false);
  return true;
}

// Takes the board's present routing, removes this input's connections and applies the rest. The
// six removals cover each link route() can make, whatever the settings were then, because the
// colour conversion or the interleave may have changed since. A new kind of link in route() needs
// its removal here.
void logical_input::clear_routes() {
  aja::signal_router router;
  if (!card_->get_routing(router)) return;
  const bool rgb = aja::is_rgb_pixel_format(pixel_format);
  for (int channel : channels) {
    const aja_crosspoints points = get_channel_crosspoints(channel, rgb);
    const int sdi = aja::get_sdi_input_crosspoint(channel);
    router.remove(points.frame_buffer_input_tsi, points.mux_output);
    router.remove(points.frame_buffer_input, points.colour_converter_output);
    router.remove(points.frame_buffer_input, sdi);
    router.remove(points.mux_input, points.colour_converter_output);
    router.remove(points.mux_input, sdi);
    router.remove(points.colour_converter_input, sdi);
  }
  card_->apply_routing(router, true);
}

// Splits the board's frame buffers, less one for each audio system, evenly among the frame stores,
// and returns where the first channel's share begins. With 56 buffers left and 4 stores a share is
// 14, so channel 2 starts at frame 28. The result depends on the input and pixel formats, which
// must be set first.
int logical_input::get_base_frame() const {
  if (channels.empty()) return 0;
  const int id = card_->get_device_id();
  const unsigned buffers =
      static_cast<unsigned>(aja::get_frame_buffer_count(id, aja::get_video_standard(input_format), pixel_format) -
                            aja::get_audio_system_count(id));
  const unsigned stores = static_cast<unsigned>(std::max(1, aja::get_frame_store_count(id)));
  return static_cast<int>(buffers / stores) * channels.front();
}

// Alternates between the first two frames of the channel's share. With base 28 and the 0 that
// setup_buffers leaves, the sequence is 29, 28, 29. A dma_frame outside the pair, as after a
// change of base, restarts at base + 1.
int logical_input::advance_dma_frame() {
  const int base = get_base_frame();
  const bool in_own_frames = dma_frame == base || dma_frame == base + 1;
  dma_frame = in_own_frames ? base + (dma_frame - base + 1) % 2 : base + 1;
  return dma_frame;
}

// Last step of the set-up: takes the picture size from the format, prepares the chosen transfer
// method and makes a new pool. It needs the input_format that start() settled.
bool logical_input::setup_buffers(int frames) {
  if (channels.empty()) return false;
  const aja::format_descriptor descriptor = aja::describe_format(input_format, pixel_format);
  width = descriptor.pixels_per_line;
  height = descriptor.lines - descriptor.first_active_line;
  // Numbering starts over, so the first frame gets fill number 0. converted_fill_ goes back to -1
  // below for the same reason; otherwise a new frame could carry the number of the old one in the
  // texture and be taken for it.
  frame_counter = -1;
  if (capture_method == 0)
    for (int channel : channels) card_->autocirculate_stop(channel);
  const int base = get_base_frame();
  if (capture_method == 0)
    card_->autocirculate_init_input(channels.front(), static_cast<int>(channels.size()), base, base + frames);
  else if (capture_method == 1)
    dma_frame = 0;
  // From here on the state is shared with upload() on the GL thread, which must not see the pool
  // and the upload channel change halfway.
  std::lock_guard lock(mutex_);
  converted_fill_ = -1;
  const std::size_t size = aja::get_active_frame_size(input_format, pixel_format);
  if (size == 0 || width == 0 || height == 0) return false;
  // Frames live in memory: this platform has no GPU pixel buffers to map
  // from the capture thread.
  pool_ = std::make_shared<frame_pool>();
  // One frame more than the `frames` asked for: the loop's 4 give a pool of 5.
  pool_->allocate(frames + 1, size);
  upload_channel_ = std::make_unique<aja_capture_channel>(
      static_cast<aja::frame_buffer_format>(pixel_format),
      static_cast<aja::video_standard>(aja::get_video_standard(input_format)), 0, true);
  // The board starts to fill its buffers only when there is a pool to transfer them into.
  if (capture_method == 0) card_->autocirculate_start(channels.front());
  return true;
}

// `capturing` is tested first and cleared last, since it tells whether autocirculation was
// started. The pool is torn down under the mutex because upload() may be using it.
void logical_input::stop_capture() {
  if (capturing && capture_method == 0)
    for (int channel : channels) card_->autocirculate_stop(channel);
  {
    std::lock_guard lock(mutex_);
    if (pool_) pool_->teardown();
  }
  capturing = false;
}

// Body of the capture thread. Each turn checks for a stop, reads the input's format, sets the
// capture up when there is a signal and none is running, and then transfers one frame. A changed
// format stops the capture and, if a signal is there, sets it up again in the same turn.
void logical_input::capture_loop() {
  // The code below takes the first channel without testing.
  if (channels.empty()) return;
  const int n = channels.front();
  for (;;) {
    if (stop_) {
      stop_capture();
      return;
    }
    int answer = card_->get_input_video_format(aja::get_input_source(n), prefer_psf);
    // Four links carry the group's 4K format: compare like with like.
    int seen = answer;
    if (four_links && answer != 0) to_quad_format(seen);
    // A lost signal counts as a change too: `seen` is then 0, which stops a capture that was
    // running. With detection off, the capture stays set up and the loop waits for the signal.
    if (detect_format && seen != input_format) {
      input_format = seen;
      format_changed = 1;
      stop_capture();
    }
    // The order matters: start() settles the format that routing and buffers depend on. The first
    // failure skips the rest and leaves `capturing` false, so the whole set-up is tried again on a
    // later turn.
    if (answer != 0 && !capturing) capturing = start() && route() && setup_buffers(4);
    if (answer == 0 || !capturing) {
      warn_aja_frame_not_ready(n);
      // Keeps the loop from spinning while there is no signal or the set-up fails.
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
      continue;
    }
    transfer_frame();
  }
}

// Waits for the next picture, copies it from the board into a free pool frame and publishes it.
// Nothing is published when the pool is missing or has no free frame; that picture is dropped.
void logical_input::transfer_frame() {
  const int n = channels.front();
  const int vsync = vsync_channel == aja_no_channel ? n : vsync_channel;
  bool wait = true;
  if (capture_method == 0) {
    const aja::autocirculate_status status = card_->autocirculate_get_status(n);
    // With more than one frame buffered on the board, the transfer has fallen behind and goes on
    // without waiting to catch up.
    wait = !(status.state == aja::autocirculate_running && status.buffered_frames > 1);
  }
  if (wait) {
    // An interlaced picture needs both fields, so the wait is for field 0 rather than for any
    // vertical interrupt, which would come once a field.
    if (aja::is_interlaced_format(input_format))
      card_->wait_for_input_field0(vsync);
    else
      card_->wait_for_input_vertical_interrupt(vsync);
  }
  // A stop may have been requested during the wait.
  if (stop_) return;
  // The frame is filled under the mutex too: the upload may still read the
  // frame that the pool hands out next.
  std::lock_guard lock(mutex_);
  if (!pool_) return;
  std::shared_ptr<capture_frame> frame = pool_->get_free_frame();
  if (!frame) return;
  if (!frame->memory.empty()) {
    if (capture_method != 0) {
      // The board is pointed at a frame only after that frame has been read, and the next turn
      // reads the other one. After frame 29 is read, input goes to 29 while 28 is read next, so
      // reading and filling stay apart.
      const int board_frame = advance_dma_frame();
      card_->dma_read_frame(board_frame, frame->memory.data(), frame->memory.size());
      card_->set_input_frame(n, board_frame);
    } else {
      card_->autocirculate_transfer(n, pixel_format, frame->memory.data(), frame->memory.size());
    }
  }
  // The number is set before the frame is published, and the counter is raised only afterwards. A
  // reader of frame_counter thus never sees a number whose frame is not out yet.
  frame->fill_number = frame_counter.load() + 1;
  frame->filled_us = static_cast<std::int64_t>(timing::get_precise_time_us());
  pool_->present_frame(frame);
  ++frame_counter;
}

// Holds the mutex for the whole upload, so the capture thread cannot refill the frame meanwhile.
// False also covers a missing pool, no current frame and a frame without memory.
bool logical_input::upload(gl::texture_rectangle& texture, std::int64_t* filled_us) {
  std::lock_guard lock(mutex_);
  if (!pool_ || !upload_channel_) return false;
  const std::shared_ptr<capture_frame> frame = pool_->get_current_frame();
  if (!frame || frame->memory.empty()) return false;
  // The texture keeps the frame it was given until a newer one comes; the
  // frame's own fill number tells them apart (the counter may already be
  // past the frame the pool hands out).
  const bool is_new = frame->fill_number != converted_fill_;
  // A texture that has lost its contents gets the same frame again; the result is still false
  // then, so the picture is not counted twice.
  if (!is_new && texture.is_valid()) return false;
  if (aja::is_ycbcr_format(static_cast<aja::frame_buffer_format>(pixel_format))) {
    // 4:2:2 to RGB on the GPU, deinterlaced as the device asks for the interlaced formats.
    constexpr int uyvy_code = 3;
    // Two bytes a pixel: 1920 by 1080 needs 4,147,200 bytes. A shorter frame is refused before the
    // converter reads past its end, and converted_fill_ stays as it was.
    if (frame->memory.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 2) return false;
    yuv_converter_.convert(texture, frame->memory.data(), width, height, uyvy_code,
                           aja::is_interlaced_format(input_format) ? deinterlace_method : 0, false);
  } else {
    // The channel uploads the pool's current frame as its own frame buffer.
    upload_channel_->set_frame_buffer(frame);
    upload_channel_->upload_frame(texture);
  }
  // Recorded only after the frame went to the texture.
  converted_fill_ = frame->fill_number;
  if (filled_us != nullptr) *filled_us = frame->filled_us;
  return is_new;
}

void logical_input::write_xml(std::ostream& out) const {
  out << "<logical_channel>\n"
      << "<input_format>\n" << input_format << "\n</input_format>\n"
      << "<frame_buffer_format>\n" << pixel_format << "\n</frame_buffer_format>\n"
      << "<channels>\n<num_channels>\n" << channels.size() << "\n</num_channels>\n";
  for (int channel : channels) out << "<channel>\n" << channel << "\n</channel>\n";
  out << "</channels>\n</logical_channel>\n";
}

// Reads what write_xml wrote. If the next token is not the opening tag, the stream is put back to
// where it was, so the caller can read that token itself. Tags not handled here are passed over
// token by token.
void logical_input::read_xml(std::istream& in) {
  const std::streampos start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<logical_channel>") {
    push_back_aja_token(in, start);
    return;
  }
  while (in >> token && token != "</logical_channel>") {
    if (token == "<input_format>") {
      read_aja_value(in, input_format, "</input_format>");
    } else if (token == "<pixel_format>" || token == "<frame_buffer_format>") {
      // Both names of this tag are accepted, and either closing tag; write_xml uses the longer
      // one.
      if (!(in >> pixel_format)) in.clear();
      in >> token;
      if (token != "</pixel_format>")
        xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</frame_buffer_format>",
                                     OXEL_ASSERT_STRINGISE(__FILE__), __LINE__);
    } else if (token == "<auto_format_detect>") {
      // Read to keep the stream in step, then dropped: detection is a setting of the device, which
      // start() copies in.
      bool ignored = false;
      read_aja_value(in, ignored, "</auto_format_detect>");
    } else if (token == "<channels>") {
      while (in >> token && token != "</channels>") {
        if (token == "<num_channels>") {
          int count = 0;
          read_aja_value(in, count, "</num_channels>");
          // The count only reserves space, clamped so that a wrong number in the file cannot ask
          // for a huge vector. The channel elements decide how many there are.
          channels.reserve(static_cast<std::size_t>(std::clamp(count, 0, 8)));
        } else if (token == "<channel>") {
          int channel = 0;
          read_aja_value(in, channel, "</channel>");
          // Only 0 to 7 are kept; get_channel_crosspoints takes no others.
          if (channel >= 0 && channel < aja_no_channel) channels.push_back(channel);
        }
      }
      xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</channels>", OXEL_ASSERT_STRINGISE(__FILE__),
                                   __LINE__);
    }
  }
  xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</logical_channel>", OXEL_ASSERT_STRINGISE(__FILE__),
                               __LINE__);
}

// ---- the device ---------------------------------------------------------

std::vector<std::string> aja_input_device::get_device_names() {
  board_table& t = aja_board_table();
  {
    std::lock_guard lock(t.aja_boards_lock);
    if (t.scanned) return t.names;
  }
  // The scan runs without the lock, so other users of the table are not held up. Two threads
  // arriving together may both scan; the later result replaces the earlier.
  const std::vector<aja::device_record> records = aja::scan_devices();
  std::lock_guard lock(t.aja_boards_lock);
  t.names.clear();
  t.board_count = static_cast<int>(records.size());
  // `scanned` stays false here, so the next call looks for boards again.
  if (records.empty()) return {};
  for (const aja::device_record& r : records) t.names.push_back(r.identifier);
  t.scanned = true;
  return t.names;
}

// Tells what the last listing found; false before the first one. Most device methods use it to
// stay idle on a machine without boards.
bool aja_input_device::aja_hardware_valid() {
  board_table& t = aja_board_table();
  std::lock_guard lock(t.aja_boards_lock);
  return t.board_count != 0;
}

void aja_input_device::forget_boards() {
  board_table& t = aja_board_table();
  std::lock_guard lock(t.aja_boards_lock);
  t.board_count = 0;
  t.aja_boards.clear();
  t.aja_board_users.clear();
  t.names.clear();
  t.scanned = false;
}

aja_input_device::aja_input_device(const std::string& name) : input_device(name, aja_device_kind) {
  // A device read from a saved project may come before the first listing.
  get_device_names();
  int count = 0;
  {
    std::lock_guard lock(aja_board_table().aja_boards_lock);
    count = aja_board_table().board_count;
  }
  if (count == 0) return;
  const std::size_t pos = name.find_last_of("0123456789");
  OXEL_ASSERT(pos != std::string::npos, "Cannot determine board index!");
  if (pos == std::string::npos) return;
  // Up to ten boards have the indices 0 to 9, so the last digit is enough. Above that, the two
  // characters ending at the last digit are converted: a name ending in " 11" gives 11, and one
  // ending in " 3" gives 3, as atoi skips the space.
  if (count <= 10)
    board_index_ = name[pos] - '0';
  else if (count <= 100)
    board_index_ = std::atoi(name.substr(pos == 0 ? 0 : pos - 1, pos == 0 ? 1 : 2).c_str());
  if (board_index_ < 0 || !open_board()) return;
  {
    std::lock_guard lock(aja_board_table().aja_boards_lock);
    // The first device on a board sets it up; later ones must leave the shared state alone. The
    // count is raised before the call because set_link_class, used in the set-up, works only at a
    // count of 1.
    if (++aja_board_table().aja_board_users[static_cast<std::size_t>(board_index_)] == 1) setup_board();
  }
  set_board_dirty(true);
}

aja_input_device::~aja_input_device() {
  if (aja_hardware_valid() && aja_board_of(board_index_) != nullptr && card_.is_open()) {
    // Ends the capture thread before the channels go back to the free set, so no other device
    // takes a channel that is still capturing.
    close();
    std::lock_guard lock(aja_mutex_);
    if (my_logical_input_index_ >= 0) release_logical_input();
    std::lock_guard board_lock(aja_board_table().aja_boards_lock);
    if (board_index_ < static_cast<int>(aja_board_table().aja_board_users.size()))
      --aja_board_table().aja_board_users[static_cast<std::size_t>(board_index_)];
  }
  // The logical input holds a plain pointer to card_. Members are destroyed in reverse order of
  // declaration, so card_ would go first; the input must be gone, its thread joined, before that.
  logical_input_.reset();
}

// Opens the card, makes sure the board has its table entry and reads what the board can do. It
// runs again on each open(), so its steps must bear repeating, and it leaves the user count alone.
bool aja_input_device::open_board() {
  std::lock_guard lock(aja_mutex_);
  if (!card_.open(std::to_string(board_index_))) {
    log_aja("Could not get a device with index : " + std::to_string(board_index_), INFO);
    return false;
  }
  if (!card_.is_ready()) {
    log_aja("Aja device : " + get_name() + " is not ready", INFO);
    return false;
  }
  card_.set_every_frame_services(2);
  device_id_ = card_.get_device_id();
  {
    board_table& t = aja_board_table();
    std::lock_guard board_lock(t.aja_boards_lock);
    // Index 2 on an empty table makes three entries; the first two keep their defaults until their
    // boards are opened.
    const auto size = static_cast<std::size_t>(board_index_) + 1;
    if (t.aja_boards.size() < size) t.aja_boards.resize(size);
    if (t.aja_board_users.size() < size) t.aja_board_users.resize(size, 0);
    aja_board_state& b = t.aja_boards[static_cast<std::size_t>(board_index_)];
    // SDI inputs are what remains without the others: 6 video inputs with 1 HDMI and 1 analog
    // leave 4.
    b.sdi_input_count = aja::get_video_input_count(device_id_) - aja::get_hdmi_input_count(device_id_) -
                        aja::get_analog_input_count(device_id_);
    b.multi_format = aja::can_do_multi_format(device_id_);
  }
  format_table_.fill();
  std::set<int> formats;
  // Emptied first, or a reopened device would list each format twice.
  supported_formats_.clear();
  if (!aja::get_supported_formats(device_id_, formats)) {
    OXEL_ASSERT(false == true, ("Could not get supported video formats for AJA device #" + std::to_string(device_id_)).c_str());
  } else {
    for (int f : formats) supported_formats_.push_back(format_table_.to_id(f));
  }
  return true;
}

// Brings a board to its starting state: all SDI inputs free, single links, no routes, free-running
// reference. Called by the constructor with the board lock held, which keeps `b` valid.
void aja_input_device::setup_board() {
  aja_board_state* b = aja_board_of(board_index_);
  if (b == nullptr) return;
  for (int channel = 0; channel < b->sdi_input_count; ++channel) {
    b->free_channels.insert(channel);
    card_.enable_channel(channel);
    // Connectors that work both ways are switched to receiving.
    if (aja::has_bidirectional_sdi(device_id_)) card_.set_sdi_transmit(channel, false);
  }
  // Also builds the list of free logical inputs, so the SDI input count must be known by now.
  set_link_class(0);
  // Channels 0 and 4 are the first of the two possible groups of four.
  card_.set_tsi_frame_enable(false, 0);
  card_.set_tsi_frame_enable(false, 4);
  card_.clear_routing();
  card_.set_reference(aja_free_run);
  b->reference_source = aja_free_run;
  card_.set_multi_format_mode(b->multi_format);
}

void aja_input_device::close() { stop(); }

void aja_input_device::open() {
  std::lock_guard lock(aja_mutex_);
  if (!aja_hardware_valid()) return;
  close();
  open_board();
  start();
}

bool aja_input_device::is_open() const {
  std::lock_guard lock(aja_mutex_);
  return aja_hardware_valid() && logical_input_ != nullptr;
}

// Copies the device's settings into the logical input and starts its thread. Changes made to those
// settings later take effect only at the next start.
void aja_input_device::start() {
  // A saved input read on a machine without boards stays idle: no fault.
  if (!aja_hardware_valid()) return;
  std::lock_guard lock(aja_mutex_);
  if (!is_open() || !card_.is_open()) return;
  logical_input& input = *logical_input_;
  // The capture thread reads these fields without a lock, so it must not be running while they are
  // written.
  input.stop_thread();
  input.detect_format = detect_input_format_;
  input.four_links = get_link_class() == 2;
  input.prefer_psf = prefer_psf_;
  input.deinterlace_method = deinterlace_method_;
  input.multi_format = is_multi_format();
  // The converter is needed only when the signal and the frame buffer differ: a YCbCr input with
  // an RGB buffer turns it on, YCbCr into YCbCr leaves it off.
  input.colour_conversion = rgb_input_ != aja::is_rgb_pixel_format(input.pixel_format);
  input.tsi = get_tsi_mode();
  input.vsync_channel = vsync_master_;
  input.capture_method = capture_method_;
  card_.set_reference(get_reference_source());
  input.start_thread();
  set_board_dirty(true);
}

void aja_input_device::stop() {
  std::lock_guard lock(aja_mutex_);
  // The join happens under aja_mutex_, which works because the capture thread does not take that
  // mutex. Code added to the capture loop must keep to this.
  if (is_open()) logical_input_->stop_thread();
}

int aja_input_device::get_width() const {
  std::lock_guard lock(aja_mutex_);
  return is_open() ? logical_input_->width : 0;
}

int aja_input_device::get_height() const {
  std::lock_guard lock(aja_mutex_);
  return is_open() ? logical_input_->height : 0;
}

int aja_input_device::get_frame_counter() const {
  std::lock_guard lock(aja_mutex_);
  return is_open() ? logical_input_->frame_counter.load() : -1;
}

bool aja_input_device::upload(gl::texture_rectangle& texture) {
  std::lock_guard lock(aja_mutex_);
  if (!is_open()) return false;
  // Only a frame the texture did not hold yet is a new picture; each counts once.
  if (!logical_input_->upload(texture, &uploaded_filled_us_)) return false;
  count_frame();
  return true;
}

void aja_input_device::on_frame() {
  std::lock_guard lock(aja_mutex_);
  // exchange takes the flag and clears it in one step, so a change signalled by the capture thread
  // at this moment is not lost. It starts at 1, which gives a new input one refresh.
  if (logical_input_ && logical_input_->format_changed.exchange(0) != 0) set_board_dirty(true);
  if (is_board_dirty()) {
    // Refreshed before the flags are cleared, so marks set during the refresh itself do not cause
    // another one.
    refresh_panel();
    std::lock_guard board_lock(aja_board_table().aja_boards_lock);
    if (aja_board_state* b = aja_board_of(board_index_)) b->changed = false;
    changed_ = false;
  }
}

// Takes the channels and the index out of the board's free sets, creates the logical input and
// enters it in its board slot. It does not start the capture of a new input; start() does.
void aja_input_device::assign_logical_input(const std::vector<int>& channels, int index) {
  OXEL_ASSERT(aja_hardware_valid(), "aja_hardware_valid()");
  if (!aja_hardware_valid()) return;
  std::lock_guard lock(aja_mutex_);
  // A device that has its input already keeps it: it is reopened and the next test returns.
  if (is_open()) open();
  if (my_logical_input_index_ != -1) return;
  {
    std::lock_guard board_lock(aja_board_table().aja_boards_lock);
    if (aja_board_state* b = aja_board_of(board_index_)) {
      // Erasing a channel that take_channels has already removed does no harm.
      for (int c : channels) b->free_channels.erase(c);
      b->free_logical_inputs.erase(index);
    }
  }
  my_logical_input_index_ = index;
  logical_input_ = std::make_shared<logical_input>(&card_);
  logical_input_->channels = channels;
  {
    std::lock_guard board_lock(aja_board_table().aja_boards_lock);
    if (aja_board_state* b = aja_board_of(board_index_)) {
      const bool fits = index >= 0 && index < static_cast<int>(b->logical_inputs.size());
      OXEL_ASSERT(fits, "index < logical_inputs.size()");
      if (fits) b->logical_inputs[static_cast<std::size_t>(index)] = logical_input_;
    }
  }
  // Comes after the channels were taken, because the master is chosen among the taken ones.
  assign_vsync_master();
  set_board_dirty(true);
}

// Reserves the channels of one logical input, all or none. Groups are aligned to their size: index
// 2 with two links means channels 4 and 5, index 1 with four links means 4 to 7. An empty result
// means that one of them is in use or the index does not fit.
std::vector<int> aja_input_device::take_channels(int index, int link_class) {
  std::lock_guard lock(aja_mutex_);
  std::lock_guard board_lock(aja_board_table().aja_boards_lock);
  aja_board_state* b = aja_board_of(board_index_);
  const int group = link_class == 2 ? 4 : link_class == 1 ? 2 : 1;
  if (b == nullptr || static_cast<int>(b->free_channels.size()) < group || index < 0) return {};
  std::vector<int> taken;
  for (int c = index * group; c < index * group + group; ++c) {
    // Nothing has been removed yet at this point, so leaving here needs no undoing.
    if (b->free_channels.count(c) == 0) return {};
    taken.push_back(c);
  }
  for (int c : taken) b->free_channels.erase(c);
  return taken;
}

// Undoes assign_logical_input. The channels go back to the board before the input that lists them
// is dropped, and the board slot is emptied as well, since its shared pointer would otherwise keep
// the input alive.
void aja_input_device::release_logical_input() {
  OXEL_ASSERT(aja_hardware_valid(), "aja_hardware_valid()");
  std::lock_guard lock(aja_mutex_);
  if (!is_open()) return;
  OXEL_ASSERT(my_logical_input_index_ >= 0, "my_logical_input_index( ) >= 0");
  {
    std::lock_guard board_lock(aja_board_table().aja_boards_lock);
    aja_board_state* b = aja_board_of(board_index_);
    // The channel is about to be free, so it cannot stay the master; assign_vsync_master looks for
    // another at the end.
    if (!logical_input_->channels.empty() && vsync_master_ == logical_input_->channels.front()) vsync_master_ = aja_no_channel;
    if (b != nullptr) {
      if (my_logical_input_index_ >= 0 && my_logical_input_index_ < static_cast<int>(b->logical_inputs.size()))
        b->logical_inputs[static_cast<std::size_t>(my_logical_input_index_)].reset();
      if (my_logical_input_index_ >= 0) b->free_logical_inputs.insert(my_logical_input_index_);
      for (int c : logical_input_->channels) b->free_channels.insert(c);
    }
  }
  logical_input_.reset();
  my_logical_input_index_ = -1;
  assign_vsync_master();
  set_board_dirty(true);
}

// Keeps a master that is already set; otherwise takes the lowest channel in use on the board, by
// whichever device. With four inputs and 2 and 3 free it picks 0. With all free it stays at 8.
void aja_input_device::assign_vsync_master() {
  std::lock_guard lock(aja_mutex_);
  if (vsync_master_ != aja_no_channel) return;
  std::lock_guard board_lock(aja_board_table().aja_boards_lock);
  const aja_board_state* b = aja_board_of(board_index_);
  if (b == nullptr) return;
  for (int c = 0; c < b->sdi_input_count; ++c)
    if (b->free_channels.count(c) == 0) {
      vsync_master_ = c;
      return;
    }
}

void aja_input_device::set_board_dirty(bool changed) {
  OXEL_ASSERT(aja_hardware_valid(), "aja_hardware_valid()");
  std::lock_guard board_lock(aja_board_table().aja_boards_lock);
  if (aja_board_state* b = aja_board_of(board_index_)) b->changed = changed;
  changed_ = changed;
}

// Sets how many links form one input and rebuilds the logical input list to match. Ignored unless
// exactly one device uses the board, as the rebuild would drop the inputs of the others.
void aja_input_device::set_link_class(int link_class) {
  if (!aja_hardware_valid()) return;
  std::lock_guard lock(aja_mutex_);
  std::lock_guard board_lock(aja_board_table().aja_boards_lock);
  aja_board_state* b = aja_board_of(board_index_);
  if (b == nullptr || aja_board_table().aja_board_users[static_cast<std::size_t>(board_index_)] != 1) return;
  // The interleave exists only with four links. It is tested before the class changes, because
  // get_tsi_mode looks at the current one.
  if (link_class != 2 && get_tsi_mode()) tsi_ = false;
  b->link_class = link_class;
  // Eight SDI inputs give 8 single, 4 double or 2 fourfold inputs; a remainder is left out.
  const int n = link_class == 2 ? b->sdi_input_count / 4 : link_class == 1 ? b->sdi_input_count / 2 : b->sdi_input_count;
  b->free_logical_inputs.clear();
  for (int i = 0; i < n; ++i) b->free_logical_inputs.insert(i);
  b->logical_inputs.assign(static_cast<std::size_t>(std::max(0, n)), nullptr);
  set_board_dirty(true);
}

int aja_input_device::get_board_index() const { return board_index_; }

// Body of a board accessor. The lock it declares lasts to the end of the function, so the
// expression is evaluated and its result copied out under it. Without boards or without a table
// entry the fallback is returned.
#define OXEL_AJA_BOARD_VALUE(fallback, expression)          \
  std::lock_guard board_lock(aja_board_table().aja_boards_lock);     \
  const aja_board_state* b = aja_board_of(board_index_);        \
  if (aja_board_table().board_count == 0 || b == nullptr) return fallback; \
  return expression

int aja_input_device::get_link_class() const { OXEL_AJA_BOARD_VALUE(0, b->link_class); }
int aja_input_device::get_sdi_input_count() const { OXEL_AJA_BOARD_VALUE(0, std::max(0, b->sdi_input_count)); }
int aja_input_device::get_reference_source() const { OXEL_AJA_BOARD_VALUE(aja_free_run, b->reference_source); }
bool aja_input_device::is_multi_format() const { OXEL_AJA_BOARD_VALUE(false, b->multi_format); }
bool aja_input_device::is_board_dirty() const { OXEL_AJA_BOARD_VALUE(changed_, b->changed || changed_); }
int aja_input_device::get_board_device_count() const {
  OXEL_AJA_BOARD_VALUE(0, aja_board_table().aja_board_users[static_cast<std::size_t>(board_index_)]);
}
std::vector<int> aja_input_device::get_free_channels() const {
  OXEL_AJA_BOARD_VALUE({}, std::vector<int>(b->free_channels.begin(), b->free_channels.end()));
}
std::vector<int> aja_input_device::get_free_logical_inputs() const {
  OXEL_AJA_BOARD_VALUE({}, std::vector<int>(b->free_logical_inputs.begin(), b->free_logical_inputs.end()));
}
std::size_t aja_input_device::get_logical_input_slots() const { OXEL_AJA_BOARD_VALUE(0, b->logical_inputs.size()); }

#undef OXEL_AJA_BOARD_VALUE

bool aja_input_device::get_detect_input_format() const {
  std::lock_guard lock(aja_mutex_);
  return detect_input_format_;
}
bool aja_input_device::get_rgb_input_mode() const {
  std::lock_guard lock(aja_mutex_);
  return rgb_input_;
}
// The stored flag counts only while the board works with four links, whatever it was set to.
bool aja_input_device::get_tsi_mode() const {
  std::lock_guard lock(aja_mutex_);
  return tsi_ && get_link_class() == 2;
}
int aja_input_device::get_deinterlace_method() const {
  std::lock_guard lock(aja_mutex_);
  return deinterlace_method_;
}
int aja_input_device::get_vsync_master() const {
  std::lock_guard lock(aja_mutex_);
  return vsync_master_;
}
int aja_input_device::get_capture_method() const {
  std::lock_guard lock(aja_mutex_);
  return capture_method_;
}
int aja_input_device::get_logical_input_index() const {
  std::lock_guard lock(aja_mutex_);
  return my_logical_input_index_;
}
int aja_input_device::get_input_format() const {
  std::lock_guard lock(aja_mutex_);
  return is_open() ? logical_input_->input_format : 0;
}
std::vector<int> aja_input_device::get_channels() const {
  std::lock_guard lock(aja_mutex_);
  return logical_input_ ? logical_input_->channels : std::vector<int>{};
}

// Like the other setters that only store a member, this reaches the capture when start() next
// copies the settings.
void aja_input_device::set_detect_input_format(bool on) {
  std::lock_guard lock(aja_mutex_);
  detect_input_format_ = on;
}
void aja_input_device::set_rgb_input_mode(bool on) {
  std::lock_guard lock(aja_mutex_);
  rgb_input_ = on;
}
void aja_input_device::set_deinterlace_method(int method) {
  std::lock_guard lock(aja_mutex_);
  deinterlace_method_ = method;
}
void aja_input_device::set_tsi_mode(bool on) {
  std::lock_guard lock(aja_mutex_);
  if (get_link_class() == 2) tsi_ = on;
}
// Only stored in the board table; start() passes it to the card.
void aja_input_device::set_reference_source(int source) {
  if (!aja_hardware_valid()) return;
  std::lock_guard board_lock(aja_board_table().aja_boards_lock);
  if (aja_board_state* b = aja_board_of(board_index_)) b->reference_source = source;
}
void aja_input_device::set_prefer_psf(bool on) {
  std::lock_guard lock(aja_mutex_);
  prefer_psf_ = on;
}
void aja_input_device::set_capture_method(int method) {
  std::lock_guard lock(aja_mutex_);
  capture_method_ = method;
}
// Goes straight to the logical input and is lost without one. With detection on, the capture loop
// replaces it with the format it sees.
void aja_input_device::set_input_format(int format) {
  std::lock_guard lock(aja_mutex_);
  if (is_open()) logical_input_->input_format = format;
}

// Writes each value on a line of its own between its tags, since read_xml reads tokens separated
// by white space.
void aja_input_device::write_xml(std::ostream& out) {
  std::lock_guard lock(aja_mutex_);
  const auto element = [&](const char* tag, int value) { out << "<" << tag << ">\n" << value << "\n</" << tag << ">\n"; };
  out << "<aja_input_device>\n<base>\n";
  input_device::write_xml(out);
  out << "</base>\n";
  // Must stay ahead of tsi_mode: read_xml applies the values as they come, and set_tsi_mode
  // ignores its value unless the link class is 2 by then.
  element("link_class", get_link_class());
  element("logical_input_index", my_logical_input_index_);
  element("detect_input_format", detect_input_format_ ? 1 : 0);
  element("tsi_mode", get_tsi_mode() ? 1 : 0);
  element("rgb_input_mode", rgb_input_ ? 1 : 0);
  element("deinterlace_method", deinterlace_method_);
  element("prefer_psf_formats", prefer_psf_ ? 1 : 0);
  element("vsync_master", vsync_master_);
  element("reference_source", get_reference_source());
  element("capture_method", capture_method_);
  if (is_open()) {
    out << "<logical_input>\n";
    logical_input_->write_xml(out);
    out << "</logical_input>\n";
  }
  out << "</aja_input_device>\n";
}

// Applies simple settings while reading, but keeps the logical input and its index aside until the
// end, when the link class has been set and its slots exist.
void aja_input_device::read_xml(std::istream& in) {
  std::lock_guard lock(aja_mutex_);
  const std::streampos start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<aja_input_device>") {
    push_back_aja_token(in, start);
    return;
  }
  const xml_utils::record_scope record = device_record("aja_input_device");
  int index = -1;
  std::shared_ptr<logical_input> read_input;
  while (in >> token && token != "</aja_input_device>") {
    if (token == "<base>") {
      input_device::read_xml(in);
      in >> token;
      xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</base>", OXEL_ASSERT_STRINGISE(__FILE__),
                                   __LINE__);
    } else if (token == "<multi_format>") {
      // Read and dropped: open_board takes this from the board itself.
      bool ignored = false;
      read_aja_value(in, ignored, "</multi_format>");
    } else if (token == "<link_class>") {
      int value = 0;
      read_aja_value(in, value, "</link_class>");
      set_link_class(value);
    } else if (token == "<logical_input_index>") {
      read_aja_value(in, index, "</logical_input_index>");
    } else if (token == "<logical_input>") {
      // Only a holder for the saved channels and formats; it is never started.
      read_input = std::make_shared<logical_input>(&card_);
      read_input->read_xml(in);
      in >> token;
      xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</logical_input>", OXEL_ASSERT_STRINGISE(__FILE__),
                                   __LINE__);
    } else if (token == "<detect_input_format>") {
      bool value = true;
      read_aja_value(in, value, "</detect_input_format>");
      set_detect_input_format(value);
    } else if (token == "<tsi_mode>") {
      bool value = false;
      read_aja_value(in, value, "</tsi_mode>");
      set_tsi_mode(value);
    } else if (token == "<rgb_input_mode>") {
      bool value = false;
      read_aja_value(in, value, "</rgb_input_mode>");
      set_rgb_input_mode(value);
    } else if (token == "<deinterlace_method>") {
      read_aja_value(in, deinterlace_method_, "</deinterlace_method>");
    } else if (token == "<prefer_psf_formats>") {
      read_aja_value(in, prefer_psf_, "</prefer_psf_formats>");
    } else if (token == "<vsync_master>") {
      read_aja_value(in, vsync_master_, "</vsync_master>");
    } else if (token == "<reference_source>") {
      int value = aja_free_run;
      read_aja_value(in, value, "</reference_source>");
      set_reference_source(value);
    } else if (token == "<capture_method>") {
      read_aja_value(in, capture_method_, "</capture_method>");
    }
  }
  xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</aja_input_device>", OXEL_ASSERT_STRINGISE(__FILE__),
                               __LINE__);
  // Without an open board the settings are kept but no input is assigned.
  if (read_input && aja_hardware_valid() && card_.is_open()) {
    stop();
    assign_logical_input(read_input->channels, index);
    if (logical_input_) {
      // assign_logical_input takes over only the channels, so the saved formats are copied
      // separately.
      logical_input_->input_format = read_input->input_format;
      logical_input_->pixel_format = read_input->pixel_format;
    }
  }
  // Tested because set_board_dirty asserts that there is a board, and a project may be read on a
  // machine without one.
  if (aja_hardware_valid()) set_board_dirty(true);
}

}  // namespace oxel::input_device
