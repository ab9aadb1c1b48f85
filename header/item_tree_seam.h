#pragma once

#include <string>

namespace oxel {
namespace oglui {
class oglui_interface;
}
}  // namespace oxel

// The tests that run the program read what its windows hold from a file:
// with VARELO_TEST_ITEM_TREE naming one, the displayed windows of the
// toolkit (then its modal boxes, its open pop-up and its tooltip), with every displayed item
// in them, are written there each time a frame that changed them is on the
// window (to a temporary file first, then renamed over it).

// One line per displayed item, parents before their children: depth, id,
// type, the rectangle on the surface (x, y, width, height), the client area
// below the title bar (the rectangle itself for an item that is not a
// container), whether a scroll bar is in use (1 or 0), how the parent
// places it (0 at its own position, 1 by the parent's layout, 2 to 10 pinned
// to a corner, edge or the centre), how many pixels of its text are cut off
// (0 when the text shows whole), then the label, its line breaks and tabs
// written as "\n" and "\t"; a time-code slider adds a tab and the time code
// it shows. Minimised windows show their bar only.
// A graph view lists its boxes first among its children: lines of the type
// below with the box's module id, its rectangle and its title. The status
// bar at the bottom of the main window comes next, and the menu bar at its
// top last (its menus, once opened, are the pop-up).
constexpr int item_tree_graph_box_type = 1000;
std::string describe_item_tree(const oxel::oglui::oglui_interface& ui);

void install_item_tree_test_seam();
