#include "header/application.h"

#include <thread>

#include "oxel/gl/gl_window_manager.h"
#include "oxel/threading/main_thread_dispatcher.h"
#include "oxel/threading/thread_id.h"

application* app = nullptr;

application::application() {
  oxel::threading::main_thread_dispatcher::get_instance().set_owner(
      oxel::threading::get_current_thread_id());
}

application::~application() = default;

void application::init(bool /*start_hidden*/, std::uint32_t /*subnet*/) {
  set_show_windows(false);
  // OpenGL initialisation: the main window and its context.
  init_windows(false);
  set_show_windows(true);
  set_windows_visible(true);
}

void application::step() {
  oxel::gl::gl_context* context = get_main_context();
  if (context == nullptr) return;
  context->make_current();
  oxel::threading::main_thread_dispatcher::get_instance().execute();
}

void main_loop() {
  if (app->get_main_context() != nullptr) app->get_main_context()->make_current();
  for (;;) {
    // The loop never blocks: it gives the processor up once per turn.
    std::this_thread::yield();
    if (!oxel::gl::gl_window_manager::dispatch_messages()) break;
    app->step();
  }
}
