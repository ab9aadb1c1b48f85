// The colour curves editor's tagged-text record: only the item's; the owner sets the curves.
#include "oxel/gl/ui/oglui/base_element.h"
#include "oxel/gl/ui/oglui/color_curves_editor_widget.h"

namespace oxel::oglui {

void color_curves_editor_widget::write(std::ostream& out) const {
  write_base_element(out, *this, "color_curves_editor_widget");
}

void color_curves_editor_widget::read(std::istream& in) {
  read_base_element(in, *this, "color_curves_editor_widget", __FILE__);
}

}  // namespace oxel::oglui
