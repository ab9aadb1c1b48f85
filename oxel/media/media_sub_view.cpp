/*
 * Carries notifications from the task and network managers to a panel and supplies the defaults
 * that concrete panels override. Two listeners queue what arrives until
 * dispatch_queued_notifications passes it to on_notification or on_text. Most widget calls
 * tolerate a missing root, so a panel can be used before build and after forget_widgets.
 */
#include "oxel/media/media_sub_view.h"

#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_view.h"
#include "oxel/queued_notification_listener.h"

namespace oxel::media {

// Refers back to the panel that owns it, so it must not outlive that panel.
class media_sub_view::listener : public queued_notification_listener {
 public:
  listener(const std::string& sender, media_sub_view& panel) : queued_notification_listener(sender), panel_(panel) {}
  // Unsubscribes here, while this class's overrides are still in place; once the base destructor
  // runs, a call would no longer reach them.
  ~listener() override { unsubscribe(); }
  void process_notification_object(const notifier* sender,
                                   const std::shared_ptr<notification_object>& payload) override {
    // The subscription goes by notifier name, which the managers of several media systems share,
    // so the sender itself is checked on delivery.
    if (panel_.hears(sender)) panel_.on_notification(payload);
  }
  void process_notification(const notifier* sender, const std::string& text) override {
    if (panel_.hears(sender)) panel_.on_text(text);
  }

 private:
  media_sub_view& panel_;
};

media_sub_view::media_sub_view(media_view& view)
    : view_(view),
      tasks_(std::make_unique<listener>(media_task_manager::notifier_name, *this)),
      network_(std::make_unique<listener>(media_network_manager::notifier_name, *this)) {}

// Defined here because unique_ptr needs the complete listener type to delete it, and the header
// only declares that type.
media_sub_view::~media_sub_view() = default;

void media_sub_view::dispatch_queued_notifications() {
  // Tasks go first, so the order of arrival between the two managers is not kept.
  tasks_->dispatch_queued_events();
  network_->dispatch_queued_events();
}

void media_sub_view::on_notification(const std::shared_ptr<notification_object>& payload) { (void)payload; }

void media_sub_view::on_text(const std::string& text) { (void)text; }

oglui::vector2i media_sub_view::get_size() const { return root_ ? root_->get_size() : oglui::vector2i(0, 0); }

void media_sub_view::set_size(int width, int height) {
  if (root_) root_->set_size(width, height);
}

void media_sub_view::set_visible(bool visible) {
  // The widget is compared on its own, so a root built after visible_ was set can still be brought
  // in line by repeating the call, without raising dirty.
  if (root_ && root_->is_visible() != visible) root_->set_visible(visible);
  if (visible_ == visible) return;
  visible_ = visible;
  dirty = true;
}

void media_sub_view::write(std::ostream& out) const { (void)out; }

bool media_sub_view::read(std::istream& in) {
  (void)in;
  return false;
}

bool media_sub_view::is_displayed() const { return root_ && root_->is_displayed(); }

media_system* media_sub_view::get_media_system() const { return view_.get_media_system(); }

media_network_manager* media_sub_view::get_media_network_manager() const {
  media_system* system = get_media_system();
  return system ? &system->get_network_manager() : nullptr;
}

bool media_sub_view::hears(const notifier* sender) const {
  // Asks get_owner because get_media_system reports an assertion when there is no system. Without
  // a system or a sender there is nothing to compare, and the notification is let through.
  const media_system* system = view_.get_owner();
  if (!system || !sender) return true;
  return sender == &system->get_task_manager().get_notifier() || sender == &system->get_network_manager().get_notifier();
}

}  // namespace oxel::media
