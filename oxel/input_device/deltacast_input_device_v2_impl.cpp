// SDI and DVI board inputs as input devices: the listing, the capture thread
// (channel opening, frame copies, retries), the upload, the saved section and
// the panel.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/input_device/deltacast_input_device_v2.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/xml_utils.h"

namespace oxel::input_device {

namespace delta = platform::capture_deltacast;

namespace {

// The log channel shared by the messages that this code sends to the log manager, from the console
// helper, the capture thread and the EDID loading.
constexpr const char* deltacast_channel = "input_device.deltacast";
// A relative name, so the file is looked for in the working directory of the process.
constexpr const char* edid_file_name = "edid_file.hex";
constexpr std::size_t edid_size = 256;

// The device's console lines; the log keeps them too.
void deltacast_console(const std::string& text) {
  std::cout << text << std::endl;
  singleton<log_manager>::get_instance()->add_message(text, INFO, deltacast_channel);
}

// Stream types do not follow the input index: the zero-based inputs 0, 1, 2 and 3 give 0, 1, 9 and
// 10, so the type cannot be had by adding the index to a base. Input 0 takes the default branch.
std::uint32_t stream_type_of_input(int input) {
  switch (input) {
    case 1: return 1;
    case 2: return 9;
    case 3: return 10;
    default: return 0;
  }
}

// The capture thread ends for good on a type outside these three, where a channel that fails to
// open is only retried.
bool valid_board_type(std::uint32_t type) {
  return type == delta::board_hd || type == delta::board_sd || type == delta::board_dvi;
}

// Zero or a negative wait returns at once, so a test can switch a wait off by setting its timing
// to 0.
void sleep_ms(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Offsets added to the panel's base id. They start at 1, so the base id itself belongs to no
// control.
enum : int {
  deltacast_restart_device = 1,
  deltacast_disable_deinterlacing = 2,
  deltacast_load_edid = 3,
};

}  // namespace

// ---- the capture thread -------------------------------------------------

deltacast_device::timing& deltacast_device::get_timing() {
  // One instance serves all devices and is handed out by reference. The waits are read at the
  // moment of use, so a change also reaches a thread that is already running.
  static timing values;
  return values;
}

deltacast_device::deltacast_device() : threading::thread("deltacast_device") {}

// The thread must end here, while the members still exist: they are destroyed before the base
// class, and run uses them up to its last step. For a device that never started, capture_finished_
// is true from the beginning and the wait loop in stop ends at once.
deltacast_device::~deltacast_device() { stop(); }

void deltacast_device::on_start() {
  std::lock_guard lock(state_mutex_);
  channel_open_ = false;
}

// Returns the device to the state before an opening: no handles, no size, no pending frame or
// format change. The source, the deinterlacing choice and a requested EDID load are kept, because
// restart passes through here and the next opening needs them.
bool deltacast_device::close() {
  std::lock_guard lock(device_mutex_);
  close_stream_and_board();
  width_ = 0;
  height_ = 0;
  interlaced_ = false;
  format_changed_ = false;
  new_frame_ = false;
  picture_width_ = 0;
  picture_height_ = 0;
  picture_.clear();
  // Where both mutexes are held, the device mutex is taken first and the state mutex second, here
  // as in run. The opposite order in one place could deadlock the two threads.
  std::lock_guard state_lock(state_mutex_);
  channel_open_ = false;
  return true;
}

// The stream goes before the board it was opened on. Each handle is zeroed once closed, so a
// second call does nothing, and the recursive mutex lets callers that already hold it come in.
void deltacast_device::close_stream_and_board() {
  std::lock_guard lock(device_mutex_);
  if (stream_ != 0) {
    delta::stop_stream(stream_);
    delta::close_stream_handle(stream_);
    stream_ = 0;
  }
  if (board_ != 0) {
    delta::close_board_handle(board_);
    board_ = 0;
  }
}

bool deltacast_device::set_standard(std::uint32_t standard) {
  std::lock_guard lock(device_mutex_);
  // Stored before the range check, so get_standard also reports a standard without a row. Standard
  // 9, for instance, is kept and printed, then false is returned and the size stays as it was.
  video_standard_ = standard;
  reported_standard_ = standard;
  deltacast_console("Setting video standard : " + std::to_string(standard));
  struct row {
    int width, height;
    bool interlaced;
    std::uint32_t divisor;
  };
  // The standard is the index of its row, so the order of the rows is fixed. Even rows have
  // divisor 0 and odd ones 1: standard 5 gives 1280 x 720 progressive with divisor 1, standard 6
  // gives 720 x 576 interlaced with divisor 0.
  static constexpr row rows[] = {{1920, 1080, false, 0}, {1920, 1080, false, 1}, {1920, 1080, true, 0},
                                 {1920, 1080, true, 1},  {1280, 720, false, 0},  {1280, 720, false, 1},
                                 {720, 576, true, 0},    {720, 487, true, 1}};
  if (standard >= std::size(rows)) return false;
  const row& r = rows[standard];
  width_ = r.width;
  height_ = r.height;
  interlaced_ = r.interlaced;
  clock_divisor_ = r.divisor;
  deltacast_console("Deltacast init :  " + std::to_string(width_) + " x " + std::to_string(height_) +
                    (interlaced_ ? " interlaced " : ""));
  format_changed_ = false;
  return true;
}

// Asks the capture loop to end, polls every 2 ms until it says it has, then releases the stream
// and the board. The caller must not hold the device mutex: the loop needs it to see that running_
// is false, and this would wait forever. An opening in progress is finished first, so the call can
// last as long as the DVI waits.
void deltacast_device::stop() {
  {
    std::lock_guard lock(device_mutex_);
    running_ = false;
  }
  for (;;) {
    {
      std::lock_guard lock(device_mutex_);
      running_ = false;
      if (capture_finished_) break;
    }
    sleep_ms(2);
  }
  wait_until_finished();
  // Only after the thread has finished, since a capture pass uses the stream handle outside the
  // mutex.
  close();
}

// An unchanged source returns false and leaves the thread as it is. Otherwise the thread is
// stopped before the fields change, because the capture loop reads board_type_ without the mutex.
bool deltacast_device::set_source(int board, int input, int board_type) {
  {
    std::lock_guard lock(device_mutex_);
    if (board == board_index_ && input == input_index_ && board_type == board_type_) return false;
  }
  stop();
  {
    std::lock_guard lock(device_mutex_);
    board_index_ = board;
    input_index_ = input;
    board_type_ = board_type;
  }
  restart();
  return true;
}

void deltacast_device::restart() {
  stop();
  {
    std::lock_guard lock(device_mutex_);
    // Both flags are set before the thread starts. A stop that follows immediately then waits for
    // the new run instead of taking it for finished.
    running_ = true;
    capture_finished_ = false;
  }
  start(nullptr);
}

void deltacast_device::get_source(int& board, int& input, int& board_type) const {
  std::lock_guard lock(device_mutex_);
  board = board_index_;
  input = input_index_;
  board_type = board_type_;
}

// A negative index, the value before a source is set, fails without asking the driver. On failure
// board_ is zeroed, so close_stream_and_board has nothing to close.
bool deltacast_device::open_board() {
  std::lock_guard lock(device_mutex_);
  if (board_index_ < 0 || delta::open_board_handle(static_cast<std::uint32_t>(board_index_), board_) != delta::ok) {
    board_ = 0;
    return false;
  }
  return true;
}

// Opens the board and channel once, then loops: a capture pass while the channel is open, a retry
// when it is not, and a look at running_ after each. There are two ways out. When running_ is
// cleared, the handles are left for stop to release; when the board cannot be used, the thread
// closes them itself.
void deltacast_device::run(void*) {
  bool ended = false;
  bool open = false;
  // The type the board reports chooses the opening, not the one taken from the device's name. The
  // result false alone means that a retry may help; with ended set as well, the thread gives up.
  const auto open_channel = [&] {
    // Under the device mutex, with the board handle open.
    std::uint32_t type = 0;
    delta::get_board_property(board_, delta::board_type, type);
    if (!valid_board_type(type)) {
      singleton<log_manager>::get_instance()->add_message("Invalid board type. Exiting thread.", ERROR, deltacast_channel);
      ended = true;
      return false;
    }
    return type == delta::board_dvi ? open_dvi_channel() : open_sdi_channel();
  };
  {
    std::lock_guard lock(device_mutex_);
    // A board that does not open ends the thread, both here and at a retry. Only a failing channel
    // is tried again.
    if (!open_board())
      ended = true;
    else
      open = open_channel();
  }
  if (!ended) {
    {
      std::lock_guard state_lock(state_mutex_);
      channel_open_ = open;
    }
    // Counted from the end of the first opening, so the first retry comes a full retry_ms later.
    // The steady clock keeps the interval right when the system time is changed.
    auto remembered = std::chrono::steady_clock::now();
    for (;;) {
      if (is_channel_open()) {
        if (board_type_ == static_cast<int>(delta::board_dvi))
          capture_dvi_frame();
        else
          capture_sdi_frame();
      } else if (std::chrono::steady_clock::now() - remembered > std::chrono::milliseconds(get_timing().retry_ms)) {
        remembered = std::chrono::steady_clock::now();
        std::lock_guard lock(device_mutex_);
        // The board has to be opened again as well, because a failed channel opening closes both
        // handles.
        if (!open_board()) {
          ended = true;
          break;
        }
        open = open_channel();
        if (ended) break;
        std::lock_guard state_lock(state_mutex_);
        channel_open_ = open;
      }
      {
        std::lock_guard lock(device_mutex_);
        if (!running_) {
          // Set under the mutex as the last step of the loop: from here on stop may go ahead and
          // close the handles that this thread was using.
          capture_finished_ = true;
          return;
        }
      }
      sleep_ms(1);
    }
  }
  // The handles are closed before the thread reports itself finished, so a waiting stop finds them
  // already released.
  close();
  std::lock_guard lock(device_mutex_);
  capture_finished_ = true;
}

// Expects the board handle to be open. It takes the standard the stream reports, sets the size
// from it and starts the stream. Success leaves both handles open for the capture loop.
bool deltacast_device::open_sdi_channel() {
  std::lock_guard lock(device_mutex_);
  if (board_ == 0) return false;
  delta::set_board_property(board_, delta::input_loopback_first + static_cast<std::uint32_t>(input_index_), 0);
  delta::set_board_property(board_, delta::clock_divisor_lock, 1);
  // The divisor is read and written back while clock_divisor_lock is 1. The field does not keep
  // this value: set_standard replaces it with the one of the standard's row.
  delta::get_board_property(board_, delta::clock_divisor, clock_divisor_);
  delta::set_board_property(board_, delta::clock_divisor, clock_divisor_);
  delta::set_board_property(board_, delta::clock_divisor_lock, 0);
  deltacast_console("Deltacast hd-sdi board input id : " + std::to_string(input_index_));
  if (delta::open_stream_handle(board_, stream_type_of_input(input_index_), delta::sdi_processing, stream_) == delta::ok) {
    std::uint32_t standard = 0;
    if (delta::get_stream_property(stream_, delta::sdi_video_standard, standard) == delta::ok) {
      delta::set_stream_property(stream_, delta::sdi_video_standard, standard);
      if (set_standard(standard)) {
        delta::set_stream_property(stream_, delta::buffer_packing, 2);
        if (delta::start_stream(stream_) == delta::ok) return true;
      }
    }
  } else {
    stream_ = 0;
  }
  // Reached when the stream does not open or start, when its standard cannot be read and when the
  // standard has no row. Closing the board too is what lets the retry begin again from open_board.
  close();
  return false;
}

// Runs with the device mutex held, its waits included, so get_width and the other getters that
// take this mutex wait until it returns. The upload does not: it looks at the channel flag first,
// which has a mutex of its own.
bool deltacast_device::open_dvi_channel() {
  std::lock_guard lock(device_mutex_);
  if (board_ == 0) return false;
  const std::uint32_t type = stream_type_of_input(input_index_);
  deltacast_console("Opening CHANNEL : " + std::to_string(type));
  if (delta::open_stream_handle(board_, type, delta::dvi_processing, stream_) != delta::ok) {
    stream_ = 0;
    close();
    return false;
  }
  sleep_ms(get_timing().dvi_settle_ms);
  std::uint32_t mode = 0;
  // A failed read is only printed, and the opening goes on with what mode holds. Of the modes, 1
  // alone is refused; a value not listed in the switch passes without a message.
  if (const int code = delta::get_stream_property(stream_, delta::dvi_mode, mode); code != delta::ok)
    deltacast_console("unable to get dvi mode property " + std::to_string(code));
  switch (mode) {
    case 0: deltacast_console("dvi digital mode"); break;
    case 2: deltacast_console("hdmi mode"); break;
    case 3: deltacast_console("analog component video mode"); break;
    case 1:
      deltacast_console("dvi analog mode is not supported");
      close();
      return false;
    default: break;
  }
  if (load_edid_) {
    deltacast_console("loading dvi e-edid file");
    std::ifstream file(edid_file_name, std::ios::binary);
    if (file) {
      // At most 256 bytes are read, so a longer file is accepted and what follows them is ignored.
      std::vector<std::uint8_t> bytes(edid_size);
      file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(edid_size));
      const auto got = static_cast<std::size_t>(file.gcount());
      // A shorter file holds no whole EDID: presenting it would hand the
      // board bytes that were never read.
      if (got == edid_size)
        delta::load_eedid(stream_, bytes.data(), static_cast<std::uint32_t>(edid_size));
      else
        singleton<log_manager>::get_instance()->add_message(
            std::string(edid_file_name) + " holds " + std::to_string(got) + " bytes, fewer than an EDID's " +
                std::to_string(edid_size) + ": not loaded",
            WARNING, deltacast_channel);
    }
    // The request is dropped whether or not the file could be used; otherwise a missing file would
    // keep the channel from ever opening. Returning false after the close makes the run loop open
    // the channel afresh after retry_ms, this time past this block.
    load_edid_ = false;
    close();
    return false;
  }
  delta::set_stream_property(stream_, delta::dvi_auto_detect, 1);
  delta::set_stream_property(stream_, delta::dvi_mode, mode);
  delta::set_stream_property(stream_, delta::transfer_scheme, 0);
  sleep_ms(get_timing().dvi_properties_ms);
  // The order counts: after the start, values[0], values[1] and values[2] are taken as width,
  // height and interlacing.
  const std::uint32_t properties[] = {delta::dvi_width, delta::dvi_height, delta::dvi_interlaced, delta::dvi_refresh,
                                      delta::dvi_timing};
  std::uint32_t values[5] = {};
  std::string resolution = "Delatacast dvi resolution : ";
  for (int i = 0; i < 5; ++i) {
    delta::get_stream_property(stream_, properties[i], values[i]);
    resolution += (i ? " ; " : "") + std::to_string(values[i]);
  }
  deltacast_console(resolution);
  // What was detected is set on the stream before it starts. The first property refused gives up
  // the opening.
  for (int i = 0; i < 5; ++i)
    if (delta::set_stream_property(stream_, properties[i], values[i]) != delta::ok) {
      close();
      return false;
    }
  deltacast_console("Delatacast dvi after setting stream properties");
  if (delta::start_stream(stream_) != delta::ok) {
    deltacast_console("Delatacast dvi tried to start stream failed, releasing board");
    close();
    deltacast_console("Delatacast dvi release board completed");
    return false;
  }
  width_ = static_cast<int>(values[0]);
  height_ = static_cast<int>(values[1]);
  interlaced_ = values[2] != 0;
  picture_width_ = width_;
  picture_height_ = height_;
  // The picture gets its size here because the DVI capture never resizes it. Three bytes a pixel
  // leave room beyond the two of UYVY: 1280 x 720 reserves 2764800 bytes for a frame of 1843200.
  picture_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3, 0);
  deltacast_console("Delatacast dvi stream is started");
  return true;
}

