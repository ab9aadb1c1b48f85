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
// A block or setting that does not read (a panel's record, the frame rate, a
// counter of the sequences) costs only itself, as does a sequence, a screen,
// a layer or a clip record: it is reported and kept as its text, written back
// in its place. A kept block or setting is written from the show's values
// once they differ from what they were when the load was through
// (`settle_kept_show_blocks`, which the reader calls at its end).
std::ostream& write_show_section(std::ostream& out, show_interface& show);
std::istream& read_show_section(std::istream& in, show_interface& show);
// Notes what the show would write for each kept block and setting now, for
// a caller that changes the show's values after the reader as part of the load.
void settle_kept_show_blocks(show_interface& show);

// Sets the show's frame rate (thousandths of a frame per second): the master
// clock keeps its time, the process-wide frame rate and the screens' clocks follow.
void set_show_frame_rate(show_interface& show, int frame_rate);

}  // namespace oxel::show
