// The timeline editor's key bindings and its File / Edit / View menu bar:
// keys pressed through the toolkit reach the timeline's handlers, and the
// edits they make replay on a second show and undo.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/menu_bar.h"
#include "oxel/gl/ui/oglui/mouse_state.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_edits.h"
#include "oxel/show/show_update_event.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "platform/os/input.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/oxel/show/time_line_replay.h"

namespace oxel::show {
namespace {

using oxel::show::page_helpers::frames;
using oxel::oglui::test::ui;

// The modifier keys the test holds down.
class held_modifiers : public platform::os::input_backend {
 public:
  // Registering in the constructor means a fixture that owns one of these answers modifier queries
  // from its own state. The destructor unregisters it, so the backend pointer never outlives the
  // object. Copying is deleted because the registered pointer is this object's address.
  held_modifiers() { platform::os::register_input_backend(this); }
  ~held_modifiers() override { platform::os::register_input_backend(nullptr); }
  held_modifiers(const held_modifiers&) = delete;
  held_modifiers& operator=(const held_modifiers&) = delete;
  // Replaces the whole state, so a modifier passed as false is released. The order is control,
  // alt, shift, the same as in press().
  void hold(bool control, bool alt, bool shift) { state_ = {control, alt, shift}; }

  // The pointer and key-sending calls report failure, so get_modifier_state is the one override
  // that carries test input.
  bool get_pointer_position(int&, int&) override { return false; }
  bool set_pointer_position(int, int) override { return false; }
  bool get_window_origin(platform::os::window_handle, int&, int&) override { return false; }
  platform::os::cursor_shape set_cursor_shape(platform::os::cursor_shape s) override { return s; }
  bool is_cursor_showing() override { return true; }
  int step_cursor_counter(bool) override { return 0; }
  platform::os::modifier_state get_modifier_state() override { return state_; }
  // Refuses the change and leaves state_ alone, so the modifiers stay as hold() last set them.
  bool set_modifier_state(const platform::os::modifier_state&) override { return false; }
  bool send_key(int, bool) override { return false; }

 private:
  platform::os::modifier_state state_;
};

// Used as it stands, without base added, unlike the ids of the timeline's own items.
constexpr int other_window_id = 4242;

// Layers 1 to 3 under the master layer, a 60-frame Media clip on layer 1
// from frame 0, layer 2 current, the play head at 40. The local side's
// editor sits in its "Timeline" window (base + 50); another window stands
// in front of it.
class time_line_keys : public test_support::time_line_replay_test {
 protected:
  // The order matters: the old interface is dropped and the player factory set before the shows
  // are made, and the "Timeline" window joins the new interface before the editor is built into
  // it.
  void SetUp() override {
    time_line_replay_test::SetUp();
    singleton<oglui::oglui_interface>::destroy_instance();
    ui().set_surface_size(1600, 900);
    set_player_factory([](int option) { return std::make_unique<null_player>(option); });
    make_shows([](show_data& data, time_line& line) {
      data.clip_show_time = frames(100);
      sequence* s = data.sequence_iface.get_current_sequence();
      s->duration = frames(300);
      sub_sequence* top = s->sub_sequences.front();
      // Three added layers and the one already there make four, at indices 0 to 3. layers[3] stays
      // empty, and the context menu tests lock it or add a clip to it.
      for (int k = 0; k < 3; ++k) top->add_layer(false);
      layer* row = top->layers[1];
      // The clip covers frames 0 to 60 on layer 1, so the play head at 40 lies inside it. Layer 2
      // is current and empty, so a clip added at 40 there meets no other.
      row->create_container(row->id, frames(0), clip_kind_media)->duration = frames(60);
      top->current_layer_id = top->layers[2]->id;
      line.time_current = frames(40);
    });
    // Both pointers lead into the local show only; the tests read the results of their edits
    // through them.
    seq = local.data->sequence_iface.get_current_sequence();
    root = seq->sub_sequences.front();
    // Records what the timeline asks for and applies nothing, so a requested time does not move
    // time_current from here. An update without a speed or a time gives a null pointer and adds
    // nothing to that list.
    local.line->set_update_callback([this](const type::show_update_event& u) {
      if (const double* speed = u.get_play_speed()) speeds.push_back(*speed);
      if (const auto* request = u.get_time_request()) times.push_back(request->time.to_frames());
    });
    parent = new oglui::widget("Timeline", base + 50, true, true, false, oglui::vector2i(0, 0));
    parent->set_size(1400, 700);
    ui().add_container(parent);
    local.line->build_editor_window(base, parent);
    other = new oglui::widget("Other", other_window_id, true, true, false, oglui::vector2i(0, 0));
    other->set_size(200, 100);
    ui().add_container(other);
    // Posted events stop here as copies. None reaches the timeline until a test passes it on,
    // either with send(), which records it for replay, or straight to oglui_callback.
    ui().set_event_callback([this](oglui::event& e) {
      posted.push_back(e);
      return true;
    });
  }
  void TearDown() override {
    // The editor is taken down while the interface that holds its window still exists; the
    // interface goes next, and the base fixture last.
    local.line->destroy_window();
    singleton<oglui::oglui_interface>::destroy_instance();
    set_player_factory(nullptr);
    time_line_replay_test::TearDown();
  }