// One pass: compare the standard, fit the picture to the size, then wait for a slot and copy it.
// The run loop ignores the result, so false has no effect beyond ending the pass.
bool deltacast_device::capture_sdi_frame() {
  delta::handle stream = 0;
  {
    std::lock_guard lock(device_mutex_);
    stream = stream_;
    std::uint32_t standard = 0;
    // A failed read counts as standard 0, which is printed once and asks for no restart. With 3 in
    // use, the readings 0, 0, 5 print 0, then nothing, then 5, and only the 5 sets
    // format_changed_.
    if (delta::get_stream_property(stream_, delta::sdi_video_standard, standard) != delta::ok) standard = 0;
    // Printed once per change, not at every pass while the change waits for the restart.
    if (standard != video_standard_ && !format_changed_ && !(standard == 0 && reported_standard_ == 0)) {
      deltacast_console("Deltacast reset video standard : " + std::to_string(standard));
      reported_standard_ = standard;
      if (standard != 0) format_changed_ = true;
    }
    if (picture_width_ != width_ || picture_height_ != height_) {
      picture_width_ = width_;
      picture_height_ = height_;
      // Happens on the first pass after an opening, as close emptied the picture. The zeros are
      // never shown, because new_frame_ stays false until a slot is copied.
      picture_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3, 0);
      deltacast_console("Deltacast frame update Resize YUV pic");
    }
  }
  delta::handle slot = 0;
  // Called without the device mutex, since it can take until its timeout; the main thread can
  // upload or read the settings meanwhile. A timeout is no error and prints nothing.
  if (const int code = delta::lock_slot_handle(stream, slot); code != delta::ok) {
    if (code != delta::timeout) deltacast_console("ERROR : Cannot lock slot on TX0 stream. result = " + std::to_string(code));
    return false;
  }
  const std::uint8_t* bytes = nullptr;
  std::uint32_t size = 0;
  if (delta::get_slot_buffer(slot, 0, bytes, size) == delta::ok) {
    std::lock_guard lock(device_mutex_);
    // A slot larger than the picture is dropped whole instead of being cut.
    if (!picture_.empty() && picture_.size() >= size) {
      std::memcpy(picture_.data(), bytes, size);
      new_frame_ = true;
      picture_copied_us_ = static_cast<std::int64_t>(oxel::timing::get_precise_time_us());
    }
  }
  // A locked slot is given back on both paths, also when its buffer could not be had or was not
  // copied.
  delta::unlock_slot_handle(slot);
  return true;
}

