#include "header/application.h"

#include <thread>

#include "header/program_folders.h"
#include "oxel/font/font_manager.h"
#include "oxel/gl/gl_window_manager.h"
#include "oxel/gl/tex_manager.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_manager.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/panels/log_panel.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/threading/main_thread_dispatcher.h"
#include "oxel/threading/thread_id.h"

application* app = nullptr;

application::application() {
  oxel::threading::main_thread_dispatcher::get_instance().set_owner(
      oxel::threading::get_current_thread_id());
}

application::~application() {
  // The toolkit's and the fonts' GL objects go while the main context is current.
  oxel::gl::gl_window_manager::set_input_receiver(nullptr);
  if (oxel::gl::gl_context* context = get_main_context()) context->make_current();
  oxel::singleton<oxel::oglui::oglui_interface>::destroy_instance();
  oxel::singleton<oxel::font_manager>::destroy_instance();
}

void application::init(bool /*start_hidden*/, std::uint32_t /*subnet*/) {
  set_show_windows(false);
  // OpenGL initialisation: the main window and its context.
  init_windows(false);
  // Texts are written with the faces of the fonts folder.
  oxel::singleton<oxel::font_manager>::get_instance()->set_fonts_folder(
      oxel::singleton<oxel::system::folder_registry>::get_instance()->get_folder(folder_fonts));
  // The main window's keys and pointer go to the widget toolkit.
  if (get_window_count() > 0) {
    oxel::gl::gl_window_manager::set_input_receiver(
        oxel::singleton<oxel::oglui::oglui_interface>::get_instance());
    // The "Logs" window starts hidden; errors and warnings bring it up.
    auto* logs = new oxel::oglui::widget("Logs", oxel::log_panel::widget_id, false, true, false);
    logs->set_size(oxel::log_panel::widget_width, oxel::log_panel::widget_height);
    oxel::singleton<oxel::log_manager>::get_instance()->fill_oglui(logs);
    oxel::singleton<oxel::oglui::oglui_interface>::get_instance()->add_container(logs);
  }
  set_show_windows(true);
  set_windows_visible(true);
}

void application::step() {
  oxel::gl::gl_context* context = get_main_context();
  if (context == nullptr) return;
  context->make_current();
  oxel::threading::main_thread_dispatcher::get_instance().execute();
  {
    const oxel::monitoring::profiler_scope section("application - view update");
    update();
    oxel::singleton<oxel::log_manager>::get_instance()->update_oglui();
    // Events held back while leaving full screen go out after the view update.
    oxel::singleton<oxel::oglui::oglui_interface>::get_instance()->release_deferred_events();
  }
  // Texture names released anywhere since the last step are deleted here, on
  // the main thread with the main context current.
  const oxel::monitoring::profiler_scope section("tex_manager");
  oxel::singleton<oxel::gl::tex_manager>::get_instance()->gc();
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
