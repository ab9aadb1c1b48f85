#pragma once

#include <map>
#include <ostream>
#include <string>
#include <utility>

namespace oxel::show {

// The I/O mappings of show objects. A mapping names the clip it drives in its
// local string id as "</sid> S </ssid> B </cid> C " (sequence, sub-sequence,
// clip; the parts present).

// The reference text of the ids that are not -1, in the order sequence,
// sub-sequence, clip.
std::string make_mapping_reference(int sequence_id, int sub_sequence_id, int container_id);

// Every dynamic mapping of the clip takes the state; nothing for id -1.
void set_container_mappings_active(int container_id, bool active);

// For a clip that got a new identity: copies every mapping that refers to the
// old ids (new mapping ids, references rewritten to the new ids) and writes
// the copies' `<mappings>` text to `out`. A pair counts only when both of its
// ids are given (not -1); without the clip pair nothing is copied or written.
void get_remapped_mappings_text(std::ostream& out, int old_container_id, int new_container_id,
                                int old_sub_sequence_id = -1, int new_sub_sequence_id = -1,
                                int old_sequence_id = -1, int new_sequence_id = -1);

// Old id -> new id of the show objects that were given new ids (a project of
// an older format reads with new ids). A clip is looked up by its sequence's
// old id and its own, then by its own id alone.
struct id_renumbering {
  std::map<int, int> sequences;
  std::map<int, int> sub_sequences;
  std::map<std::pair<int, int>, int> clips_of_sequences;
  std::map<int, int> clips;
};

// The reference text with each renumbered id after "</sid>", "</ssid>" and
// "</cid>" replaced by its new id. Only whole tokens count: the tag stands
// alone and the id is a whole number followed by a blank or the end ("</cid> 7"
// never touches "</cid> 71"). Other text is kept as it is.
std::string follow_renumbering(const std::string& reference, const id_renumbering& renumbering);

// Every I/O mapping naming a renumbered object follows it.
void apply_renumbering_to_mappings(const id_renumbering& renumbering);

}  // namespace oxel::show
