// SDI cards of the four-connector kind as input devices: card discovery, the
// inputs and the connectors they take, the frame pool, the capture and
// transfer threads, the upload, the panel and the saved section.
#include <algorithm>
#include <chrono>
#include <set>
#include <sstream>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/input_device/bluefish_input_device.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/video/video_format_names.h"
#include "oxel/xml_utils.h"

namespace oxel::input_device {

namespace blue = platform::capture_bluefish;

namespace {

// The live devices, so that two inputs never take one connector.
struct bluefish_device_set {
  // Recursive, so a thread that already holds it may lock it again.
  std::recursive_mutex mutex;
  // Raw pointers that own nothing: the constructor inserts the device and the destructor erases it
  // before the object goes away.
  std::set<bluefish_input_device*> devices;
};

// Allocated once and never freed, so a device destroyed during process exit still finds the set
// and its mutex alive.
bluefish_device_set& bluefish_devices() {
  static bluefish_device_set* set = new bluefish_device_set;
  return *set;
}

constexpr int bluefish_yuyv_code = 4;
// The pause of both thread loops when there is nothing to do, such as no signal, no pool or no
// free buffer.
constexpr auto bluefish_poll = std::chrono::milliseconds(100);
// Bounds each wait on a pool semaphore, so a blocked thread returns to its loop and checks its
// running flag again.
constexpr auto bluefish_queue_wait = std::chrono::milliseconds(100);

// SDK mode -> video-format id.
constexpr std::pair<int, int> bluefish_modes[] = {
    {0, 258},  {1, 262},  {2, 270},  {3, 271},  {4, 275},  {5, 276},  {6, 280},  {7, 281},  {8, 272},
    {9, 273},  {10, 274}, {11, 282}, {12, 283}, {13, 284}, {16, 269}, {17, 264}, {18, 265}, {19, 298},
    {20, 299}, {21, 303}, {22, 304}, {23, 277}, {24, 278}, {25, 279}, {26, 286}, {27, 288}, {28, 290},
    {29, 266}, {30, 267}, {31, 268}, {33, 300}, {34, 301}, {35, 302}, {36, 305}, {37, 306}, {38, 307},
    {39, 312}, {40, 313}, {41, 314}, {42, 285}, {43, 310},
};

// Null while the interface singleton does not exist; callers must check for it.
oglui::oglui_interface* toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

// Widget ids are offsets from menu_base_id_. Sources take 3 to 6 and mode labels 7 to 10, one for
// each of the four inputs: with a base of 100, input 2 has its combo at 105 and its label at 109.
// More inputs would run into the offsets that follow.
enum : int {
  bluefish_restart = 1,
  bluefish_input_mode = 2,
  bluefish_first_source = 3,      // + input index
  bluefish_first_mode_label = 7,  // + input index
  bluefish_buffering = 11,
  bluefish_gpu_direct = 12,
  bluefish_low_latency = 13,
};

void set_property(blue::card_object* card, int property, std::uint32_t value) {
  card->set_card_property(property, blue::variant{blue::variant_uint32, value});
}

// The value is returned even when the query failed, so a caller that must tell a real zero from a
// failure has to pass `ok` and look at it first.
std::uint32_t get_property(blue::card_object* card, int property, bool* ok = nullptr) {
  blue::variant v;
  const bool done = card->query_card_property(property, v) == 0;
  if (ok != nullptr) *ok = done;
  return v.value;
}

// Reads the content and closing tag of an element whose opening tag the caller has already
// consumed.
template <typename T>
void read_bluefish_value(std::istream& in, T& value, const std::string& tag) {
  // An empty element fails to parse as a number, which leaves 0 in an int. The error state is
  // cleared so the closing tag can still be read and checked.
  if (!(in >> value)) in.clear();
  std::string token;
  in >> token;
  xml_utils::check_closing_tag(xml_utils::token_met(in, token), xml_utils::get_close_tag(tag),
                               OXEL_ASSERT_STRINGISE(__FILE__), __LINE__);
}

}  // namespace

// ---- card handles and the pool -----------------------------------------------

bluefish_card_handle::bluefish_card_handle(int number) : object_(blue::velvet_factory()) {
  // Number 0 keeps the object without attaching it to a card, which is enough to enumerate cards.
  // When attaching to a real number fails, the object is destroyed and the handle becomes empty.
  if (number > 0 && object_ != nullptr && object_->attach(number) != 0) {
    blue::velvet_destroy(object_);
    object_ = nullptr;
  }
}

bluefish_card_handle::~bluefish_card_handle() {
  // Null after a failed attach, where the constructor has already destroyed the object.
  if (object_ == nullptr) return;
  object_->detach();
  blue::velvet_destroy(object_);
}

// A buffer moves from free to captured to ready and back to free, and is in one queue or in the
// hands of one thread. free_count_ carries one token for each free buffer; the lower bound of 0 is
// there because a semaphore cannot start negative.
bluefish_frame_pool::bluefish_frame_pool(bool latest_only, int buffers, std::size_t frame_size)
    : latest_only_(latest_only), frame_size_(frame_size), free_count_(std::max(0, buffers)) {
  // No buffer without memory enters the free queue.
  for (int i = 0; i < buffers && frame_size > 0; ++i) {
    // memory_ owns the bytes and the queues hold bare pointers into it, so whoever works on a
    // buffer must keep the pool alive through its shared_ptr.
    memory_.emplace_back(frame_size, 0);
    free_.push_back(memory_.back().data());
  }
}

std::size_t bluefish_frame_pool::get_buffer_count() const {
  std::lock_guard lock(mutex_);
  return memory_.size();
}

// Runs on the capture thread. Returns null when no buffer comes free within the wait, and the
// caller then skips the frame.
std::uint8_t* bluefish_frame_pool::acquire_free() {
  {
    std::lock_guard lock(mutex_);
    // Takes back all but the newest ready frame, even without low latency, so capture goes on when
    // upload is called rarely. With A and B ready, A returns to the free queue with its token and
    // B stays for the upload.
    while (ready_.size() > 1) {
      free_.push_back(ready_.front());
      ready_.pop_front();
      free_count_.release();
    }
  }
  if (!free_count_.try_acquire_for(bluefish_queue_wait)) return nullptr;
  std::lock_guard lock(mutex_);
  // A token does not prove that a buffer is there: wake() adds one without a buffer, and a pool
  // with a frame size of 0 starts with tokens but no memory.
  if (free_.empty()) return nullptr;
  std::uint8_t* buffer = free_.front();
  free_.pop_front();
  return buffer;
}

// Stamps the buffer with the time it was handed over. The stamp is keyed by address, so the next
// capture into the same buffer overwrites it.
void bluefish_frame_pool::push_captured(std::uint8_t* buffer) {
  {
    std::lock_guard lock(mutex_);
    captured_.push_back(buffer);
    captured_us_[buffer] = static_cast<std::int64_t>(timing::get_precise_time_us());
  }
  // Released after the lock is dropped, so the woken transfer thread does not run straight into a
  // held mutex.
  captured_count_.release();
}

// Gives -1 for a buffer that was never captured. Ask before release_frame, since a reused buffer
// gets a new stamp.
std::int64_t bluefish_frame_pool::get_captured_us(const std::uint8_t* buffer) const {
  std::lock_guard lock(mutex_);
  const auto found = captured_us_.find(buffer);
  return found != captured_us_.end() ? found->second : -1;
}

std::uint8_t* bluefish_frame_pool::take_captured() {
  if (!captured_count_.try_acquire_for(bluefish_queue_wait)) return nullptr;
  std::lock_guard lock(mutex_);
  // With low latency only the newest frame survives, and each dropped one also uses up its token.
  // With A, B and C queued and three tokens, the wait above takes one, dropping A and B takes two,
  // and C is returned with none left.
  while (latest_only_ && captured_.size() > 1) {
    free_.push_back(captured_.front());
    captured_.pop_front();
    free_count_.release();
    (void)captured_count_.try_acquire();
  }
  // Empty after a wake(), or when push_captured released its token only after its frame had
  // already been taken here.
  if (captured_.empty()) return nullptr;
  std::uint8_t* buffer = captured_.front();
  captured_.pop_front();
  return buffer;
}

// No semaphore is signalled, because take_ready polls and does not wait for a frame.
void bluefish_frame_pool::push_ready(std::uint8_t* buffer) {
  std::lock_guard lock(mutex_);
  ready_.push_back(buffer);
}

// Returns null at once when nothing is ready, so the main thread's upload is not held up waiting
// for a frame.
std::uint8_t* bluefish_frame_pool::take_ready() {
  std::lock_guard lock(mutex_);
  while (latest_only_ && ready_.size() > 1) {
    free_.push_back(ready_.front());
    ready_.pop_front();
    free_count_.release();
  }
  if (ready_.empty()) return nullptr;
  std::uint8_t* buffer = ready_.front();
  ready_.pop_front();
  return buffer;
}

// Ends the buffer's round trip; the caller must not touch the bytes afterwards, as capture may
// fill them at once.
void bluefish_frame_pool::release_frame(std::uint8_t* buffer) {
  {
    std::lock_guard lock(mutex_);
    free_.push_back(buffer);
  }
  free_count_.release();
}

// Adds one token to each semaphore, enough to release one capture thread and one transfer thread.
// They find their queue empty, get null and return to their loops, where the running flags are
// checked.
void bluefish_frame_pool::wake() {
  free_count_.release();
  captured_count_.release();
}

// Derives the picture geometry from the mode and builds a matching pool. Buffering, low latency
// and GPU direct are read only here, so changing them has no effect on an existing pool. Call it
// with the device mutex held.
void bluefish_capture_settings::set_video_mode(std::uint32_t mode) {
  // Drops this reference before the new frames are allocated, so both pools need not be in memory
  // together. A thread that still holds the old pool keeps it alive until it lets go.
  pool.reset();
  current_mode = mode;
  pixels = blue::velvet_line_pixels(static_cast<int>(mode));
  lines = blue::velvet_frame_lines(static_cast<int>(mode), static_cast<int>(update_type));
  // In 4K mode each of four inputs carries a quarter of the picture: 1920 by 1080 per input
  // becomes 3840 by 2160.
  if (capture_mode == 1) {
    pixels *= 2;
    lines *= 2;
  }
  // Two bytes per pixel, so 3840 pixels make a line of 7680 bytes.
  bytes_per_line = pixels * 2;
  line_pitch = bytes_per_line;
  // Rounds the pitch up to a multiple of 512: a line of 1440 bytes gets a pitch of 1536, while
  // 7680 is already a multiple and stays.
  if (gpu_direct && line_pitch % 512 != 0) line_pitch = (line_pitch / 512 + 1) * 512;
  frame_size = static_cast<std::size_t>(line_pitch) * static_cast<std::size_t>(lines);
  pool = std::make_shared<bluefish_frame_pool>(low_latency, buffering, frame_size);
}

void bluefish_capture_settings::set_gpu_direct(bool on) {
  // Neither the GPU-direct service nor the card's GPU-direct library exist here.
  gpu_direct = on && blue::gpu_direct_init() != nullptr;
}

// ---- the device ---------------------------------------------------------

int bluefish_input_device::get_card_count() {
  // A handle made with 0 is not attached to any card; it serves only to ask how many there are.
  bluefish_card_handle counter(0);
  if (counter.empty()) return 0;
  int count = 0;
  counter.get()->enumerate(count);
  return count;
}

std::vector<std::string> bluefish_input_device::get_device_names() {
  // One name however many cards are present, since the card is chosen for each input in the panel.
  if (get_card_count() > 0) return {device_name};
  return {};
}

// Leaves the device idle: no thread runs until open() or start(). The set stays locked throughout,
// so another device cannot look at these inputs half set up.
bluefish_input_device::bluefish_input_device(const std::string& name) : input_device(name, bluefish_device_kind) {
  std::lock_guard lock(bluefish_devices().mutex);
  bluefish_devices().devices.insert(this);
  scan_cards();
  build_video_modes();
  reset_inputs();
}

bluefish_input_device::~bluefish_input_device() {
  {
    // Leaves the set first, so other devices stop looking at these inputs. The scope ends the lock
    // before stop(), which waits for both threads.
    std::lock_guard lock(bluefish_devices().mutex);
    bluefish_devices().devices.erase(this);
  }
  stop();
}

void bluefish_input_device::scan_cards() {
  std::lock_guard lock(bluefish_mutex_);
  cards_.clear();
  const int count = get_card_count();
  // Card numbers start at 1, as 0 means no card here. A card that cannot be attached or fails one
  // of the three queries is left out of the list.
  for (int number = 1; number <= count; ++number) {
    bluefish_card_handle card(number);
    if (card.empty()) continue;
    bool ok = false;
    bluefish_card_info info;
    info.product_id = get_property(card.get(), blue::property_product_id, &ok);
    const auto fail = [](const char* what) {
      singleton<log_manager>::get_instance()->add_message(std::string("Bluefish444 : ") + what + " query failed", INFO, "");
    };
    if (!ok) {
      fail("EPOCH_GET_PRODUCT_ID");
      continue;
    }
    // The input count is in bits 4 to 7: a value of 0x42 gives 4.
    info.input_streams = (get_property(card.get(), blue::property_stream_info, &ok) >> 4) & 0xF;
    if (!ok) {
      fail("CARD_FEATURE_STREAM_INFO");
      continue;
    }
    info.input_connectors = (get_property(card.get(), blue::property_connector_info, &ok) >> 4) & 0xF;
    if (!ok) {
      fail("CARD_FEATURE_CONNECTOR_INFO");
      continue;
    }
    cards_.push_back(info);
  }
}

void bluefish_input_device::build_video_modes() {
  std::lock_guard lock(bluefish_mutex_);
  video_modes_.clear();
  for (const auto& [mode, id] : bluefish_modes) video_modes_[mode] = video::get_video_format_name(id);
  video_modes_[static_cast<int>(blue::no_signal_mode)] = "No valid signal";
}

// Opens card 1 to learn which value the SDK reports for an invalid mode, then puts every input
// into that state. If the card cannot be opened, the inputs stay as they were. The handles are
// dropped, so the capture thread must not be running.
void bluefish_input_device::reset_inputs() {
  std::lock_guard lock(bluefish_mutex_);
  settings_.probe = std::make_unique<bluefish_card_handle>(1);
  if (settings_.probe->empty()) return;
  settings_.invalid_mode = get_property(settings_.probe->get(), blue::property_invalid_mode);
  settings_.current_mode = settings_.invalid_mode;
  for (bluefish_input& input : inputs_) {
    input.invalid_mode = settings_.invalid_mode;
    // Marked only on a real change, so update_ui does not rewrite a label that already shows the
    // right text.
    if (input.signal_mode != input.invalid_mode) input.changed = true;
    input.signal_mode = input.invalid_mode;
    input.handle.reset();
  }
}

// Compares against the inputs of all live devices. `own` is left out, so an input's present choice
// remains in its own list.
bool bluefish_input_device::is_input_free(int card, int connector, const bluefish_input* own) {
  std::lock_guard lock(bluefish_devices().mutex);
  for (bluefish_input_device* device : bluefish_devices().devices) {
    std::lock_guard device_lock(device->bluefish_mutex_);
    for (const bluefish_input& input : device->inputs_)
      if (&input != own && input.card == card && input.connector == connector) return false;
  }
  return true;
}

void bluefish_input_device::attach_input(bluefish_input& input) {
  // capture_loop already holds this mutex when it calls here, so it has to stay a recursive one.
  std::lock_guard lock(bluefish_mutex_);
  // Does nothing once a handle exists, which lets the loop call this on every pass. A failed
  // attach leaves an empty handle behind, so it is not retried until the handle is reset.
  if (input.handle || input.card == 0 || input.connector == 0) return;
  input.handle = std::make_unique<bluefish_card_handle>(input.card);
  if (input.handle->empty()) return;
  int destination = 15;
  // Each connector code from 5 to 8 has its own channel and routing destination; 5 takes the
  // default branch.
  switch (input.connector) {
    case 6: input.channel = 3, destination = 16; break;
    case 7: input.channel = 4, destination = 22; break;
    case 8: input.channel = 5, destination = 23; break;
    default: input.channel = 2, destination = 15; break;
  }
  blue::card_object* card = input.handle->get();
  set_property(card, blue::property_input_channel, static_cast<std::uint32_t>(input.channel));
  card->prepare_input();
  // Packs link, destination and connector into one word: with link 0, connector 6 gives 16 << 8 |
  // 6, that is 0x1006.
  set_property(card, blue::property_routing,
               settings_.routing_link << 16 | static_cast<std::uint32_t>(destination) << 8 |
                   (static_cast<std::uint32_t>(input.connector) & 0xFF));
  set_property(card, blue::property_update_type, settings_.update_type);
  set_property(card, blue::property_engine_mode, 2);
  set_property(card, blue::property_image_orientation, 0);
}

void bluefish_input_device::close() { stop(); }

void bluefish_input_device::open() {
  // The threads must be gone before the handles and modes are reset below, and start() comes last
  // so that they see the finished state.
  close();
  scan_cards();
  build_video_modes();
  reset_inputs();
  start();
}

void bluefish_input_device::start() {
  std::lock_guard lock(bluefish_mutex_);
  // A thread stays joinable until stop() joins it, so a second start without a stop in between
  // does nothing.
  if (capture_thread_.joinable() || transfer_thread_.joinable()) return;
  // Both threads work in memory; the main thread's upload does the GL work.
  capture_running_ = true;
  // The threads use `this`, so the device must outlive them; the destructor sees to that through
  // stop(). Each running flag is set before its thread is created, or the loop could end at once.
  capture_thread_ = std::thread([this] { capture_loop(); });
  transfer_running_ = true;
  transfer_thread_ = std::thread([this] { transfer_loop(); });
}

// Clears the flags, wakes the waiting threads, joins them and only then resets the state they use.
// May be called when nothing is running.
void bluefish_input_device::stop() {
  capture_running_ = false;
  transfer_running_ = false;
  std::shared_ptr<bluefish_frame_pool> pool;
  {
    std::lock_guard lock(bluefish_mutex_);
    // Only the copy is made under the lock. Holding it during the joins would deadlock, since both
    // loops take the same mutex.
    pool = settings_.pool;
  }
  if (pool) pool->wake();
  if (transfer_thread_.joinable()) transfer_thread_.join();
  if (capture_thread_.joinable()) capture_thread_.join();
  std::lock_guard lock(bluefish_mutex_);
  // With the mode invalid, the first valid mode after a restart counts as a change and builds a
  // new pool, which is how changed settings take effect.
  settings_.current_mode = settings_.invalid_mode;
  settings_.pool.reset();
  settings_.frame_size = 0;
  for (bluefish_input& input : inputs_) {
    if (input.signal_mode != input.invalid_mode) input.changed = true;
    input.signal_mode = input.invalid_mode;
    input.handle.reset();
  }
}

bool bluefish_input_device::is_open() const {
  std::lock_guard lock(bluefish_mutex_);
  // Open means that a pool exists, so a signal has been agreed on; running threads without a
  // signal do not count.
  return settings_.pool != nullptr;
}

void bluefish_input_device::set_capture_mode(int mode) {
  std::lock_guard lock(bluefish_mutex_);
  settings_.capture_mode = mode;
  settings_.current_mode = settings_.invalid_mode;
  settings_.pool.reset();
  settings_.frame_size = 0;
  // A value other than 0 or 1 is stored but leaves the number of inputs as it was.
  if (mode == 0) inputs_in_use_ = 1;
  if (mode == 1) inputs_in_use_ = 4;
  for (int i = 0; i < 4; ++i) {
    bluefish_input& input = inputs_[i];
    input.signal_mode = input.invalid_mode;
    input.handle.reset();
    // Gives up the cards of inputs no longer in use, so their connectors become free for others.
    // Going from 4K to single link clears inputs 1 to 3.
    if (i >= inputs_in_use_) input.card = 0;
  }
}

void bluefish_input_device::set_input_source(int index, int card, int connector) {
  if (index < 0 || index > 3) return;
  std::lock_guard lock(bluefish_mutex_);
  bluefish_input& input = inputs_[index];
  input.card = card;
  input.connector = connector;
  // The new source's mode is unknown until the capture thread reports it.
  if (input.signal_mode != input.invalid_mode) {
    input.signal_mode = input.invalid_mode;
    input.changed = true;
  }
  // The next pass of the capture loop finds no handle and attaches the new source.
  input.handle.reset();
}

int bluefish_input_device::get_inputs_in_use() const {
  std::lock_guard lock(bluefish_mutex_);
  return inputs_in_use_;
}

std::uint32_t bluefish_input_device::get_current_mode() const {
  std::lock_guard lock(bluefish_mutex_);
  return settings_.current_mode;
}

int bluefish_input_device::get_line_pitch() const {
  std::lock_guard lock(bluefish_mutex_);
  return settings_.line_pitch;
}

int bluefish_input_device::get_width() const {
  std::lock_guard lock(bluefish_mutex_);
  return settings_.pool ? settings_.pixels : 0;
}

int bluefish_input_device::get_height() const {
  std::lock_guard lock(bluefish_mutex_);
  return settings_.pool ? settings_.lines : 0;
}

// One pass attaches missing inputs, waits for sync, starts a capture on every input, compares
// their modes, rebuilds the pool on a mode change and reads an earlier frame into a free buffer
// for the transfer thread.
void bluefish_input_device::capture_loop() {
  // The field count of the last frame read: a wait that ran out without a
  // new frame leaves it, and the board's old frame is not read again.
  std::int64_t read_fields = -1;
  while (capture_running_) {
    int in_use = 0;
    {
      std::lock_guard lock(bluefish_mutex_);
      in_use = inputs_in_use_;
      for (int i = 0; i < in_use; ++i) attach_input(inputs_[i]);
    }
    // The inputs with a card object; the capture thread alone drives them.
    std::vector<bluefish_input*> attached;
    for (int i = 0; i < in_use; ++i)
      if (inputs_[i].handle && !inputs_[i].handle->empty()) attached.push_back(&inputs_[i]);
    std::int64_t fields_now = -1;
    // One wait paces the whole pass, on the first input with a signal. Without any signal
    // fields_now stays -1 and the sleep below does the pacing.
    for (bluefish_input* input : attached)
      if (input->signal_mode != input->invalid_mode) {
        std::uint32_t fields = 0;
        input->handle->get()->wait_input_sync(static_cast<int>(settings_.update_type), fields);
        fields_now = fields;
        break;
      }
    // All inputs capture into the same ring id, so the four quarters of a picture can later be
    // read under one id.
    for (bluefish_input* input : attached) input->handle->get()->capture_frame(settings_.ring_id);
    for (bluefish_input* input : attached) {
      const std::uint32_t mode = get_property(input->handle->get(), blue::property_signal_mode);
      // The card is queried without the lock; only the shared fields, which the panel reads on
      // another thread, are written under it.
      std::lock_guard lock(bluefish_mutex_);
      if (mode != input->signal_mode) input->changed = true;
      input->signal_mode = mode;
    }
    std::uint32_t agreed = 0;
    bool have_mode = false, agree = true;
    // Inputs without a signal have no vote, so a 4K picture still arrives with three of four
    // connected. Two different modes stop the frames, but the present pool is kept.
    for (bluefish_input* input : attached) {
      if (input->signal_mode == input->invalid_mode) continue;
      if (!have_mode) {
        agreed = input->signal_mode;
        have_mode = true;
      } else if (input->signal_mode != agreed) {
        agree = false;
      }
    }
    if (!have_mode || !agree) {
      std::this_thread::sleep_for(bluefish_poll);
      continue;
    }
    std::shared_ptr<bluefish_frame_pool> pool;
    {
      std::lock_guard lock(bluefish_mutex_);
      // The ring ids start again because the board's earlier captures belong to the old mode. The
      // local copy of the pool keeps it alive while this pass works without the lock.
      if (agreed != settings_.current_mode) {
        settings_.set_video_mode(agreed);
        settings_.ring_id = settings_.previous_id = settings_.before_previous_id = 0;
      }
      pool = settings_.pool;
    }
    const bool four_k = settings_.capture_mode == 1;
    for (bluefish_input* input : attached) {
      set_property(input->handle->get(), blue::property_line_bytes,
                   static_cast<std::uint32_t>(four_k ? settings_.bytes_per_line / 2 : settings_.bytes_per_line));
      set_property(input->handle->get(), blue::property_line_pitch, static_cast<std::uint32_t>(settings_.line_pitch));
    }
    if (fields_now >= 0 && fields_now == read_fields) continue;
    std::uint8_t* buffer = pool ? pool->acquire_free() : nullptr;
    if (buffer == nullptr) {
      std::this_thread::sleep_for(bluefish_poll);
      continue;
    }
    read_frame(*pool, buffer, agreed);
    // Set only after a read, so a frame skipped for want of a buffer does not count as read.
    read_fields = fields_now;
    pool->push_captured(buffer);
    // The oldest id must be shifted first. From the third pass on, the frame read lies two
    // captures behind: while 3 is being captured, 1 is read, and after 4 the ring returns to 0.
    settings_.before_previous_id = settings_.previous_id;
    settings_.previous_id = settings_.ring_id;
    settings_.ring_id = (settings_.ring_id + 1) % 5;
  }
}

void bluefish_input_device::read_frame(bluefish_frame_pool& pool, std::uint8_t* buffer, std::uint32_t mode) {
  const int id = settings_.before_previous_id;
  // With a single link, input 0 fills the whole buffer.
  if (settings_.capture_mode != 1) {
    if (inputs_[0].handle && !inputs_[0].handle->empty()) inputs_[0].handle->get()->dma_read(id, buffer, pool.get_frame_size());
    return;
  }
  // Quadrants: the inputs' lines are half a line of the picture, `pitch` apart.
  const std::size_t d = static_cast<std::size_t>(settings_.bytes_per_line);
  // Half the picture in bytes. For 3840 by 2160, d is 7680 and h is 8294400, so the quarters start
  // at 0, 3840, 8294400 and 8298240. The right-hand ones are d / 2 shorter because they start that
  // much later; the last ends exactly at 2 * h.
  const std::size_t h = d * static_cast<std::size_t>(settings_.lines) / 2;
  const std::size_t offsets[4] = {0, d / 2, h, h + d / 2};
  const std::size_t sizes[4] = {h, h - d / 2, h, h - d / 2};
  for (int i = 0; i < 4; ++i) {
    bluefish_input& input = inputs_[i];
    // The quarter of a skipped input keeps the bytes already in the buffer, zeros at first or part
    // of an earlier frame.
    if (!input.handle || input.handle->empty() || input.signal_mode != mode) continue;
    if (offsets[i] + sizes[i] <= pool.get_frame_size()) input.handle->get()->dma_read(id, buffer + offsets[i], sizes[i]);
  }
}

// Fetches the pool anew on each pass, so it follows a mode change without being told.
void bluefish_input_device::transfer_loop() {
  while (transfer_running_) {
    std::shared_ptr<bluefish_frame_pool> pool;
    {
      std::lock_guard lock(bluefish_mutex_);
      pool = settings_.pool;
    }
    if (!pool) {
      std::this_thread::sleep_for(bluefish_poll);
      continue;
    }
    // The memory path: the buffer's bytes go to the GPU in the main thread's upload.
    if (std::uint8_t* buffer = pool->take_captured()) pool->push_ready(buffer);
  }
}

// Returns true only when a new picture was converted. Without a pool the caller gets an empty
// texture; with a pool but no ready frame its texture is left untouched.
bool bluefish_input_device::upload(gl::texture_rectangle& texture) {
  std::lock_guard lock(bluefish_mutex_);
  const std::shared_ptr<bluefish_frame_pool> pool = settings_.pool;
  if (!pool) {
    output_ = gl::texture_rectangle();
    texture = output_;
    return false;
  }
  std::uint8_t* buffer = pool->take_ready();
  if (buffer == nullptr) return false;
  yuv_converter_.convert(output_, buffer, settings_.pixels, settings_.lines, bluefish_yuyv_code, 0, false);
  // The time must be read and the conversion done before the release, after which capture may
  // refill and restamp the buffer.
  uploaded_captured_us_ = pool->get_captured_us(buffer);
  pool->release_frame(buffer);
  count_frame();
  texture = output_;
  return true;
}

void bluefish_input_device::write_xml(std::ostream& out) {
  std::lock_guard lock(bluefish_mutex_);
  out << xml_utils::get_open_tag_line("bluefish_input_device") << xml_utils::get_open_tag_line("base");
  input_device::write_xml(out);
  out << xml_utils::get_close_tag_line("base") << xml_utils::to_xml_element("capture_mode", settings_.capture_mode);
  // All four inputs are written, used or not, because read_xml tells them apart only by their
  // order.
  for (const bluefish_input& input : inputs_)
    out << xml_utils::get_open_tag_line("input") << xml_utils::to_xml_element("card", input.card)
        << xml_utils::to_xml_element("connector", input.connector) << xml_utils::get_close_tag_line("input");
  out << xml_utils::to_xml_element("buffering", settings_.buffering)
      << xml_utils::to_xml_element("gpu_direct", settings_.gpu_direct ? 1 : 0)
      << xml_utils::to_xml_element("low_latency", settings_.low_latency ? 1 : 0)
      << xml_utils::get_close_tag_line("bluefish_input_device");
}

void bluefish_input_device::read_xml(std::istream& in) {
  std::lock_guard lock(bluefish_mutex_);
  // Remembered so that a section with another tag can be handed back unread. The error state is
  // cleared before seeking, since seekg does nothing on a failed stream.
  const std::streampos start = in.tellg();
  std::string token;
  if (!(in >> token) || token != xml_utils::get_open_tag("bluefish_input_device")) {
    in.clear();
    in.seekg(start);
    return;
  }
  const xml_utils::record_scope record = device_record("bluefish_input_device");
  int index = 0;
  // Ends at the closing tag or at the end of the stream; tokens that match no branch are passed
  // over.
  while (in >> token && token != xml_utils::get_close_tag("bluefish_input_device")) {
    if (token == "<base>") {
      input_device::read_xml(in);
      in >> token;
      xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</base>", OXEL_ASSERT_STRINGISE(__FILE__),
                                   __LINE__);
    } else if (token == "<capture_mode>") {
      int mode = 0;
      read_bluefish_value(in, mode, "capture_mode");
      // write_xml puts the mode ahead of the inputs, and that order matters: this call zeroes the
      // cards of unused inputs.
      set_capture_mode(mode);
    } else if (token == "<input>") {
      bluefish_input& input = inputs_[index];
      while (in >> token && token != "</input>") {
        if (token == "<card>")
          read_bluefish_value(in, input.card, "card");
        else if (token == "<connector>")
          read_bluefish_value(in, input.connector, "connector");
      }
      // Stops at the last input, so a fifth section overwrites the fourth instead of running past
      // the array.
      index = std::min(index + 1, 3);
    } else if (token == "<buffering>") {
      read_bluefish_value(in, settings_.buffering, "buffering");
      // An empty or zero element ends up as 1 buffer, and 7 as 3.
      settings_.buffering = std::clamp(settings_.buffering, 1, 3);
    } else if (token == "<gpu_direct>") {
      int value = 0;
      read_bluefish_value(in, value, "gpu_direct");
      settings_.set_gpu_direct(value > 0);
    } else if (token == "<low_latency>") {
      int value = 0;
      read_bluefish_value(in, value, "low_latency");
      settings_.low_latency = value > 0;
    }
  }
  xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</bluefish_input_device>",
                               OXEL_ASSERT_STRINGISE(__FILE__), __LINE__);
}

