#pragma once

#include <memory>
#include <string>
#include <vector>

#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/timing/time.h"

namespace oxel::show {

// Edits of a whole sequence, across all of its sub-sequences, as the undo
// steps replay them.

class sequence_interface;

// The sub-sequence with that id in any sequence of the show, or null.
sub_sequence* find_sub_sequence_in_show(const sequence_interface& sequences, int sub_sequence_id);
// The clip with that id on any layer of the sub-sequence (and its layer), or empty.
std::shared_ptr<layer_container> find_container_in_sub_sequence(const sub_sequence& part, int container_id,
                                                                 layer** owner = nullptr);
// The layer with that id in any sub-sequence of the sequence, or null.
layer* find_layer_in_sequence(const sequence& seq, int layer_id);
// The clip with that id in any layer of the sequence (and its layer), or empty.
std::shared_ptr<layer_container> find_container_in_sequence(const sequence& seq, int container_id,
                                                            layer** owner = nullptr);
// Removes the clip with that id from every layer of every sub-sequence; a
// layer whose only clip is the master clip keeps it.
void remove_container(sequence& seq, int container_id);
// A new clip on the layer with that id, or empty when the sequence has no
// such layer. The caller gives it its fields (its id included).
std::shared_ptr<layer_container> create_container_on_layer(sequence& seq, int layer_id);
// Clears the selected flag of every clip of the sub-sequence.
void clear_container_selection(sub_sequence& part);
// The same on every sub-sequence of the sequence.
void clear_container_selection(sequence& seq);

// Every layer of the sequence, sub-sequence after sub-sequence.
std::vector<layer*> get_layers(const sequence& seq);
// The first sub-sequence holding the layer removes it, unless it is that
// sub-sequence's first layer. False when nothing was removed. A removed
// current layer hands its place to the layer now at its index (else the one
// before); any other current layer of the sequence stays current.
bool delete_layer(sequence& seq, int layer_id);
// Inserts a copy of `source` before the layer at `index` (appended when the
// index is -1 or not below the number of layers; never before the first
// layer) and makes it current. The copy takes the name, id, lock, visible
// and offline-rendering flags, alpha and a copy of each clip with its id; it
// has no current clip and plays through players of its own. With
// `new_ids` the layer and each clip take the next ids of the show's counters.
layer* insert_layer_copy(sub_sequence& part, const layer& source, int index, bool new_ids);

// Marks each screen object of the sequence's sub-sequences with whether it
// matches the filter: the text lower-cased and split at blanks into words,
// every word found in the object's lower-cased label or model name (no
// words: every object matches). A sub-sequence without a scene object is
// left alone.
void apply_screen_filter(sequence& seq, const std::string& filter);

}  // namespace oxel::show
