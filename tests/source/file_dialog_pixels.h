#pragma once
// What the toolkit's file dialog shows on the program's screen, for the tests
// that choose a file through it.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/source/x_window_client.h"

namespace oxel::test {

// Pixels of the centred toolkit file dialog's "File name" field: white ones
// while the dialog is open, or dark ones once a typed name shows on it.
inline int file_dialog_name_pixels(x_window_client& x, bool white) {
  const std::vector<std::uint8_t> pixels = x.capture(690, 668, 120, 10);
  int count = 0;
  for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
    const int low = std::min({pixels[i], pixels[i + 1], pixels[i + 2]});
    const int high = std::max({pixels[i], pixels[i + 1], pixels[i + 2]});
    count += white ? low >= 230 : high < 100;
  }
  return count;
}

}  // namespace oxel::test
