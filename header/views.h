#pragma once

#include <memory>
#include <vector>

#include "header/varelo_dialog.h"
#include "oxel/gl/gl_context.h"

class varelo_controller;
namespace oxel {
class varelo_model;
}
namespace oxel::show {
class show_interface;
}

// The application's windows and their GL contexts; window 0 is the main
// window. So far it opens the main window alone.
class views {
 public:
  views() = default;
  // Destroys every window; prints how long that took on the console.
  ~views();
  views(const views&) = delete;
  views& operator=(const views&) = delete;

  void set_controller(varelo_controller* controller) { controller_ = controller; }
  void set_model(oxel::varelo_model* model) { model_ = model; }
  varelo_controller* get_controller() const { return controller_; }
  oxel::varelo_model* get_model() const { return model_; }

  // Start-up: the windows and their GL contexts.
  void init_windows(bool auto_creation);
  // Makes sure the main window exists; its context is made once per process
  // and left current. A main window the window system refused is dropped.
  void create_windows(bool auto_creation);
  void set_show_windows(bool flag) { show_windows_ = flag; }
  void set_windows_visible(bool visible);
  int get_window_count() const { return static_cast<int>(windows_.size()); }
  // Renders the show (when one is set), then draws the main window for this
  // step (its context must be current).
  void update();
  // The show rendered once per frame; null renders none.
  void set_show(oxel::show::show_interface* show) { show_ = show; }
  // One frame of the show, inside the profiler section "show_interface::render".
  void render_show();
  // The main window's context; null when there is no window.
  oxel::gl::gl_context* get_main_context();

 private:
  std::vector<std::unique_ptr<varelo_dialog>> windows_;
  bool show_windows_ = true;
  bool vsync_ = true;
  bool main_context_initialized_ = false;
  varelo_controller* controller_ = nullptr;
  oxel::varelo_model* model_ = nullptr;
  oxel::show::show_interface* show_ = nullptr;
};
