// The current layer of a sequence: one sub-sequence holds it, the one on the
// current screen; the Timeline marks it, and "+", Insert, the clip commands
// and Delete act next to it, whatever state an edit or an older file left.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_edits.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_section.h"
#include "oxel/show/ui/time_line.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/oxel/show/show_section_support.h"
#include "tests/oxel/show/time_line_replay.h"

namespace oxel::show {
namespace {

using oxel::show::page_helpers::frames;

constexpr int screen_of_test = 7;

// The root: its first layer ("Root"), "R1" and "R2"; the screen: its first
// layer ("Screen"), "A", "B" and "C". A clip on R1, R2 and A spans frame 10.
void build_two_screens(sequence& seq) {
  sub_sequence* root = seq.sub_sequences.front();
  sub_sequence* screen = seq.add_sub_sequence(screen_of_test);
  root->set_name("Root");
  screen->set_name("Screen");
  for (const char* name : {"R1", "R2"}) root->add_layer(false)->name = name;
  for (const char* name : {"A", "B", "C"}) screen->add_layer(false)->name = name;
  for (layer* row : {root->layers[1], root->layers[2], screen->layers[1]}) {
    auto clip = row->create_container(row->id, frames(0), clip_kind_media);
    clip->duration = frames(30);
  }
}

layer* layer_named(const sequence& seq, const std::string& name) {
  for (layer* row : seq.get_layers())
    if (row->name == name) return row;
  return nullptr;
}

// Where the current layers lie: each sub-sequence's (a layer's name, "" for
// none) and the current screen.
struct current_state {
  const char* root;
  const char* screen;
  int current_screen;
};

void apply(sequence& seq, const current_state& state) {
  const auto id_of = [&seq](const char* name) {
    const layer* row = *name != '\0' ? layer_named(seq, name) : nullptr;
    return row != nullptr ? row->id : -1;
  };
  seq.sub_sequences[0]->current_layer_id = id_of(state.root);
  seq.sub_sequences[1]->current_layer_id = id_of(state.screen);
  seq.current_screen_id = state.current_screen;
}

// At most one sub-sequence holds a current layer, on the current screen,
// and every reading of the current layer finds that one.
void expect_one_current_layer(const sequence& seq) {
  int holding = 0;
  for (const sub_sequence* part : seq.sub_sequences)
    if (part->current_layer_id != -1) {
      ++holding;
      EXPECT_EQ(seq.current_screen_id, part->screen_id) << part->name << " holds the current layer";
    }
  EXPECT_LE(holding, 1) << "sub-sequences holding a current layer";
  const sub_sequence* current = seq.get_current_sub_sequence();
  ASSERT_NE(current, nullptr) << "the current screen has a sub-sequence";
  EXPECT_EQ(seq.get_current_layer(), current->get_current_layer());
  EXPECT_EQ(seq.get_first_current_layer_id(), current->current_layer_id);
}

// The states a file or an edit may leave: B current on the screen; the old
// demo's (the screen's C current, the root the current screen); the root's
// R1 current; both marked (R1 and B); none current.
struct named_state {
  const char* name;
  current_state state;
  bool consistent;
};
constexpr named_state screen_b{"screen_b", {"", "B", screen_of_test}, true};
constexpr named_state old_demo{"old_demo", {"", "C", -1}, false};
constexpr named_state root_r1{"root_r1", {"R1", "", -1}, true};
constexpr named_state two_marks{"two_marks", {"R1", "B", screen_of_test}, false};
constexpr named_state no_current{"no_current", {"", "", screen_of_test}, true};

enum class command { append, insert, input_clip, click_marked, click_a, delete_a, delete_current };

const char* name_of(command c) {
  switch (c) {
    case command::append: return "append";
    case command::insert: return "insert";
    case command::input_clip: return "input_clip";
    case command::click_marked: return "click_marked";
    case command::click_a: return "click_a";
    case command::delete_a: return "delete_a";
    case command::delete_current: return "delete_current";
  }
  return "";
}

// A command from a state: afterwards `current` is the current layer ("new":
// the layer the command added; "": none) on the screen `current_screen`;
// `place` is the layer a new layer lies right after, or the layer holding
// the new Input Device clip ("": no clip).
struct current_layer_case {
  named_state start;
  command act;
  const char* current;
  int current_screen;
  const char* place;
};

void PrintTo(const current_layer_case& c, std::ostream* out) { *out << c.start.name << " " << name_of(c.act); }

std::string case_name(const ::testing::TestParamInfo<current_layer_case>& info) {
  return std::string(info.param.start.name) + "_" + name_of(info.param.act);
}

class current_layer_commands : public test_support::time_line_replay_test,
                               public ::testing::WithParamInterface<current_layer_case> {
 protected:
  void SetUp() override {
    time_line_replay_test::SetUp();
    const current_state state = GetParam().start.state;
    make_shows([state](show_data& data, time_line& line) {
      sequence& seq = *data.sequence_iface.get_current_sequence();
      build_two_screens(seq);
      apply(seq, state);
      line.time_current = frames(10);
    });
    seq = local.data->sequence_iface.get_current_sequence();
  }

  oglui::event row_event(int type, const layer& row) const {
    oglui::event e = make_event(1052, type);
    e.caller_string_id = std::to_string(seq->find_sub_sequence_of_layer(row.id)->id) + " " + std::to_string(row.id);
    return e;
  }
  oglui::event deletion(const std::string& string_id) const {
    oglui::event e = make_event(1052, oglui::event_type::delete_selection);
    e.i_value = 1;
    e.string_id = string_id;
    return e;
  }

  sequence* seq = nullptr;
};

TEST_P(current_layer_commands, act_next_to_the_marked_layer_and_leave_one_current_layer_on_its_screen) {
  const current_layer_case& c = GetParam();
  const std::vector<layer*> before = seq->get_layers();
  const layer* marked = seq->get_current_layer();
  const layer* a = layer_named(*seq, "A");
  switch (c.act) {
    case command::append: ASSERT_TRUE(send(make_event(1058))); break;
    case command::insert: ASSERT_TRUE(send(make_event(1057))); break;
    case command::input_clip: ASSERT_TRUE(send(make_event(1073))); break;
    case command::click_marked:
      ASSERT_NE(marked, nullptr);
      ASSERT_TRUE(send(row_event(oglui::event_type::selection_changed, *marked)));
      break;
    case command::click_a: ASSERT_TRUE(send(row_event(oglui::event_type::selection_changed, *a))); break;
    case command::delete_a: ASSERT_TRUE(send(deletion(std::to_string(a->id)))); break;
    case command::delete_current: ASSERT_TRUE(send(deletion(""))); break;
  }

  expect_one_current_layer(*seq);
  EXPECT_EQ(seq->current_screen_id, c.current_screen);
  layer* added = nullptr;
  for (layer* row : seq->get_layers())
    if (std::find(before.begin(), before.end(), row) == before.end()) added = row;
  const layer* current = seq->get_current_layer();
  if (std::string(c.current) == "new") {
    ASSERT_NE(added, nullptr) << "a layer was added";
    EXPECT_EQ(current, added);
  } else if (*c.current == '\0') {
    EXPECT_EQ(current, nullptr);
  } else {
    ASSERT_NE(current, nullptr) << "expected " << c.current;
    EXPECT_EQ(current->name, c.current);
  }
  if (added != nullptr) {
    const sub_sequence* part = seq->find_sub_sequence_of_layer(added->id);
    const int index = part->get_layer_index(added->id);
    EXPECT_EQ(part->layers[static_cast<std::size_t>(index - 1)]->name, c.place) << "the layer before the new one";
  } else if (c.act == command::input_clip) {
    const layer* holder = nullptr;
    for (layer* row : seq->get_layers())
      for (const auto& clip : row->containers)
        if (clip->state.mm == clip_kind_input_device) holder = row;
    EXPECT_EQ(holder != nullptr ? holder->name : std::string(), c.place) << "the layer of the new clip";
  }

  expect_replay_matches();
  if (c.start.consistent) expect_undo_restores();
}

constexpr int root_screen = -1;
INSTANTIATE_TEST_SUITE_P(
    states, current_layer_commands,
    ::testing::Values(
        // "+" appends to the marked layer's screen; Insert goes right after it.
        current_layer_case{screen_b, command::append, "new", screen_of_test, "C"},
        current_layer_case{old_demo, command::append, "new", screen_of_test, "C"},
        current_layer_case{root_r1, command::append, "new", root_screen, "R2"},
        current_layer_case{no_current, command::append, "new", screen_of_test, "C"},
        current_layer_case{screen_b, command::insert, "new", screen_of_test, "B"},
        current_layer_case{old_demo, command::insert, "new", screen_of_test, "C"},
        current_layer_case{no_current, command::insert, "new", screen_of_test, "C"},
        // Ctrl+I: the clip goes on the marked layer, whose screen becomes current.
        current_layer_case{screen_b, command::input_clip, "B", screen_of_test, "B"},
        current_layer_case{old_demo, command::input_clip, "C", screen_of_test, "C"},
        current_layer_case{no_current, command::input_clip, "", screen_of_test, ""},
        // Clicking the marked row makes its screen current too.
        current_layer_case{old_demo, command::click_marked, "C", screen_of_test, ""},
        current_layer_case{root_r1, command::click_a, "A", screen_of_test, ""},
        current_layer_case{two_marks, command::click_a, "A", screen_of_test, ""},
        // Deleting another layer keeps the current one; deleting the marked
        // one hands its place on to its neighbour.
        current_layer_case{screen_b, command::delete_a, "B", screen_of_test, ""},
        current_layer_case{root_r1, command::delete_a, "R1", root_screen, ""},
        current_layer_case{no_current, command::delete_a, "", screen_of_test, ""},
        current_layer_case{screen_b, command::delete_current, "C", screen_of_test, ""},
        current_layer_case{old_demo, command::delete_current, "B", screen_of_test, ""},
        current_layer_case{root_r1, command::delete_current, "R2", root_screen, ""},
        // Two marks, which only a file leaves: the current screen's layer
        // is the current one, as a load makes it, unless the other is clicked.
        current_layer_case{two_marks, command::append, "new", screen_of_test, "C"},
        current_layer_case{two_marks, command::insert, "new", screen_of_test, "B"},
        current_layer_case{two_marks, command::input_clip, "B", screen_of_test, "B"},
        current_layer_case{two_marks, command::click_marked, "R1", root_screen, ""}),
    case_name);

class current_layer_edits : public test_support::time_line_replay_test {
 protected:
  void SetUp() override {
    time_line_replay_test::SetUp();
    make_shows([](show_data& data, time_line& line) {
      sequence& seq = *data.sequence_iface.get_current_sequence();
      build_two_screens(seq);
      apply(seq, root_r1.state);
      line.time_current = frames(10);
    });
    seq = local.data->sequence_iface.get_current_sequence();
  }
  void select(const std::vector<const char*>& names) {
    clear_container_selection(*seq);
    for (const char* name : names) layer_named(*seq, name)->containers.front()->selected = true;
  }
  sequence* seq = nullptr;
};

// A screen's own edit that adds a layer makes it current there: the
// sequence's current layer (R1, on the root) moves to it and to its screen.
TEST_F(current_layer_edits, a_layer_a_screen_adds_for_clips_becomes_the_sequences_current_layer) {
  const struct {
    const char* label;
    std::vector<const char*> selected;
    void (*edit)(sequence&);
    const char* after;
  } edits[] = {
      {"slice onto a new layer", {"A"}, [](sequence& s) { s.slice_selected_containers(frames(10), true); }, "A"},
      {"duplicate", {"A"}, [](sequence& s) { s.duplicate_selected_containers(); }, "A"},
      // R1's and R2's clips dropped with R1 on C: R2's needs a row below C.
      {"move onto new rows",
       {"R1", "R2"},
       [](sequence& s) { s.move_selected_containers(0.0, layer_named(s, "R1")->id, layer_named(s, "C")->id, false, false); },
       "C"},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.label);
    apply(*seq, root_r1.state);
    select(e.selected);
    const std::vector<layer*> before = seq->get_layers();
    e.edit(*seq);
    expect_one_current_layer(*seq);
    const layer* current = seq->get_current_layer();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(std::find(before.begin(), before.end(), current), before.end()) << "the new layer is current";
    const sub_sequence* screen = seq->find_sub_sequence_of_layer(current->id);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->screen_id, screen_of_test);
    EXPECT_EQ(screen->layers[static_cast<std::size_t>(screen->get_layer_index(current->id) - 1)]->name, e.after);
  }
}