  // The local side through its whole chain (it has the editor); the remote
  // side, which has none, through the edit handlers.
  bool dispatch(side& s, oglui::event& e) override {
    // SetUp builds an editor for the local side alone, so a non-null window is enough to tell the
    // two sides apart.
    if (s.line->window != nullptr) return s.line->oglui_callback(e);
    return time_line_replay_test::dispatch(s, e);
  }

  // Presses and releases the key with the modifiers held; the events it posted.
  std::vector<oglui::event> press(int key, bool ctrl, bool alt, bool shift) {
    // The modifier keys go down first, as the keyboard sends them.
    const std::vector<int> modifiers = [&] {
      std::vector<int> out;
      if (ctrl) out.push_back(17);
      if (shift) out.push_back(16);
      if (alt) out.push_back(18);
      return out;
    }();
    // The modifiers are given both ways, as backend state and as key presses, so code that reads
    // either one sees the same combination.
    keys.hold(ctrl, alt, shift);
    for (int m : modifiers) ui().on_key(m, oglui::key_phases::first_press);
    // Cleared after the modifier keys go down, so whatever those presses post is not counted as
    // the key's own events.
    posted.clear();
    ui().on_key(key, oglui::key_phases::first_press);
    ui().on_key(key, oglui::key_phases::release);
    // Copied before the modifiers are released, which keeps anything their release posts out of
    // the result.
    std::vector<oglui::event> seen = posted;
    keys.hold(false, false, false);
    for (int m : modifiers) ui().on_key(m, oglui::key_phases::release);
    return seen;
  }
  // The key's single event sent to the local timeline (recorded for replay).
  void press_and_send(int key, bool ctrl, bool alt, bool shift) {
    const std::vector<oglui::event> events = press(key, ctrl, alt, shift);
    // A failed ASSERT leaves this helper only, and the calling test runs on. The check also keeps
    // front() from being called on an empty vector.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(send(events.front()));
  }
  // An item inside the editor window. Focusing it brings the bindings limited to the editor into
  // play, while focusing other leaves them out.
  oglui::item* in_editor() const { return local.line->time_code_container; }
  // Collects from the global list and from the lists kept per item, filtering on the group name.
  // Nothing is merged, so a binding registered twice counts twice, which is how a rebuild that
  // failed to replace its bindings would show.
  std::vector<oglui::key_shortcut> timeline_bindings() {
    std::vector<oglui::key_shortcut> out;
    for (const auto& b : ui().get_global_key_shortcuts())
      if (b.group == "Timeline") out.push_back(b);
    for (const auto& [id, list] : ui().get_item_key_shortcuts())
      for (const auto& b : list)
        if (b.group == "Timeline") out.push_back(b);
    return out;
  }

