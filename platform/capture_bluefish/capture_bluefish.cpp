/*
 * Simulates the capture cards in memory: one process-wide driver state, guarded by a mutex, holds
 * the cards, each connector's video mode and the frame clock. Card objects keep just a card
 * number, a routed connector, a line layout and five frame numbers, and look their card up again
 * under the lock. No picture is stored: capturing notes the clock's frame number in a slot, and
 * the DMA read draws that frame from its number. A caller attaches, routes a connector and sets
 * the line bytes before reading, since a read fails without them.
 */
#include "platform/capture_bluefish/capture_bluefish.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>

namespace platform::capture_bluefish {

namespace {

constexpr auto real_time_period = std::chrono::milliseconds(40);
// Longer than the 40 ms frame period, so a wait on the real-time clock spans at least one frame
// change.
constexpr auto sync_timeout = std::chrono::milliseconds(50);

// One simulated card; `signals` and `reads` both have one entry per connector, indexed from 0.
struct card_state {
  simulation::card_spec spec;
  std::vector<std::uint32_t> signals;
  std::vector<int> reads;
};

// Never destroyed: devices torn down at exit still reach it.
struct driver_state {
  std::mutex mutex;
  std::condition_variable ticked;
  bool configured = false;
  std::vector<card_state> cards;
  // The frame number while tests drive the clock; the real-time clock counts from `clock_start`
  // instead and leaves this untouched.
  std::int64_t frame = 0;
  bool real_time = false;
  std::chrono::steady_clock::time_point clock_start;
};

driver_state& driver() {
  static driver_state* state = new driver_state;
  return *state;
}

// Call with the mutex held. Dividing the durations drops the fraction: 100 ms after the start
// gives frame 2.
std::int64_t current_frame(const driver_state& d) {
  if (!d.real_time) return d.frame;
  return (std::chrono::steady_clock::now() - d.clock_start) / real_time_period;
}

// Replaces every card and zeroes the read counts, so pointers from `card_of` don't survive it. The
// clock is left as it is.
void install(driver_state& d, const std::vector<simulation::card_spec>& specs) {
  d.cards.clear();
  for (const auto& spec : specs) {
    card_state c;
    c.spec = spec;
    c.signals.assign(static_cast<std::size_t>(std::max(0, spec.connectors)), spec.signal);
    c.reads.assign(c.signals.size(), 0);
    d.cards.push_back(std::move(c));
  }
}

void configure_from_setting(driver_state& d) {
  if (d.configured) return;
  // Set before the variable is looked at, so the environment is consulted once even when it names
  // nothing.
  d.configured = true;
  const char* text = std::getenv(simulation::boards_variable);
  if (text == nullptr) return;
  install(d, simulation::parse_cards(text));
  if (!d.cards.empty()) {
    d.real_time = true;
    d.clock_start = std::chrono::steady_clock::now();
  }
}

// Numbers start at 1, so the 0 of a detached object finds no card. The pointer is good only while
// the mutex is held.
card_state* card_of(driver_state& d, int number) {
  return number >= 1 && number <= static_cast<int>(d.cards.size()) ? &d.cards[static_cast<std::size_t>(number - 1)]
                                                                    : nullptr;
}

const simulation::yuv bar_colours[8] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
                                        {106, 202, 222}, {81, 90, 240},  {41, 240, 110}, {16, 128, 128}};

}  // namespace

int card_object::attach(int number) {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  configure_from_setting(d);
  if (card_of(d, number) == nullptr) return 1;
  card_ = number;
  return 0;
}

void card_object::detach() {
  card_ = 0;
  connector_ = -1;
}

// Needs no attached card, and like `attach` it may be the call that loads the setting.
int card_object::enumerate(int& count) const {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  configure_from_setting(d);
  count = static_cast<int>(d.cards.size());
  return 0;
}

int card_object::query_card_property(int property, variant& value) const {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  const card_state* c = card_of(d, card_);
  if (c == nullptr) return 1;
  value.type = variant_uint32;
  switch (property) {
    case property_product_id:
      if (c->spec.queries_fail) return 1;
      value.value = c->spec.product_id;
      return 0;
    case property_stream_info:
    case property_connector_info:
      if (c->spec.queries_fail) return 1;
      // The connector count sits above the low four bits: 4 connectors read as 64.
      value.value = static_cast<std::uint32_t>(c->spec.connectors) << 4;
      return 0;
    case property_invalid_mode: value.value = no_signal_mode; return 0;
    // An unrouted object reads as no signal rather than as a failed query.
    case property_signal_mode:
      value.value = connector_ >= 0 && connector_ < static_cast<int>(c->signals.size())
                        ? c->signals[static_cast<std::size_t>(connector_)]
                        : no_signal_mode;
      return 0;
    default: value.value = 0; return 0;
  }
}

