/*
 * Creates the dialog a request describes and gives it to the interface's modal stack.
 */
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/run_file_dialog_internal.h"
#include "oxel/singleton.h"

namespace oxel::oglui::detail {

file_dialog* open_file_dialog(const file_dialog_request& request) {
  auto* dialog = new file_dialog(request.title, invalid_id, true, request.confirm, request.cancel, request.third,
                                 request.filters, request.mode, request.start_folder);
  singleton<oglui_interface>::get_instance()->push_modal_container(dialog, true);
  // The focus is requested after the push, when the dialog is already on the modal stack.
  dialog->focus_file_name();
  return dialog;
}

}  // namespace oxel::oglui::detail