  // As a fixture member it is registered before SetUp runs and stays so until after TearDown, so
  // the modifier state is available throughout.
  held_modifiers keys;
  oglui::container* parent = nullptr;
  oglui::container* other = nullptr;
  std::vector<oglui::event> posted;
  std::vector<double> speeds;
  // Requested show times in frames, in the order they arrived.
  std::vector<std::int64_t> times;
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
};

// With 15 of the 55 bindings global, the other 40 hang on items, among them the four arrows on
// base + 1000 and the two media keys on the editor's parent.
TEST_F(time_line_keys, fifty_five_bindings_of_the_timeline_stay_fifty_five_after_a_rebuild) {
  EXPECT_EQ(timeline_bindings().size(), 55u);
  // Builds again with the same base and parent, so the new bindings carry the same ids as the old
  // ones and must take their place.
  local.line->build_editor_window(base, parent);
  const std::vector<oglui::key_shortcut> again = timeline_bindings();
  EXPECT_EQ(again.size(), 55u);
  int globals = 0;
  for (const auto& b : ui().get_global_key_shortcuts()) globals += b.group == "Timeline" ? 1 : 0;
  EXPECT_EQ(globals, 15);
  EXPECT_EQ(ui().get_item_key_shortcuts()[base + 1000].size(), 4u) << "the arrows, inside the editor only";
  // The media page's two keys sit on the editor's parent, beside the other panel keys.
  int media_keys = 0;
  for (const auto& b : ui().get_item_key_shortcuts()[base + 50])
    if (b.target_id == base + 174 || b.target_id == base + 175) {
      ++media_keys;
      EXPECT_TRUE(b.ctrl && !b.alt && !b.shift) << b.action;
    }
  EXPECT_EQ(media_keys, 2);
}

// Runs one table row per key combination. The same key can lead to different commands: K alone
// posts 1016, while Ctrl+Alt+Shift+K posts 1043. Focus matters too: Right posts 177 in the editor
// and nothing elsewhere.
TEST_F(time_line_keys, each_key_posts_its_id_where_the_focus_allows_with_its_modifiers) {
  constexpr int right = 39;
  constexpr int left = 37;
  constexpr int down = 40;
  // Read the flags as ctrl, alt, shift, then focus. For instance, true, false, true, false with
  // Right means Ctrl+Shift+Right pressed while the other window has the focus, and it must post
  // base + 171.
  const struct {
    const char* name;
    int key;
    bool ctrl, alt, shift;
    bool focus_in_editor;
    int expected;  // offset, or -1 for no event
  } cases[] = {
      {"J elsewhere", 'J', false, false, false, false, 288},
      {"K elsewhere", 'K', false, false, false, false, 1016},
      {"L elsewhere", 'L', false, false, false, false, 289},
      {"Ctrl+Right elsewhere", right, true, false, false, false, 169},
      {"Ctrl+Shift+Right elsewhere", right, true, false, true, false, 171},
      {"Ctrl+Shift+Left", left, true, false, true, true, 170},
      {"Ctrl+Alt+Shift+K", 'K', true, true, true, false, 1043},
      {"Right in the editor", right, false, false, false, true, 177},
      {"Right elsewhere", right, false, false, false, false, -1},
      {"Down in the editor", down, false, false, false, true, 172},
      {"Ctrl+N in the editor", 'N', true, false, false, true, 1071},
      {"Ctrl+N elsewhere", 'N', true, false, false, false, -1},
      {"Ctrl+Num+ in the editor", 107, true, false, false, true, 1057},
      {"Ctrl+Shift+= in the editor", 187, true, false, true, true, 1058},
      {"F5 in the editor", 116, false, false, false, true, 30229},
      {"Ctrl+Home in the editor", 36, true, false, false, true, 1061},
      {"Ctrl+Shift+Home in the editor", 36, true, false, true, true, 1354},
      {"Ctrl+Up in the editor (the media page's)", 38, true, false, false, true, 174},
      {"Ctrl+Down in the editor (the media page's)", down, true, false, false, true, 175},
      {"Ctrl+Down elsewhere", down, true, false, false, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Focus is set anew for every row, so no row depends on where the one before it left the
    // focus.
    ui().set_focus_item(c.focus_in_editor ? in_editor() : other);
    const std::vector<oglui::event> events = press(c.key, c.ctrl, c.alt, c.shift);
    if (c.expected < 0) {
      EXPECT_TRUE(events.empty());
      // Skips the checks below, since there is no event to take from the front.
      continue;
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.front().id, base + c.expected);
    EXPECT_EQ(events.front().event_type, oglui::event_type::shortcut_key);
    // The modifiers travel in the event's number fields as exactly 1.0 or 0.0, so comparing for
    // equality is sound.
    EXPECT_EQ(events.front().a_data, c.ctrl ? 1.0 : 0.0);
    EXPECT_EQ(events.front().b_data, c.alt ? 1.0 : 0.0);
    EXPECT_EQ(events.front().c_data, c.shift ? 1.0 : 0.0);
  }
}

TEST_F(time_line_keys, transport_keys_move_the_show_time_and_speed) {
  ui().set_focus_item(other);
  // The handler takes a non-const reference while the loop variable is const, hence the cast. The
  // vector that press() returns is not const itself, so a write through the reference is allowed.
  for (const auto& e : press('L', false, false, false)) local.line->oglui_callback(const_cast<oglui::event&>(e));
  // The callback from SetUp merely records speeds, so the line is set running here by hand before
  // J is pressed.
  local.line->set_play_speed(1.0);
  for (const auto& e : press('J', false, false, false)) local.line->oglui_callback(const_cast<oglui::event&>(e));
  for (const auto& e : press('K', false, false, false)) local.line->oglui_callback(const_cast<oglui::event&>(e));
  EXPECT_EQ(speeds, (std::vector<double>{1.0, 0.0, 0.0}));
  for (const auto& e : press(39, true, false, false)) local.line->oglui_callback(const_cast<oglui::event&>(e));
  for (const auto& e : press(39, true, false, true)) local.line->oglui_callback(const_cast<oglui::event&>(e));
  for (const auto& e : press(37, true, false, true)) local.line->oglui_callback(const_cast<oglui::event&>(e));
  // Each step counts from the play head at 40, because the recorded requests are not applied: one
  // frame on gives 41, ten on gives 50, ten back gives 30. Had the first been applied, the second
  // would read 51.
  EXPECT_EQ(times, (std::vector<std::int64_t>{41, 50, 30}));
}

TEST_F(time_line_keys, editing_keys_change_the_show_replay_and_undo) {
  // The insert and add-clip keys belong to the editor, so without this focus they would post
  // nothing and press_and_send would fail.
  ui().set_focus_item(in_editor());
  press_and_send(187, true, false, false);  // Ctrl+=: Insert Layer after the current layer
  ASSERT_EQ(root->layers.size(), 5u);
  press_and_send('N', true, false, false);  // an Empty clip on the current layer at 40, selected
  // Looked up by id, since the insertion may have shifted the indices in layers.
  const layer* current = root->find_layer(root->current_layer_id);
  ASSERT_NE(current, nullptr);
  ASSERT_EQ(current->containers.size(), 1u);
  const auto empty = current->containers.front();
  EXPECT_EQ(empty->state.mm, clip_kind_empty);
  EXPECT_EQ(empty->start, frames(40));
  // This also sets up the next step: Ctrl+D duplicates the selected clip, so the selection must be
  // the new clip.
  EXPECT_EQ(seq->get_selected_container_ids(), std::vector<int>{empty->id});
  press_and_send('D', true, false, false);  // Ctrl+D: the selected clip again on a new layer
  EXPECT_EQ(root->layers.size(), 6u);
  // Counts over all layers, because the copy lands on a new one. The Media clip is of another kind
  // and is left out, so the original and its copy make two.
  int empties = 0;
  for (const layer* row : root->layers)
    for (const auto& clip : row->containers) empties += clip->state.mm == clip_kind_empty ? 1 : 0;
  EXPECT_EQ(empties, 2);
  // The replay is compared while the edits are still in place; the undo check takes them back and
  // so comes last.
  expect_replay_matches();
  expect_undo_restores();
}

// The entries of a menu in order: label and id (0 for a separator or a nested menu's entry).
std::vector<std::pair<std::string, int>> entries_of(const oglui::contextual_menu& menu, int base) {
  std::vector<std::pair<std::string, int>> out;
  for (oglui::item* it : menu.get_items_widget()->get_items()) {
    // A separator is not a menu_entry and is listed as "-". An entry that opens a nested menu is
    // one, but has no id of its own, so it keeps its label and gets 0, as in {"Columns", 0}.
    // Toggles are listed as entries with their ids.
    const bool entry = dynamic_cast<oglui::menu_entry*>(it) != nullptr;
    out.emplace_back(entry ? it->get_label() : "-", entry && it->get_id() != oglui::invalid_id ? it->get_id() - base : 0);
  }
  return out;
}

TEST_F(time_line_keys, the_menu_bar_offers_file_edit_and_view_with_their_ids_and_key_texts) {
  const std::shared_ptr<oglui::menu_bar>& bar = local.line->menu_bar;
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(local.line->window->get_menu_bar(), bar);
  ASSERT_EQ(bar->get_menus().size(), 3u);
  EXPECT_EQ(bar->get_menus()[0]->get_label(), "File");
  EXPECT_EQ(bar->get_menus()[1]->get_id(), base + 1120);
  EXPECT_EQ(bar->get_menus()[2]->get_id(), base + 50763101);
  using rows = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(entries_of(*bar->get_menus()[0], base),
            (rows{{"Add Sequence", 1056}, {"Import Sequence", 1837}, {"-", 0}, {"Add Composition", 1124}, {"-", 0},
                  {"Insert Layer", 1057}, {"Append Layer", 1058}, {"-", 0}, {"Add Empty Clip", 1071},
                  {"Add Media", 1072}, {"Add FX Stack", 1074}, {"Add FX Graph", 1230},
                  {"Add Virtual Projector", 1113}, {"Add Input Device", 1073}, {"Add Cue", 1075},
                  {"Add Proxy", 1076}, {"Add Composer", 1077}, {"Add Composition", 1231},
                  {"Add Shadow Session", 1272}}));
  const rows edit = entries_of(*bar->get_menus()[1], base);
  // Asserted before the fixed indices below are used, since edit[20] needs 21 rows.
  ASSERT_EQ(edit.size(), 21u);
  EXPECT_EQ(edit[0], (std::pair<std::string, int>{"Go to next in/out", 1043}));
  // The trailing spaces belong to the label; the comparison is exact.
  EXPECT_EQ(edit[16].first, "Sources Adjustment   ");
  EXPECT_EQ(edit[18], (std::pair<std::string, int>{"Merge into Composition", 1125}));
  EXPECT_EQ(edit[20], (std::pair<std::string, int>{"Create Playlist with Clips", 1233}));
  EXPECT_EQ(entries_of(*bar->get_menus()[2], base), (rows{{"Advanced Search", 50863201}}));

  const auto text_of_entry = [&](int offset) {
    auto* e = dynamic_cast<oglui::menu_entry*>(bar->find_item(base + offset, oglui::type_any));
    return e != nullptr ? e->get_shortcut_text() : std::string("<none>");
  };
  EXPECT_EQ(text_of_entry(1354), "Ctrl+Shift+Home");
  // Insert Layer can be reached by more than one key, such as Ctrl+= and Ctrl+Num+; the entry
  // shows the first binding registered for the id.
  EXPECT_EQ(text_of_entry(1057), ui().get_key_shortcuts(base + 1057).front().to_string());
  // Without this, the line above would also pass if both texts were empty.
  EXPECT_FALSE(text_of_entry(1057).empty());
  EXPECT_EQ(text_of_entry(1233), "") << "no key for it";
}

TEST_F(time_line_keys, the_sources_adjustment_toggles_show_and_set_the_one_mode) {
  // Finds the toggles afresh at each call, because a rebuild replaces the menu bar and pointers
  // kept from before would be stale. A missing toggle reads as off.
  const auto states = [this] {
    std::vector<bool> on;
    for (int offset : {1121, 1122, 1123}) {
      auto* t = dynamic_cast<oglui::menu_toggle*>(local.line->menu_bar->find_item(base + offset, oglui::type_any));
      on.push_back(t != nullptr && t->get_value());
    }
    return on;
  };
  EXPECT_EQ(states(), (std::vector<bool>{true, false, false}));
  // Written straight to the field, so the toggles follow only once the rebuild on the next line
  // reads it.
  local.line->source_adjustment_mode = time_line::source_adjustment_automatic;
  local.line->build_editor_window(base, parent);
  EXPECT_EQ(states(), (std::vector<bool>{false, true, false}));
  // Choosing "Never" from the menu: the toggle flips and posts its event.
  auto* never = dynamic_cast<oglui::menu_toggle*>(local.line->menu_bar->find_item(base + 1123, oglui::type_any));
  ASSERT_NE(never, nullptr);
  posted.clear();
  never->activate(oglui::invalid_id, "");
  // Activating an entry queues its event; posted is filled when the events are delivered.
  ui().deliver_events();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_TRUE(local.line->oglui_callback(posted.front()));
  EXPECT_EQ(local.line->source_adjustment_mode, time_line::source_adjustment_never);
  EXPECT_EQ(states(), (std::vector<bool>{false, false, true}));
  // A mode set elsewhere (a loaded editor state) shows when the "Edit" menu opens.
  local.line->source_adjustment_mode = time_line::source_adjustment_automatic;
  // Stands in for the event of the "Edit" menu opening, with nothing but the menu's id filled in.
  oglui::event opened;
  opened.id = base + 1120;
  EXPECT_TRUE(local.line->oglui_callback(opened));
  EXPECT_EQ(local.line->source_adjustment_mode, time_line::source_adjustment_automatic) << "opening sets no mode";
  EXPECT_EQ(states(), (std::vector<bool>{false, true, false}));
}

TEST_F(time_line_keys, the_context_menus_list_their_entries_with_key_texts_and_sit_on_their_items) {
  time_line& line = *local.line;
  using rows = std::vector<std::pair<std::string, int>>;
  ASSERT_TRUE(line.sequence_menu && line.layer_header_menu && line.clip_menu && line.add_clip_menu &&
              line.region_menu);
  EXPECT_EQ(entries_of(*line.sequence_menu, base),
            (rows{{"Lock Selection", 1859}, {"Export", 1836}, {"Duplicate", 1841}, {"Delete", 1833},
                  {"Rename", 2000000}, {"-", 0}, {"Properties", 1224}}));
  EXPECT_EQ(line.layer_header_menu->get_id(), base + 1093);
  EXPECT_EQ(entries_of(*line.layer_header_menu, base), (rows{{"Hide This", 1094}, {"-", 0}, {"Columns", 0}}));
  // The "Columns" row itself carries no id; its menu hangs in the list of nested menus and has the
  // id 1095.
  ASSERT_EQ(line.layer_header_menu->get_sub_menus().size(), 1u);
  EXPECT_EQ(line.layer_header_menu->get_sub_menus()[0]->get_id(), base + 1095);
  EXPECT_EQ(entries_of(*line.layer_header_menu->get_sub_menus()[0], base), (rows{{"Lock/Hide", 1096}, {"Alpha", 1097}}));

  const rows clip = entries_of(*line.clip_menu, base);
  EXPECT_EQ(clip, (rows{{"Edit", 0}, {"-", 0}, {"Change color", 1080}, {"Reset color", 1115}, {"-", 0},
                        {"Delete", 1078}, {"-", 0}, {"Rename", 1079}, {"-", 0},
                        {"Snapshot current layer picture", 50643066}, {"-", 0}, {"Merge into Composition", 1125},
                        {"-", 0}, {"Create Playlist with Clips", 1233}, {"-", 0}}))
      << "it ends with a separator";
  ASSERT_EQ(line.clip_menu->get_sub_menus().size(), 1u);
  oglui::contextual_menu& edit = *line.clip_menu->get_sub_menus()[0];
  EXPECT_EQ(entries_of(edit, base),
            (rows{{"Set clip in point", 1061}, {"Set clip out point", 1062}, {"Set clip fade-in point", 1354},
                  {"Set clip fade-out point", 1355}, {"Trim clip in point", 1059}, {"Trim clip out point", 1060},
                  {"-", 0}, {"Duplicate Clip", 1068}, {"Slice", 1069}, {"Slice clip on new layer", 1070}}));
  const auto key_text = [&](int offset) {
    auto* e = dynamic_cast<oglui::menu_entry*>(edit.find_item(base + offset, oglui::type_any));
    return e != nullptr ? e->get_shortcut_text() : std::string("<none>");
  };
  EXPECT_EQ(key_text(1068), "Ctrl+D");
  EXPECT_EQ(key_text(1354), "Ctrl+Shift+Home");

  EXPECT_EQ(line.add_clip_menu->get_id(), base + 1107);
  EXPECT_EQ(line.region_menu->get_id(), base + 1116);
  const rows add = entries_of(*line.add_clip_menu, base);
  // Eleven entries, as many as the File menu has from "Add Empty Clip" to "Add Shadow Session",
  // with the same first and last ids.
  EXPECT_EQ(add.size(), 11u);
  EXPECT_EQ(add.front(), (std::pair<std::string, int>{"Add Empty Clip", 1071}));
  EXPECT_EQ(add.back(), (std::pair<std::string, int>{"Add Shadow Session", 1272}));
  EXPECT_EQ(entries_of(*line.region_menu, base), (rows{{"Copy Region and Clips", 1117}, {"Paste Clips", 1118}}));
  // These entries share ids with others, for example 1071 with the File menu's "Add Empty Clip",
  // so the string id is what tells the handler that the command came from a context menu.
  for (const oglui::contextual_menu* menu : {line.add_clip_menu.get(), line.region_menu.get()})
    for (oglui::item* it : menu->get_items_widget()->get_items()) EXPECT_EQ(it->get_string_id(), "ctx_menu");
  for (oglui::item* it : line.clip_menu->get_items_widget()->get_items()) EXPECT_EQ(it->get_string_id(), "");

  // The items that open them: the tabs, the layer header, each unlocked row and its clips.
  oglui::list* tabs = line.sequences_tab_w->get_tab_list();
  ASSERT_NE(tabs, nullptr);
  ASSERT_FALSE(tabs->get_list_items().empty());
  EXPECT_EQ(tabs->get_list_items().front()->get_contextual_menu(), line.sequence_menu);
  EXPECT_EQ(line.layer_header_w->get_contextual_menu(), line.layer_header_menu);
  // The lock is set directly in the show data, so the rows have to be rebuilt before their menus
  // reflect it.
  root->layers[3]->lock = true;
  line.rebuild_rows();
  int unlocked_rows = 0;
  int clips = 0;
  for (oglui::layer_widget* row : line.timeline_widget->get_rows()) {
    const bool locked = row->layer_id == root->layers[3]->id;
    // A locked row gets no menu at all, so clips cannot be added to it from there.
    EXPECT_EQ(row->get_contextual_menu(), locked ? nullptr : line.add_clip_menu) << row->layer_id;
    unlocked_rows += locked ? 0 : 1;
    for (oglui::item* it : row->get_items())
      if (dynamic_cast<oglui::layer_clip_item*>(it) != nullptr) {
        EXPECT_EQ(it->get_contextual_menu(), line.clip_menu);
        ++clips;
      }
  }
  // Four layers less the locked one.
  EXPECT_EQ(unlocked_rows, 3);
  EXPECT_EQ(clips, 2) << "the master clip and the Media clip";

  // A rebuild makes new menus and hands them out again.
  const auto old_clip_menu = line.clip_menu;
  line.build_editor_window(base, parent);
  EXPECT_NE(line.clip_menu, old_clip_menu);
  EXPECT_EQ(line.layer_header_w->get_contextual_menu(), line.layer_header_menu);
}

// "Lock Selection" of the tab menu locks the sequence selection; the tabs'
// refresh shows the show's lock on it.
TEST_F(time_line_keys, the_tab_menus_lock_entry_sets_the_selection_lock_and_follows_it) {
  time_line& line = *local.line;
  auto* lock = dynamic_cast<oglui::menu_toggle*>(line.sequence_menu->find_item(base + 1859, oglui::type_any));
  ASSERT_NE(lock, nullptr);
  EXPECT_FALSE(lock->get_value());
  posted.clear();
  lock->set_value(true);  // as a click flips it before it posts
  lock->activate(oglui::invalid_id, "");
  ui().deliver_events();
  ASSERT_EQ(posted.size(), 1u);
  // The handler copies the toggle's new value into the show data, which is checked next.
  EXPECT_TRUE(line.oglui_callback(posted.front()));
  EXPECT_TRUE(local.data->is_current_sequence_selection_locked);
  local.data->is_current_sequence_selection_locked = false;
  // No menu is rebuilt here; the refresh writes the show's lock into the existing toggle, so the
  // lock pointer is still good. After build_editor_window below, the toggle must be looked up
  // again.
  line.update_sequences_w();
  EXPECT_FALSE(lock->get_value());
  local.data->is_current_sequence_selection_locked = true;
  line.build_editor_window(base, parent);
  auto* rebuilt = dynamic_cast<oglui::menu_toggle*>(line.sequence_menu->find_item(base + 1859, oglui::type_any));
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_TRUE(rebuilt->get_value());
}

// The empty-layer menu opened on a row: its command adds the clip on that
// row where the menu opened; the same command from the File menu adds it on
// the current layer at the play head. Both replay and undo.
TEST_F(time_line_keys, an_add_command_from_the_empty_layer_menu_lands_on_its_row_the_file_menu_on_the_current_layer) {
  time_line& line = *local.line;
  // The fourth layer is empty and not current, so a clip that lands here can only have followed
  // the row the menu was opened on.
  const layer* target = root->layers[3];
  oglui::layer_widget* row = nullptr;
  for (oglui::layer_widget* it : line.timeline_widget->get_rows())
    if (it->layer_id == target->id) row = it;
  ASSERT_NE(row, nullptr);
  // A right click on the row a quarter along the clip area (frame 75 of
  // 300), then a click on "Add Cue", the seventh entry.
  const oglui::vector2i origin = row->get_absolute_position();
  // A quarter of the row's width stands for a quarter of 300 frames, which is 75. Pixel rounding
  // is why the start is checked to within one frame further down.
  const int at_x = origin.x() + row->get_width() / 4 + 1;
  const int at_y = origin.y() + row->get_height() / 2;
  const auto click = [&](int x, int y, int button) {
    ui().on_mouse_button(x, y, button, oglui::mouse_action::press);
    ui().on_mouse_button(x, y, button, oglui::mouse_action::release);
    ui().deliver_events();
  };
  // Returns a copy of the first posted event with that id, or nothing. A click may post other
  // events as well, so the wanted one is searched for rather than taken from the front.
  const auto take = [&](int offset) {
    for (oglui::event& e : posted)
      if (e.id == base + offset) return std::optional<oglui::event>(e);
    return std::optional<oglui::event>();
  };
  posted.clear();
  click(at_x, at_y, oglui::mouse_button::right);
  ASSERT_EQ(ui().get_popup(), line.add_clip_menu.get());
  std::optional<oglui::event> opened = take(1107);
  ASSERT_TRUE(opened.has_value());
  // The timeline has to see the opening event first: it tells it the row and the position that the
  // command chosen next will use.
  EXPECT_TRUE(send(*opened));
  const oglui::vector2i menu = line.add_clip_menu->get_absolute_position();
  posted.clear();
  // The menu's rows are taken as 18 pixels high, starting 2 below its top. Six rows come before
  // the seventh, so 2 + 108 + 8 = 118 falls between 110 and 128, inside "Add Cue".
  click(menu.x() + 20, menu.y() + 2 + 6 * 18 + 8, oglui::mouse_button::left);
  std::optional<oglui::event> chosen = take(1075);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->string_id, "ctx_menu");
  EXPECT_TRUE(send(*chosen));
  ASSERT_EQ(target->containers.size(), 1u);
  EXPECT_EQ(target->containers.front()->state.mm, clip_kind_cue);
  EXPECT_NEAR(static_cast<double>(target->containers.front()->start.to_frames()), 75.0, 1.0);

  // Emptied so that the count of one below covers the File menu's command alone.
  posted.clear();
  auto* file_cue = dynamic_cast<oglui::menu_entry*>(line.menu_bar->find_item(base + 1075, oglui::type_any));
  ASSERT_NE(file_cue, nullptr);
  file_cue->activate(oglui::invalid_id, "");
  ui().deliver_events();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted.front().string_id, "");
  EXPECT_TRUE(send(posted.front()));
  const layer* current = root->find_layer(root->current_layer_id);
  ASSERT_NE(current, nullptr);
  ASSERT_EQ(current->containers.size(), 1u);
  EXPECT_EQ(current->containers.front()->state.mm, clip_kind_cue);
  // Frame 40 is the play head, not the 75 of the earlier click, so the position remembered from
  // the context menu is not used again.
  EXPECT_EQ(current->containers.front()->start, frames(40));
  // Still one clip, so the second command added nothing to the row the context menu was opened on.
  EXPECT_EQ(target->containers.size(), 1u);
  expect_replay_matches();
  expect_undo_restores();
}

}  // namespace
}  // namespace oxel::show