bool deltacast_device::capture_dvi_frame() {
  delta::handle stream = 0;
  {
    std::lock_guard lock(device_mutex_);
    stream = stream_;
  }
  delta::handle slot = 0;
  if (delta::lock_slot_handle(stream, slot) != delta::ok) return true;
  const std::uint8_t* bytes = nullptr;
  std::uint32_t size = 0;
  if (delta::get_slot_buffer(slot, 0, bytes, size) != delta::ok) {
    deltacast_console("Unable to get frame buffer");
  } else {
    std::lock_guard lock(device_mutex_);
    std::uint32_t w = 0, h = 0, interlaced = 0;
    delta::get_stream_property(stream_, delta::dvi_width, w);
    delta::get_stream_property(stream_, delta::dvi_height, h);
    delta::get_stream_property(stream_, delta::dvi_interlaced, interlaced);
    // A changed size or interlacing stops the copying, since the picture still has the old
    // dimensions. The flag stays set until the restart made by upload goes through close, so the
    // message appears once per change.
    if (static_cast<int>(w) != width_ || static_cast<int>(h) != height_ || (interlaced != 0) != interlaced_) {
      if (!format_changed_)
        deltacast_console("Format changed to : " + std::to_string(size) + " ; " + std::to_string(w) + " ; " +
                          std::to_string(h));
      format_changed_ = true;
    }
    if (!format_changed_ && !picture_.empty() && picture_.size() >= size) {
      std::memcpy(picture_.data(), bytes, size);
      new_frame_ = true;
      picture_copied_us_ = static_cast<std::int64_t>(oxel::timing::get_precise_time_us());
    }
  }
  delta::unlock_slot_handle(slot);
  return true;
}

