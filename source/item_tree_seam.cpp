/*
 * Writes the visible user interface as text, one line per item, to a file named by an environment
 * variable. After a frame is shown, the hook walks the containers from the top level down, each
 * line starting with its depth, and replaces the file when the text differs from the last one
 * written.
 */
#include "header/item_tree_seam.h"

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <typeinfo>

#include "header/test_seam_file.h"
#include "header/varelo_dialog.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/tree_graph.h"
#include "oxel/singleton.h"

namespace {

using oxel::oglui::container;
using oxel::oglui::item;

// Keeps a label on its line: line feeds and tabs become two-character escapes and carriage returns
// are dropped, so a raw tab or line break in the output is a separator.
std::string one_line(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c != '\r')
      out += c;
  }
  return out;
}

// A graph view's boxes are drawn, not items: each is listed under the view
// with its module's id, its place on the surface and its title.
void describe_boxes(const oxel::oglui::tree_graph& view, int depth, std::ostringstream& out) {
  // Boxes are placed on a canvas that scrolls: with the view at (100, 50) and an offset of (30,
  // 0), a box at (10, 10) is listed at (80, 60).
  const oxel::oglui::vector2i canvas_origin = view.get_absolute_position() - view.get_view_offset();
  for (const oxel::oglui::tree_graph_box& box : const_cast<oxel::oglui::tree_graph&>(view).get_boxes()) {
    const oxel::oglui::vector2i at = box.position_ + canvas_origin;
    // The fields follow the order used in describe. A box has no bar, so its rectangle is written
    // twice, and zeros fill the scroll, policy and cut-width fields.
    out << depth << ' ' << box.id_ << ' ' << item_tree_graph_box_type << ' ' << at.x() << ' ' << at.y() << ' '
        << box.size_.x() << ' ' << box.size_.y() << ' ' << at.x() << ' ' << at.y() << ' ' << box.size_.x() << ' '
        << box.size_.y() << " 0 0 0 " << one_line(box.title_) << '\n';
  }
}

void describe(const item& it, int depth, std::ostringstream& out) {
  const oxel::oglui::vector2i at = it.get_absolute_position();
  const oxel::oglui::vector2i size = it.get_size();
  const auto* c = dynamic_cast<const container*>(&it);
  // The second rectangle leaves the bar out: at y 40 with height 200 and a bar of 20, it starts at
  // 60 and is 180 high. For an item that is no container both rectangles are the same.
  const int bar = c != nullptr ? c->get_bar_size().y() : 0;
  const bool scrolls = c != nullptr && (c->is_vertical_scroll_active() || c->is_horizontal_scroll_active());
  // A plain container has no type of its own (and reports asking for one).
  const int type = typeid(it) == typeid(container) ? oxel::oglui::type_any : it.get_type();
  out << depth << ' ' << it.get_id() << ' ' << type << ' ' << at.x() << ' ' << at.y() << ' ' << size.x()
      << ' ' << size.y() << ' ' << at.x() << ' ' << at.y() + bar << ' ' << size.x() << ' ' << size.y() - bar << ' '
      << (scrolls ? 1 : 0) << ' ' << it.get_position_policy() << ' ' << it.get_cut_text_width() << ' '
      << one_line(it.get_label());
  // Only these sliders get a second text; it starts at the line's one raw tab.
  if (const auto* times = dynamic_cast<const oxel::oglui::slider_ltc*>(&it)) out << '\t' << one_line(times->get_value_text());
  out << '\n';
  // A minimized container is listed itself, but nothing inside it is.
  if (c == nullptr || c->is_minimized()) return;
  if (const auto* view = dynamic_cast<const oxel::oglui::tree_graph*>(&it)) describe_boxes(*view, depth + 1, out);
  for (const item* child : c->get_items())
    if (child != nullptr && child->is_visible()) describe(*child, depth + 1, out);
}

}  // namespace

// The order is fixed, so an unchanged interface gives the same text: windows, modal boxes, popup,
// tooltip, bottom bar, top bar, each at depth 0. A hidden interface gives empty text.
std::string describe_item_tree(const oxel::oglui::oglui_interface& ui) {
  std::ostringstream out;
  if (!ui.is_ui_visible()) return {};
  for (const container* window : ui.get_top_containers())
    if (window != nullptr && window->is_visible()) describe(*window, 0, out);
  for (const container* box : ui.get_modal_containers())
    if (box != nullptr && box->is_visible()) describe(*box, 0, out);
  if (const container* popup = ui.get_popup(); popup != nullptr && popup->is_visible()) describe(*popup, 0, out);
  if (const container* tooltip = ui.get_tooltip(); tooltip != nullptr && tooltip->is_visible()) describe(*tooltip, 0, out);
  if (const container* status = ui.get_bottom_bar(); status != nullptr && status->is_visible()) describe(*status, 0, out);
  if (const container* menus = ui.get_top_bar(); menus != nullptr && menus->is_visible()) describe(*menus, 0, out);
  return out.str();
}

void install_item_tree_test_seam() {
  const char* path = std::getenv("VARELO_TEST_ITEM_TREE");
  if (path == nullptr || *path == '\0') return;
  // Written once each frame is on the window, and only when it changed: a
  // test's next step can follow the program's last one at once, and what the
  // tree lists is already on the screen.
  varelo_dialog::add_shown_hook([target = std::string(path), written = std::optional<std::string>()](
                                    const varelo_dialog&) mutable {
    if (!oxel::singleton<oxel::oglui::oglui_interface>::exists()) return;
    std::string text = describe_item_tree(*oxel::singleton<oxel::oglui::oglui_interface>::get_instance());
    // Before the first write the optional holds nothing and equals no text, so even an empty tree
    // is written once.
    if (written == text) return;
    // Remembered only after a successful replacement; a failed one is tried again after the next
    // frame.
    if (replace_test_seam_file(target, text)) written = std::move(text);
  });
}
