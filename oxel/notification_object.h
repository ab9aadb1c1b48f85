#pragma once

#include <string>

namespace oxel {

// Base of the payloads sent as notifications; receivers compare the type name
// and then treat the payload as the class it names.
class notification_object {
 public:
  virtual ~notification_object() = default;
  // "MEDIA_TASK_NOTIFICATION_TYPE", ...
  virtual std::string get_type_name() const = 0;
};

}  // namespace oxel
