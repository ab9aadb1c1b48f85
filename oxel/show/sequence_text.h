#pragma once

#include <istream>
#include <ostream>

namespace oxel::show {

class layer;
class layer_container;
class sequence;
class sequence_interface;
class sub_sequence;
struct time_region;

// The text records of the show's structure. Each reader updates an existing
// object from its record and leaves it untouched when the record is absent
// (the stream is then back where it was); each writer appends the record.

// `<sequence_interface>`: every sequence and the id counters of the show.
// A counter or setting of the record kept as text is written back while its
// writer gives what it gave once the load was through (`settle_kept_fields`).
std::ostream& write_sequence_interface(std::ostream& out, const sequence_interface& owner);
std::istream& read_sequence_interface(std::istream& in, sequence_interface& owner);
void settle_kept_fields(sequence_interface& owner);
// `<ssd>`: one sequence with one sub-sequence per screen.
std::ostream& write_sequence(std::ostream& out, const sequence& s);
std::istream& read_sequence(std::istream& in, sequence& s);
// `<sequence>`: the part of a sequence shown on one screen.
std::ostream& write_sub_sequence(std::ostream& out, const sub_sequence& part);
std::istream& read_sub_sequence(std::istream& in, sub_sequence& part);
// `<layer>`: a timeline row and its clips.
std::ostream& write_layer(std::ostream& out, const layer& row);
std::istream& read_layer(std::istream& in, layer& row);
// `<time_region>`.
std::ostream& write_time_region(std::ostream& out, const time_region& region);
std::istream& read_time_region(std::istream& in, time_region& region);
// `<lc_v4>`: the clip record (clip_text.h).
std::ostream& write_container(std::ostream& out, const layer_container& clip);
std::istream& read_container(std::istream& in, layer_container& clip);

// Gives every sequence, then each of its sub-sequences, layers and clips, a
// new id in list order, the sequence counter and the three process-wide
// counters starting again at 0. The I/O mappings naming them follow.
void regenerate_ids(sequence_interface& owner);

}  // namespace oxel::show
