#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "header/network_usage.h"
#include "header/varelo_project_data.h"

class views;

namespace oxel {

// The application model: it owns the project data and runs the per-frame
// update. So far it holds the frame limiter's settings and hands the
// configuration's restart switch to the crash handling every frame; loading,
// saving and the update's own work come with the project file and the model.
class varelo_model {
 public:
  // Registers the library's system playlists.
  varelo_model();
  varelo_model(const varelo_model&) = delete;
  varelo_model& operator=(const varelo_model&) = delete;

  void set_views(views* v) { views_ = v; }
  views* get_views() const { return views_; }
  // The network whose servers form the cluster (0: the first adapter's).
  void set_subnet(std::uint32_t subnet) { subnet_ = subnet; }
  std::uint32_t get_subnet() const { return subnet_; }

  // Project files are not read or written yet: both say so once in the log
  // and return false, leaving the data at its defaults.
  bool load(const std::string& path);
  bool save(const std::string& path);
  const std::vector<std::string>& get_project_requests() const { return project_requests_; }

  // The frame's model work, in the order the application calls it.
  void pre_update();
  void timer_update();
  void post_update();
  void update_profiler_state();
  // The calls of the current frame, by name, from pre_update on.
  const std::vector<std::string>& get_frame_calls() const { return frame_calls_; }

  Varelo::data& get_data() { return data_; }

  // The load of the cluster's network adapter in percent.
  double network_usage_percent();

  // Points the media tasks' conversion helper at its folder: the install's
  // bin32 folder (folder 1), or the program's own folder (folder 0) while the
  // "X64-conversion" option (40) is on. Called at start-up and every step;
  // the setting changes only when the option does.
  void update_companion_folder();

  // The library's built-in playlists, in the media manager's order, each with
  // its membership test: "All Media", "All Playback Media", "Image", "Video",
  // "Audio", "3D Object", "Plugin", "Used", "Unused", "Not converted",
  // "Recently Added". Run by the constructor.
  void register_system_playlists();

  // Whether the show or the scene uses a media name ("Used" and "Unused").
  // Until those report their media, nothing counts as used.
  void set_media_use_check(std::function<bool(const std::string&)> check) { media_use_check_ = std::move(check); }
  // Whether the auto-calibration is busy: meanwhile each step only pauses the
  // media tasks (once) and leaves the media system alone; the first step
  // after it resumes them. Until the calibration engine exists, never busy.
  void set_auto_calibration_busy_check(std::function<bool()> check) { calibration_busy_ = std::move(check); }

  // Test seam: work run inside timer_update (a test throws from it).
  void set_timer_update_hook(std::function<void()> hook) { timer_update_hook_ = std::move(hook); }

 private:
  views* views_ = nullptr;
  std::uint32_t subnet_ = 0;
  Varelo::data data_;
  network_usage network_usage_;
  bool project_io_reported_ = false;
  std::vector<std::string> project_requests_;
  std::vector<std::string> frame_calls_;
  std::function<void()> timer_update_hook_;
  std::function<bool(const std::string&)> media_use_check_;
  std::function<bool()> calibration_busy_;
  int companion_own_folder_ = -1;  // the option's state last applied; -1 before the first
};

}  // namespace oxel
