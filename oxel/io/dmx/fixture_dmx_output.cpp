// What each fixture kind writes into the node's send buffer at a send tick.
#include <array>

#include "oxel/assert.h"
#include "oxel/io/dmx/artnet_fixture.h"
#include "oxel/timing/clock.h"

namespace oxel::io::dmx {

namespace {

constexpr int channels_per_universe = 512;
// The universes lie end to end in the send buffer, so all of them take 512 * 32768 = 16777216
// bytes, the size artnet_fixture::write_dmx demands.
constexpr int universe_count = 32768;
constexpr int command_step_ms = 200;

bool is_valid_universe(int universe) { return universe >= 0 && universe < universe_count; }

bool is_output(int mode) { return mode == io_mode_output || mode == io_mode_input_output; }

// The fixed layouts write channel by channel from their start; a byte that
// falls outside the buffer is skipped.
class layout_writer {
 public:
  layout_writer(std::uint8_t* buffer, int buffer_size, std::int64_t start)
      : buffer_(buffer), size_(buffer_size), start_(start) {}
  void put(int channel, int value) const {
    const std::int64_t at = start_ + channel;
    if (at >= 0 && at < size_) buffer_[at] = static_cast<std::uint8_t>(value);
  }
  void put_16(int channel, std::uint16_t value) const {
    // The high byte goes first: 4660 (0x1234) is sent as 18, then 52. Each byte is checked by
    // itself, so a pair across the buffer's end still writes its first half.
    put(channel, value >> 8);
    put(channel + 1, value & 0xff);
  }

