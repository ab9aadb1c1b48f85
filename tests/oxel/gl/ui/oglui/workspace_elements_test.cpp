/*
 * Splits saved layout texts with read_workspace_elements and compares the elements that come out,
 * then joins their texts again and reads them once more. The layout is taken as words divided by
 * blanks, and an element runs from its opening tag to its closing tag or, failing that, to the
 * next tag that ends it. An element's text carries the blank after it, which lets texts be joined
 * without a separator. The first test pins down these cuts one by one, and the second relies on
 * them for texts in changed order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "oxel/gl/ui/oglui/workspace_elements.h"

namespace oxel::oglui {
namespace {

// An element read: its tag, its id (none when its first word is no whole
// number), whether its own closing tag ended it, and its text.
using read_element = std::tuple<std::string, std::optional<int>, bool, std::string>;

// One layout with the elements expected from it in reading order; what is the label shown when the
// case fails.
struct element_case {
  const char* what;
  std::string layout;
  std::vector<read_element> elements;
  // The workspace's closing tag came.
  bool closed = true;
};

TEST(workspace_elements, each_element_keeps_its_text_and_the_blanks_after_it) {
  // A value glued to the element's closing tag still closes it and stays in the text, while two
  // closing tags glued together are one word that closes neither. A misspelt closing tag such as
  // widget_po stays in the text, but the closing tag of another element, such as widget_size, ends
  // the element and is dropped from it. The id counts only if the first word is a whole number: 4x
  // gives none, -7 is taken. Elements of a workspace that never closes are returned all the same.
  const element_case cases[] = {
      {"a window as the layouts are written",
       "<oglui_workspace> <widget_pos> 41 10 20 </widget_pos> <widget_size> 41 300 200 </widget_size> "
       "<widget_visibility> 41 1 </widget_visibility>  <widget_mini> 41 0  </widget_mini> </oglui_workspace> ",
       {{"widget_pos", 41, true, "<widget_pos> 41 10 20 </widget_pos> "},
        {"widget_size", 41, true, "<widget_size> 41 300 200 </widget_size> "},
        {"widget_visibility", 41, true, "<widget_visibility> 41 1 </widget_visibility>  "},
        {"widget_mini", 41, true, "<widget_mini> 41 0  </widget_mini> "}}},
      {"an element of another kind, and a negative id; a token that only ends with the workspace's "
       "closing tag is a word, which an element left open holds, and no workspace",
       "<oglui_workspace> <widget_layer> -7 2 </widget_layer>\t<widget_pos> 8 1 1 </widget_pos></oglui_workspace>",
       {{"widget_layer", -7, true, "<widget_layer> -7 2 </widget_layer>\t"},
        {"widget_pos", 8, false, "<widget_pos> 8 1 1 </widget_pos></oglui_workspace> "}},
       false},
      {"an element without blanks after it is given one; a closing tag after a value without a blank",
       "<oglui_workspace> <widget_pos> 8 1 1</widget_pos>",
       {{"widget_pos", 8, true, "<widget_pos> 8 1 1</widget_pos> "}},
       false},
      {"an id that is not a whole number names no window, its text kept all the same; stray tokens",
       "<oglui_workspace> 12 <widget_pos> 4x 1 1 </widget_pos> </stray> <widget_mini> 5 1 </widget_mini> "
       "</oglui_workspace>",
       {{"widget_pos", std::nullopt, true, "<widget_pos> 4x 1 1 </widget_pos> "},
        {"widget_mini", 5, true, "<widget_mini> 5 1 </widget_mini> "}}},
      {"an element without its exact closing tag ends before the next one of its name, which stays its own",
       "<oglui_workspace> <widget_pos> 120 10 20 </widget_po> <widget_pos> 130 1 1 </widget_pos> "
       "</oglui_workspace> ",
       {{"widget_pos", 120, false, "<widget_pos> 120 10 20 </widget_po> "},
        {"widget_pos", 130, true, "<widget_pos> 130 1 1 </widget_pos> "}}},
      {"an element left open ends before the next element, even of another kind, and before the "
       "workspace's closing tag; nothing past that is read",
       "<oglui_workspace> <widget_pos> 6 1 1 <widget_mini> 7 0 </widget_mini> <widget_size> 7 5 "
       "</oglui_workspace> <widget_pos> 9 1 1 </widget_pos>",
       {{"widget_pos", 6, false, "<widget_pos> 6 1 1 "},
        {"widget_mini", 7, true, "<widget_mini> 7 0 </widget_mini> "},
        {"widget_size", 7, false, "<widget_size> 7 5 "}}},
      {"a closing tag of another kind ends an element before it; one of another program's elements "
       "ends before the workspace's own elements",
       "<oglui_workspace> <widget_pos> 6 1 1 </widget_size> <widget_layer> 6 2 </widget_laye> "
       "<widget_visibility> 6 1 </widget_visibility> </oglui_workspace>",
       {{"widget_pos", 6, false, "<widget_pos> 6 1 1 "},
        {"widget_layer", 6, false, "<widget_layer> 6 2 </widget_laye> "},
        {"widget_visibility", 6, true, "<widget_visibility> 6 1 </widget_visibility> "}}},
      {"another program's element left open ends before the next one of another program, and an element "
       "of the toolkit left open before one of another program",
       "<oglui_workspace> <widget_layer> 6 2 </widget_laye> <widget_color> 6 1 </widget_color> <widget_pos> 6 1 1 "
       "<widget_tint> 6 3 </widget_tint> <widget_dock> 6 <widget_color> 7 0 </widget_color> </oglui_workspace>",
       {{"widget_layer", 6, false, "<widget_layer> 6 2 </widget_laye> "},
        {"widget_color", 6, true, "<widget_color> 6 1 </widget_color> "},
        {"widget_pos", 6, false, "<widget_pos> 6 1 1 "},
        {"widget_tint", 6, true, "<widget_tint> 6 3 </widget_tint> "},
        {"widget_dock", 6, false, "<widget_dock> 6 "},
        {"widget_color", 7, true, "<widget_color> 7 0 </widget_color> "}}},
      {"a token that is a tag glued to a closing tag opens no element and closes none: an element left "
       "open holds it, or it is left out",
       "<oglui_workspace> <widget_pos> 6 1 <wi</widget_pos> <widget_size> 6 2 2 </widget_size> <wi</widget_pos> "
       "<a<b> </oglui_workspace>",
       {{"widget_pos", 6, false, "<widget_pos> 6 1 <wi</widget_pos> "},
        {"widget_size", 6, true, "<widget_size> 6 2 2 </widget_size> "}}},
      {"a closing tag of another program's element ends an element before it",
       "<oglui_workspace> <widget_layer> 6 2 </widget_tint> <widget_tint> 6 3 </widget_tint> </oglui_workspace>",
       {{"widget_layer", 6, false, "<widget_layer> 6 2 "}, {"widget_tint", 6, true, "<widget_tint> 6 3 </widget_tint> "}}},
      {"a line end after an element left open becomes a blank; an element that is its opening tag alone",
       "<oglui_workspace> <widget_pos> 6 1\r\n<widget_mini> <widget_mini> 6 0 </widget_mini> </oglui_workspace>",
       {{"widget_pos", 6, false, "<widget_pos> 6 1 "},
        {"widget_mini", std::nullopt, false, "<widget_mini> "},
        {"widget_mini", 6, true, "<widget_mini> 6 0 </widget_mini> "}}},
      {"the workspace's opening tag met again ends an element and is none itself",
       "<oglui_workspace> <widget_pos> 6 1 1 <oglui_workspace> <widget_mini> 6 0 </widget_mini> "
       "</oglui_workspace>",
       {{"widget_pos", 6, false, "<widget_pos> 6 1 1 "}, {"widget_mini", 6, true, "<widget_mini> 6 0 </widget_mini> "}}},
      {"a text that is no workspace", "<widget_pos> 6 1 1 </widget_pos>", {}, false},
      {"an empty text", "", {}, false},
  };
  for (const element_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts as the opposite of what is expected, so a call that leaves the flag unwritten fails
    // the comparison below.
    bool closed = !c.closed;
    std::vector<read_element> read;
    // Each element becomes a tuple so that whole lists compare at once; its id is looked at only
    // when has_id is set.
    for (const workspace_element& e : read_workspace_elements(c.layout, &closed))
      read.emplace_back(e.tag, e.has_id ? std::optional<int>(e.id) : std::nullopt, e.closed, e.text);
    EXPECT_EQ(read, c.elements);
    EXPECT_EQ(closed, c.closed);
  }
}

// Written back one after the other, in any order, the kept texts of a layout
// read as the same elements: none takes another's text.
TEST(workspace_elements, kept_texts_written_back_in_any_order_read_as_the_same_elements) {
  // Eight elements come out: the 120 position with its misspelt closing tag, the 120 size cut
  // after 5, the 130 position, the layer cut after 2, the colour, the tint holding both a misspelt
  // and a glued tag, the mini state, and visibility as a bare opening tag. Five of them lack their
  // own closing tag, so only the next opening tag or the workspace's closing tag bounds them.
  const std::string layout =
      "<oglui_workspace> <widget_pos> 120 10 20 </widget_po> <widget_size> 120 5 <widget_pos> 130 1 1 </widget_pos> "
      "<widget_layer> 130 2 <widget_color> 130 1 </widget_color> <widget_tint> 130 </widget_tin> <wi</widget_pos> "
      "<widget_mini> 130 1 </widget_mini> <widget_visibility> </oglui_workspace> ";
  const std::vector<workspace_element> elements = read_workspace_elements(layout);
  // Fatal, as an empty list would let the loop below pass without checking anything.
  ASSERT_EQ(elements.size(), 8u);
  // The orders tried are the eight rotations. With first = 3 the texts go 3 to 7 and then 0 to 2,
  // so each element is once the last one, directly before the workspace's closing tag, and from
  // first = 1 on the old last element is followed by the old first one.
  for (std::size_t first = 0; first < elements.size(); ++first) {
    SCOPED_TRACE(first);
    std::string again = "<oglui_workspace> ";
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const workspace_element& e = elements[(first + i) % elements.size()];
      // No separator is added: the blank at the end of e.text has to keep the next tag a word of
      // its own.
      again += e.text;
      expected.push_back(e.text);
    }
    again += "</oglui_workspace> ";
    std::vector<std::string> read;
    for (const workspace_element& e : read_workspace_elements(again)) read.push_back(e.text);
    EXPECT_EQ(read, expected) << again;
  }
}

}  // namespace
}  // namespace oxel::oglui
