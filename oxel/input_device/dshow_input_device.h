#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/input_device/input_device.h"
#include "oxel/video/video_device_v2.h"

namespace oxel::input_device {

// A live capture source of the machine (a camera, or an input the capture
// setting names) as an input device (kind 4). It owns the source's capture
// graph from construction until `close`, and finds its source again by its
// unique name.
class dshow_input_device : public input_device {
 public:
  explicit dshow_input_device(const std::string& name);
  ~dshow_input_device() override;

  // The sources' unique names, for the manager's list.
  static std::vector<std::string> get_device_names();

  void close() override;
  void open() override;
  void start() override;
  void stop() override;
  bool is_open() const override;
  void build_ui(oglui::container* parent, int base_id) override;
  void update_ui() override;
  void on_ui_event(const oglui::event& e) override;
  void write_xml(std::ostream& out) override;
  void read_xml(std::istream& in) override;
  int get_width() const override;
  int get_height() const override;
  // A frame (or field) that came since the last upload; false without one.
  bool upload(gl::texture_rectangle& texture) override;
  bool get_picture(picture<3>& out) override;
  // Runs the graph again once the pause after "Reset All" is over.
  void on_frame() override;
  // How long "Reset All" keeps the graph stopped.
  static constexpr std::int64_t reset_pause_ms = 500;
  bool is_restart_pending() const { return restart_at_ms_ >= 0; }

  // The capture graph (none after `close`).
  video::video_device_v2* get_video_device() const { return video_device_.get(); }

 private:
  // The source has no clock of its own: a picture counts as taken when its
  // frame came in.
  std::int64_t uploaded_picture_time_us() const override { return uploaded_arrival_us_; }

  std::unique_ptr<video::video_device_v2> video_device_;
  std::int64_t uploaded_arrival_us_ = -1;
  int menu_base_id_ = -1;
  // When the graph stopped by "Reset All" runs again; -1 when it does not wait.
  std::int64_t restart_at_ms_ = -1;
};

}  // namespace oxel::input_device
