#pragma once

namespace oxel::gl {
class window;
}

// The main window's full-screen placement. A native dialog cannot appear over
// a window that covers the whole screen, so an event whose handler opens one
// is held back while the window leaves full screen (see
// `oglui_interface::defer_event_outside_fullscreen`). The state is
// process-wide, so that code holding no interface can test it.
namespace oxel::oglui {

// True while the main window covers the whole screen; true at program start.
bool is_fullscreen();
// True from the moment full screen is left for a deferred event until the
// application's step releases the deferred events.
bool is_holding_deferred_events();
// Binds the window that leaves and regains full screen (the program's main
// window; null: none, and only the state changes). Not owned.
void set_fullscreen_window(gl::window* window);

}  // namespace oxel::oglui
