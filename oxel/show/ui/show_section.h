#pragma once

#include <istream>
#include <ostream>

namespace oxel::show {

class show_interface;

// The `<show_interface>` section of a project: the show's settings, its
// panels' records and every sequence. The writer reports its duration on the
// console. The reader updates the live show in place: a setting that is
// absent keeps its value; when the section is absent the stream is left at
// the token where it was. Older shows (layers in `<layer_interface>`, regions
// in the timeline's record) are loaded into the first screen of the current
// sequence.
std::ostream& write_show_section(std::ostream& out, show_interface& show);
std::istream& read_show_section(std::istream& in, show_interface& show);

// Sets the show's frame rate (thousandths of a frame per second): the master
// clock keeps its time, the process-wide frame rate and the screens' clocks follow.
void set_show_frame_rate(show_interface& show, int frame_rate);

}  // namespace oxel::show
