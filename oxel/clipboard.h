#pragma once

#include <memory>
#include <optional>

#include "oxel/clipboard_data.h"

namespace oxel {

namespace detail {
class desktop_clipboard;
}

// The process-wide copy buffer: one current record. Plain text also goes to
// and comes from the desktop clipboard while the window layer runs; other
// records stay inside the process. Main thread only.
class clipboard {
 public:
  // Exchanges text with the window layer's desktop clipboard.
  clipboard();
  // Exchanges text with the given desktop clipboard (tests pass their own).
  explicit clipboard(std::unique_ptr<detail::desktop_clipboard> desktop);
  ~clipboard();
  clipboard(const clipboard&) = delete;
  clipboard& operator=(const clipboard&) = delete;

  // Copy: the record becomes the current one (its content shared, not copied).
  // The desktop clipboard is emptied, then given the text of a "text_type"
  // record, or the element text of another record's content, unless empty.
  void write(const clipboard_data& record);
  // Paste: when the desktop clipboard holds text other than what the current
  // record put there, the current record becomes a new "text_type" record of
  // it; otherwise the current record stays.
  void read();
  // What to paste: the current record.
  const clipboard_data& get_data() const { return current_; }

 private:
  clipboard_data current_{""};
  std::unique_ptr<detail::desktop_clipboard> desktop_;
  // The text the current record (not a text record) put on the desktop.
  std::optional<std::string> record_text_;
};

}  // namespace oxel