// True means a new picture. Without one the last converted texture is handed out again and the
// result is false; with the channel closed the texture is not touched.
bool deltacast_device::upload(gl::texture_rectangle& texture, std::int64_t* copied_us) {
  // This flag has its own mutex, so the main thread returns from here while an opening holds the
  // device mutex, instead of standing still with it.
  if (!is_channel_open()) return false;
  bool restart_needed = false;
  bool uploaded = false;
  {
    std::lock_guard lock(device_mutex_);
    if (new_frame_) {
      converter_.set_use_deinterlacing(use_deinterlacing_);
      converter_.submit_frame(picture_.data(), picture_width_, picture_height_, interlaced_);
      texture = converter_.get_picture();
      kept_texture_ = texture;
      new_frame_ = false;
      uploaded = true;
      // Written only along with a new picture, so the caller's earlier time stays paired with the
      // earlier picture.
      if (copied_us != nullptr) *copied_us = picture_copied_us_;
    } else if (kept_texture_.is_valid()) {
      texture = kept_texture_;
    }
    restart_needed = format_changed_;
  }
  // Must come after the device mutex is released. restart waits for the capture thread, which
  // needs that mutex to notice the stop, and the mutex being recursive helps only the thread that
  // holds it.
  if (restart_needed) restart();
  return uploaded;
}

