#pragma once

#include <string>

namespace oxel {

// A named sender of notifications ("SCENE_GRAPH", "MEDIA_TASK_MANAGER", ...).
// It registers nowhere: listeners subscribe to its name.
class notifier {
 public:
  explicit notifier(std::string name) : name_(std::move(name)) {}
  virtual ~notifier() = default;

  const std::string& get_name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace oxel
