#pragma once
// Shared by every fuzz entry point. Fuzzing feeds the readers masses of bad
// input on purpose: each refusal would otherwise be printed, written to the
// log files and kept in the log's history, which floods the disk and makes
// every input look like a leak to the fuzzer's per-input leak check.

#include <sstream>
#include <string>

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

// One object kept for every input and set back, before each, to the state
// its own saved text gives. Building the effects, scenes and simulations
// afresh for every input costs far more than reading it (worker threads
// started and stopped, grids, particle pools, whole scenes), while the
// readers reached are the same. `Save` and `Load` write and read the
// object's text form.
template <class T, class Save, class Load>
class reused {
 public:
  reused(Save save, Load load) : load_(load) {
    std::ostringstream out;
    save(out, object_);
    fresh_ = out.str();
  }
  // The object as its fresh text reads.
  T& fresh() {
    std::istringstream in(fresh_);
    load_(in, object_);
    return object_;
  }

 private:
  T object_;
  Load load_;
  std::string fresh_;
};

}  // namespace oxel::fuzz
