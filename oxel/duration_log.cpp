/*
 * Reads the clock on construction and again on destruction, then prints the difference in seconds,
 * so 1500 ms shows as 1.5.
 */
#include "oxel/duration_log.h"

#include <iostream>
#include <utility>

#include "oxel/timing/clock.h"

namespace oxel {

duration_log::duration_log(std::string name)
    : name_(std::move(name)), start_ms_(timing::get_precise_time_ms_double()) {}

duration_log::~duration_log() {
  const double elapsed_ms = timing::get_precise_time_ms_double() - start_ms_;
  std::cout << name_ << " duration : " << elapsed_ms * 0.001 << " sec" << std::endl;
}

}  // namespace oxel
