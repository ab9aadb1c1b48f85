#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace oxel::video {

// The display names of the signal standards of capture inputs, by video
// format id (256 to 351, 291 unused). One table per process.
class video_format_names {
 public:
  video_format_names();

  // The name of the id; empty for an id the table does not hold.
  std::string get_name(std::int32_t id) const;

 private:
  std::map<std::int32_t, std::string> names_;
};

// The name of a video format id from the process-wide table, looked up
// under the table's mutex (capture devices ask from their own threads).
std::string get_video_format_name(std::int32_t id);
std::mutex& video_standard_table_mutex();

}  // namespace oxel::video
