#pragma once
// Shared by the fuzz entry points of the toolkit settings: a fresh toolkit
// holding a few registered windows, and the settings text it writes.

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/file_dialog.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/singleton.h"

namespace oxel::fuzz {

// Ids of the registered windows; the built-in workspaces name some of them.
inline constexpr int toolkit_window_ids[] = {1, 2, 3, 10, 21};

// A fresh toolkit, no bookmarks, and the windows registered, the last one sized by its content.
inline oglui::oglui_interface& fresh_toolkit() {
  singleton<oglui::oglui_interface>::destroy_instance();
  oglui::file_dialog::bookmarks.clear();
  oglui::oglui_interface& ui = *singleton<oglui::oglui_interface>::get_instance();
  ui.set_surface_size(1920, 1080);
  for (const int id : toolkit_window_ids) {
    // Without a name or a title bar: measuring titles would cost more than reading the settings.
    // A widget, as the application's windows are: a bare container has no item type of its own.
    auto* window = new oglui::widget("", id, true, false, false, oglui::vector2i(0, 0));
    window->set_size(200 + id, 100 + id);
    window->set_auto_size(id == 21);
    ui.add_container(window);
  }
  return ui;
}

inline std::string read_and_written(const std::string& settings) {
  oglui::oglui_interface& ui = fresh_toolkit();
  std::istringstream in(settings);
  ui.read(in);
  std::ostringstream out;
  ui.write(out);
  return out.str();
}

// Where every registered window is and how it shows, one line per window in
// id order (showing a window may bring it to the front, which is no layout change).
inline std::string window_states(oglui::oglui_interface& ui) {
  std::vector<std::string> lines;
  for (const oglui::container* c : ui.get_top_containers()) {
    std::ostringstream line;
    line << c->get_id() << ' ' << c->get_position().x() << ' ' << c->get_position().y() << ' ' << c->get_width()
         << ' ' << c->get_height() << ' ' << c->is_visible() << ' ' << c->is_minimized() << '\n';
    lines.push_back(line.str());
  }
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

// Ends the run's toolkit, as the application does before it exits.
inline void end_toolkit() {
  singleton<oglui::oglui_interface>::destroy_instance();
  oglui::file_dialog::bookmarks.clear();
}

}  // namespace oxel::fuzz
