#pragma once

#include <istream>
#include <ostream>

namespace oxel::show {

class time_code_interface;
class rendering_interface;
class preview_window_manager;

// The show-section records of the show's panels. Each reader leaves its
// object untouched and the stream where it was when its record is absent.

// `<time_code_interface_v2>` (and the older single `<time_code_interface>`):
// the time-code inputs of the show's data, each with its decoder.
std::ostream& write_time_codes(std::ostream& out, const time_code_interface& panel);
std::istream& read_time_codes(std::istream& in, time_code_interface& panel);
// `<rendering_interface>`: the offline rendering settings.
std::ostream& write_rendering(std::ostream& out, const rendering_interface& panel);
std::istream& read_rendering(std::istream& in, rendering_interface& panel);
// `<pwm>` (older `<canvas>`): the preview windows.
std::ostream& write_preview_windows(std::ostream& out, const preview_window_manager& manager);
std::istream& read_preview_windows(std::istream& in, preview_window_manager& manager);

}  // namespace oxel::show