 private:
  std::uint8_t* buffer_;
  std::int64_t size_;
  std::int64_t start_;
};

// One control's channels into the 512-channel window at `start`. A window
// that runs past either end of the buffer is written through a copy, so only
// the bytes inside the buffer change.
void write_window(const fixture_control& control, std::uint8_t* buffer, int buffer_size, std::int64_t start) {
  if (start >= 0 && start + channels_per_universe <= buffer_size) {
    write_control_value(control.get_dmx_value(), buffer + start);
    return;
  }
  // With start = -10, window channels 10 to 511 stand for buffer bytes 0 to 501. The copy is
  // filled from the buffer first, so channels the control does not set go back unchanged.
  std::array<std::uint8_t, channels_per_universe> window{};
  for (int c = 0; c < channels_per_universe; ++c)
    if (start + c >= 0 && start + c < buffer_size) window[static_cast<std::size_t>(c)] = buffer[start + c];
  write_control_value(control.get_dmx_value(), window.data());
  for (int c = 0; c < channels_per_universe; ++c)
    if (start + c >= 0 && start + c < buffer_size) buffer[start + c] = window[static_cast<std::size_t>(c)];
}

}  // namespace

// Lets each control write its own window, found through its break group's mode and address. The
// list gets one entry per control that reaches write_window, so a universe repeats when several
// controls share it.
std::vector<int> artnet_fixture::write_dmx(std::uint8_t* buffer, int buffer_size) {
  if (!OXEL_ASSERT(buffer != nullptr)) return {};
  if (!OXEL_ASSERT(buffer_size >= 512 * 32768)) return {};
  std::vector<int> universes;
  for (const auto& [key, control] : fixture_template.controls) {
    const int b = control.break_group_value_;
    const auto mode = io_modes.find(b);
    if (mode == io_modes.end() || !is_output(mode->second)) continue;
    // Indexing adds a default address when a break has an output mode but no address, so this
    // method can change dmx_addresses.
    const dmx_address& address = dmx_addresses[b];
    // Only break 1 is moved by the output offset: with an offset of 2, universe 5 becomes 7 there
    // and stays 5 for other breaks.
    const int universe = address.universe + (b == 1 ? uni_out_offset : 0);
    // A universe the node has no room for (a file may hold one) is skipped.
    if (!is_valid_universe(universe)) continue;
    const std::int64_t start = static_cast<std::int64_t>(universe) * channels_per_universe + address.channel_offset;
    if (start >= buffer_size || start + channels_per_universe <= 0) continue;
    write_window(control, buffer, buffer_size, start);
    universes.push_back(universe);
  }
  return universes;
}

std::vector<int> barco_dml_1200::write_dmx(std::uint8_t* buffer, int buffer_size) {
  if (!OXEL_ASSERT(buffer != nullptr)) return {};
  if (!OXEL_ASSERT(buffer_size >= 19)) return {};
  const int universe = get_universe(1) + uni_out_offset;
  if (!is_valid_universe(universe)) return {};
  const layout_writer out(buffer, buffer_size, first_break_start());
  out.put_16(0, pan);
  out.put_16(2, tilt);
  out.put(4, intensity);
  out.put(5, zoom);
  out.put(6, focus);
  out.put(7, shutter);
  for (int c = 8; c <= 11; ++c) out.put(c, 0);
  out.put(12, mode);
  out.put(13, iris);
  out.put(14, power);
  out.put(15, source);
  for (int c = 16; c <= 18; ++c) out.put(c, 128);
  out.put(19, orientation);
  return {universe};
}

std::vector<int> blizzard::write_dmx(std::uint8_t* buffer, int buffer_size) {
  if (!OXEL_ASSERT(buffer != nullptr)) return {};
  if (!OXEL_ASSERT(buffer_size >= 31)) return {};
  const int universe = get_universe(1) + uni_out_offset;
  if (!is_valid_universe(universe)) return {};
  const layout_writer out(buffer, buffer_size, first_break_start());
  // Inversion mirrors the 16-bit value: 1000 becomes 64535.
  out.put_16(0, pan_inverted ? static_cast<std::uint16_t>(65535 - pan) : pan);
  out.put_16(2, tilt_inverted ? static_cast<std::uint16_t>(65535 - tilt) : tilt);
  out.put(4, 255);
  out.put(5, 255);
  out.put(6, intensity);
  for (int c = 7; c <= 10; ++c) out.put(c, 255);
  return {universe};
}

// Takes a command only while none is running and returns false otherwise. Command 0 is accepted
// but starts no steps.
bool zap_yoke::start_command(int command) {
  if (command_step != idle_step) return false;
  zap_command = command;
  if (command != 0) {
    command_step = 1;
    command_step_time = timing::get_system_time_ms_64();
  }
  return true;
}

// Moves at most one step per call, and only after more than 200 ms in the current one. The time
// restarts from now, not from when the step was due, so a late send tick never skips a step.
// Reaching idle_step clears the command and lets start_command accept the next.
void zap_yoke::advance_command() {
  if (command_step == idle_step) return;
  const std::int64_t now = timing::get_system_time_ms_64();
  if (now - command_step_time <= command_step_ms) return;
  command_step_time = now;
  if (++command_step >= idle_step) {
    command_step = idle_step;
    zap_command = 0;
  }
}

namespace {

struct zap_command_channel {
  int channel;
  int value;
};

// The channel and step-1 value of commands 1 to 8 in each layout.
constexpr std::array<zap_command_channel, 8> yoke_commands = {
    {{6, 25}, {6, 30}, {5, 30}, {6, 35}, {6, 36}, {6, 39}, {6, 42}, {6, 44}}};
constexpr std::array<zap_command_channel, 8> m_series_commands = {
    {{21, 105}, {21, 100}, {5, 30}, {20, 100}, {20, 130}, {20, 115}, {20, 105}, {20, 140}}};

}  // namespace

bool zap_yoke::command_output(int& channel, int& value) const {
  if (command_step < 1 || command_step > 3 || zap_command < 1 || zap_command > 8) return false;
  if (zap_control_mode != 0 && zap_control_mode != 1) return false;
  // The checks above keep both indexes in range. Command 1 at step 1 gives channel 6, value 25 in
  // mode 0, and channel 21, value 105 in mode 1; steps 2 and 3 then send 86 and 171 on the same
  // channel. The leading 0 in later_steps is never read, as step 1 takes the table's value.
  const zap_command_channel& command =
      (zap_control_mode == 0 ? yoke_commands : m_series_commands)[static_cast<std::size_t>(zap_command - 1)];
  static constexpr std::array<int, 3> later_steps = {0, 86, 171};
  channel = command.channel;
  value = command_step == 1 ? command.value : later_steps[static_cast<std::size_t>(command_step - 1)];
  return true;
}

std::vector<int> zap_yoke::write_dmx(std::uint8_t* buffer, int buffer_size) {
  if (!OXEL_ASSERT(buffer != nullptr)) return {};
  if (!OXEL_ASSERT(buffer_size >= 31)) return {};
  const int universe = get_universe(1) + uni_out_offset;
  if (!is_valid_universe(universe)) return {};
  const layout_writer out(buffer, buffer_size, first_break_start());
  // The two modes use the flags in opposite senses: mode 0 sends the value as it is when the flag
  // is set, mode 1 when it is clear.
  const auto sent = [](std::uint16_t v, bool as_is) { return as_is ? v : static_cast<std::uint16_t>(65535 - v); };
  if (zap_control_mode == 0) {
    out.put_16(0, sent(pan, pan_inverted));
    out.put_16(2, sent(tilt, tilt_inverted));
    out.put(4, motor_mode * 33);
    out.put(5, 0);
    out.put(6, 0);
    out.put(7, zoom);
    out.put(8, focus);
    out.put(9, shutter);
  } else if (zap_control_mode == 1) {
    out.put_16(0, sent(pan, !pan_inverted));
    out.put_16(2, sent(tilt, !tilt_inverted));
    out.put(4, motor_mode * 33);
    out.put(5, 0);
    out.put(6, 255);
    out.put(7, shutter);
    out.put(8, 255);
    out.put(9, zoom);
    out.put(10, 0);
    out.put(11, focus);
    out.put(12, 0);
    out.put_16(13, 32768);
    out.put_16(15, 32768);
    constexpr std::array<int, 14> tail = {255, 67, 91, 255, 255, 128, 128, 128, 255, 128, 255, 255, 0, 0};
    // The 14 values fill channels 17 to 30, which makes this layout 31 channels long.
    for (std::size_t i = 0; i < tail.size(); ++i) out.put(17 + static_cast<int>(i), tail[i]);
  }
  // The command goes out after the base layout because it borrows one of its channels: in mode 0,
  // channel 6 was just set to 0 and command 1 replaces that with 25. Advancing first keeps a step
  // that has run out from being sent once more. In any other control mode no channel is written,
  // yet the steps still advance.
  advance_command();
  if (int channel = 0, value = 0; command_output(channel, value)) out.put(channel, value);
  return {universe};
}

}  // namespace oxel::io::dmx
