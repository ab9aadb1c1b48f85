#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "header/desktop_windows.h"
#include "oxel/threading/timer.h"
#include "header/varelo_controller.h"
#include "header/varelo_model.h"
#include "header/views.h"

// The one object that ties the program together: it is the window manager
// and owns the model and the controller. win_main builds it, initialises it,
// runs the main loop over it and destroys it.
class application : public views {
 public:
  // Builds the model and the controller; the calling thread becomes the main
  // thread of the dispatcher.
  application();
  // Saves the default project, removes the temporary folders, then destroys
  // the controller, the model and the windows; the toolkit, the fonts, the
  // texture manager and the grid texture free their GL objects first, with
  // the main context current.
  ~application();

  // The start-up steps the splash announces, from the wiring to the project.
  void init(bool start_hidden, std::uint32_t subnet);
  // One frame: frame limiter, show clock, then the model and the views inside
  // their profiler sections.
  void step();

  oxel::varelo_model& get_model() { return *model_; }
  varelo_controller& get_controller() { return *controller_; }
  // The grid-colour texture read at start-up (0: none).
  GLuint get_grid_color_texture() const;

 private:
  void load_grid_color(const std::string& path);

  std::unique_ptr<oxel::varelo_model> model_;
  std::unique_ptr<varelo_controller> controller_;
  desktop_windows desktop_windows_;
};

// The process-wide application; null before construction and after destruction.
extern application* app;

// Paces frames while "Accurate V-Sync" is on: waits, yielding the processor,
// until a whole period has passed since the previous frame.
class frame_limiter {
 public:
  void wait(bool accurate_vsync, double rate);
  double get_previous_us() const { return previous_us_; }

 private:
  double previous_us_ = 0.0;
};

// Deletes the project's temporary folder `tmp` with everything in it; refused
// (false, with a warning) when either path is empty or the project folder is
// the root, where `tmp` would be the system's own temporary folder.
bool delete_temporary_folder(const std::string& tmp, const std::string& project);

// The message loop's timer (5 ms): idle until the loop starts it, stopped
// when the loop ends.
extern oxel::timer main_timer;

// Runs the program's message loop until the main window is closed; an
// exception out of a message or a step is reported to the crash handling.
void main_loop();

// The loop timer's callback: the section "timer_update_sync" alone.
void loop_timer_callback();
