/*
 * Simulates capture cards whose inputs push frames to a callback. create_iterator reads the
 * environment setting once and hands out cards; a card's input objects are thin handles on a
 * shared input_state, which holds the mode, allocator and callback. Frames come from deliver,
 * called by the clock thread or by advance: it asks the allocator for a buffer, paints it, passes
 * it to the callback and releases it. One driver mutex guards the shared state and is let go
 * during those outside calls. An input must be enabled before it is started, and stopping it also
 * undoes the enabling.
 */
#include "platform/capture_decklink/capture_decklink.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace platform::capture_decklink {

// What a card and the inputs queried from it share, read and written under the driver mutex. It is
// held by shared_ptr, so it outlives its removal from the driver's card list while an input or a
// delivery still uses it.
struct input_state {
  simulation::card_spec spec;
  bool present = true;
  simulation::input_record record;
  frame_allocator* allocator = nullptr;
  input_callback* callback = nullptr;
  // Counts only frames painted from a matching signal; a restart does not reset it, so numbers go
  // on rising across stop and start.
  std::int64_t next_number = 0;
  // Deliveries under way, and the thread making them: a call that takes the
  // allocator or callback away waits for them, unless it comes from a delivery.
  int delivering = 0;
  std::thread::id delivery_thread;
};

namespace {

struct driver_state {
  std::mutex mutex;
  std::condition_variable delivered;
  // Set even for an empty card list: create_iterator then gives an empty iterator, not
  // class_not_registered.
  bool installed = false;
  bool environment_read = false;
  std::vector<std::shared_ptr<input_state>> cards;
  bool clock_on = false;
  std::thread clock;
  std::condition_variable wake;
};

// Never destroyed: devices that static destruction tears down later still
// stop their inputs through it.
driver_state& driver() {
  static driver_state* s = new driver_state;
  return *s;
}

constexpr simulation::yuv bar_colours[8] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58},
                                            {84, 184, 198},  {65, 100, 212}, {35, 212, 114}, {16, 128, 128}};

// Waits for the deliveries to the input to end (not when called from one). Under the driver mutex.
void wait_for_deliveries(std::unique_lock<std::mutex>& lock, input_state& in) {
  // The test for the own thread lets a callback stop or change its own input; waiting there would
  // wait for a delivery that cannot end before the wait returns.
  driver().delivered.wait(lock, [&] { return in.delivering == 0 || in.delivery_thread == std::this_thread::get_id(); });
}

void read_environment() {
  driver_state& d = driver();
  {
    std::lock_guard lock(d.mutex);
    if (d.environment_read) return;
    // Set before the mutex is released, so a second caller does not parse again. The inner block
    // ends the lock because set_cards below takes the same mutex, which is not recursive.
    d.environment_read = true;
  }
  const char* text = std::getenv(simulation::cards_variable);
  if (text == nullptr || *text == '\0') return;
  simulation::set_cards(simulation::parse_cards(text));
  simulation::run_frame_clock(true);
}

