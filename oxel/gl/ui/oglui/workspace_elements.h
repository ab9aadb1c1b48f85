#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace oxel::oglui {

// One element of a workspace text, "<widget_pos> 120 10 20 </widget_pos>"
// say: its tag name, the window id it starts with, and the text it was read
// from (opening tag to where it ends, then the blanks that followed it, at
// least one), so that it can be written back as it was.
struct workspace_element {
  std::string tag;
  int id = 0;
  // Its first word is a whole number, the id; otherwise it names no window.
  bool has_id = false;
  // It ends at its own closing tag.
  bool closed = false;
  std::string text;
};

// The elements of a workspace text, in order. An element ends at its own
// closing tag or, damaged, before the next tag of the workspace's elements
// (those the toolkit writes and those of any other element the text holds)
// or of the workspace itself, by the rule of kept texts: it never takes
// another element's text. A text that does not start with
// "<oglui_workspace>" has none; tokens outside any element are left out.
// `closed`, when given, tells whether the workspace's closing tag came.
std::vector<workspace_element> read_workspace_elements(const std::string& layout, bool* closed = nullptr);

// Whether `tag` is one of the elements the toolkit writes and applies
// (widget_pos, widget_size, widget_visibility, widget_mini); any other is
// another program's, kept as it was read.
bool is_toolkit_element(std::string_view tag);

}  // namespace oxel::oglui
