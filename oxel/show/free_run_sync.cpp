/*
 * Keeps free-running layers of followers in step with the master. Each frame the master numbers
 * the layers of its current sequence, stores their positions in the clock and sends them. A
 * follower numbers its own layers in the same way, takes the received table and moves the layers
 * that have drifted beyond the limit. The numbers mean the same on both sides only if the
 * sequences have the same layout.
 */
#include "oxel/show/free_run_sync.h"

#include <cmath>
#include <map>
#include <string>

#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/timing/frame_rate.h"

namespace oxel::show {

namespace {

constexpr std::int64_t resync_report_interval_ms = 3000;

// Logs a re-sync message at most once per interval of its own stamp.
void report_resync(std::int64_t& last_ms, const char* text) {
  const std::int64_t now = timing::get_system_time_ms_64();
  // Compositions and media pass different stamps, so one does not silence the other. A stamp of 0
  // means not yet reported.
  if (last_ms != 0 && now - last_ms < resync_report_interval_ms) return;
  last_ms = now;
  singleton<log_manager>::get_instance()->add_message(
      std::string(text) + "\n(Note: This issue may have been triggered several times.)", INFO, "show");
}

}  // namespace

// The place in the list is the index that is sent: with parts of 3 and 2 layers, the second part
// starts at index 3. The pointers are borrowed from the sequence and hold only while it is
// unchanged.
std::vector<std::pair<layer*, sub_sequence*>> get_free_run_sync_layers(const sequence& seq) {
  // A composition sub-sequence plays its own layers on its own clock, so its
  // layers are numbered like any other's.
  std::vector<std::pair<layer*, sub_sequence*>> all;
  for (sub_sequence* part : seq.sub_sequences)
    for (layer* row : part->layers) all.emplace_back(row, part);
  return all;
}

// The unit depends on the case: milliseconds for a composition, frames otherwise. The receiver
// tests the cases in the same order, so both must change together. No value means the layer is not
// published.
std::optional<std::int64_t> get_free_run_sync_position(const layer& row, sub_sequence& part) {
  if (row.holds_single_kind14_container() && part.ite) return part.get_time_engine().get_current_time().to_frames();
  if (!row.is_free_run()) return std::nullopt;
  const auto clip = row.get_current_container();
  if (clip && clip->state.mm == clip_kind_composition) return row.get_composition_position();
  return row.get_media_frame(false);
}

void send_free_run_sync(show_data& show) {
  time_engine& clock = show.master_clock;
  if (!clock.is_master()) return;
  sequence* current = show.sequence_iface.get_current_sequence();
  if (current == nullptr) return;
  const auto rows = get_free_run_sync_layers(*current);
  for (std::size_t j = 0; j < rows.size(); ++j)
    if (const auto position = get_free_run_sync_position(*rows[j].first, *rows[j].second))
      clock.set_sync_value(static_cast<int>(j), *position);
  clock.send_sync_table();
}

void receive_free_run_sync(show_data& show) {
  time_engine& clock = show.master_clock;
  if (clock.is_master()) return;
  // Comes before the sequence check, so waiting datagrams are read even with no current sequence.
  // With the listener running it does nothing, as the table is already being filled.
  clock.receive_sync_datagrams();
  sequence* current = show.sequence_iface.get_current_sequence();
  if (current == nullptr) return;
  const auto rows = get_free_run_sync_layers(*current);
  const std::map<int, std::int64_t> table = clock.take_sync_table();
  const double limit = show.freerun_sync_max_frame_offset;
  for (const auto& [index, position] : table) {
    // The index comes from the network and may exceed this sequence's layers.
    if (index < 0 || index >= static_cast<int>(rows.size())) continue;
    layer& row = *rows[static_cast<std::size_t>(index)].first;
    sub_sequence& part = *rows[static_cast<std::size_t>(index)].second;
    if (row.holds_single_kind14_container() && part.ite) {
      time_engine& own = part.get_time_engine();
      const auto here = static_cast<std::int32_t>(own.get_current_time().to_frames());
      // A drift of exactly the limit is still accepted; only more moves the clock.
      if (std::abs(static_cast<double>(here) - static_cast<std::int32_t>(position)) > limit) {
        timing::time at;
        at.from_frames(position);
        own.set_time(at, timing::get_precise_time_ms());
      }
      continue;
    }
    if (!row.is_free_run()) continue;
    const auto clip = row.get_current_container();
    if (clip && clip->state.mm == clip_kind_composition) {
      // Turns the frame limit into milliseconds, the rate being in thousandths of a frame per
      // second: 2 frames at 30000 give about 66.7 ms.
      const double limit_ms = limit * 1000000.0 / static_cast<double>(timing::get_frame_rate_milli());
      if (std::abs(static_cast<double>(row.get_composition_position() - position)) > limit_ms) {
        report_resync(show.last_composition_resync_report_ms, "Freerun Re-Sync Composition");
        row.seek_composition(position);
      }
      continue;
    }
    if (std::abs(static_cast<double>(row.get_media_frame(false) - position)) > limit) {
      report_resync(show.last_media_resync_report_ms, "Freerun Re-Sync Media");
      if (row.player && row.player->is_open()) row.player->seek(position, true);
    }
  }
}

}  // namespace oxel::show
