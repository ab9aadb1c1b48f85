#pragma once

#include <memory>
#include <optional>
#include <string>

namespace oxel::detail {

// What the clipboard needs of the desktop's clipboard.
class desktop_clipboard {
 public:
  virtual ~desktop_clipboard() = default;
  // Replaces its content with the text (an empty text empties it); false when it cannot be reached.
  virtual bool set_text(const std::string& text) = 0;
  // Its text; nothing when it holds none or cannot be reached.
  virtual std::optional<std::string> get_text() = 0;
};

// The desktop clipboard of the window layer: reachable once video runs.
std::unique_ptr<desktop_clipboard> make_window_desktop_clipboard();

}  // namespace oxel::detail
