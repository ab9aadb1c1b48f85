#include "header/keyboard_focus_seam.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "header/test_seam_file.h"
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
    if (replace_test_seam_file(target, focused ? "1\n" : "0\n")) written = focused;
  });
}
