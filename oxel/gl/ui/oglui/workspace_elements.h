#pragma once

#include <string>
#include <vector>

namespace oxel::oglui {

// One element of a workspace text, "<widget_pos> 120 10 20 </widget_pos>"
// say: its tag name, the window id it starts with, and the text it was read
// from (opening tag to closing tag, then the blanks that followed it, at
// least one), so that it can be written back as it was.
struct workspace_element {
  std::string tag;
  int id = 0;
  std::string text;
};

// The elements of a workspace text, in order. A text that does not start
// with "<oglui_workspace>" has none; an element whose id is not a whole
// number, or whose closing tag does not come before the workspace's own, is
// left out, as are tokens outside any element.
std::vector<workspace_element> read_workspace_elements(const std::string& layout);

}  // namespace oxel::oglui