// With a parent it remembers the container and base id. With null it rebuilds the same panel from
// the remembered ones and ignores base_id.
void bluefish_input_device::build_ui(oglui::container* parent, int base_id) {
  std::lock_guard lock(bluefish_mutex_);
  if (parent != nullptr) {
    panel_container_id_ = parent->get_id();
    menu_base_id_ = base_id;
  } else {
    oglui::oglui_interface* ui = toolkit();
    // The container is kept by id and looked up again, so a panel that no longer exists simply
    // ends the rebuild.
    if (ui == nullptr || panel_container_id_ == oglui::invalid_id) return;
    parent = dynamic_cast<oglui::container*>(ui->get_item(panel_container_id_, oglui::type_widget));
    if (parent == nullptr) return;
  }
  const int b = menu_base_id_;
  parent->delete_all_items(false);
  parent->add_item(new oglui::button("Restart device", b + bluefish_restart));
  parent->add_item(new oglui::line("", oglui::invalid_id));
  auto* modes = new oglui::combo("Input mode", b + bluefish_input_mode);
  modes->add_item(oglui::combo_item("Single link", 0));
  modes->add_item(oglui::combo_item("4K", 1));
  modes->set_selected_by_id(settings_.capture_mode);
  parent->add_item(modes);
  for (int i = 0; i < inputs_in_use_; ++i) {
    auto* source = new oglui::combo("Card/Connector", b + bluefish_first_source + i);
    source->add_item(oglui::combo_item("Card/Connector not set", 0));
    for (std::size_t card = 0; card < cards_.size(); ++card)
      for (std::uint32_t c = 0; c < cards_[card].input_connectors && c < 4; ++c) {
        // Connectors A to D become the codes 5 to 8 that attach_input expects.
        const int number = static_cast<int>(card) + 1, code = 5 + static_cast<int>(c);
        if (!is_input_free(number, code, &inputs_[i])) continue;
        // Card and connector share one item id: card 2 with connector C is 2 * 256 + 7 = 519,
        // which on_ui_event splits again by division and remainder. Id 0 is the entry for no
        // source.
        source->add_item(oglui::combo_item("Card " + std::to_string(number) + ", Connector " +
                                               std::string(1, static_cast<char>('A' + c)),
                                           number * 256 + code));
      }
    source->set_selected_by_id(inputs_[i].card * 256 + inputs_[i].connector);
    parent->add_item(source);
    parent->add_item(new oglui::label(video_mode_name(inputs_[i].signal_mode), b + bluefish_first_mode_label + i));
    // The new label already shows the present mode, so a pending update is no longer needed.
    inputs_[i].changed = false;
  }
  parent->add_item(new oglui::line("", oglui::invalid_id));
  auto* buffering = new oglui::combo("Buffering", b + bluefish_buffering);
  buffering->add_item(oglui::combo_item("Simple buffering", 1));
  buffering->add_item(oglui::combo_item("Double buffering", 2));
  buffering->add_item(oglui::combo_item("Triple buffering", 3));
  buffering->set_selected_by_id(settings_.buffering);
  parent->add_item(buffering);
  auto* gpu_direct = new oglui::toggle("GPU Direct", b + bluefish_gpu_direct, settings_.gpu_direct);
  if (blue::gpu_direct_init() == nullptr) {
    gpu_direct->set_enabled(false);
    gpu_direct->set_tooltip("GPU Direct is not supported by your card or 3D settings preset.");
  }
  parent->add_item(gpu_direct);
  parent->add_item(new oglui::toggle("Low latency", b + bluefish_low_latency, settings_.low_latency));
}

