#include "header/keyboard_focus_seam.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "header/varelo_dialog.h"
#include "platform/window/window.h"

void install_keyboard_focus_test_seam() {
  const char* path = std::getenv("VARELO_TEST_KEYBOARD_FOCUS");
  if (path == nullptr || *path == '\0') return;
  // Looked at after each frame of the window with the toolkit: the events of
  // the turn that drew it, the focus change among them, have been handled.
  varelo_dialog::add_shown_hook([target = std::string(path), written = std::optional<bool>()](
                                    const varelo_dialog& window) mutable {
    if (window.get_view() == nullptr) return;
    const bool focused = platform::window::has_keyboard_focus(window.get_handle());
    if (written == focused) return;
    const std::string temporary = target + ".part";
    {
      std::ofstream out(temporary, std::ios::trunc);
      out << (focused ? "1\n" : "0\n");
      if (!out) return;
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) return;
    written = focused;
  });
}
