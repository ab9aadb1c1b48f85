/*
 * Turns a numeric cursor id into a system shape and installs it at once; an id outside the five
 * cases, such as 0, gives the arrow.
 */
#include "oxel/gl/ui/oglui/item_internal.h"
#include "oxel/system/win32/input_tools.h"

namespace oxel::oglui::detail {

void install_cursor(int cursor_id) {
  using shape = win32::system_cursor;
  shape cursor = shape::arrow;
  switch (cursor_id) {
    case 32513: cursor = shape::ibeam; break;
    case 32642: cursor = shape::size_nwse; break;
    case 32643: cursor = shape::size_nesw; break;
    case 32644: cursor = shape::size_we; break;
    case 32645: cursor = shape::size_ns; break;
    default: break;
  }
  win32::set_cursor(cursor);
}

}  // namespace oxel::oglui::detail
