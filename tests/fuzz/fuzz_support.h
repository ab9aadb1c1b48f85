#pragma once
// Shared by every fuzz entry point. Fuzzing feeds the readers masses of bad
// input on purpose: each refusal would otherwise be printed, written to the
// log files and kept in the log's history, which floods the disk and makes
// every input look like a leak to the fuzzer's per-input leak check.

#include "oxel/log_manager.h"

namespace oxel::fuzz {

// Turns the log off for the rest of the process; cheap after the first call.
// Each entry point calls it first thing, so the replay program and libFuzzer
// both run without a log.
inline void silence_log() {
  static const bool silenced = [] {
    log_manager::set_discard_all(true);
    return true;
  }();
  (void)silenced;
}

}  // namespace oxel::fuzz
