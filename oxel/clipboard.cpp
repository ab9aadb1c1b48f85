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
  // text from the desktop is always newer than the internal record. Another
  // record goes there as the text of its content.
  std::string text;
  if (record.get_type_name() == clipboard_data::text_type)
    text = record.get_text();
  else if (record.get_content() != nullptr)
    text = record.get_content()->to_string();
  desktop_->set_text(text);
  record_text_ = record.get_type_name() == clipboard_data::text_type ? std::nullopt : std::optional(text);
}

void clipboard::read() {
  if (desktop_ == nullptr) return;
  std::optional<std::string> text = desktop_->get_text();
  // The desktop still holds the text of the program's own record: the record stays.
  if (!text || (record_text_ && !record_text_->empty() && *text == *record_text_)) return;
  current_ = make_text_record(*text);
  record_text_.reset();
}

}  // namespace oxel
