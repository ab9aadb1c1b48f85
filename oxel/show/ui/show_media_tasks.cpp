// What the show does with finished tasks of the media manager: the used
// media set behind its "Used" and "Unused" lists, and a double-clicked media
// given to the selected clips.
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_interface.h"

namespace oxel::show {
namespace {

// Each handler first checks the task's type and returns without effect when it is of another kind.
// The list refresh rebuilds the set of used names before it selects the current playlist again,
// because the refill depends on that set. The double-click handler gathers the selected clips,
// writes the media into them through the sub-sequences and then raises update requests.
bool is_used_list(const std::string& name) { return name == "Used" || name == "Unused"; }

}  // namespace

void show_interface::update_used_medias() {
  std::multiset<std::string> names;
  // The names are gathered into a local set, so the mutex is held only for the swap and
  // is_media_in_use waits no longer than that.
  collect_used_media_names(names);
  {
    std::lock_guard lock(used_media_names_mutex);
    used_media_names.swap(names);
  }
  // The old set is freed here, outside the lock.
}

bool show_interface::refresh_used_media_list(const media::media_task& task) {
  media::media_system* system = get_media_system();
  bool shown_again = false;
  if (task.get_type() == media::media_task_select_playlist::type) {
    if (const auto* select = dynamic_cast<const media::media_task_playlist_base*>(&task))
      shown_again = is_used_list(select->get_playlist_name());
  } else if (task.get_type() == media::media_task_refresh_library::type) {
    shown_again = system != nullptr && is_used_list(system->get_media_library().get_current_playlist());
  }
  if (!shown_again) return false;
  update_used_medias();
  // Selecting the current playlist again refills it from its filter.
  if (system != nullptr) {
    media::media_library& library = system->get_media_library();
    library.select_playlist(library.get_current_playlist());
  }
  return true;
}

void show_interface::assign_double_clicked_media(const media::media_task& task) {
  if (task.get_type() != media::media_task_select_medias::type) return;
  const auto* select = dynamic_cast<const media::media_task_select_medias*>(&task);
  if (select == nullptr || !select->get_double_click_selection()) return;
  sequence* current = show_data_.sequence_iface.get_current_sequence(true);
  if (current == nullptr) return;
  const std::set<std::string> chosen = select->get_media_names();
  // No name or several names leave the clips as they are.
  if (chosen.size() != 1) return;
  const std::string& media_name = *chosen.begin();
  std::vector<std::shared_ptr<layer_container>> clips;
  for (sub_sequence* part : current->sub_sequences)
    for (layer* row : part->layers)
      for (const auto& clip : row->containers)
        if (clip->selected) clips.push_back(clip);
  for (const auto& clip : clips) {
    if (clip->state.mm == clip_kind_master) continue;
    // The old kind is tested before the loop below sets the new one; a clip that already holds
    // media keeps its colour.
    if (clip->state.mm != clip_kind_media) clip->state.cc_v2 = show_data_.default_clips_color[clip_kind_media];
    // The gathered list does not record which part a clip came from, so its id is passed to each
    // of them.
    for (sub_sequence* part : current->sub_sequences) {
      part->set_container_kind(clip->id, clip_kind_media);
      part->set_container_media_name(clip->id, media_name, true);
    }
  }
  // Bits already set are kept: 1 becomes 7.
  std::uint32_t bits = update_requests.get_bits();
  bits |= 1u << 1;
  bits |= 1u << 2;
  update_requests.set_bits(bits);
}

}  // namespace oxel::show