std::string bluefish_input_device::video_mode_name(std::uint32_t mode) const {
  const auto found = video_modes_.find(static_cast<int>(mode));
  return found != video_modes_.end() ? found->second : std::string("No valid signal");
}

// The capture thread only sets `changed`; the label itself is rewritten here, away from that
// thread.
void bluefish_input_device::update_ui() {
  std::lock_guard lock(bluefish_mutex_);
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || menu_base_id_ == oglui::invalid_id) return;
  for (int i = 0; i < inputs_in_use_; ++i) {
    if (!inputs_[i].changed) continue;
    auto* shown = dynamic_cast<oglui::label*>(ui->get_item(menu_base_id_ + bluefish_first_mode_label + i, oglui::type_label));
    // The flag stays set when the label is not found, so a later call tries again.
    if (shown == nullptr) continue;
    shown->set_label(video_mode_name(inputs_[i].signal_mode));
    inputs_[i].changed = false;
  }
}

void bluefish_input_device::on_ui_event(const oglui::event& e) {
  if (!OXEL_ASSERT(::oxel::oglui::invalid_id != menu_base_id_, "Menu not initialized")) return;
  // No device lock here: stopping waits for the capture threads, which take it.
  const int item = e.id - menu_base_id_;
  // open() stops and starts the threads itself.
  if (item == bluefish_restart) {
    open();
    return;
  }
  const int input = item - bluefish_first_source;
  const bool source = input >= 0 && input < 4;
  // Ids that belong to no control of this panel, the mode labels included, return before stop()
  // and so do not interrupt the capture.
  if (!source && item != bluefish_input_mode && item != bluefish_buffering && item != bluefish_gpu_direct &&
      item != bluefish_low_latency)
    return;
  // The capture thread drives the inputs' card objects: every change is made stopped.
  stop();
  if (item == bluefish_input_mode)
    set_capture_mode(e.i_value);
  else if (source)
    set_input_source(input, e.i_value / 256, e.i_value % 256);
  else if (item == bluefish_buffering)
    settings_.buffering = std::clamp(e.i_value, 1, 3);
  else if (item == bluefish_gpu_direct)
    settings_.set_gpu_direct(e.b_value);
  else
    settings_.low_latency = e.b_value;
  // Since stop() dropped the pool, the next valid signal builds one with the new settings.
  start();
  // Rebuilt because the number of inputs and the connectors on offer may have changed.
  build_ui(nullptr, -1);
}

}  // namespace oxel::input_device