// One frame (or one format report) of a streaming input, outside the driver mutex.
void deliver(const std::shared_ptr<input_state>& in) {
  driver_state& d = driver();
  std::unique_lock lock(d.mutex);
  if (!in->record.streaming || in->callback == nullptr || in->allocator == nullptr) return;
  const display_mode* mode = find_display_mode(in->record.enabled_mode);
  // With any_mode the source equals the enabled mode and so matches, but only without detection; a
  // detecting input compares against spec.signal. An unknown signal code gives null and counts as
  // no source.
  const display_mode* signal =
      in->spec.any_mode && !in->record.detecting ? mode : find_display_mode(in->spec.signal);
  if (mode == nullptr) return;
  ++in->delivering;
  in->delivery_thread = std::this_thread::get_id();
  input_callback* callback = in->callback;
  frame_allocator* allocator = in->allocator;
  const bool matches = in->present && signal != nullptr && signal->code == mode->code;
  // With ntsc on the input and Hp25 enabled, a detecting input gets format_changed at every
  // delivery, and no frame, until the enabled mode matches; without detection it gets a zeroed,
  // flagged frame numbered 0.
  const bool report_change = in->present && signal != nullptr && !matches && in->record.detecting;
  const std::int64_t number = matches ? in->next_number++ : 0;
  // The callback may call back into the input, which locks this mutex. The local copies make the
  // buffer go back to the allocator it came from even if the callback sets another.
  lock.unlock();
  if (report_change) {
    callback->format_changed(1, signal, 0);
  } else {
    video_frame frame;
    frame.width = mode->width;
    frame.height = mode->height;
    frame.row_bytes = (mode->width + 1) / 2 * 4;
    frame.number = number;
    const std::size_t size = static_cast<std::size_t>(frame.row_bytes) * frame.height;
    // Without a buffer the frame is dropped, but its number is already used, so the receiver sees
    // a gap.
    if (allocator->allocate_buffer(size, &frame.bytes) == ok && frame.bytes != nullptr) {
      if (matches) {
        // Painted in place: a frame made apart and copied cost a fresh
        // zeroed buffer and a copy at every delivery.
        simulation::paint_frame(frame.width, frame.height, number, static_cast<std::uint8_t*>(frame.bytes));
      } else {
        std::memset(frame.bytes, 0, size);
        frame.flags = frame_has_no_input_source;
      }
      callback->frame_arrived(&frame);
      allocator->release_buffer(frame.bytes);
    }
  }
  lock.lock();
  --in->delivering;
  if (in->delivering == 0) in->delivery_thread = {};
  lock.unlock();
  d.delivered.notify_all();
}

void clock_loop() {
  driver_state& d = driver();
  const auto period = std::chrono::nanoseconds(1'000'000'000LL * 1001 / 30000);
  auto next = std::chrono::steady_clock::now() + period;
  std::unique_lock lock(d.mutex);
  while (d.clock_on) {
    if (d.wake.wait_until(lock, next, [&] { return !d.clock_on; })) break;
    // A copy, so that cards can be replaced while the mutex is free and the states being delivered
    // to stay alive.
    const std::vector<std::shared_ptr<input_state>> cards = d.cards;
    lock.unlock();
    for (const auto& in : cards) deliver(in);
    lock.lock();
    next += period;
    const auto now = std::chrono::steady_clock::now();
    // After a late round the missed ticks are dropped instead of made up in a burst.
    if (next < now) next = now + period;
  }
}

}  // namespace

const std::vector<display_mode>& all_display_modes() {
  static const std::vector<display_mode> modes = {
      {make_code('n', 't', 's', 'c'), "NTSC", 720, 486, 30000, 1001},
      {make_code('p', 'a', 'l', ' '), "PAL", 720, 576, 25000, 1000},
      {make_code('H', 'p', '2', '5'), "HD 1080p 25", 1920, 1080, 25000, 1000},
      {make_code('2', '4', 'p', 's'), "HD 1080p 24", 1920, 1080, 24000, 1000},
      {make_code('H', 'p', '3', '0'), "HD 1080p 30", 1920, 1080, 30000, 1000},
      {make_code('h', 'p', '5', '0'), "HD 720p 50", 1280, 720, 50000, 1000},
      {make_code('h', 'p', '6', '0'), "HD 720p 60", 1280, 720, 60000, 1000},
  };
  return modes;
}

const display_mode* find_display_mode(std::uint32_t code) {
  for (const display_mode& mode : all_display_modes())
    if (mode.code == code) return &mode;
  return nullptr;
}

input::input(std::shared_ptr<input_state> state) : state_(std::move(state)) {}

input::~input() = default;

result input::set_frame_allocator(frame_allocator* allocator) {
  std::unique_lock lock(driver().mutex);
  // Called from outside a delivery, this goes on only when no delivery still uses the old
  // allocator, so the caller can then destroy it.
  wait_for_deliveries(lock, *state_);
  state_->allocator = allocator;
  state_->record.has_allocator = allocator != nullptr;
  return ok;
}

