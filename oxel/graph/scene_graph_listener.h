#pragma once

#include <memory>
#include <string>

#include "oxel/notification_listener.h"

namespace oxel::graph {

// The part of a module that follows the scene: it hears what the scene graph
// sends under "SCENE_GRAPH" (primitives added, renamed or removed), on the
// sender's thread. Both handlers do nothing here; a module class that holds
// this as a second base overrides the ones it needs.
class scene_graph_listener : public notification_listener {
 public:
  static constexpr const char* sender_name = "SCENE_GRAPH";

  scene_graph_listener() : notification_listener(sender_name) {}
  // No handler runs once the module's own part is being torn down.
  ~scene_graph_listener() override { unsubscribe(); }

  void on_notification_object(const notifier* /*sender*/,
                              const std::shared_ptr<notification_object>& /*payload*/) override {}
  void on_notification(const notifier* /*sender*/, const std::string& /*text*/) override {}
};

}  // namespace oxel::graph