bool deltacast_device::is_channel_open() const {
  std::lock_guard lock(state_mutex_);
  return channel_open_;
}

bool deltacast_device::get_use_deinterlacing() const {
  std::lock_guard lock(device_mutex_);
  return use_deinterlacing_;
}

void deltacast_device::set_use_deinterlacing(bool on) {
  std::lock_guard lock(device_mutex_);
  use_deinterlacing_ = on;
}

void deltacast_device::request_edid_load() {
  std::lock_guard lock(device_mutex_);
  load_edid_ = true;
}

bool deltacast_device::is_running() const {
  std::lock_guard lock(device_mutex_);
  // Both flags are needed: running_ stays true when the thread gave up on its own, and
  // capture_finished_ then tells that it is over.
  return running_ && !capture_finished_;
}

int deltacast_device::get_width() const {
  std::lock_guard lock(device_mutex_);
  return width_;
}

int deltacast_device::get_height() const {
  std::lock_guard lock(device_mutex_);
  return height_;
}

bool deltacast_device::is_interlaced() const {
  std::lock_guard lock(device_mutex_);
  return interlaced_;
}

std::uint32_t deltacast_device::get_standard() const {
  std::lock_guard lock(device_mutex_);
  return video_standard_;
}

// ---- the device ---------------------------------------------------------