int card_object::set_card_property(int property, const variant& value) {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  if (card_of(d, card_) == nullptr || value.type != variant_uint32) return 1;
  if (property == property_routing) {
    // Only the low byte selects the input: codes 5 to 8 give connectors 0 to 3, and any other code
    // removes the routing.
    const std::uint32_t code = value.value & 0xFF;
    connector_ = code >= 5 && code <= 8 ? static_cast<int>(code) - 5 : -1;
  } else if (property == property_line_bytes) {
    line_bytes_ = value.value;
  } else if (property == property_line_pitch) {
    pitch_ = value.value;
  }
  return 0;
}

int card_object::prepare_input() { return card_ > 0 ? 0 : 1; }

int card_object::capture_frame(int id) {
  if (id < 0 || id > 4 || card_ == 0) return 1;
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  buffers_[id] = current_frame(d);
  return 0;
}

int card_object::dma_read(int id, std::uint8_t* dest, std::size_t size) {
  if (id < 0 || id > 4 || dest == nullptr) return 1;
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  card_state* c = card_of(d, card_);
  if (c == nullptr || connector_ < 0 || connector_ >= static_cast<int>(c->signals.size())) return 1;
  const std::uint32_t mode = c->signals[static_cast<std::size_t>(connector_)];
  const int width = velvet_line_pixels(static_cast<int>(mode));
  const int height = velvet_frame_lines(static_cast<int>(mode), 1);
  if (width == 0 || line_bytes_ == 0) return 1;
  ++c->reads[static_cast<std::size_t>(connector_)];
  // A slot never captured into holds -1 and is drawn as frame 0.
  const std::int64_t number = std::max<std::int64_t>(0, buffers_[id]);
  // Lines never overlap: a pitch that is unset or below the line bytes becomes the line bytes.
  const std::size_t pitch = std::max<std::size_t>(pitch_, line_bytes_);
  const int pixels = static_cast<int>(std::min<std::uint32_t>(line_bytes_ / 2, static_cast<std::uint32_t>(width)));
  std::vector<std::uint8_t> line(static_cast<std::size_t>(pixels) * 2);
  for (int y = 0; y < height; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * pitch;
    // Stops at the first line that would not fit whole, still reporting success. The last line
    // needs only its own bytes, not a full pitch.
    if (at + line.size() > size) break;
    if (y == 0 || y == std::max(1, height / 8)) {
      for (int x = 0; x + 1 < pixels; x += 2) {
        const simulation::yuv a = simulation::frame_pixel(width, height, number, x, y);
        const simulation::yuv b = simulation::frame_pixel(width, height, number, x + 1, y);
        line[static_cast<std::size_t>(x) * 2 + 0] = static_cast<std::uint8_t>(a.y);
        // Two pixels share one U and one V, both taken from the left pixel.
        line[static_cast<std::size_t>(x) * 2 + 1] = static_cast<std::uint8_t>(a.u);
        line[static_cast<std::size_t>(x) * 2 + 2] = static_cast<std::uint8_t>(b.y);
        line[static_cast<std::size_t>(x) * 2 + 3] = static_cast<std::uint8_t>(a.v);
      }
    }
    std::memcpy(dest + at, line.data(), line.size());
  }
  return 0;
}

// Returns 0 on time-out too; the field count is then the same frame number as before the wait.
int card_object::wait_input_sync(int, std::uint32_t& field_count) {
  driver_state& d = driver();
  std::unique_lock lock(d.mutex);
  if (card_of(d, card_) == nullptr) return 1;
  const std::int64_t start = current_frame(d);
  const auto deadline = std::chrono::steady_clock::now() + sync_timeout;
  while (current_frame(d) <= start && std::chrono::steady_clock::now() < deadline) {
    auto until = deadline;
    // Nothing signals `ticked` as real time passes, so the clock is polled every 5 ms; a
    // test-driven clock wakes the wait through `advance`.
    if (d.real_time) until = std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
    d.ticked.wait_until(lock, until);
  }
  field_count = static_cast<std::uint32_t>(current_frame(d));
  return 0;
}

