#pragma once

#include <set>
#include <string>

#include "oxel/media/media_task.h"

namespace oxel::media {

// The media task that makes a playlist of the media the show's Media clips use.
class create_playlist_task : public media_task {
 public:
  create_playlist_task(std::string playlist_name, std::set<std::string> media_names)
      : playlist_name_(std::move(playlist_name)), media_names_(std::move(media_names)) {}

  std::string get_name() const override { return "Create Playlist"; }
  const std::string& get_playlist_name() const { return playlist_name_; }
  const std::set<std::string>& get_media_names() const { return media_names_; }

 private:
  std::string playlist_name_;
  std::set<std::string> media_names_;
};

}  // namespace oxel::media
