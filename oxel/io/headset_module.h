#pragma once

#include <string>

#include "oxel/io/io_module.h"
#include "oxel/math/matrix.h"

// What the two headset I/O modules share: the "enable" switch (their only
// setting, saved as <en>), the clip planes taken from the configuration, the
// page and the record. The frames themselves are each module's.
class headset_module : public oxel::io::io_module {
 public:
  using matrix4 = oxel::math::matrix<4, 4, double>;
  // Item offsets of the page from its id.
  static constexpr int enable_toggle = 2;

  // `channel` is the log channel; `record_tag` names the record ("openvr").
  headset_module(std::string channel, std::string record_tag);
  ~headset_module() override = default;
  headset_module(const headset_module&) = delete;
  headset_module& operator=(const headset_module&) = delete;

  // The page's "enable" (not the host's active flag); changing it neither
  // starts nor stops the runtime.
  bool is_headset_enabled() const { return enabled_; }
  void set_headset_enabled(bool on) { enabled_ = on; }
  double get_near_plane() const { return near_plane_; }
  double get_far_plane() const { return far_plane_; }

  // Connects to the runtime with the current GL context: 0, or -1 on failure.
  virtual int initialise() = 0;
  virtual bool is_initialised() const = 0;
  // The size the application renders the eyes at.
  virtual int get_render_width() const = 0;
  virtual int get_render_height() const = 0;

  // The application's headset view: the first frame of each period in which
  // the view is live initialises the module when it is not yet; true when
  // the frame may go to the headset.
  bool begin_live_frame();
  // The view is no longer live (the module was switched off).
  void end_live_period() { live_ = false; }

  // The page: the "enable" toggle (and what the module adds), then update_ui.
  void build_ui(oxel::oglui::container* page) override;
  // The page's "enable" shows the switch; without the page or the toggle nothing changes.
  void update_ui() override;
  void on_ui_event(const oxel::oglui::event& e) override;
  // -999999999 until the page is built.
  int get_base_id() const { return oglui_base_id_; }

  // <record_tag> holding only <en>.
  std::istream& read_xml(std::istream& in) override;
  std::ostream& write_xml(std::ostream& out) override;

 protected:
  // The module's items after "enable", and its events for other offsets.
  virtual void add_page_items(oxel::oglui::container&) {}
  virtual void on_page_event(int, const oxel::oglui::event&) {}
  const std::string& channel() const { return channel_; }
  // Reads the configuration's GL clip planes.
  static void configured_planes(double& near_plane, double& far_plane);

  double near_plane_ = 0.1;
  double far_plane_ = 100.0;

 private:
  std::string channel_;
  std::string record_tag_;
  int oglui_base_id_;
  bool enabled_ = false;
  bool live_ = false;
};
