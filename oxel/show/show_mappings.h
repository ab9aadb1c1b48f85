#pragma once

#include <ostream>
#include <string>

namespace oxel::show {

// The I/O mappings of show objects. A mapping names the clip it drives in its
// local string id as "</sid> S </ssid> B </cid> C " (sequence, sub-sequence,
// clip; the parts present).

// The reference text of the ids that are not -1, in the order sequence,
// sub-sequence, clip.
std::string make_mapping_reference(int sequence_id, int sub_sequence_id, int container_id);

// The `<mappings>` text of the mappings that refer to one clip; empty when
// the clip id is -1. The mappings stay.
std::string get_container_mappings_text(int sequence_id, int sub_sequence_id, int container_id);

// For a clip that got a new identity: copies every mapping that refers to the
// old ids (new mapping ids, references rewritten to the new ids) and writes
// the copies' `<mappings>` text to `out`. A pair counts only when both of its
// ids are given (not -1); without the clip pair nothing is copied or written.
void get_remapped_mappings_text(std::ostream& out, int old_container_id, int new_container_id,
                                int old_sub_sequence_id = -1, int new_sub_sequence_id = -1,
                                int old_sequence_id = -1, int new_sequence_id = -1);

}  // namespace oxel::show
