#pragma once

namespace oxel::calibration::detail {

// A test's scripted draws, taken by every random_draws in place of its
// generator while installed.
using random_source = int (*)();

// Installs `source` (null: the generators again) and returns the one it replaces.
random_source set_random_source(random_source source);

}  // namespace oxel::calibration::detail
