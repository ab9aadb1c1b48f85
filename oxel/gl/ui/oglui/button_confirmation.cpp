// The modal box that guards an item's action.
#include "oxel/gl/ui/oglui/button_confirmation_internal.h"

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/log_stream.h"

namespace oxel::oglui::detail {

void open_confirmation_box(const std::string& message, const vector2i& position, const event& ok_event) {
  (void)position;
  // Without a box to ask in, the guarded action is refused rather than run unasked.
  log_warning.begin_message("oglui") << "confirmation box unavailable; action " << ok_event.id
                                     << " not run: " << message << log_end;
}

}  // namespace oxel::oglui::detail
