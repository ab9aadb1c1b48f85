#pragma once

#include <string>

namespace oxel::media {

// One item of the media library: a file the program can play, under the
// name the operator sees. A default item is empty (no such media).
class media {
 public:
  media() = default;
  media(std::string name, std::string path, double duration, int media_type)
      : name_(std::move(name)), path_(std::move(path)), duration_(duration), media_type_(media_type) {}

  bool empty() const { return name_.empty(); }
  const std::string& get_name() const { return name_; }
  const std::string& get_path() const { return path_; }
  // The file's extension, lower case, without the dot; empty without one.
  std::string get_extension() const;
  // Seconds; 0 when absent.
  double get_duration() const { return duration_; }
  // -1 when unknown.
  int get_media_type() const { return media_type_; }

 private:
  std::string name_;
  std::string path_;
  double duration_ = 0.0;
  int media_type_ = -1;
};

// The full path of the item's file.
std::string get_media_path(const media& item);

}  // namespace oxel::media
