// Fuzz entry point of the stage-automation decoders. The first byte picks the
// protocol, the rest is one datagram. Any datagram must decode without a
// crash, and every axis it leaves must hold a finite position and capped
// histories.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "oxel/sg/automation.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::int32_t decoder_modes[] = {
    oxel::sg::automation_mode_cod,         oxel::sg::automation_mode_qpos,
    oxel::sg::automation_mode_tavix_xml,   oxel::sg::automation_mode_mj_one,
    oxel::sg::automation_mode_exmac_mironov, oxel::sg::automation_mode_spikemark,
    oxel::sg::automation_mode_exmac_aiguilles, oxel::sg::automation_mode_ct,
    oxel::sg::automation_mode_echameleon,  oxel::sg::automation_mode_kinesys_net,
};

// One receiver for the whole run, on a port of the system's choice.
oxel::sg::automation& receiver() {
  static oxel::sg::automation* const r = [] {
    auto made = std::make_unique<oxel::sg::automation>();
    made->set_port(0);
    return oxel::fuzz::keep(std::move(made));
  }();
  return *r;
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(automation_packet)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  if (size == 0) return 0;
  oxel::sg::automation& r = receiver();
  {
    const std::lock_guard<std::recursive_mutex> lock(r.mutex);
    r.mode = decoder_modes[data[0] % std::size(decoder_modes)];
  }
  r.decode(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  for (const auto& [id, axis] : r.get_axes()) {
    if (!std::isfinite(axis.position)) {
      std::fprintf(stderr, "automation_packet_fuzz: axis %d holds a position that is not finite\n", id);
      std::abort();
    }
    if (axis.position_history.size() > 10 || axis.speed_samples.size() > 10 || axis.output_history.size() > 5) {
      std::fprintf(stderr, "automation_packet_fuzz: axis %d holds too long a history\n", id);
      std::abort();
    }
  }
  return 0;
}
