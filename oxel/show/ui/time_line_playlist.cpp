// "Create Playlist with Clips": a playlist of the media the selected Media
// clips of the current sequence play.
#include <set>
#include <string>

#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_utils.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/time_line.h"

namespace oxel::show {

void time_line::create_playlist_with_clips() {
  show_data* data = get_show_data();
  sequence* seq = data != nullptr ? data->sequence_iface.get_current_sequence(false) : nullptr;
  media::media_system* system = show_interface::get_media_system();
  if (seq == nullptr || system == nullptr) return;
  // A set, so a media played by several clips is listed once, and the order is that of the
  // strings, not of the clips in time.
  std::set<std::string> medias;
  for (const auto& clip : seq->get_selected_containers())
    if (clip->state.mm == clip_kind_media && !clip->state.mn2.empty()) medias.insert(clip->state.mn2);
  const media::media_library& library = system->get_media_library();
  // The name starts from the sequence's own, and the lambda lets make_unique_name ask whether the
  // library already has a playlist called that. It is settled here, before the task is posted, so
  // the task receives a finished name.
  const std::string name =
      media::make_unique_name(seq->name, [&library](const std::string& n) { return library.has_playlist(n); });
  system->get_task_manager().post_task(media::make_create_playlist_task(name, medias), true);
  request_media_file_interface_update();
}

}  // namespace oxel::show