result input::disable_audio_input() {
  std::lock_guard lock(driver().mutex);
  state_->record.audio_disabled = true;
  return ok;
}

result input::enable_video_input(std::uint32_t mode, std::uint32_t pixel_format, std::uint32_t flags) {
  std::lock_guard lock(driver().mutex);
  if (find_display_mode(mode) == nullptr || pixel_format != pixel_format_2vuy) return failed;
  // Allowed while streaming: the next delivery reads the new mode, so a callback can answer
  // format_changed this way.
  state_->record.enabled_mode = mode;
  state_->record.detecting = (flags & enable_format_detection) != 0;
  state_->record.enabled = true;
  return ok;
}

result input::set_callback(input_callback* callback) {
  std::unique_lock lock(driver().mutex);
  wait_for_deliveries(lock, *state_);
  state_->callback = callback;
  state_->record.has_callback = callback != nullptr;
  return ok;
}

result input::start_streams() {
  std::lock_guard lock(driver().mutex);
  // Does not ask for an allocator or callback; deliver skips the input until both are set.
  if (!state_->record.enabled || state_->record.streaming) return failed;
  state_->record.streaming = true;
  return ok;
}

result input::stop_streams() {
  std::unique_lock lock(driver().mutex);
  if (!state_->record.streaming) return failed;
  // Cleared before the wait: the wait releases the mutex, and a tick in that gap must find the
  // stream stopped.
  state_->record.streaming = false;
  state_->record.enabled = false;
  wait_for_deliveries(lock, *state_);
  return ok;
}

result input::get_display_modes(std::vector<display_mode>& modes) {
  modes = all_display_modes();
  return ok;
}

card::card(std::string model_name, std::shared_ptr<input_state> input)
    : model_name_(std::move(model_name)), input_(std::move(input)) {}

result card::get_model_name(std::string& name) const {
  name = model_name_;
  return ok;
}

result card::query_input(std::unique_ptr<input>& out) const {
  if (!input_) return no_interface;
  out = std::make_unique<input>(input_);
  return ok;
}

result iterator::next(std::shared_ptr<card>& out) {
  if (at_ >= cards_.size()) return failed;
  out = cards_[at_++];
  return ok;
}

result create_iterator(std::unique_ptr<iterator>& out) {
  read_environment();
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  if (!d.installed) return class_not_registered;
  std::vector<std::shared_ptr<card>> cards;
  for (const auto& in : d.cards)
    cards.push_back(std::make_shared<card>(in->spec.model_name, in->spec.has_input ? in : nullptr));
  out = std::make_unique<iterator>(std::move(cards));
  return ok;
}

namespace simulation {

// Splits at ';', then at ':'. "A:no_input;B:Hp25" gives A without an input and B with a 1080p 25
// signal. Unknown options are skipped, items without a model name are dropped, and of several
// signals the last counts. Codes need all four characters: PAL is "pal " with its space.
std::vector<card_spec> parse_cards(const std::string& text) {
  std::vector<card_spec> cards;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    const std::size_t end = std::min(text.find(';', begin), text.size());
    const std::string item = text.substr(begin, end - begin);
    begin = end + 1;
    std::size_t colon = item.find(':');
    card_spec spec;
    spec.model_name = item.substr(0, colon);
    while (colon != std::string::npos) {
      const std::size_t next = item.find(':', colon + 1);
      const std::string option = item.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1);
      colon = next;
      if (option == "no_input")
        spec.has_input = false;
      else if (option == "any_mode")
        spec.any_mode = true;
      else if (option.size() == 4 && find_display_mode(make_code(option[0], option[1], option[2], option[3])))
        spec.signal = make_code(option[0], option[1], option[2], option[3]);
    }
    if (!spec.model_name.empty()) cards.push_back(spec);
  }
  return cards;
}

