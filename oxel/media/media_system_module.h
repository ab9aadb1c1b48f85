#pragma once

namespace oxel::media {

class media_system;

// The base of the media system's five parts: the view (the media manager
// window), the controller (its command table), the task manager, the network
// manager and the undo part. The media system builds them in that order,
// sets itself in each and, when it starts, initialises them in the same order.
class media_system_module {
 public:
  media_system_module() = default;
  virtual ~media_system_module() = default;
  media_system_module(const media_system_module&) = delete;
  media_system_module& operator=(const media_system_module&) = delete;

  // Called once when the media system starts (the task manager builds its
  // executors and starts its timer, the network manager starts its timer).
  virtual void initialize() {}
  // Stops what initialize started; called before the media system goes.
  virtual void release() {}
  // The part's own step on the main thread (the undo part hands over its
  // queued notifications).
  virtual void update() {}

  // The owning media system. Without one the assertion "media_system_ != 0"
  // is reported and null is returned: callers then do nothing more.
  media_system* get_media_system() const;
  // The same without the report, for callers that work alone as well.
  media_system* get_owner() const { return media_system_; }
  void set_media_system(media_system* system) { media_system_ = system; }

 protected:
  media_system* media_system_ = nullptr;
};

}  // namespace oxel::media