namespace oxel::show {
namespace {

// The editor builds the Screen Mixer hidden, once however often it is
// built, and its chain hands the mixer's table events to it last.
TEST_F(time_line_keys, the_editor_builds_the_screen_mixer_hidden_and_passes_it_its_table_events) {
  // Counts top-level windows with the mixer's id, so a second one left behind by a rebuild would
  // show as 2.
  const auto mixers = [] {
    int count = 0;
    for (const oglui::container* top : ui().get_top_containers()) count += top->get_id() == base + 51300001 ? 1 : 0;
    return count;
  };
  // Asserted because the mixer pointer is dereferenced just below.
  ASSERT_EQ(mixers(), 1);
  oglui::container* mixer = ui().get_container(base + 51300001, oglui::type_widget);
  EXPECT_EQ(mixer->get_label(), "Screen Mixer");
  EXPECT_FALSE(mixer->is_visible());
  // Taken before the rebuild, to show that making the mixer again does not bring it to the front.
  oglui::container* front = ui().get_top_container();
  local.line->build_editor_window(base, parent);
  EXPECT_EQ(mixers(), 1) << "a rebuild leaves one";
  EXPECT_EQ(ui().get_top_container(), front) << "the window in front stays in front";

  oglui::event cell;
  cell.id = base + 51300002;
  cell.event_type = oglui::event_type::selection_changed;
  // The cell is named by sequence id, sub-sequence id and a third number, parted by spaces: ids 3
  // and 7 would give "3 7 -1". The -1 in the last place addresses the channel header instead of a
  // layer.
  cell.string_id = std::to_string(seq->id) + " " + std::to_string(root->id) + " -1";
  // Only a change is checked, so the test holds whether the clock was running or stopped at the
  // start.
  const double before = root->get_time_engine().get_play_speed();
  EXPECT_TRUE(local.line->oglui_callback(cell));
  EXPECT_NE(root->get_time_engine().get_play_speed(), before) << "the channel header toggles the clock";
  local.line->destroy_window();
  EXPECT_EQ(mixers(), 0);
  // Builds the editor again so that the destroy_window call in TearDown finds a window, as after
  // the other tests.
  local.line->build_editor_window(base, parent);
}

}  // namespace
}  // namespace oxel::show
