#pragma once

#include <cstdint>

#include "header/views.h"

// The one object that ties the program together; so far it is the window
// manager and drives the main thread's work once per step.
class application : public views {
 public:
  // Makes the calling thread the main thread of the dispatcher.
  application();
  ~application();

  // The start-up steps that exist so far: the main window and its GL context.
  void init(bool start_hidden, std::uint32_t subnet);
  // One frame: the work other threads posted to the main thread.
  void step();
};

// The process-wide application; null before construction and after destruction.
extern application* app;

// Runs the program's message loop until the main window is closed.
void main_loop();
