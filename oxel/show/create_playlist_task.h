#pragma once

#include "oxel/media/media_task_kinds.h"

namespace oxel::media {

// The media task that makes a playlist of the media the show's Media clips
// use: the media library's own Create Playlist task (make_create_playlist_task
// builds one from a name and the media names).
using create_playlist_task = media_task_create_playlist;

}  // namespace oxel::media
