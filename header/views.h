#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "header/display_layout.h"
#include "header/varelo_dialog.h"
#include "oxel/gl/gl_context.h"
#include "oxel/gl/texture.h"
#include "oxel/picture/picture.h"
#include "oxel/sg/sg_ui.h"

class varelo_controller;
class varelo_data;
namespace oxel {
class varelo_model;
}
namespace oxel::show {
class show_interface;
}

// The area of a window that shows some of the station's outputs side by side.
struct projector_window_layout {
  int width = 1920;
  int height = 1080;
  varelo_controller* controller = nullptr;
  oxel::varelo_model* model = nullptr;
  // Indices into the station's output list.
  std::vector<int> outputs;
};

// The main view: the show, the 3D editor and the user interface of window 0.
class varelo_view {
 public:
  varelo_view();
  ~varelo_view();
  varelo_view(const varelo_view&) = delete;
  varelo_view& operator=(const varelo_view&) = delete;

  void set_model(oxel::varelo_model* model) { model_ = model; }
  // How much of the view its window shows, from the window's lower left corner.
  struct drawn_area {
    int width = 0;
    int height = 0;
  };
  // One frame of the view over its own size, or over the part `area` of it
  // that its window shows.
  void draw(bool draw_canvas);
  void draw(bool draw_canvas, const drawn_area& area);
  // The show's frame, inside the section "show_interface::render".
  void render_show();
  // The show's first output texture over (x, y, w, h).
  void draw_show_output(int x, int y, int w, int h);
  // The 3D scene as the 3D editor renders it, over (x, 0, w, h).
  void draw_scene(int x, int w, int h);
  // The show's first output texture; null when the show has no picture.
  oxel::gl::texture_rectangle* get_show_output() { return find_show_output(model_); }
  static oxel::gl::texture_rectangle* find_show_output(oxel::varelo_model* model);

  int width = 1920;
  int height = 1080;

 private:
  oxel::varelo_model* model_ = nullptr;
  oxel::picture<4> background_;
  oxel::gl::texture_rectangle background_texture_;
};

// The application's windows and their GL contexts; window 0 is the main
// window. Either one window per display (automatic window creation) or one
// window holding the user interface and every output side by side (mosaic).
class views {
 public:
  // Largest width or height a window is given from the project's sizes.
  static constexpr int max_window_size = 16384;

  views();
  // Destroys every window; prints how long that took on the console.
  virtual ~views();
  views(const views&) = delete;
  views& operator=(const views&) = delete;

  void set_controller(varelo_controller* controller);
  void set_model(oxel::varelo_model* model);
  varelo_controller* get_controller() const { return controller_; }
  oxel::varelo_model* get_model() const { return model_; }

  // Start-up: the main view's size, the layouts, the windows and contexts.
  void init_windows(bool auto_creation);
  // Rebuild after the outputs or the project changed.
  void recreate_windows(bool auto_creation);
  void create_windows(bool auto_creation);
  void layout_windows(bool auto_creation);
  void set_default_dialog_layout();
  // Draws every window.
  void update();
  void use_desktop_resolution();
  void set_vsync(bool on);
  bool get_vsync() const { return vsync_; }
  void set_windows_visible(bool visible);
  void set_show_windows(bool flag) { show_windows_ = flag; }
  void set_output_msaa(bool flag) { output_msaa_ = flag; }
  bool get_output_msaa() const { return output_msaa_; }
  // Multisampling of the main window's context, on by default; a window
  // made before the change keeps its context.
  void set_main_msaa(bool flag) { main_msaa_ = flag; }
  int get_window_count() const { return static_cast<int>(windows_.size()); }
  varelo_dialog* get_window(int index);
  platform::window::window_handle get_window_handle(int index);
  // The main window's context; null when there is no window.
  oxel::gl::gl_context* get_main_context();
  // Hands the output fade level to every window.
  void set_fade(double level);
  void update_cursor();
  void update_controller();
  // Forwarded to the controller.
  void read_workspace(int index);
  void write_workspace(int index);
  bool read_toolkit_settings(const std::string& path);
  bool write_toolkit_settings(std::ostream& out);
  void refresh_interface(int item_id);
  void refresh_menus();
  int get_menu_refreshes() const { return menu_refreshes_; }
  // The regions {x, y, width, height} of the view that panels snap to (mosaic mode).
  const std::vector<std::array<int, 4>>& get_screen_regions() const { return screen_regions_; }

  varelo_view& get_view() { return view_; }
  const std::vector<std::unique_ptr<projector_window_layout>>& get_layouts() const { return layouts_; }

  // The display list (the display enumeration unless a test sets another).
  void set_display_source(std::function<std::vector<display_layout::entry>()> source);
  std::vector<display_layout::entry> get_display_list() const;

  // The size of the part of a window at (x, y), width x height, that lies on
  // the display holding its top-left corner (the first display when none
  // does); the whole window when no display is known.
  struct screen_part {
    int width = 0;
    int height = 0;
    bool operator==(const screen_part&) const = default;
  };
  static screen_part part_on_display(const std::vector<display_layout::entry>& displays, int x, int y, int width,
                                     int height);

  // Clamps a width or height from the project to 1..max_window_size; logs
  // once per process when it had to.
  static int clamp_window_size(int value);
  // A projector width with the codes of three side-by-side heads (12803,
  // 10243) read as the width of one head.
  static int head_width(int projector_resolution_x);
  // The GL viewports of the layout's outputs, side by side from x_offset
  // (window pixels, top-aligned in a window window_height high), each with
  // the scene primitive its output record links.
  static std::vector<oxel::sg::output_viewport> output_viewports(const projector_window_layout& layout, int x_offset,
                                                                 int window_height);

 protected:
  // Lets window k share the main window's GL objects; true on success.
  virtual bool share_context(int k);

 private:
  varelo_data* local_station();
  void build_auto_layouts(const std::vector<display_layout::entry>& displays, bool draw_canvas_view);
  // Places the main window with its interface on the displays: the window
  // ends at the desktop's lower edge (no display shows what lies below it),
  // and the view and the interface keep to the width that the display the
  // window opens on shows of it. Logged once for each size asked; the
  // station's settings stay as they are.
  void place_main_window(int x, int y, int w, int h);
  void ensure_window_count(std::size_t count);

  std::vector<std::unique_ptr<varelo_dialog>> windows_;
  std::vector<std::unique_ptr<projector_window_layout>> layouts_;
  varelo_view view_;
  bool show_windows_ = true;
  bool output_msaa_ = false;
  bool main_msaa_ = true;
  bool vsync_ = true;
  bool main_context_initialized_ = false;
  bool first_update_ = true;
  int menu_refreshes_ = 0;
  std::vector<std::array<int, 4>> screen_regions_;
  // The window's and the view's sizes last logged as larger than shown.
  std::array<int, 4> reported_sizes_{};
  varelo_controller* controller_ = nullptr;
  oxel::varelo_model* model_ = nullptr;
  std::function<std::vector<display_layout::entry>()> display_source_;
};
