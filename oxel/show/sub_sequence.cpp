/*
 * Builds a sub-sequence, edits its rows and regions, and tracks the fade of a transition proxy.
 * The shorter constructors delegate to the longest one, which leaves the clock at speed 0 and may
 * add the master layer. Row edits keep that layer at index 0 and move `current_layer_id` along
 * with the change.
 */
#include "oxel/show/sub_sequence.h"

#include <algorithm>

#include "oxel/show/show_data.h"
#include "oxel/show/show_ids.h"
#include "oxel/timing/clock.h"
#include "oxel/timing/frame_rate.h"

namespace oxel::show {

sub_sequence::sub_sequence() : sub_sequence("", -1, -1, nullptr) {}

sub_sequence::sub_sequence(const std::string& sub_sequence_name, int sub_sequence_id, int screen,
                           show_data* show)
    : sub_sequence(sub_sequence_name, sub_sequence_id, screen, show, true) {}

sub_sequence::sub_sequence(const std::string& sub_sequence_name, int sub_sequence_id, int screen,
                           show_data* show, bool with_master_layer)
    : name(sub_sequence_name),
      id(sub_sequence_id),
      screen_id(screen),
      time_engine_(static_cast<int>(timing::get_frame_rate_milli()), false),
      data(show) {
  screen_split.reset();
  time_engine_.set_play_speed(0.0);
  if (with_master_layer) create_master_layer();
}

// The rows are owned through raw pointers, so a layer pointer handed out earlier dangles from here
// on, as it does after `remove_layer`.
sub_sequence::~sub_sequence() {
  for (layer* row : layers) delete row;
  layers.clear();
}

void sub_sequence::create_master_layer() {
  if (!layers.empty()) return;
  auto* master = new layer(name, data);
  master->id = take_generated_id(next_generate_layer_id, "next_generate_layer_id",
                                 [this] { return data ? data->get_largest_layer_id() : 0; });
  layers.push_back(master);
  master->create_container(master->id, timing::time(0.0), clip_kind_master);
}

layer* sub_sequence::add_layer(bool insert_after_current) {
  const int new_id = take_generated_id(next_generate_layer_id, "next_generate_layer_id",
                                       [this] { return data ? data->get_largest_layer_id() : 0; });
  auto* row = new layer("layer " + std::to_string(new_id), data);
  row->id = new_id;
  // The end is the fallback: it holds when no row carries `current_layer_id`.
  auto position = layers.end();
  if (insert_after_current) {
    for (auto it = layers.begin(); it != layers.end(); ++it)
      if ((*it)->id == current_layer_id) {
        position = it + 1;
        break;
      }
  }
  layers.insert(position, row);
  current_layer_id = new_id;
  return row;
}

void sub_sequence::remove_layer(int index) {
  if (index < 1 || index >= static_cast<int>(layers.size())) return;
  delete layers[static_cast<std::size_t>(index)];
  layers.erase(layers.begin() + index);
  // Index 0 is refused above, so a row is left to become current. With 4 rows, removing index 1
  // selects the new index 1, while removing index 3 selects index 2.
  const int now_at = index < static_cast<int>(layers.size()) ? index : index - 1;
  current_layer_id = layers[static_cast<std::size_t>(now_at)]->id;
}

layer* sub_sequence::find_layer(int layer_id) const {
  for (layer* row : layers)
    if (row->id == layer_id) return row;
  return nullptr;
}

time_region& sub_sequence::add_time_region(const time_region& region, bool new_id) {
  time_region added = region;
  // The largest id is sought among this sub-sequence's regions only, whereas layer ids look at the
  // whole show.
  if (new_id)
    added.id = take_generated_id(next_generate_region_id, "next_generate_region_id", [this] {
      int largest = 0;
      for (const auto& r : regions) largest = std::max(largest, r.id);
      return largest;
    });
  // The binary search needs `regions` already sorted by start. With starts 0, 5, 5, 9, a new
  // region at 5 goes to index 3.
  const auto position = std::upper_bound(regions.begin(), regions.end(), added,
                                         [](const time_region& a, const time_region& b) { return a.start < b.start; });
  // The reference points into the vector, so a later insertion or removal can invalidate it.
  return *regions.insert(position, added);
}

bool sub_sequence::has_master_layer_pass() const {
  if (layers.empty() || layers.front()->containers.empty()) return false;
  return layers.front()->containers.front()->state.mlp;
}

void sub_sequence::set_master_layer_pass(bool on) {
  if (layers.empty() || layers.front()->containers.empty()) return;
  layers.front()->containers.front()->state.mlp = on;
}

double sub_sequence_proxy::get_transition_progress() {
  const std::int64_t elapsed = timing::get_system_time_ms_64() - transition_start_ms;
  const std::int64_t length = transition_duration.get_milliseconds();
  // 500 ms into a 2000 ms transition gives 0.25. A negative elapsed time, as after the clock was
  // set back, counts as finished.
  if (elapsed >= 0 && elapsed < length && length != 0)
    return static_cast<double>(elapsed) / static_cast<double>(length);
  // The flag makes the ending run once; later calls find a zero duration and just return -1.
  if (transition_active) end_transition();
  transition_active = false;
  return -1.0;
}

void sub_sequence_proxy::end_transition() {
  transition_from = timing::time(0.0);
  transition_duration = timing::time(0.0);
  get_time_engine().set_play_speed(0.0);
  transition_start_ms = 0;
  for (layer* row : layers) row->stop();
}

}  // namespace oxel::show
