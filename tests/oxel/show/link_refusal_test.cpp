// The reason the graph editor's status line gives for a link drag that
// made no link.
#include "oxel/graph/ui/link_refusal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/tree_graph_types.h"

namespace {

using oxel::oglui::tree_graph_box;
using oxel::oglui::tree_graph_slot;

// Kind 0 makes an input and 1 an output. The linked and visible flags keep the defaults of
// tree_graph_slot; a caller that needs others sets them afterwards.
tree_graph_slot slot(int box, int id, int kind, const std::string& type, const std::string& name) {
  tree_graph_slot s(id);
  s.box_id_ = box;
  s.kind_ = kind;
  s.type_name_ = type;
  s.name_ = name;
  return s;
}

// A "Numeric (float)" with one float output; an "Art-Net Output" with a
// float "Value" input (linked when asked) and a hidden text input; a
// "String" with a text output. Unlabelled, the slots have no names and the
// text input shows.
struct three_boxes {
  // The two flags give the variants the cases need: value_linked occupies the number input, and
  // labelled = false empties the slot names and also shows the text input. Box ids 1, 2 and 3 are
  // repeated in the slots of each box, so the two must be changed together.
  explicit three_boxes(bool value_linked = false, bool labelled = true) {
    const auto name = [labelled](const char* label) { return labelled ? std::string(label) : std::string(); };
    number.id_ = 1;
    number.title_ = "Numeric (float)";
    number.set_outputs({slot(1, 0, 1, "Numeric", name("Value"))});
    dmx.id_ = 2;
    dmx.title_ = "Art-Net Output";
    std::vector<tree_graph_slot> inputs = {slot(2, 3, 0, "Numeric", name("Value")),
                                           slot(2, 4, 0, "String", name("Label"))};
    // The flags are set on the local list before it is handed to set_inputs, so the box receives
    // them with the slots.
    inputs[0].connected_ = value_linked;
    inputs[1].visible_ = !labelled;
    dmx.set_inputs(inputs);
    text.id_ = 3;
    text.title_ = "String";
    text.set_outputs({slot(3, 0, 1, "String", name("Text"))});
  }
  tree_graph_box number, dmx, text;
};

// The expected sentence names the output first, whichever end was dragged. An empty reason stands
// both for a drop that links and for one on empty canvas. Unlabelled slots are numbered by their
// place from 1 and not by id: the inputs with ids 3 and 4 are told as input 1 and input 2.
TEST(link_refusal, each_refused_drop_is_told_with_the_modules_and_slots_and_a_drop_that_links_is_not) {
  // The cases below hold references and pointers into these three sets, so the sets must outlive
  // the list and their slot vectors must not change meanwhile.
  const three_boxes free;
  const three_boxes taken(true);
  const three_boxes unnamed(false, false);
  struct drop_case {
    const char* what;
    const tree_graph_box& from;
    const tree_graph_slot& dragged;
    const tree_graph_box* on;
    // Null when the drop hit the box but none of its slots; the reason then speaks of the box's
    // inputs of the dragged type as a whole.
    const tree_graph_slot* over;
    std::string reason;
  };
  const std::vector<drop_case> cases = {
      {"text output on the number input", free.text, free.text.outputs_[0], &free.dmx, &free.dmx.inputs_[0],
       "The types differ (String, Numeric): \"String\" output \"Text\" to \"Art-Net Output\" input \"Value\"."},
      {"the input dragged onto the text output, told from output to input", free.dmx, free.dmx.inputs_[0],
       &free.text, &free.text.outputs_[0],
       "The types differ (String, Numeric): \"String\" output \"Text\" to \"Art-Net Output\" input \"Value\"."},
      {"output on output", free.number, free.number.outputs_[0], &free.text, &free.text.outputs_[0],
       "An output links only to an input: \"Numeric (float)\" output \"Value\" to \"String\" output \"Text\"."},
      {"onto its own box", free.number, free.number.outputs_[0], &free.number, nullptr,
       "A module does not link to itself: \"Numeric (float)\"."},
      {"text output on the box, whose text input is hidden", free.text, free.text.outputs_[0], &free.dmx, nullptr,
       "No String input shown on \"Art-Net Output\" for \"String\" output \"Text\"."},
      {"number on the box whose number input is linked", taken.number, taken.number.outputs_[0], &taken.dmx, nullptr,
       "Every Numeric input of \"Art-Net Output\" is linked (Shift replaces a link), for \"Numeric (float)\" output "
       "\"Value\"."},
      {"number on the linked input", taken.number, taken.number.outputs_[0], &taken.dmx, &taken.dmx.inputs_[0],
       "The input is linked already (Shift replaces its link): \"Numeric (float)\" output \"Value\" to \"Art-Net "
       "Output\" input \"Value\"."},
      {"on empty canvas: nothing was asked for", free.number, free.number.outputs_[0], nullptr, nullptr, ""},
      {"number on the free number input: it links", free.number, free.number.outputs_[0], &free.dmx,
       &free.dmx.inputs_[0], ""},
      {"slots without labels are named by their place and type", unnamed.text, unnamed.text.outputs_[0],
       &unnamed.dmx, &unnamed.dmx.inputs_[0],
       "The types differ (String, Numeric): \"String\" output 1 (String) to \"Art-Net Output\" input 1 (Numeric)."},
      {"the second unlabelled input", unnamed.number, unnamed.number.outputs_[0], &unnamed.dmx,
       &unnamed.dmx.inputs_[1],
       "The types differ (Numeric, String): \"Numeric (float)\" output 1 (Numeric) to \"Art-Net Output\" input 2 "
       "(String)."},
  };
  for (const drop_case& c : cases)
    EXPECT_EQ(oxel::graph::refused_link_reason(c.from, c.dragged, c.on, c.over), c.reason) << c.what;
}

// Any works one way only: an Any input accepts a String output, whether the drag starts at the
// output or at the input, but an Any output dropped on a Numeric input is refused as a type
// mismatch.
TEST(link_refusal, an_any_input_takes_every_output_from_either_end_and_an_any_output_no_typed_input) {
  const three_boxes boxes;
  // These two slots carry the box ids 2 and 3 but are not in those boxes' own lists, so the
  // answers here come from the slots passed in.
  const tree_graph_slot any_input = slot(2, 9, 0, "Any", "Anything");
  const tree_graph_slot any_output = slot(3, 9, 1, "Any", "Anything");
  EXPECT_EQ(oxel::graph::refused_link_reason(boxes.text, boxes.text.outputs_[0], &boxes.dmx, &any_input), "");
  EXPECT_EQ(oxel::graph::refused_link_reason(boxes.dmx, any_input, &boxes.text, &boxes.text.outputs_[0]), "");
  EXPECT_EQ(oxel::graph::refused_link_reason(boxes.text, any_output, &boxes.dmx, &boxes.dmx.inputs_[0]),
            "The types differ (Any, Numeric): \"String\" output \"Anything\" to \"Art-Net Output\" input \"Value\".");
}

}  // namespace
