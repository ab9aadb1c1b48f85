// Fuzz entry point of the show clock datagram a follower takes from its
// cluster's master. The input is a run of datagrams, 48 bytes each (the last
// one may be shorter), offered one after the other to a follower's clock and,
// when taken, followed as the cluster does it: the clock takes the master's
// speed and frame rate, then seeks or trims. Whatever arrives, the clock
// keeps a time within the show's length, a speed within the datagram's bound
// and a frame rate above 0; a datagram that decodes encodes back to its own
// bytes (the reserved ones aside).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "oxel/show/clock/clock_follower.h"
#include "oxel/show/clock/show_clock_datagram.h"
#include "oxel/show/clock/time_engine.h"
#include "oxel/timing/clock.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using oxel::show::show_clock_datagram;

// The cluster every datagram of the corpus names.
constexpr std::uint32_t cluster = 0x5eed;

void check_decoded(std::string_view bytes) {
  show_clock_datagram clock;
  if (oxel::show::decode_show_clock(bytes, clock) != nullptr) return;
  std::string expected(bytes);
  std::fill(expected.end() - 4, expected.end(), '\0');
  oxel::fuzz::fail_unless_same(expected, clock.encode(), "a decoded show clock datagram");
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(show_clock_datagram)(const std::uint8_t* data, std::size_t size) {
  using namespace oxel::show;
  oxel::fuzz::silence_log();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  time_engine follower(30000, false);
  follower.set_cluster_id(cluster);
  follower.set_time(oxel::timing::time(1e6));
  follower.set_play_speed(1.0);
  clock_follower keeper;
  const double started_us = oxel::timing::get_precise_time_us();
  for (std::size_t at = 0; at < size; at += show_clock_datagram::size) {
    const std::string_view bytes = input.substr(at, show_clock_datagram::size);
    check_decoded(bytes);
    const double now = oxel::timing::get_precise_time_us();
    follower.accept_clock_datagram(bytes, now);
    if (const auto report = follower.take_master_report()) {
      const int rate = static_cast<int>(report->clock.frame_rate);
      if (rate != follower.get_frame_rate()) follower.set_frame_rate(rate);
      const double speed = report->clock.playing() ? report->clock.play_speed : 0.0;
      if (speed != follower.get_play_speed()) {
        follower.set_play_speed(speed);
        keeper.reset();
      }
      clock_follower::apply(follower, keeper.decide(follower, *report, now), now);
    }
    const double later = oxel::timing::get_precise_time_us();
    const double time_us = follower.get_time_at_us(later).get_usec();
    // The clock runs on from the latest time it took, for as long as this input has run.
    const double reach = static_cast<double>(show_clock_datagram::max_time_us) +
                         show_clock_datagram::max_play_speed * (1.0 + clock_follower::max_trim) *
                             (later - started_us + 1e6);
    if (!std::isfinite(time_us) || time_us < 0.0 || time_us > reach)
      oxel::fuzz::fail("the follower's clock left the show's length");
    if (!(std::fabs(follower.get_play_speed()) <= show_clock_datagram::max_play_speed))
      oxel::fuzz::fail("the follower's clock took a speed beyond the bound");
    if (!(std::fabs(follower.get_sync_trim()) <= clock_follower::max_trim))
      oxel::fuzz::fail("the follower's trim went beyond its bound");
    if (follower.get_frame_rate() <= 0) oxel::fuzz::fail("the follower's clock lost its frame rate");
  }
  return 0;
}
