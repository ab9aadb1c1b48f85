#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "oxel/gl/ui/oglui/workspace_elements.h"

namespace oxel::oglui {
namespace {

struct element_case {
  const char* what;
  std::string layout;
  // Each element read: its tag, its id and its text.
  std::vector<std::tuple<std::string, int, std::string>> elements;
};

TEST(workspace_elements, each_element_keeps_its_text_and_the_blanks_after_it) {
  const element_case cases[] = {
      {"a window as the layouts are written",
       "<oglui_workspace> <widget_pos> 41 10 20 </widget_pos> <widget_size> 41 300 200 </widget_size> "
       "<widget_visibility> 41 1 </widget_visibility>  <widget_mini> 41 0  </widget_mini> </oglui_workspace> ",
       {{"widget_pos", 41, "<widget_pos> 41 10 20 </widget_pos> "},
        {"widget_size", 41, "<widget_size> 41 300 200 </widget_size> "},
        {"widget_visibility", 41, "<widget_visibility> 41 1 </widget_visibility>  "},
        {"widget_mini", 41, "<widget_mini> 41 0  </widget_mini> "}}},
      {"an element of another kind, and a negative id",
       "<oglui_workspace> <widget_layer> -7 2 </widget_layer>\t<widget_pos> 8 1 1 </widget_pos></oglui_workspace>",
       {{"widget_layer", -7, "<widget_layer> -7 2 </widget_layer>\t"}}},
      {"an element without blanks after it is given one",
       "<oglui_workspace> <widget_pos> 8 1 1 </widget_pos>", {{"widget_pos", 8, "<widget_pos> 8 1 1 </widget_pos> "}}},
      {"an id that is not a whole number; stray tokens",
       "<oglui_workspace> 12 <widget_pos> 4x 1 1 </widget_pos> </stray> <widget_mini> 5 1 </widget_mini> "
       "</oglui_workspace>",
       {{"widget_mini", 5, "<widget_mini> 5 1 </widget_mini> "}}},
      {"an element left open ends at the workspace's closing tag, never past it",
       "<oglui_workspace> <widget_pos> 6 1 1 <widget_mini> 7 0 </widget_mini> </oglui_workspace> "
       "<widget_pos> 9 1 1 </widget_pos>",
       {}},
      {"a text that is no workspace", "<widget_pos> 6 1 1 </widget_pos>", {}},
      {"an empty text", "", {}},
  };
  for (const element_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::tuple<std::string, int, std::string>> read;
    for (const workspace_element& e : read_workspace_elements(c.layout)) read.emplace_back(e.tag, e.id, e.text);
    EXPECT_EQ(read, c.elements);
  }
}

}  // namespace
}  // namespace oxel::oglui
