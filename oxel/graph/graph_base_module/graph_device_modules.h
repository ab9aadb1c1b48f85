#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/callback_list.h"
#include "oxel/graph/graph_module.h"
#include "oxel/notification_listener.h"

namespace oxel::graph {

// The device modules' family: no slots or parameters of its own; its saved
// form wraps the module base record in "<graph_device_module>".
class graph_device_module : public graph_module {
 public:
  using graph_module::graph_module;
  int get_type() const override = 0;
  bool is_type(int type_id) const override { return type_id == get_type() || type_id == 0; }
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

 protected:
  // The class element around the family's: "<tag>", "<base>", the family
  // element, "</base>", "</tag>".
  void read_element(std::istream& in, const char* tag);
  void write_element(std::ostream& out, const char* tag) const;
};

// The part of the device modules that follows the input device manager:
// its choice of devices (parameter 0, "No Device" first) is rebuilt on the
// manager's dirty notification.
class input_device_choice : public notification_listener {
 public:
  static constexpr const char* no_device_name = "No Device";
  input_device_choice() : notification_listener("INPUT_DEVICE_MANAGER") {}
  ~input_device_choice() override { unsubscribe(); }
  void on_notification(const notifier* sender, const std::string& text) override;

 protected:
  // The module whose parameter 0 holds the choice (each device by its model
  // name); only tracking cameras when `tracking_only`.
  void refresh_devices(graph_module& module, bool tracking_only);

 private:
  virtual void refresh_device_list() = 0;
};

// "Video Capture" (68): the picture of the chosen input device.
class graph_video_capture_device_module : public graph_device_module, public input_device_choice {
 public:
  static constexpr int type = 68;
  using graph_device_module::graph_device_module;
  int get_type() const override { return type; }
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;
  void read(std::istream& in) override { read_element(in, "graph_video_capture_device_module"); }
  void write(std::ostream& out) const override { write_element(out, "graph_video_capture_device_module"); }

 private:
  void refresh_device_list() override { refresh_devices(*this, false); }
};

// "OptiTrack" (69): a tracking camera's picture, its markers as blobs and
// whether the manager's list of descriptions holds the camera's.
class graph_optitrack_device_module : public graph_device_module, public input_device_choice {
 public:
  static constexpr int type = 69;
  using graph_device_module::graph_device_module;
  int get_type() const override { return type; }
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;
  void read(std::istream& in) override { read_element(in, "graph_optitrack_device_module"); }
  void write(std::ostream& out) const override { write_element(out, "graph_optitrack_device_module"); }

 private:
  void refresh_device_list() override { refresh_devices(*this, true); }
};

// "Audio Analysis" (2): one Numeric output per band of the chosen analyzer,
// slot id and label its centre frequency ("(440Hz)"); the choice of
// analyzers and the outputs follow the analysis interface's changes.
class graph_audio_analysis_module : public graph_module {
 public:
  static constexpr int type = 2;
  explicit graph_audio_analysis_module(const std::string& name);
  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || type_id == 0; }
  void create_slots() override;
  void create_auto_parameters() override;
  void on_editable_parameter_change(int parameter_id) override;
  // Each band's level on the output of its frequency; a missing or disabled
  // analyzer leaves the outputs as they are.
  void process(float dt) override;
  // The element holds the frequencies, then the base, without line breaks.
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  // The analyzers as choices; the chosen one stays while it exists, else
  // the first is chosen (none: the value stays, the text is empty).
  void refresh_analyser_choices();
  // The chosen analyzer's band centres become the frequencies (kept when it
  // is gone), the outputs one per frequency, and links from this module move
  // to the nearest frequency.
  void rebuild_frequency_slots();
  const std::vector<int>& get_frequencies() const { return frequencies_; }

 private:
  std::vector<int> frequencies_;
  std::unique_ptr<callback_handle> change_subscription_;
};

void register_device_module_types();

}  // namespace oxel::graph