card_object* velvet_factory() { return new card_object; }

void velvet_destroy(card_object* object) { delete object; }

// Gives 0 for numbers outside the groups, among them 14, 15, 32 and the no-signal mode 44, which
// makes `dma_read` fail.
int velvet_line_pixels(int mode) {
  if (mode == 0 || mode == 1) return 720;
  if (mode == 2 || mode == 3 || (mode >= 16 && mode <= 18) || (mode >= 29 && mode <= 31)) return 1280;
  if ((mode >= 19 && mode <= 22) || (mode >= 33 && mode <= 41) || mode == 43) return 2048;
  if ((mode >= 4 && mode <= 13) || (mode >= 23 && mode <= 28) || mode == 42) return 1920;
  return 0;
}

int velvet_frame_lines(int mode, int) {
  if (mode == 0) return 576;
  if (mode == 1) return 486;
  const int pixels = velvet_line_pixels(mode);
  return pixels == 1280 ? 720 : pixels == 0 ? 0 : 1080;
}

void* gpu_direct_init() { return nullptr; }

namespace simulation {

std::vector<card_spec> parse_cards(const std::string& text) {
  std::vector<card_spec> cards;
  std::stringstream entries(text);
  std::string entry;
  while (std::getline(entries, entry, ';')) {
    if (entry.rfind("bluefish", 0) != 0) continue;
    const std::size_t colon = entry.find(':');
    // "bluefish" alone gives one card; counts are held to 1 to 4, so "bluefish:9" gives four.
    // "bluefish:2:11" gives two cards with mode 11.
    const int count = colon == std::string::npos ? 1 : std::clamp(std::atoi(entry.c_str() + colon + 1), 1, 4);
    // An optional third field: the video mode on every connector.
    const std::size_t second = colon == std::string::npos ? std::string::npos : entry.find(':', colon + 1);
    card_spec spec;
    if (second != std::string::npos) spec.signal = static_cast<std::uint32_t>(std::atoi(entry.c_str() + second + 1));
    for (int i = 0; i < count; ++i) cards.push_back(spec);
  }
  return cards;
}

void set_cards(const std::vector<card_spec>& cards) {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  // Keeps a later `attach` or `enumerate` from replacing these cards with those of the setting.
  d.configured = true;
  install(d, cards);
}

void uninstall() { set_cards({}); }

void set_signal(int card, int connector, std::uint32_t mode) {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  card_state* c = card_of(d, card);
  if (c != nullptr && connector >= 0 && connector < static_cast<int>(c->signals.size()))
    c->signals[static_cast<std::size_t>(connector)] = mode;
}

void advance(int frames) {
  driver_state& d = driver();
  {
    std::lock_guard lock(d.mutex);
    d.frame += frames;
  }
  d.ticked.notify_all();
}

void run_frame_clock(bool on) {
  driver_state& d = driver();
  {
    std::lock_guard lock(d.mutex);
    d.real_time = on;
    // Real time restarts at frame 0 on each call; switching it off returns to the count kept by
    // `advance`.
    d.clock_start = std::chrono::steady_clock::now();
  }
  d.ticked.notify_all();
}

int get_reads(int card, int connector) {
  driver_state& d = driver();
  std::lock_guard lock(d.mutex);
  const card_state* c = card_of(d, card);
  return c != nullptr && connector >= 0 && connector < static_cast<int>(c->reads.size())
             ? c->reads[static_cast<std::size_t>(connector)]
             : 0;
}

yuv frame_pixel(int width, int height, std::int64_t number, int x, int y) {
  const int w = std::max(1, width);
  const int band = std::max(1, height / 8);
  if (y < band) {
    const int block = std::min(number_blocks - 1, x * number_blocks / w);
    // Only the low 16 bits show: frame 5 lights blocks 13 and 15, and frame 65536 looks like frame
    // 0.
    const bool set = ((number >> (number_blocks - 1 - block)) & 1) != 0;
    return set ? yuv{235, 128, 128} : yuv{16, 128, 128};
  }
  // The second modulo keeps the column in range for negative sums. At width 1920, column 0 of
  // frame 240 takes the colour at 240, the second bar.
  const std::int64_t shifted = ((x + number) % w + w) % w;
  return bar_colours[static_cast<int>(shifted * 8 / w)];
}

}  // namespace simulation

}  // namespace platform::capture_bluefish