std::vector<std::string> deltacast_input_device_v2::get_device_names() {
  std::uint32_t version = 0, count = 0;
  if (const int code = delta::get_api_info(version, count); code != delta::ok) {
    deltacast_console("ERROR : Cannot query VideoMasterHD information. result = " + std::to_string(code));
    return {};
  }
  // The version is packed as 8 bits, 8 bits and 16 bits: 0x05100003 prints as 5.16.3.
  deltacast_console("VideoMasterHD DLL v" + std::to_string(version >> 24) + "." + std::to_string((version >> 16) & 0xFF) +
                    "." + std::to_string(version & 0xFFFF) + "\n" + std::to_string(count) + " boards detected");
  std::vector<std::string> names;
  for (std::uint32_t board = 0; board < count; ++board) {
    delta::handle handle = 0;
    // A board that does not open is left out without renumbering the others: if the first of two
    // fails, the second is still listed as #2.
    if (delta::open_board_handle(board, handle) != delta::ok) continue;
    std::uint32_t type = 0, channels = 0;
    delta::get_board_property(handle, delta::board_type, type);
    delta::get_board_property(handle, delta::input_channel_count, channels);
    // The trailing space belongs to the name, and start compares the prefix with it. A board of
    // another type gets no names, but its handle is still closed below.
    const char* kind = type == delta::board_hd ? "HD " : type == delta::board_sd ? "SD " : type == delta::board_dvi ? "DVI " : nullptr;
    for (std::uint32_t channel = 0; kind != nullptr && channel < channels; ++channel)
      names.push_back(std::string("Delta ") + kind + "#" + std::to_string(board + 1) + "-" + std::to_string(channel + 1));
    delta::close_board_handle(handle);
  }
  return names;
}

deltacast_input_device_v2::deltacast_input_device_v2(const std::string& name)
    : input_device(name, deltacast_device_kind), thread_(std::make_unique<deltacast_device>()) {}

deltacast_input_device_v2::~deltacast_input_device_v2() { thread_.reset(); }

// Destroying the thread object stops the capture and releases the board. There is no way back:
// open and start do nothing afterwards.
void deltacast_input_device_v2::close() { thread_.reset(); }

void deltacast_input_device_v2::open() {
  stop();
  start();
}

// Turns the listed name back into a source. For "Delta DVI #2-3" the hash is at 10 and the dash at
// 12, which gives the texts 2 and 3 and, counted from zero, board 1 and input 2. A name of another
// form leaves the thread as it was.
void deltacast_input_device_v2::start() {
  if (!thread_) return;
  const std::string name = get_model_name();
  const std::size_t hash = name.find('#');
  if (hash == std::string::npos) return;
  const std::size_t dash = name.find('-', hash);
  if (dash == std::string::npos) return;
  const std::string prefix = name.substr(0, hash);
  int type = -1;
  if (prefix == "Delta HD ")
    type = static_cast<int>(delta::board_hd);
  else if (prefix == "Delta SD ")
    type = static_cast<int>(delta::board_sd);
  else if (prefix == "Delta DVI ")
    type = static_cast<int>(delta::board_dvi);
  else
    return;
  const std::string board_text = name.substr(hash + 1, dash - hash - 1);
  const std::string input_text = name.substr(dash + 1);
  deltacast_console("Deltacast source : " + prefix + " | " + board_text + " | " + input_text);
  // A board text that is no number becomes 0 and so board -1, which open_board refuses.
  thread_->set_source(std::atoi(board_text.c_str()) - 1, std::atoi(input_text.c_str()) - 1, type);
}

