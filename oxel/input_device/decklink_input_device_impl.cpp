/*
 * Runs a capture card's input from opening to texture. The card's thread enters through the
 * delegate and deposits either a frame copy, or a GPU transfer plus its bookkeeping, under
 * frame_mutex_. The main thread then picks it up in on_frame and upload. Device state sits behind
 * the recursive decklink_mutex_, which public methods take again when they call one another; where
 * both are needed, decklink_mutex_ comes first and frame_mutex_ second. A format change is noted
 * on the card's thread and applied by on_frame. open is close, create_input and start in that
 * order, so create_input alone leaves the streams stopped.
 */
#include <sys/mman.h>
#include <sys/resource.h>

#include <cerrno>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "oxel/assert.h"
#include "oxel/gl/gl_window.h"
#include "oxel/gl/gl_window_manager.h"
#include "oxel/input_device/decklink_input_device.h"
#include "oxel/input_device/gpu_direct.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/xml_utils.h"

namespace oxel::input_device {

namespace decklink = platform::capture_decklink;

namespace {

constexpr const char* log_channel = "io.input.decklink";
constexpr const char* gpu_prefix = "GPU";
constexpr const char* gpu_separator = " ";
constexpr int uyvy_format_code = 3;

void log_error(const std::string& text) {
  singleton<log_manager>::get_instance()->add_message(text, ERROR, log_channel);
}

// Walks the cards as the names are listed: each input card's model name,
// made unique with " (2)", " (3)"...; cards without an input take no number.
// Calls `visit` with the unique name and the card's input; stops when it answers true.
template <typename Visit>
void walk_inputs(decklink::iterator& cards, Visit visit) {
  // Names already handed out, in card order. Models "X", "X (2)", "X" come out as "X", "X (2)", "X
  // (3)": the third card tries number 2, finds it taken and goes on. The numbering therefore
  // depends on the order in which the cards are enumerated.
  std::vector<std::string> given;
  std::shared_ptr<decklink::card> card;
  while (cards.next(card) == decklink::ok) {
    std::unique_ptr<decklink::input> input;
    std::string model;
    if (card->query_input(input) != decklink::ok || card->get_model_name(model) != decklink::ok) continue;
    std::string name = model;
    for (int number = 2; std::find(given.begin(), given.end(), name) != given.end(); ++number)
      name = model + " (" + std::to_string(number) + ")";
    given.push_back(name);
    // The visitor gets the input by reference and may move it out; otherwise it is released when
    // this turn of the loop ends.
    if (visit(name, input)) return;
  }
}

}  // namespace

// The count starts at 1 for the device that made the delegate, so close drops that one and the
// object lives on while others hold references. The result is kept in a local because the members
// are gone after the delete.
int decklink_capture_delegate::release() {
  const int left = --references_;
  if (left == 0) delete this;
  return left;
}

decklink::result decklink_capture_delegate::format_changed(std::uint32_t, const decklink::display_mode* mode,
                                                           std::uint32_t) {
  if (mode != nullptr && device_ != nullptr) device_->on_format_changed(*mode);
  return decklink::ok;
}

decklink::result decklink_capture_delegate::frame_arrived(const decklink::video_frame* frame) {
  // The no-input flag is the top bit, so reading the flags as signed makes such a frame negative:
  // 0x80000000 is dropped, while 0 and 0x00000001 pass.
  if (frame != nullptr && device_ != nullptr && static_cast<std::int32_t>(frame->flags) >= 0)
    device_->on_frame_arrived(*frame);
  return decklink::ok;
}

pinned_memory_allocator::~pinned_memory_allocator() {
  // Runs before the lock below, because decommit takes the same non-recursive mutex. It also takes
  // the kept blocks out of sizes_, so the loop does not free them a second time.
  decommit();
  std::lock_guard lock(mutex_);
  // Blocks the card never gave back.
  for (const auto& [buffer, size] : sizes_) {
    if (locked_.count(buffer) != 0) munlock(buffer, size);
    std::free(buffer);
  }
}

int pinned_memory_allocator::release() {
  const int left = --references_;
  if (left == 0) delete this;
  return left;
}

// Expects mutex_ to be held by the caller. The size has to be read before its entry is erased,
// since munlock needs the length, and the pages are unlocked while the block still exists.
void pinned_memory_allocator::free_buffer(void* buffer) {
  const auto size = sizes_.find(buffer);
  if (locked_.erase(buffer) != 0 && size != sizes_.end()) munlock(buffer, size->second);
  if (size != sizes_.end()) sizes_.erase(size);
  std::free(buffer);
}

decklink::result pinned_memory_allocator::allocate_buffer(std::size_t size, void** buffer) {
  if (buffer == nullptr) return decklink::failed;
  std::lock_guard lock(mutex_);
  // Just the most recently kept block is tried. If it is too small it is freed rather than put
  // back, so after a change to a larger format the outdated blocks leave the list one per request.
  if (!free_list_.empty()) {
    void* kept = free_list_.back();
    free_list_.pop_back();
    const auto recorded = sizes_.find(kept);
    if (recorded != sizes_.end() && recorded->second >= size) {
      *buffer = kept;
      return decklink::ok;
    }
    free_buffer(kept);
  }
  // A request for 0 bytes still gets a block of one byte, so a null result can be read as out of
  // memory. The size recorded below is the one asked for, not the one allocated.
  void* block = std::malloc(std::max<std::size_t>(size, 1));
  if (block == nullptr) return decklink::out_of_memory;
  sizes_[block] = size;
  *buffer = block;
  return decklink::ok;
}

decklink::result pinned_memory_allocator::release_buffer(void* buffer) {
  std::lock_guard lock(mutex_);
  // Pointers that are not recorded, null among them, are ignored and still reported as ok.
  if (sizes_.count(buffer) == 0) return decklink::ok;
  // A kept block stays in sizes_ and, if locked, in locked_, so its next use needs no new mlock.
  // With three blocks already kept, a fourth is unlocked and freed at once.
  if (free_list_.size() < free_list_capacity)
    free_list_.push_back(buffer);
  else
    free_buffer(buffer);
  return decklink::ok;
}

// Frees just the kept blocks. Those still in the card's hands stay recorded and are dealt with by
// release_buffer or the destructor.
decklink::result pinned_memory_allocator::decommit() {
  std::lock_guard lock(mutex_);
  while (!free_list_.empty()) {
    free_buffer(free_list_.back());
    free_list_.pop_back();
  }
  return decklink::ok;
}

bool pinned_memory_allocator::lock_buffer(void* buffer) {
  std::lock_guard lock(mutex_);
  const auto size = sizes_.find(buffer);
  if (size == sizes_.end()) return false;
  // Called for each frame copied to system memory, so a block that comes round again must leave
  // here without another system call.
  if (locked_.count(buffer) != 0) return true;
  while (mlock(buffer, size->second) != 0) {
    // The lock limit stands for the working set: raised by the block's size
    // toward the hard limit, then tried again.
    rlimit limit{};
    // ENOMEM and EPERM are the errors a higher limit may cure. Once the soft limit has reached the
    // hard one there is nothing left to raise, which also ends the loop.
    if ((errno != ENOMEM && errno != EPERM) || getrlimit(RLIMIT_MEMLOCK, &limit) != 0 ||
        limit.rlim_cur >= limit.rlim_max) {
      log_error("Cannot lock memory.");
      return false;
    }
    // The room left is found by subtraction, so the sum cannot pass the hard limit. With soft 64
    // KiB, hard 8 MiB and a 4 MiB block, the first round sets 4 MiB + 64 KiB. If another such
    // block then fails, less than 4 MiB of room is left and the limit becomes the full 8 MiB.
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || limit.rlim_max - limit.rlim_cur > size->second
                         ? limit.rlim_cur + size->second
                         : limit.rlim_max;
    if (setrlimit(RLIMIT_MEMLOCK, &limit) != 0) {
      log_error("Cannot lock memory.");
      return false;
    }
  }
  // Recorded only after mlock succeeded, so a block that failed is tried again when it next
  // carries a frame.
  locked_.insert(buffer);
  return true;
}

bool pinned_memory_allocator::is_locked(void* buffer) const {
  std::lock_guard lock(mutex_);
  return locked_.count(buffer) != 0;
}

std::size_t pinned_memory_allocator::free_buffers() const {
  std::lock_guard lock(mutex_);
  return free_list_.size();
}

std::size_t pinned_memory_allocator::recorded_size(void* buffer) const {
  std::lock_guard lock(mutex_);
  const auto size = sizes_.find(buffer);
  return size == sizes_.end() ? 0 : size->second;
}

decklink_input_device::decklink_input_device(const std::string& name) : input_device(name, decklink_device_kind) {
  create_input();
}

decklink_input_device::~decklink_input_device() {
  // Must come before frame_mutex_ is taken: close stops the streams, which a delivery waiting for
  // that mutex would hold up, and then locks the same non-recursive mutex itself.
  close();
  std::lock_guard frame_lock(frame_mutex_);
  // The GPU buffer is tied to the texture's id, so it is released while the id is still valid. The
  // exists() check keeps a late destruction from creating the service anew.
  if (gpu_texture_.is_valid() && singleton<gpu_direct>::exists())
    singleton<gpu_direct>::get_instance()->release_gpu_buffer(gpu_texture_.get_id());
  gpu_texture_.reset();
}

std::vector<std::string> decklink_input_device::get_device_names() {
  std::unique_ptr<decklink::iterator> cards;
  const decklink::result created = decklink::create_iterator(cards);
  if (created != decklink::ok) {
    // No driver installed is no fault.
    if (created != decklink::class_not_registered)
      log_error("A DeckLink iterator could not be created. The DeckLink drivers may not be installed.");
    return {};
  }
  std::vector<std::string> names;
  walk_inputs(*cards, [&](const std::string& name, std::unique_ptr<decklink::input>&) {
    names.push_back(name);
    // Answering false keeps the walk going through the remaining cards; the inputs opened on the
    // way are dropped.
    return false;
  });
  // The count is fixed first because the loop appends to the vector it reads from. Two cards "A"
  // and "B" give "A", "B", "GPU A", "GPU B".
  const std::size_t plain = names.size();
  for (std::size_t i = 0; i < plain; ++i) names.push_back(std::string(gpu_prefix) + gpu_separator + names[i]);
  return names;
}

// Builds the input in the order the card needs: find it, list its modes, hand over the allocator,
// enable video, then set the callback. It runs from the constructor, open and read_xml, and takes
// data_format_ and auto_format_detection_ as they stand at that moment.
void decklink_input_device::create_input() {
  std::lock_guard lock(decklink_mutex_);
  if (is_open()) close();
  const std::string name = get_model_name();
  if (name.rfind(gpu_prefix, 0) == 0) {
    gpu_direct* service = singleton<gpu_direct>::get_instance();
    service->init();
    // Decided afresh at each creation for a name with the prefix, so a fallback to system memory
    // lasts until the next opening.
    gpu_direct_mode_ = service->is_available();
    if (!gpu_direct_mode_) log_error("GPU direct is unavailable. Reverting to CPU mode.");
  }
  OXEL_ASSERT(decklink_input_ == nullptr, "decklink_input_ == 0");
  std::unique_ptr<decklink::iterator> cards;
  if (decklink::create_iterator(cards) != decklink::ok) {
    log_error("A DeckLink iterator could not be created.  The DeckLink drivers may not be installed.");
  } else {
    const std::string gpu_name_prefix = std::string(gpu_prefix) + gpu_separator;
    walk_inputs(*cards, [&](const std::string& unique, std::unique_ptr<decklink::input>& input) {
      // Both spellings lead to the same card: "A" and "GPU A" each match the unique name "A". The
      // prefix chooses the transfer path, not the card.
      if (name != unique && name != gpu_name_prefix + unique) return false;
      decklink_input_ = std::move(input);
      return true;
    });
  }
  if (!decklink_input_) {
    log_error("Failed to create decklink_input.");
    // Leaves a consistent closed state, so is_open answers false and a later open can try again.
    close();
    return;
  }
  build_display_modes();
  // The hidden window outlives a close, so a restart reuses it instead of making another context.
  if (gpu_direct_mode_ && !gpu_window_) gpu_window_ = gl::gl_window_manager::create_shared_window();
  if (gpu_direct_mode_ && !gpu_window_) {
    // No window to share objects with yet: the transfers would have no context.
    gpu_direct_mode_ = false;
    log_error("GPU direct is unavailable. Reverting to CPU mode.");
  }
  if (gpu_direct_mode_) {
    OXEL_ASSERT(gpu_pinned_memory_allocator_ == nullptr, "gpu_pinned_memory_allocator_ == 0");
    // Created with one reference, which belongs to the device and is given up in close. The two
    // callbacks bracket the allocator's GL work on whichever thread it runs.
    gpu_pinned_memory_allocator_ = new gpu_pinned_memory_allocator(
        {[this] { return make_gpu_context_current(); }, [this] { give_back_context(); }});
    // The allocator is set before the video input is enabled, so that the frame memory comes from
    // it rather than from the driver's own.
    decklink_input_->set_frame_allocator(gpu_pinned_memory_allocator_);
  } else {
    OXEL_ASSERT(pinned_memory_allocator_ == nullptr, "pinned_memory_allocator_ == 0");
    pinned_memory_allocator_ = new pinned_memory_allocator();
    decklink_input_->set_frame_allocator(pinned_memory_allocator_);
  }
  decklink_input_->disable_audio_input();
  if (decklink_input_->enable_video_input(data_format_, decklink::pixel_format_2vuy,
                                          auto_format_detection_ ? decklink::enable_format_detection : 0) ==
      decklink::ok) {
    OXEL_ASSERT(capture_delegate_ == nullptr, "capture_delegate_ == 0");
    // The delegate holds a plain pointer to this device, which is why close detaches it from the
    // card before the device can go.
    capture_delegate_ = new decklink_capture_delegate(this);
    if (decklink_input_->set_callback(capture_delegate_) != decklink::ok) log_error("SetCallback failed.");
  }
  initialised_ = true;
}

// Can be called in any state, including twice in a row: each pointer is checked and then nulled.
// The chosen format, detection, deinterlacing, mode list, GPU texture and hidden window survive,
// so create_input can pick up from there.
void decklink_input_device::close() {
  std::lock_guard lock(decklink_mutex_);
  if (decklink_input_) {
    // Streams stop first, then the card lets go of the callback and allocator, and only after that
    // does the device drop its own references. In another order a delivery could still reach an
    // object being taken down.
    decklink_input_->stop_streams();
    decklink_input_->set_callback(nullptr);
    decklink_input_->set_frame_allocator(nullptr);
    decklink_input_.reset();
  }
  if (capture_delegate_ != nullptr) capture_delegate_->release();
  capture_delegate_ = nullptr;
  if (pinned_memory_allocator_ != nullptr) pinned_memory_allocator_->release();
  pinned_memory_allocator_ = nullptr;
  if (gpu_pinned_memory_allocator_ != nullptr) gpu_pinned_memory_allocator_->release();
  gpu_pinned_memory_allocator_ = nullptr;
  {
    // Taken only now: a delivery in progress needs this mutex to finish, so holding it across
    // stop_streams would leave both threads waiting for each other.
    std::lock_guard frame_lock(frame_mutex_);
    frame_buffer_.clear();
    frame_buffer_.shrink_to_fit();
    frame_buffer_size_ = 0;
    frame_width_ = 0;
    frame_height_ = 0;
    new_frame_ = false;
    gpu_frame_copied_ = false;
    // A mode noted before the close belongs to the old stream and must not be applied to the next
    // one.
    mode_change_pending_ = false;
  }
  initialised_ = false;
}

void decklink_input_device::open() {
  std::lock_guard lock(decklink_mutex_);
  close();
  create_input();
  // Also reached when no card was found; start then does nothing.
  start();
}

void decklink_input_device::start() {
  std::lock_guard lock(decklink_mutex_);
  if (decklink_input_ && decklink_input_->start_streams() != decklink::ok) log_error("StartStreams failed.");
}

void decklink_input_device::stop() {
  std::lock_guard lock(decklink_mutex_);
  if (decklink_input_) decklink_input_->stop_streams();
}

bool decklink_input_device::is_open() const {
  std::lock_guard lock(decklink_mutex_);
  return initialised_ && decklink_input_ != nullptr;
}

void decklink_input_device::build_display_modes() {
  std::lock_guard lock(decklink_mutex_);
  // Cleared before the query, so a closed or failing input leaves an empty list instead of the
  // modes of an earlier one.
  display_modes_.clear();
  if (!decklink_input_) return;
  std::vector<decklink::display_mode> modes;
  if (decklink_input_->get_display_modes(modes) != decklink::ok) {
    log_error("GetDisplayModeIterator failed.");
    return;
  }
  for (const decklink::display_mode& mode : modes) display_modes_[mode.code] = mode.name;
}

// Changing the mode here would mean stopping the streams from inside their own callback, so the
// code is merely noted. If two changes arrive before the next step, the later one wins.
void decklink_input_device::on_format_changed(const decklink::display_mode& mode) {
  std::lock_guard frame_lock(frame_mutex_);
  mode_change_pending_ = true;
  pending_mode_ = mode.code;
}

void decklink_input_device::apply_format_change(std::uint32_t code) {
  std::lock_guard lock(decklink_mutex_);
  // A report of the mode already in use is ignored, which spares a restart of the streams.
  if (!decklink_input_ || code == data_format_) return;
  decklink_input_->stop_streams();
  // Stored even if enabling fails below, so the panel and a later open use the mode the signal
  // reported.
  data_format_ = code;
  if (decklink_input_->enable_video_input(code, decklink::pixel_format_2vuy, decklink::enable_format_detection) !=
      decklink::ok)
    log_error("EnableVideoInput failed.");
  else if (decklink_input_->start_streams() != decklink::ok)
    log_error("StartStreams failed.");
  // on_frame looks at this flag after calling here, so the panel is rebuilt within the same step.
  panel_refresh_ = true;
}

// Remembers what the calling thread had current, possibly nothing, before switching. Each call
// must be followed by give_back_context on the same thread, since there is one pair of fields to
// hold the earlier context.
bool decklink_input_device::make_gpu_context_current() {
  given_back_window_ = platform::window::get_current_window();
  given_back_context_ = platform::window::get_current_context();
  return gpu_window_ != nullptr && gpu_window_->get_context()->make_current();
}

void decklink_input_device::give_back_context() {
  platform::window::make_current(given_back_window_, given_back_context_);
}

// Expects frame_mutex_ to be held, as both callers do. 4:2:2 stores two pixels in four bytes, so
// one texel carries two pixels: a 1920x1080 frame needs a 960x1080 texture, 3840 bytes a row.
// Before the first frame the size is 0 and nothing is made.
void decklink_input_device::fit_gpu_texture() {
  if (frame_width_ < 2 || frame_height_ == 0) return;
  const int width = static_cast<int>(frame_width_ / 2);
  const int height = static_cast<int>(frame_height_);
  if (gpu_texture_.is_valid() && gpu_texture_.get_width() == width && gpu_texture_.get_height() == height) return;
  gpu_direct& service = *singleton<gpu_direct>::get_instance();
  // The old id is given back before create replaces the texture, and the new id is registered
  // afterwards.
  if (gpu_texture_.is_valid()) service.release_gpu_buffer(gpu_texture_.get_id());
  gpu_texture_.create(width, height, nullptr, GL_BGRA, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, false);
  service.create_gpu_buffer(gpu_texture_.get_id());
  // The new texture holds no picture yet; without this, upload_gpu would convert undefined
  // contents.
  gpu_frame_copied_ = false;
}

void decklink_input_device::frame_arrived_gpu(const decklink::video_frame& frame) {
  std::lock_guard frame_lock(frame_mutex_);
  // Recorded even when the frame is then passed by, because this is how fit_gpu_texture learns
  // which size to make.
  frame_width_ = static_cast<std::uint32_t>(frame.width);
  frame_height_ = static_cast<std::uint32_t>(frame.height);
  // The texture is made at the frames' size on the main thread (at the next
  // step); until then the frames pass by.
  if (gpu_pinned_memory_allocator_ == nullptr || !gpu_texture_.is_valid() ||
      gpu_texture_.get_width() != frame.width / 2 || gpu_texture_.get_height() != frame.height)
    return;
  // The transfer runs with frame_mutex_ held, so the main thread can neither re-make the texture
  // nor convert from it meanwhile. A failed transfer leaves the previous frame's flags and time
  // alone.
  if (gpu_pinned_memory_allocator_->transfer_to_texture(frame.bytes, gpu_texture_.get_id(), frame_width_,
                                                         frame_height_)) {
    gpu_frame_copied_ = true;
    new_frame_ = true;
    arrival_us_ = static_cast<std::int64_t>(timing::get_precise_time_us());
  }
}

void decklink_input_device::on_frame_arrived(const decklink::video_frame& frame) {
  if (frame.bytes == nullptr || frame.width <= 0 || frame.height <= 0 || frame.row_bytes <= 0) return;
  if (gpu_direct_mode_) {
    frame_arrived_gpu(frame);
    return;
  }
  std::lock_guard frame_lock(frame_mutex_);
  // Rows may be padded, so the size comes from row_bytes and not from the width. An unpadded
  // 1920x1080 frame has 3840 x 1080 = 4147200 bytes.
  const std::uint32_t size = static_cast<std::uint32_t>(frame.row_bytes) * static_cast<std::uint32_t>(frame.height);
  if (size != frame_buffer_size_) {
    // A new block for a new size (the old one is freed after the copy moved in).
    frame_buffer_ = std::vector<std::uint8_t>(size);
    frame_buffer_size_ = size;
  }
  frame_width_ = static_cast<std::uint32_t>(frame.width);
  frame_height_ = static_cast<std::uint32_t>(frame.height);
  // The result is not needed: a block that cannot be locked is still readable, and the copy goes
  // ahead from pageable memory.
  if (pinned_memory_allocator_ != nullptr) pinned_memory_allocator_->lock_buffer(frame.bytes);
  std::memcpy(frame_buffer_.data(), frame.bytes, size);
  new_frame_ = true;
  arrival_us_ = static_cast<std::int64_t>(timing::get_precise_time_us());
}

void decklink_input_device::on_frame() {
  std::lock_guard lock(decklink_mutex_);
  std::uint32_t mode = 0;
  bool pending = false;
  {
    std::lock_guard frame_lock(frame_mutex_);
    // Takes the request and clears it in one go. The inner scope ends before apply_format_change
    // stops the streams, since a delivery may be waiting for frame_mutex_.
    std::swap(pending, mode_change_pending_);
    mode = pending_mode_;
  }
  if (pending) apply_format_change(mode);
  if (gpu_direct_mode_) {
    std::lock_guard frame_lock(frame_mutex_);
    fit_gpu_texture();
  }
  if (panel_refresh_) {
    panel_refresh_ = false;
    // A null parent means the panel remembered from the last build.
    build_ui(nullptr, -1);
  }
}

bool decklink_input_device::upload_gpu(gl::texture_rectangle& texture) {
  std::lock_guard frame_lock(frame_mutex_);
  fit_gpu_texture();
  const std::uint64_t buffer = gpu_texture_.is_valid() && gpu_frame_copied_
                                   ? singleton<gpu_direct>::get_instance()->get_buffer(gpu_texture_.get_id())
                                   : 0;
  // Nothing has been transferred at this size yet, so the caller's texture is emptied rather than
  // left with a picture of another size.
  if (buffer == 0) {
    texture.reset();
    return false;
  }
  // The transfer texture keeps the last frame: it is no new picture.
  if (!new_frame_ && texture.is_valid()) return false;
  // The wait and end calls bracket GL's use of the transfer buffer, so the conversion reads a
  // finished transfer and the next one can follow.
  if (!platform::gpu_direct::map_buffer_wait_api(buffer)) log_error("dvpMapBufferWaitAPI failed.");
  yuv_converter_.uyvy_2_rgb_tex2d(gpu_texture_, texture, uyvy_format_code, static_cast<int>(frame_width_),
                                  static_cast<int>(frame_height_), deinterlacing_mode_);
  if (!platform::gpu_direct::map_buffer_end_api(buffer)) log_error("dvpMapBufferEndAPI failed.");
  return take_new_frame();
}

gl::texture_2d decklink_input_device::get_gpu_texture() const {
  std::lock_guard frame_lock(frame_mutex_);
  return gpu_texture_;
}

// The conversion runs under frame_mutex_, so the card cannot overwrite the copy halfway through; a
// frame arriving meanwhile waits on its own thread.
bool decklink_input_device::upload(gl::texture_rectangle& texture) {
  std::lock_guard lock(decklink_mutex_);
  if (gpu_direct_mode_) return upload_gpu(texture);
  std::lock_guard frame_lock(frame_mutex_);
  if (frame_buffer_size_ == 0) {
    texture.reset();
    return false;
  }
  // The frame copy stays until the card delivers the next: it is no new picture.
  if (!new_frame_ && texture.is_valid()) return false;
  yuv_converter_.convert(texture, frame_buffer_.data(), static_cast<int>(frame_width_),
                         static_cast<int>(frame_height_), uyvy_format_code, deinterlacing_mode_, false);
  return take_new_frame();
}

// If the caller's texture was lost, the last frame is converted again with new_frame_ false: the
// texture is filled, but the answer is false, the frame is not counted twice and its arrival time
// stays.
bool decklink_input_device::take_new_frame() {
  if (!new_frame_) return false;
  new_frame_ = false;
  uploaded_arrival_us_ = arrival_us_;
  count_frame();
  return true;
}

std::uint32_t decklink_input_device::get_frame_buffer_size() const {
  std::lock_guard frame_lock(frame_mutex_);
  return frame_buffer_size_;
}

// The lock covers reading the pointer, not its later use: a frame of another size or a close
// replaces the block, and frames of the same size overwrite its contents.
const std::uint8_t* decklink_input_device::get_frame_buffer_address() const {
  std::lock_guard frame_lock(frame_mutex_);
  return frame_buffer_.empty() ? nullptr : frame_buffer_.data();
}

int decklink_input_device::get_width() const {
  std::lock_guard frame_lock(frame_mutex_);
  return static_cast<int>(frame_width_);
}

int decklink_input_device::get_height() const {
  std::lock_guard frame_lock(frame_mutex_);
  return static_cast<int>(frame_height_);
}

bool decklink_input_device::is_gpu_direct_mode() const {
  std::lock_guard lock(decklink_mutex_);
  return gpu_direct_mode_;
}

bool decklink_input_device::has_capture_delegate() const {
  std::lock_guard lock(decklink_mutex_);
  return capture_delegate_ != nullptr;
}

std::uint32_t decklink_input_device::get_data_format() const {
  std::lock_guard lock(decklink_mutex_);
  return data_format_;
}

bool decklink_input_device::get_auto_format_detection() const {
  std::lock_guard lock(decklink_mutex_);
  return auto_format_detection_;
}

int decklink_input_device::get_deinterlacing_mode() const {
  std::lock_guard lock(decklink_mutex_);
  return deinterlacing_mode_;
}

std::map<std::uint32_t, std::string> decklink_input_device::get_display_modes() const {
  std::lock_guard lock(decklink_mutex_);
  return display_modes_;
}

// Tags and values stand on lines of their own because read_xml takes them apart at whitespace. The
// format is written as a decimal number, so the default 0x32347073 appears as 842297459.
void decklink_input_device::write_xml(std::ostream& out) {
  std::lock_guard lock(decklink_mutex_);
  out << "<decklink_input_device>\n<base>\n";
  input_device::write_xml(out);
  out << "\n</base>\n"
      << "<auto_format_detection>\n" << (auto_format_detection_ ? 1 : 0) << "\n</auto_format_detection>\n"
      << "<data_format>\n" << data_format_ << "\n</data_format>\n"
      << "<deinterlacing_mode>\n" << deinterlacing_mode_ << "\n</deinterlacing_mode>\n"
      << "</decklink_input_device>\n";
}

void decklink_input_device::read_xml(std::istream& in) {
  std::lock_guard lock(decklink_mutex_);
  const std::streampos start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<decklink_input_device>") {
    // Another record is not an error: the stream goes back to where it was and the device stays
    // untouched.
    in.clear();
    in.seekg(start);
    return;
  }
  const xml_utils::record_scope record = device_record("decklink_input_device");
  const auto read_closing = [&](const char* closing) {
    in >> token;
    xml_utils::check_closing_tag(xml_utils::token_met(in, token), closing, OXEL_ASSERT_STRINGISE(__FILE__), __LINE__);
  };
  // The children may come in any order or be absent, in which case the current setting stays.
  // Unknown tokens are skipped one by one.
  while (in >> token && token != "</decklink_input_device>") {
    if (token == "<base>") {
      input_device::read_xml(in);
      read_closing("</base>");
    } else if (token == "<auto_format_detection>") {
      // An unreadable value puts the stream in a failed state, which is cleared so that the
      // closing tag can still be read and checked.
      if (!(in >> auto_format_detection_)) in.clear();
      read_closing("</auto_format_detection>");
    } else if (token == "<data_format>") {
      if (!(in >> data_format_)) in.clear();
      read_closing("</data_format>");
    } else if (token == "<deinterlacing_mode>") {
      if (!(in >> deinterlacing_mode_)) in.clear();
      read_closing("</deinterlacing_mode>");
    }
  }
  xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</decklink_input_device>",
                               OXEL_ASSERT_STRINGISE(__FILE__), __LINE__);
  // The card takes the format and detection when its input is enabled, so the input is made again
  // with the values just read. The streams stay stopped until start.
  close();
  create_input();
}

}  // namespace oxel::input_device
