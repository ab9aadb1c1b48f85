#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel {
class notification_object;
class notifier;
}

namespace oxel::oglui {
class widget;
}

namespace oxel::media {

class media_network_manager;
class media_system;
class media_view;

// One panel of the media manager window. It hears the task manager's and the
// network manager's notifications on their threads, queues them, and handles
// them on the main thread when the view's update hands them over; a panel
// whose contents must be redrawn raises its dirty flag, and the view's next
// full update clears the flag and runs the panel's update. Its widgets are
// numbered from the window's base id.
class media_sub_view {
 public:
  explicit media_sub_view(media_view& view);
  virtual ~media_sub_view();
  media_sub_view(const media_sub_view&) = delete;
  media_sub_view& operator=(const media_sub_view&) = delete;

  // Hands the queued notifications to the handlers below.
  void dispatch_queued_notifications();
  virtual void on_notification(const std::shared_ptr<notification_object>& payload);
  virtual void on_text(const std::string& text);

  // The size of the panel's root widget; zero before it is built.
  virtual oglui::vector2i get_size() const;
  virtual void set_size(int width, int height);
  // Shows or hides the root widget (remembered before it is built); a
  // change raises the dirty flag.
  virtual void set_visible(bool visible);
  bool is_visible() const { return visible_; }
  // Refreshes the widgets from the media system.
  virtual void update() {}
  virtual void write(std::ostream& out) const;
  // False, and nothing read, when the panel keeps no record.
  virtual bool read(std::istream& in);
  // Builds the panel's widgets numbered from `base_id` and returns its root
  // widget (null for a panel without one), for the window to own.
  virtual oglui::widget* build(int base_id) = 0;
  // The window that held the widgets is gone: the panel lets go of them.
  virtual void forget_widgets() { root_ = nullptr; }

  // The root widget exists and is displayed with all its ancestors.
  bool is_displayed() const;
  oglui::widget* get_root() const { return root_; }
  int get_base_id() const { return base_id_; }
  media_view& get_view() const { return view_; }

  bool dirty = true;

 protected:
  // The view's media system; the assertion is reported when there is none.
  media_system* get_media_system() const;
  // The network manager of the view's media system; null without one.
  media_network_manager* get_media_network_manager() const;
  // Several media systems may live in one process (a project read into a
  // fresh copy): a panel hears only its own system's managers.
  bool hears(const notifier* sender) const;

  media_view& view_;
  int base_id_ = oglui::invalid_id;
  oglui::widget* root_ = nullptr;
  bool visible_ = true;

 private:
  class listener;
  std::unique_ptr<listener> tasks_;
  std::unique_ptr<listener> network_;
};

}  // namespace oxel::media