void deltacast_input_device_v2::stop() {
  if (thread_) thread_->stop();
}

// Tells that the device has not been closed, not that the board delivers a signal.
bool deltacast_input_device_v2::is_open() const { return thread_ != nullptr; }

int deltacast_input_device_v2::get_width() const { return thread_ ? thread_->get_width() : 0; }
int deltacast_input_device_v2::get_height() const { return thread_ ? thread_->get_height() : 0; }

bool deltacast_input_device_v2::upload(gl::texture_rectangle& texture) {
  // Frames are counted only for new pictures, though the texture may have been set to the previous
  // one when this returns false.
  if (!thread_ || !thread_->upload(texture, &uploaded_copied_us_)) return false;
  count_frame();
  return true;
}

void deltacast_input_device_v2::write_xml(std::ostream& out) {
  input_device::write_xml(out);
  // The opening tag needs the space after it: read_xml splits the text at blanks and would skip a
  // tag joined to its value as an unknown word.
  out << " <deltacast>\n <use_deinterlacing> " << (thread_ && thread_->get_use_deinterlacing() ? 1 : 0)
      << " </use_deinterlacing>\n </deltacast>\n";
}

void deltacast_input_device_v2::read_xml(std::istream& in) {
  // The base section and the device's own are one record.
  const xml_utils::record_scope record = device_record("deltacast");
  input_device::read_xml(in);
  if (!thread_) return;
  const std::streampos start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<deltacast>") {
    // A failed read must be cleared before the stream can be moved. Going back leaves a word that
    // belongs to another section for whoever reads next.
    in.clear();
    in.seekg(start);
    return;
  }
  while (in >> token && token != "</deltacast>") {
    if (token != "<use_deinterlacing>") continue;
    int value = 1;
    if (!(in >> value)) {
      in.clear();
      // A failed extraction stores 0, so the default has to be set again. An empty element
      // therefore turns deinterlacing on, and its closing tag is still there for the read below.
      value = 1;
    }
    thread_->set_use_deinterlacing(value > 0);
    in >> token;
    xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</use_deinterlacing>",
                                 OXEL_ASSERT_STRINGISE(__FILE__), __LINE__);
  }
  xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</deltacast>", OXEL_ASSERT_STRINGISE(__FILE__),
                               __LINE__);
}

void deltacast_input_device_v2::build_ui(oglui::container* parent, int base_id) {
  if (parent == nullptr) return;
  menu_base_id_ = base_id;
  parent->add_item(new oglui::button("Restart device", base_id + deltacast_restart_device));
  // The toggle says the opposite of the setting, so it is negated here and again in on_ui_event.
  parent->add_item(new oglui::toggle("Disable deinterlacing", base_id + deltacast_disable_deinterlacing,
                                     thread_ && !thread_->get_use_deinterlacing()));
  int board = -1, input = -1, type = -1;
  if (thread_) thread_->get_source(board, input, type);
  // Decided once, when the panel is built, from the source set by then. Before a source is set the
  // type is -1 and the button is missing.
  if (type == static_cast<int>(delta::board_dvi))
    parent->add_item(new oglui::button("Load e-edid", base_id + deltacast_load_edid));
}

void deltacast_input_device_v2::on_ui_event(const oglui::event& e) {
  OXEL_ASSERT(menu_base_id_ >= 0, "menu_base_id_ >= 0");
  if (menu_base_id_ < 0 || !thread_) return;
  switch (e.id - menu_base_id_) {
    case deltacast_restart_device: thread_->restart(); break;
    case deltacast_disable_deinterlacing: thread_->set_use_deinterlacing(!e.b_value); break;
    case deltacast_load_edid:
      // The request has to come before the restart, because the new thread looks at it while
      // opening the channel.
      thread_->request_edid_load();
      thread_->restart();
      break;
    default: break;
  }
}

}  // namespace oxel::input_device
