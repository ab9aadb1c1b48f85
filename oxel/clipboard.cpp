#include "oxel/clipboard.h"

#include "oxel/clipboard_internal.h"
#include "platform/window/window.h"

namespace oxel {
namespace detail {
namespace {

class window_desktop_clipboard : public desktop_clipboard {
 public:
  bool set_text(const std::string& text) override { return platform::window::set_clipboard_text(text); }
  std::optional<std::string> get_text() override { return platform::window::get_clipboard_text(); }
};

}  // namespace

std::unique_ptr<desktop_clipboard> make_window_desktop_clipboard() {
  return std::make_unique<window_desktop_clipboard>();
}

}  // namespace detail

clipboard::clipboard() : clipboard(detail::make_window_desktop_clipboard()) {}

clipboard::clipboard(std::unique_ptr<detail::desktop_clipboard> desktop) : desktop_(std::move(desktop)) {}

clipboard::~clipboard() = default;

void clipboard::write(const clipboard_data& record) {
  current_ = record;
  if (desktop_ == nullptr) return;
  // Any copy replaces what other programs had put there, so a later paste of
  // text from the desktop is always newer than the internal record.
  const std::string text = record.get_type_name() == clipboard_data::text_type ? record.get_text() : "";
  desktop_->set_text(text);
}

void clipboard::read() {
  if (desktop_ == nullptr) return;
  if (std::optional<std::string> text = desktop_->get_text()) current_ = make_text_record(*text);
}

}  // namespace oxel