// Undo and redo of "+" and of deleting a layer of another screen: the
// current layer and its screen come back with the layer.
TEST_F(current_layer_edits, undo_and_redo_keep_the_current_layer_on_its_screen) {
  ASSERT_TRUE(send(make_event(1058)));
  const int added = seq->get_current_layer()->id;
  EXPECT_EQ(seq->find_sub_sequence_of_layer(added), seq->sub_sequences[0]);
  undo()->undo();
  expect_one_current_layer(*seq);
  EXPECT_EQ(seq->get_current_layer(), layer_named(*seq, "R1"));
  undo()->redo();
  expect_one_current_layer(*seq);
  ASSERT_NE(seq->get_current_layer(), nullptr);
  EXPECT_EQ(seq->get_current_layer()->id, added);
  EXPECT_EQ(seq->current_screen_id, root_screen);

  // The screen's A goes, comes back and goes again: the new layer stays current.
  oglui::event deletion = make_event(1052, oglui::event_type::delete_selection);
  deletion.i_value = 1;
  deletion.string_id = std::to_string(layer_named(*seq, "A")->id);
  ASSERT_TRUE(send(deletion));
  expect_one_current_layer(*seq);
  EXPECT_EQ(seq->get_current_layer()->id, added);
  undo()->undo();
  expect_one_current_layer(*seq);
  EXPECT_NE(layer_named(*seq, "A"), nullptr);
  EXPECT_EQ(seq->get_current_layer()->id, added);
  undo()->redo();
  expect_one_current_layer(*seq);
  EXPECT_EQ(layer_named(*seq, "A"), nullptr);
  EXPECT_EQ(seq->get_current_layer()->id, added);
  EXPECT_EQ(seq->current_screen_id, root_screen);
}

