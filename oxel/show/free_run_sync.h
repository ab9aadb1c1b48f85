#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace oxel::show {

class layer;
class sequence;
class show_data;
class sub_sequence;

// The layers the free-run synchronisation numbers, in order: every layer of
// every sub-sequence of the sequence, with the sub-sequence that holds it.
std::vector<std::pair<layer*, sub_sequence*>> get_free_run_sync_layers(const sequence& seq);
// What a layer publishes: its sub-sequence's own clock in frames for the
// master layer of a sub-sequence on its own clock; for a layer in free run
// its composition position (ms) for a Composition clip, else its media
// frame (-1 without an open player); nothing otherwise.
std::optional<std::int64_t> get_free_run_sync_position(const layer& row, sub_sequence& part);

// The per-frame steps: the master fills its clock's table with the positions
// of the current sequence's layers and sends it; another server reads the
// datagrams waiting, then re-seeks each layer of the table that is more than
// `freerun_sync_max_frame_offset` frames off.
void send_free_run_sync(show_data& show);
void receive_free_run_sync(show_data& show);

}  // namespace oxel::show
