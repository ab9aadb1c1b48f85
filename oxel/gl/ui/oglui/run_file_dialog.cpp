/*
 * Turns the caller's arguments into a request whose buttons already carry the events that will
 * report the choice, then opens a dialog from it. Building the request touches no interface, so
 * that half can run without a display. Control returns once the dialog is open, and the answer
 * travels only through the button events.
 */
#include "oxel/gl/ui/oglui/run_file_dialog.h"

#include "oxel/gl/ui/oglui/run_file_dialog_internal.h"
#include "platform/window/virtual_keys.h"

namespace oxel::oglui {
namespace detail {
namespace {

namespace vk = platform::window::vk;

// The button results: the confirming buttons answer 1, Cancel 0.
constexpr int accepted = 1;
constexpr int refused = 0;

}  // namespace

file_dialog_request make_file_dialog_request(int id, const std::vector<file_filter>& filters,
                                             const std::string& start_folder, int mode,
                                             const std::string& title, const std::string& confirm_label,
                                             bool import_folders) {
  event result(0, id, true);
  result.event_type = event_type::button_pressed;
  // Copied after the event type is set, so both outcomes reach the same id as the same kind of
  // event.
  event cancelled = result;
  cancelled.b_value = false;
  // The numeric fields are cleared along with the flag, so a cancelled event carries no leftover
  // number.
  cancelled.i_value = 0;
  cancelled.d_value = 0.0;

  file_dialog_request request;
  request.title = title;
  request.confirm = message_box_button(confirm_label, accepted, result, vk::enter);
  request.cancel = message_box_button("Cancel", refused, cancelled, vk::escape);
  // It has no shortcut key and the same result as the confirm button; otherwise `third` stays
  // default-constructed.
  if (import_folders) request.third = message_box_button("Import folders", accepted, result);
  request.filters = filters;
  request.mode = mode;
  request.start_folder = start_folder;
  return request;
}

}  // namespace detail

void run_file_dialog(int id, const std::vector<file_filter>& filters, const std::string& start_folder,
                     int mode, const std::string& title, const std::string& confirm_label,
                     bool import_folders) {
  detail::open_file_dialog(
      detail::make_file_dialog_request(id, filters, start_folder, mode, title, confirm_label, import_folders));
}

}  // namespace oxel::oglui
