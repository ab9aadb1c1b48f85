// Finding the keyframes before and after a show time.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "oxel/show/clip_parameters.h"
#include "oxel/show/layer_container.h"

namespace oxel::show {
namespace {

constexpr std::int64_t no_distance = 99999999999;

// The keyframes of one parameter in time order: its default keyframe (at the
// clip's start) when it has one, then its list. Nothing is created.
std::vector<const container_keyframe*> keyframes_of(const layer_container& clip, std::int64_t parameter_id) {
  std::vector<const container_keyframe*> out;
  const auto entry = clip.default_keyframes.find(parameter_id);
  if (entry != clip.default_keyframes.end()) out.push_back(&entry->second.default_keyframe);
  const auto list = clip.keyframe_lists.find(parameter_id);
  if (list != clip.keyframe_lists.end())
    for (const auto& k : list->second)
      if (k != nullptr) out.push_back(k.get());
  return out;
}

bool is_shown(const layer_container& clip, std::int64_t parameter_id) {
  const auto entry = clip.default_keyframes.find(parameter_id);
  return entry != clip.default_keyframes.end() && entry->second.keyframes_enabled &&
         entry->second.keyframes_visible;
}

const container_keyframe* default_of(const layer_container& clip, std::int64_t parameter_id) {
  const auto entry = clip.default_keyframes.find(parameter_id);
  return entry != clip.default_keyframes.end() ? &entry->second.default_keyframe : nullptr;
}

const container_keyframe* last_before(const std::vector<const container_keyframe*>& keys, const timing::time& at) {
  for (auto it = keys.rbegin(); it != keys.rend(); ++it)
    if ((*it)->time < at) return *it;
  return nullptr;
}

const container_keyframe* first_after(const std::vector<const container_keyframe*>& keys, const timing::time& at) {
  for (const container_keyframe* k : keys)
    if (k->time > at) return k;
  return nullptr;
}

// Over every parameter: the candidate nearest to `t` in frames; a later
// parameter wins only when strictly nearer.
template <typename Pick>
const container_keyframe* nearest_over_parameters(const layer_container& clip, const timing::time& t, bool only_shown,
                                                  Pick&& pick) {
  const container_keyframe* best = nullptr;
  std::int64_t best_distance = no_distance;
  for (const auto& [parameter_id, list] : clip.keyframe_lists) {
    if (only_shown && !is_shown(clip, parameter_id)) continue;
    const container_keyframe* candidate = pick(keyframes_of(clip, parameter_id), t - clip.start);
    if (candidate == nullptr) continue;
    const std::int64_t distance = std::llabs((clip.start + candidate->time).to_frames() - t.to_frames());
    if (distance < best_distance) {
      best = candidate;
      best_distance = distance;
    }
  }
  return best;
}

}  // namespace

const container_keyframe* layer_container::find_previous_keyframe(const timing::time& t, std::int64_t parameter_id,
                                                                  bool only_shown) {
  if (t <= start) return nullptr;
  if (parameter_id == all_parameters_id) return nearest_over_parameters(*this, t, only_shown, last_before);
  const std::vector<const container_keyframe*> keys = keyframes_of(*this, parameter_id);
  if (keys.empty() || (only_shown && !is_shown(*this, parameter_id))) return default_of(*this, parameter_id);
  return last_before(keys, t - start);
}

const container_keyframe* layer_container::find_next_keyframe(const timing::time& t, std::int64_t parameter_id,
                                                              bool only_shown) {
  if (t < start) return default_of(*this, parameter_id);
  if (parameter_id == all_parameters_id) return nearest_over_parameters(*this, t, only_shown, first_after);
  const std::vector<const container_keyframe*> keys = keyframes_of(*this, parameter_id);
  if (keys.empty() || (only_shown && !is_shown(*this, parameter_id))) return nullptr;
  return first_after(keys, t - start);
}

}  // namespace oxel::show