class current_layer_files : public test_support::show_section_test {
 protected:
  // The first line where the texts differ (they are long), "" when they do not.
  static std::string first_difference(const std::string& actual, const std::string& expected) {
    std::istringstream a(actual), e(expected);
    std::string la, le;
    for (int line = 1;; ++line) {
      const bool more_a = static_cast<bool>(std::getline(a, la));
      const bool more_e = static_cast<bool>(std::getline(e, le));
      if (!more_a && !more_e) return "";
      if (more_a != more_e || la != le)
        return "line " + std::to_string(line) + ": " + (more_a ? la : "<end>") + " instead of " +
               (more_e ? le : "<end>");
    }
  }
};

// A show saved with current layers that disagree (the old demo's: the
// screen's top layer current, the root the current screen) loads with the
// layer the Timeline marks current on its screen, or the current screen's
// own when it has one; the save differs from the file only in those ids, and
// a second load and save changes nothing more.
TEST_F(current_layer_files, a_show_saved_with_disagreeing_current_layers_loads_with_the_marked_one_current) {
  const struct {
    named_state saved;
    current_state loaded;
  } cases[] = {
      {old_demo, {"", "C", screen_of_test}},
      {two_marks, {"", "B", screen_of_test}},
      {named_state{"root_r1_on_the_screen", {"R1", "", screen_of_test}, false}, root_r1.state},
      {screen_b, screen_b.state},
      {no_current, no_current.state},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved.name);
    show_interface show;
    // A show read has a time-code input: this one has it before.
    show.get_time_code_interface().add_time_code_parameters();
    sequence& seq = *show.get_sequence_interface().sequences.front();
    build_two_screens(seq);
    apply(seq, c.saved.state);
    const std::string file = write(show);
    apply(seq, c.loaded);
    const std::string expected = write(show);
    EXPECT_EQ(first_difference(expected, file).empty(), c.saved.consistent) << "only a state that disagrees is mended";

    show_interface loaded;
    std::istringstream in(file);
    read_show_section(in, loaded);
    const sequence& read = *loaded.get_sequence_interface().get_current_sequence();
    expect_one_current_layer(read);
    const std::string saved = write(loaded);
    EXPECT_EQ(first_difference(saved, expected), "");

    show_interface again;
    std::istringstream second(saved);
    read_show_section(second, again);
    EXPECT_EQ(first_difference(write(again), saved), "");
  }
}

}  // namespace
}  // namespace oxel::show