void set_cards(const std::vector<card_spec>& cards) {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  d.environment_read = true;
  d.installed = true;
  d.cards.clear();
  for (const card_spec& spec : cards) {
    // Fresh states: an input queried earlier keeps its old one, which leaves the list and gets no
    // further rounds.
    auto in = std::make_shared<input_state>();
    in->spec = spec;
    d.cards.push_back(in);
  }
}

void uninstall() {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  d.environment_read = true;
  d.installed = false;
  d.cards.clear();
}

void set_signal(std::size_t card, std::uint32_t mode) {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  if (card < d.cards.size()) d.cards[card]->spec.signal = mode;
}

void set_signal_present(std::size_t card, bool present) {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  if (card < d.cards.size()) d.cards[card]->present = present;
}

void advance(int frames) {
  for (int i = 0; i < frames; ++i) {
    std::vector<std::shared_ptr<input_state>> cards;
    {
      std::lock_guard lock(driver().mutex);
      cards = driver().cards;
    }
    for (const auto& in : cards) deliver(in);
  }
}

void run_frame_clock(bool on) {
  driver_state& d = driver();
  std::thread stopping;
  {
    std::lock_guard lock(d.mutex);
    if (on == d.clock_on) return;
    d.clock_on = on;
    if (on)
      d.clock = std::thread(clock_loop);
    else
      stopping = std::move(d.clock);
  }
  d.wake.notify_all();
  // Joined without the mutex, which clock_loop needs in order to see the flag and leave. The
  // clock's own thread must not turn it off, as it cannot join itself.
  if (stopping.joinable()) stopping.join();
}

yuv frame_pixel(int width, int height, std::int64_t number, int x, int y) {
  const int w = std::max(1, width);
  const int band = std::max(1, height / 8);
  if (y < band) {
    // At width 1920 a block is 120 pixels wide. Number 5 at x = 1600: block 13, bit 2, set, so
    // white. Only the low 16 bits show, so 65536 looks like 0.
    const int block = std::min(number_blocks - 1, x * number_blocks / w);
    const bool set = ((number >> (number_blocks - 1 - block)) & 1) != 0;
    return set ? yuv{235, 128, 128} : yuv{16, 128, 128};
  }
  // The second modulo keeps the position in 0 to w - 1 for negative numbers too. At width 1920, x
  // = 238 of frame 1 shifts to 240 and falls in bar 1.
  const std::int64_t shifted = ((x + 2 * number) % w + w) % w;
  return bar_colours[static_cast<int>(shifted * 8 / w)];
}

std::vector<std::uint8_t> make_frame(int width, int height, std::int64_t number) {
  if (width <= 0 || height <= 0) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>((width + 1) / 2 * 4) * height);
  paint_frame(width, height, number, bytes.data());
  return bytes;
}

void paint_frame(int width, int height, std::int64_t number, std::uint8_t* out) {
  if (width <= 0 || height <= 0) return;
  const int stride = (width + 1) / 2 * 4;
  // Two kinds of rows, the number band and the bars: each made once, then
  // copied (a frame of pixels made one by one kept a processor busy).
  const int band = std::max(1, height / 8);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = out + static_cast<std::size_t>(y) * stride;
    // Only row 0 and row band are computed; at height 1080 those are 0 and 135, and each other row
    // copies the one above.
    if (y != 0 && y != band) {
      std::memcpy(row, row - stride, static_cast<std::size_t>(stride));
      continue;
    }
    for (int x = 0; x < width; x += 2) {
      const yuv a = frame_pixel(width, height, number, x, y);
      const yuv b = frame_pixel(width, height, number, std::min(x + 1, width - 1), y);
      row[x * 2 + 0] = static_cast<std::uint8_t>(a.u);
      row[x * 2 + 1] = static_cast<std::uint8_t>(a.y);
      row[x * 2 + 2] = static_cast<std::uint8_t>(a.v);
      row[x * 2 + 3] = static_cast<std::uint8_t>(b.y);
    }
  }
}

input_record get_input(std::size_t card) {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  return card < d.cards.size() ? d.cards[card]->record : input_record{};
}

}  // namespace simulation

}  // namespace platform::capture_decklink
