#pragma once

namespace oxel::calibration::detail {

// Where the estimators' draws come from: rand() unless a test scripts them.
using random_source = int (*)();

// Installs `source` (null: rand() again) and returns the one it replaces.
random_source set_random_source(random_source source);

}  // namespace oxel::calibration::detail
