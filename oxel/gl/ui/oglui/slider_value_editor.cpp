// TEMPORARY until the label and the pop-up land: opens nothing.
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/slider_internal.h"

namespace oxel::oglui::detail {

std::unique_ptr<container> open_value_editor(item&, const std::string&, int, int,
                                             const std::function<void(const event&)>&) {
  return nullptr;
}

void close_value_editor(std::unique_ptr<container>& editor, item&) { editor.reset(); }

}  // namespace oxel::oglui::detail
