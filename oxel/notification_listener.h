#pragma once

#include <memory>
#include <string>

namespace oxel {

class notifier;
class notification_object;

// Receives the notifications of one sender name on the sender's thread.
// Unsubscribing, or destroying the listener, inside its own handler is safe;
// destroying it while another thread is inside its handler waits for that
// handler to return. A class that derives from it and may be destroyed while
// another thread sends calls unsubscribe() first in its own destructor, so no
// handler runs on its members once they are being torn down. The base
// constructor registers before a derived part exists: a derived class that may
// be built while another thread sends to its name registers for that name from
// its own constructor body (notification_center::add_listener).
class notification_listener {
 public:
  explicit notification_listener(const std::string& sender_name);
  virtual ~notification_listener();
  notification_listener(const notification_listener&) = delete;
  notification_listener& operator=(const notification_listener&) = delete;

  // A payload object sent by `sender`; nothing in the base.
  virtual void on_notification_object(const notifier* sender,
                                      const std::shared_ptr<notification_object>& payload);
  // A text sent by `sender`; nothing in the base.
  virtual void on_notification(const notifier* sender, const std::string& text);

  // Stops all deliveries to this listener: none starts afterwards, and those
  // running on other threads have returned when this returns.
  void unsubscribe();
};

}  // namespace oxel
