#pragma once

namespace oxel {
class varelo_model;
}

// The menu object of the controller: the tool windows it builds and the
// entries that show or hide them. So far it holds the "Logs" window.
class varelo_oglui_menu {
 public:
  void set_model(oxel::varelo_model* model) { model_ = model; }
  oxel::varelo_model* get_model() const { return model_; }
  // Builds the "Logs" window, filled by the log manager, once.
  void create_logs_window();
  // Builds every tool window once: Settings, Auto Import, Output Control,
  // Network Monitor, Logs, Code Profiler, Texture Explorer and About.
  void create_windows();
  // The "Logs" entry: a hidden window, or one behind another, comes to the
  // front; the front one is hidden. False when there is no Logs window.
  static bool toggle_logs_window();

 private:
  oxel::varelo_model* model_ = nullptr;
};
