#include "oxel/notification_listener.h"

#include "oxel/notification_center.h"
#include "oxel/singleton.h"

namespace oxel {

notification_listener::notification_listener(const std::string& sender_name) {
  notification_center::get_instance()->add_listener(this, sender_name);
}

notification_listener::~notification_listener() { unsubscribe(); }

void notification_listener::on_notification_object(const notifier*,
                                                   const std::shared_ptr<notification_object>&) {}

void notification_listener::on_notification(const notifier*, const std::string&) {}

void notification_listener::unsubscribe() {
  // At tear-down the center may already be gone; there is nothing to leave then.
  if (singleton<notification_center>::exists()) notification_center::get_instance()->remove_listener(this);
}

}  // namespace oxel
