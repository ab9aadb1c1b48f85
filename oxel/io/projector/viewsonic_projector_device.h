#pragma once

#include <cstdint>

#include "oxel/io/projector/projector_device.h"

namespace oxel::io::projector {

// A projector speaking its maker's byte commands over TCP.
class viewsonic_projector_device : public projector_device {
 public:
  // Queries the power state (kind 0) or the lamp hours (kind 2); a query
  // leaves only while connected, more than 200 ms after the last one, and
  // when its kind differs from the last one's.
  void request_status(int kind) override;

  std::int64_t last_query_time = 0;
  int last_query_kind = 9;
};

}  // namespace oxel::io::projector
