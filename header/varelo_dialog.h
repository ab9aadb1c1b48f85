#pragma once

#include <functional>
#include <string>

#include "oxel/gl/gl_window.h"

class varelo_view;
class varelo_controller;
struct projector_window_layout;

// A top-level window of the program: the main window with the user
// interface, or a window that shows projector outputs. Closing it ends the
// message loop.
class varelo_dialog : public oxel::gl::gl_window {
 public:
  // Overlay texts and their font.
  static constexpr const char* locked_text = "SYSTEM LOCKED";
  static constexpr const char* sleep_text = "SYSTEM SLEEP";
  static constexpr const char* learning_text = "Control Learning";
  static constexpr const char* recording_text = "Cue Recording";
  // "Verdana" is not on this system: the overlay writes with DejaVu Sans.
  static constexpr const char* overlay_font = "DejaVuSans";
  static constexpr int overlay_font_size = 48;

  // A shown popup window titled "Varelo Drevan" at (0, 0), 1920 x 1080, with
  // the keyboard focus; is_created() tells whether the window system made it.
  explicit varelo_dialog(varelo_view* view = nullptr, projector_window_layout* layout = nullptr,
                         varelo_controller* controller = nullptr);
  ~varelo_dialog() override;
  varelo_dialog(const varelo_dialog&) = delete;
  varelo_dialog& operator=(const varelo_dialog&) = delete;

  // One frame of the window: the view, the toolkit, the status overlay and
  // the fade, then the buffers are swapped.
  void draw();
  // The headset frames (headset_views.cpp): both eyes of the scene rendered
  // from the headset's pose and handed to its runtime; true when a frame was
  // submitted. Served once per step from the main window's draw.
  bool update_vive();
  bool update_oculus();
  // Blackens the window by 1 - fade.
  void draw_fade();
  void set_fade(double value) { fade_ = value; }
  double get_fade() const { return fade_; }
  int get_client_width() const;
  int get_client_height() const;
  // Shows the cursor over the view, hides it over projector outputs.
  void update_cursor_visibility();
  // Close, focus, key and mouse messages (keys and the mouse also go on to the toolkit).
  bool on_window_event(const platform::window::event& message) override;

  void set_view(varelo_view* view) { view_ = view; }
  varelo_view* get_view() const { return view_; }
  void set_layout(projector_window_layout* layout) { layout_ = layout; }
  projector_window_layout* get_layout() const { return layout_; }
  void set_controller(varelo_controller* controller) { controller_ = controller; }
  varelo_controller* get_controller() const { return controller_; }
  void set_draw_canvas(bool on) { draw_canvas_ = on; }
  bool get_draw_canvas() const { return draw_canvas_; }
  // How wide a part of the window, from its left edge, the display it opens
  // on shows (0: the whole window): the view and the interface keep to it.
  // And the height the window was asked for before it was cut to the
  // displays (0: its own), which with the view's width is the surface the
  // saved window layouts are made for.
  void set_screen_fit(int shown_width, int asked_height) {
    screen_width_ = shown_width;
    asked_height_ = asked_height;
  }
  int get_screen_width() const { return screen_width_; }

  // The overlay chosen for these states, first match wins; empty for none.
  struct overlay {
    std::string text;
    float tint[4] = {0, 0, 0, 0};
    bool centred = false;
  };
  static overlay choose_overlay(bool locked, bool sleep, bool learning, bool recording);
  // Test seams: a learning state shown besides the mapping manager's, and
  // the cue-recording state (until the cue interface reports it).
  static void set_learning(bool on);
  static void set_recording(bool on);
  // Test seam: called with the window's context current just before its
  // buffers are swapped (the finished frame is in the back buffer).
  static void set_frame_hook(std::function<void(varelo_dialog&)> hook);
  // Test seams: called, in the order added, with the window once its frame
  // is swapped onto it.
  static void add_shown_hook(std::function<void(const varelo_dialog&)> hook);

 private:
  // The outputs of the window's layout record, each the show's picture.
  void draw_layout_outputs(int h);
  void draw_status_overlay(int vw, int h);

  varelo_view* view_;
  projector_window_layout* layout_;
  varelo_controller* controller_;
  bool draw_canvas_ = true;
  double fade_ = 0.0;
  int screen_width_ = 0;
  int asked_height_ = 0;
};
